#include "whisper_api.h"

#include <algorithm>
#include <utility>

// The parts of the binding that do not call libwhisper.
namespace harklog::whisper {

int threadCount(int activeProcessors)
{
    return std::min(8, std::max(1, activeProcessors - 2));
}

namespace {

// How many bytes at the end of `bytes` start a UTF-8 character that is not
// complete yet (0 when the text ends on a character boundary or on bytes that
// no further byte could make valid).
qsizetype incompleteTail(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, size); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[size - back]);
        if ((byte & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead
        const qsizetype length = byte > 0xF4 ? 0 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace

void PieceCollector::startWindow(double offset)
{
    m_carry.clear();
    m_offset = offset;
}

void PieceCollector::add(long long t0, const char *text)
{
    if (!text)
        return;
    QByteArray bytes = m_carry + QByteArray(text);
    const qsizetype tail = incompleteTail(bytes);
    m_carry = bytes.right(tail);
    bytes.chop(tail);
    const QString trimmed = QString::fromUtf8(bytes).trimmed();
    if (trimmed.isEmpty())
        return;
    m_pieces.append({m_offset + static_cast<double>(t0) / 100.0, trimmed});
}

QList<Piece> PieceCollector::take()
{
    // Bytes still waiting after the last segment cannot make a character.
    m_carry.clear();
    return std::exchange(m_pieces, {});
}

} // namespace harklog::whisper
