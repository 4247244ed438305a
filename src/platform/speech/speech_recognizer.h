#pragma once

#include <QList>
#include <QString>

#include <functional>

// The platform speech recogniser: PocketSphinx with the models installed for a
// language under the system model folder. Debian ships English only.
namespace harklog::speech {

struct Word {
    double start = 0; // seconds from the start of the audio
    double end = 0;
    QString text;
};

// One stretch of speech between pauses, as the recogniser finalises it.
struct Utterance {
    double start = 0;
    double end = 0;
    QString text; // words joined by blanks; may be empty (noise only)
    QList<Word> words;
};

// The folder holding the models for `language` (a BCP 47 tag such as "en-US"
// or "ja-JP"), tried as "en-us" and then "en"; empty when none is installed.
// `root` is the system model folder unless a caller names another.
QString modelFolder(const QString &language, const QString &root = {});

enum class RecognizeStatus { Ok, Unsupported, StartFailed };

// Recognises 16 kHz mono float samples. `onUtterance` runs on the calling
// thread once per finished utterance, in order. Blocks; call it off the main thread.
RecognizeStatus recognize(const QString &modelDir, const QList<float> &samples,
                          const std::function<void(const Utterance &)> &onUtterance);

// Hands over the next stretch of the audio; false when there is no more.
using SampleSource = std::function<bool(QList<float> &samples)>;

// The same for audio taken a stretch at a time: times count from the start of
// the first stretch, and speech that runs across two stretches stays whole.
RecognizeStatus recognize(const QString &modelDir, const SampleSource &next,
                          const std::function<void(const Utterance &)> &onUtterance);

} // namespace harklog::speech
