#include "text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QByteArray>

#include <omp.h>
#include <QStringList>

namespace harklog {

struct TextRecognizer::Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;
};

TextRecognizer::TextRecognizer() : m_engine(std::make_unique<Engine>())
{
    // Tesseract would print its warnings to stderr; the program keeps no log.
    m_engine->api.SetVariable("debug_file", "/dev/null");
    m_engine->ready = m_engine->api.Init(nullptr, "jpn+eng", tesseract::OEM_LSTM_ONLY) == 0;
    if (m_engine->ready) {
        m_engine->api.SetVariable("debug_file", "/dev/null");
        m_engine->api.SetPageSegMode(tesseract::PSM_AUTO);
    }
}

TextRecognizer::~TextRecognizer()
{
    if (m_engine->ready)
        m_engine->api.End();
}

bool TextRecognizer::isReady() const
{
    return m_engine->ready;
}

QString TextRecognizer::recognize(const QImage &image)
{
    if (!m_engine->ready || image.isNull())
        return {};
    // Tesseract splits its own work over OpenMP threads. Pictures are already
    // spread over one engine per worker thread, and nested teams on every worker
    // would only fight over the cores: keep this thread's work on this thread.
    omp_set_max_active_levels(0);
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    tesseract::TessBaseAPI &api = m_engine->api;
    api.SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));
    api.SetSourceResolution(96);
    QStringList lines;
    if (api.Recognize(nullptr) == 0) {
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        if (it) {
            do {
                std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_TEXTLINE));
                if (!utf8)
                    continue;
                // Invalid bytes become replacement characters rather than losing the line.
                QString line = QString::fromUtf8(utf8.get()).trimmed();
                if (!line.isEmpty())
                    lines.append(line);
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api.Clear();
    return lines.join(u'\n');
}

} // namespace harklog
