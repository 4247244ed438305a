// PocketSphinx's headers pull in sphinxbase's C macros; keep them out of every
// other file.
#include "speech_recognizer.h"

#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <memory>
#include <vector>

namespace harklog::speech {

namespace {

// Used when modelFolder is given an empty root.
const char *const systemModelRoot = "/usr/share/pocketsphinx/model";

struct DecoderDeleter {
    void operator()(ps_decoder_t *ps) const { ps_free(ps); }
};
struct ConfigDeleter {
    void operator()(cmd_ln_t *c) const { cmd_ln_free_r(c); }
};

// Frames are 10 ms and counted from the start of the stream.
constexpr double frameSeconds = 0.01;

bool isFiller(const QString &word)
{
    // Markers such as <s> or bracketed noise tokens are not spoken words and are left out of the
    // text and the word list.
    return word.startsWith(u'<') || word.startsWith(u'[') || word.startsWith(QStringLiteral("++"));
}

QString plainWord(const char *raw)
{
    QString word = QString::fromUtf8(raw);
    // Alternative pronunciations carry "(2)", "(3)".
    const qsizetype paren = word.indexOf(u'(');
    // paren > 0 keeps a word that begins with '(' whole; for example "read(2)" becomes "read".
    if (paren > 0 && word.endsWith(u')'))
        word.truncate(paren);
    return word;
}

// Ends the current utterance and collects its kept words. start and end come from the first and
// last kept word, and keep their defaults when no word is kept.
Utterance finish(ps_decoder_t *ps)
{
    ps_end_utt(ps);
    Utterance utterance;
    QStringList texts;
    for (ps_seg_t *seg = ps_seg_iter(ps); seg; seg = ps_seg_next(seg)) {
        const QString word = plainWord(ps_seg_word(seg));
        if (word.isEmpty() || isFiller(word))
            continue;
        int sf = 0, ef = 0;
        ps_seg_frames(seg, &sf, &ef);
        // ef is the last frame of the word, so the end adds one frame: frames 100 to 149 give 1.00
        // s to 1.50 s.
        utterance.words.append({sf * frameSeconds, (ef + 1) * frameSeconds, word});
        texts << word;
    }
    utterance.text = texts.join(u' ');
    if (!utterance.words.isEmpty()) {
        utterance.start = utterance.words.first().start;
        utterance.end = utterance.words.last().end;
    }
    return utterance;
}

} // namespace

QString modelFolder(const QString &language, const QString &root)
{
    const QString base = root.isEmpty() ? QString::fromLatin1(systemModelRoot) : root;
    // For example "en_US" gives the candidates "en-us" and then "en"; the first one with all three
    // files wins.
    const QString tag = language.toLower().replace(u'_', u'-');
    QStringList candidates{tag};
    const qsizetype dash = tag.indexOf(u'-');
    if (dash > 0)
        candidates << tag.left(dash);
    for (const QString &name : candidates) {
        // Empty names and names containing a slash or starting with a dot are skipped, so each
        // candidate is a single folder directly under base.
        if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
            continue;
        const QString dir = base + u'/' + name;
        // A language's folder holds the acoustic model, the language model and the dictionary.
        if (QFileInfo(dir + u'/' + name + QStringLiteral("/mdef")).isFile()
            && QFileInfo::exists(dir + u'/' + name + QStringLiteral(".lm.bin"))
            && QFileInfo::exists(dir + QStringLiteral("/cmudict-") + name + QStringLiteral(".dict")))
            return dir;
    }
    return {};
}

RecognizeStatus recognize(const QString &modelDir, const SampleSource &next,
                          const std::function<void(const Utterance &)> &onUtterance)
{
    // An empty folder is what modelFolder returns when no model fits.
    if (modelDir.isEmpty())
        return RecognizeStatus::Unsupported;
    const QString name = QFileInfo(modelDir).fileName();
    const QByteArray hmm = QFile::encodeName(modelDir + u'/' + name);
    const QByteArray lm = QFile::encodeName(modelDir + u'/' + name + QStringLiteral(".lm.bin"));
    const QByteArray dict = QFile::encodeName(modelDir + QStringLiteral("/cmudict-") + name + QStringLiteral(".dict"));

    // The program keeps no log: PocketSphinx's chatter goes nowhere. (A log
    // file option would reopen one process-wide file for every run.)
    err_set_logfp(nullptr);
    // The three paths follow the same layout that modelFolder checks.
    std::unique_ptr<cmd_ln_t, ConfigDeleter> config(cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm",
                                                                lm.constData(), "-dict", dict.constData(), nullptr));
    if (!config)
        return RecognizeStatus::StartFailed;
    // ps is declared after config, so on every return the decoder is freed before the config it
    // was made from.
    std::unique_ptr<ps_decoder_t, DecoderDeleter> ps(ps_init(config.get()));
    if (!ps)
        return RecognizeStatus::StartFailed;
    if (ps_start_utt(ps.get()) < 0)
        return RecognizeStatus::StartFailed;

    constexpr qsizetype chunk = 2048;
    // Conversion buffer reused for each chunk of at most 2048 samples.
    std::vector<int16> pcm(chunk);
    bool inUtterance = false;
    QList<float> samples;
    while (next(samples)) {
        for (qsizetype at = 0; at < samples.size(); at += chunk) {
            const qsizetype n = std::min(chunk, samples.size() - at);
            for (qsizetype i = 0; i < n; ++i) {
                const float v = std::clamp(samples[at + i], -1.0f, 1.0f);
                // Clamped first so that out-of-range input saturates: 0.5 gives 16383, and 1.5
                // gives 32767.
                pcm[i] = static_cast<int16>(v * 32767.0f);
            }
            if (ps_process_raw(ps.get(), pcm.data(), static_cast<size_t>(n), FALSE, FALSE) < 0)
                return RecognizeStatus::StartFailed;
            // Speech is checked after each chunk. The start of speech only sets the flag; its end
            // finishes the utterance, reports it and opens a new one for the samples that follow.
            const bool speaking = ps_get_in_speech(ps.get());
            if (speaking && !inUtterance) {
                inUtterance = true;
            } else if (!speaking && inUtterance) {
                inUtterance = false;
                onUtterance(finish(ps.get()));
                if (ps_start_utt(ps.get()) < 0)
                    return RecognizeStatus::StartFailed;
            }
        }
    }
    // After the last block the open utterance is finished as well. It is reported if speech was
    // still going or if it holds any words.
    const Utterance last = finish(ps.get());
    if (inUtterance || !last.words.isEmpty())
        onUtterance(last);
    return RecognizeStatus::Ok;
}

// Feeds the whole list as the only block: the source gives it on the first call and returns false
// on the next.
RecognizeStatus recognize(const QString &modelDir, const QList<float> &samples,
                          const std::function<void(const Utterance &)> &onUtterance)
{
    bool given = false;
    return recognize(
        modelDir,
        [&](QList<float> &out) {
            if (given)
                return false;
            given = true;
            out = samples;
            return true;
        },
        onUtterance);
}

} // namespace harklog::speech
