#include "text_recognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <QByteArray>

#include <omp.h>
#include <QStringList>

namespace harklog {

static bool isWideScript(char32_t c)
{
    if ((c >= 0x3000 && c <= 0x30FF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF))
        return true; // CJK punctuation, kana, full-width forms, rare ideographs
    const QChar::Script script = QChar::script(c);
    return script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana;
}

// The engine separates Japanese characters with blanks as if they were words;
// Japanese has none, so blanks between two such characters go.
static QString joinWideRuns(const QString &line)
{
    const QList<uint> chars = line.toUcs4();
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const char32_t c = chars[i];
        if (c == U' ' && !out.isEmpty()) {
            qsizetype j = i;
            while (j < chars.size() && chars[j] == U' ')
                ++j;
            const char32_t before = QStringView(out).back().isLowSurrogate() && out.size() > 1
                                        ? QChar::surrogateToUcs4(out[out.size() - 2], out.back())
                                        : out.back().unicode();
            if (j < chars.size() && isWideScript(before) && isWideScript(chars[j])) {
                i = j - 1;
                continue;
            }
        }
        out.append(QString::fromUcs4(&c, 1));
    }
    return out;
}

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
                QString line = joinWideRuns(QString::fromUtf8(utf8.get()).trimmed());
                if (!line.isEmpty())
                    lines.append(line);
            } while (it->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api.Clear();
    return lines.join(u'\n');
}

} // namespace harklog
