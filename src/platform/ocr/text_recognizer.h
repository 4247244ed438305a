#pragma once

#include <QImage>
#include <QString>

#include <memory>

namespace harklog {

// One Tesseract engine for Japanese and English ("jpn+eng"). An engine is not
// thread-safe and is slow to load, so each worker thread makes one and keeps it
// for every picture it handles.
class TextRecognizer {
public:
    TextRecognizer();
    ~TextRecognizer();
    TextRecognizer(const TextRecognizer &) = delete;
    TextRecognizer &operator=(const TextRecognizer &) = delete;

    // False when the language data could not be loaded; recognize() then gives "".
    bool isReady() const;

    // The recognised lines of `image`, top to bottom, joined by "\n"; "" when
    // nothing is recognised or recognition cannot run. Never fails.
    QString recognize(const QImage &image);

private:
    struct Engine;
    std::unique_ptr<Engine> m_engine;
};

} // namespace harklog
