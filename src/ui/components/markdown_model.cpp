/*
 * Turns one line of model-written Markdown into a kind, an inset and the text after its marker,
 * then turns that text into styled runs. classify looks only at how the line starts once trimmed.
 * inlineSpans hands the rest to md4c through InlineReader's callbacks. These count the open
 * strong, emphasis, code, strike and image spans and keep a stack of link targets, so each piece
 * of text is stamped with the style around it. decodeEntity and attributeText turn md4c's entity
 * and null-character pieces into characters. When md4c reads the text as anything but one
 * paragraph, the whole text stays one plain span.
 */
#include "markdown_model.h"

#include "common/text.h"
#include "platform/desktop/link_opener.h"

#include <QRegularExpression>
#include <QUrl>

#include <md4c.h>

namespace harklog::markdown {

QStringList splitLines(const QString &text)
{
    return text.split(u'\n');
}

Line classify(const QString &line)
{
    Line result;
    int lead = 0;
    while (lead < line.size() && line.at(lead) == u' ')
        ++lead;
    // Every two leading spaces inset 16 pixels and an odd space is dropped: 5 spaces give (5 / 2)
    // * 16 = 32. Headings, rules and paragraphs ignore this inset.
    const int indent = (lead / 2) * 16;
    const QString t = text::trimmedBlanks(line, true);

    auto rest = [&](qsizetype n) { return t.mid(n); };
    if (t.startsWith(QLatin1String("### "))) {
        result = {LineKind::Heading3, 0, false, {}, rest(4)};
    } else if (t.startsWith(QLatin1String("## "))) {
        result = {LineKind::Heading2, 0, false, {}, rest(3)};
    } else if (t.startsWith(QLatin1String("# "))) {
        result = {LineKind::Heading1, 0, false, {}, rest(2)};
    } else if (t.startsWith(QLatin1String("- [ ] ")) || t.startsWith(QLatin1String("- [x] ")) ||
               t.startsWith(QLatin1String("- [X] "))) {
        // t.at(3) is the character between the brackets: a space when unchecked, 'x' or 'X' when
        // checked. Check items take the inset without the 2 extra pixels that bullets get.
        result = {LineKind::CheckItem, indent, t.at(3) != u' ', {}, rest(6)};
    } else if (t.startsWith(QLatin1String("- ")) || t.startsWith(QLatin1String("* "))) {
        result = {LineKind::Bullet, indent + 2, false, {}, rest(2)};
    } else if (t.startsWith(u'・')) {
        // "・" needs no space after it, so the content starts right after that one character.
        result = {LineKind::Bullet, indent + 2, false, {}, rest(1)};
    } else {
        // Static, so the pattern is compiled once. With Unicode properties, \d matches the decimal
        // digits of any script, not only 0–9.
        static const QRegularExpression numbered(QStringLiteral("^\\d+[.)] "),
                                                 QRegularExpression::UseUnicodePropertiesOption);
        // Only a line that starts with a digit (of any script) can be numbered.
        const bool digitFirst = !t.isEmpty() && (t.at(0).isDigit() || t.at(0).isHighSurrogate());
        const QRegularExpressionMatch m = digitFirst ? numbered.match(t) : QRegularExpressionMatch();
        // The marker keeps its dot or parenthesis but not the space: "12. Buy milk" gives marker
        // "12." and content "Buy milk". Only the exact text "---" is a rule; "***" or "- - -" fall
        // through to a paragraph.
        if (digitFirst && m.hasMatch())
            result = {LineKind::Numbered, indent, false, m.captured(0).trimmed(), t.mid(m.capturedEnd(0))};
        else if (t == QLatin1String("---"))
            result = {LineKind::Rule, 0, false, {}, {}};
        else if (!t.isEmpty())
            result = {LineKind::Paragraph, 0, false, {}, t};
        else
            result = {LineKind::Spacer, 0, false, {}, {}};
    }
    return result;
}

namespace {

// Eight named entities come from the list. Numeric ones are decimal or, after x or X, hexadecimal:
// "&#x41;" gives "A". Zero, values above 0x10FFFF, the surrogate range and unreadable digits give
// U+FFFD. Any other named entity is returned as written.
QString decodeEntity(const QString &entity)
{
    static const QList<QPair<QString, QString>> named{
        {QStringLiteral("&amp;"), QStringLiteral("&")},  {QStringLiteral("&lt;"), QStringLiteral("<")},
        {QStringLiteral("&gt;"), QStringLiteral(">")},   {QStringLiteral("&quot;"), QStringLiteral("\"")},
        {QStringLiteral("&apos;"), QStringLiteral("'")}, {QStringLiteral("&nbsp;"), QString(QChar(0xA0))},
        {QStringLiteral("&copy;"), QStringLiteral("©")}, {QStringLiteral("&hellip;"), QStringLiteral("…")},
    };
    for (const auto &[name, value] : named)
        if (entity == name)
            return value;
    if (entity.startsWith(QLatin1String("&#")) && entity.endsWith(u';')) {
        bool ok = false;
        // Drops "&#" in front and ";" at the end: "&#65;" (5 characters) leaves "65".
        const QStringView digits = QStringView(entity).mid(2, entity.size() - 3);
        const uint code = digits.startsWith(u'x') || digits.startsWith(u'X') ? digits.mid(1).toUInt(&ok, 16)
                                                                              : digits.toUInt(&ok, 10);
        if (ok && code > 0 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
            const char32_t c = code;
            return QString::fromUcs4(&c, 1);
        }
        return QString(QChar(0xFFFD));
    }
    return entity;
}

// md4c gives an attribute as one text with parallel arrays of offsets and piece types. Piece i
// runs from offset i to offset i + 1, and the loop ends at the offset equal to a.size. Null text
// or size 0 gives an empty string.
QString attributeText(const MD_ATTRIBUTE &a)
{
    QString out;
    if (!a.text || a.size == 0)
        return out;
    for (int i = 0; a.substr_offsets[i] < a.size; ++i) {
        const MD_OFFSET from = a.substr_offsets[i];
        const MD_OFFSET to = a.substr_offsets[i + 1];
        const QString piece = QString::fromUtf8(a.text + from, int(to - from));
        switch (a.substr_types[i]) {
        case MD_TEXT_ENTITY:
            out += decodeEntity(piece);
            break;
        case MD_TEXT_NULLCHAR:
            out += QChar(0xFFFD);
            break;
        default:
            out += piece;
        }
    }
    return out;
}

// The state md4c's callbacks share through their user-data pointer. Spans nest, so styles are
// counts rather than flags: a style applies while its count is above zero.
struct InlineReader {
    QList<Span> spans;
    int strong = 0, emphasis = 0, code = 0, strike = 0, image = 0;
    // Targets of the open links, innermost last. An unopenable link pushes an empty entry, so
    // leaving any link still pops the right one.
    QStringList links;
    int blocks = 0;     // top-level blocks seen
    bool plain = true;  // the one top-level block is a paragraph
    // Nesting depth below the document. Only blocks entered at depth 0 count in blocks and plain,
    // so a paragraph inside a list item or quote is not counted.
    int depth = 0;

    void add(const QString &s)
    {
        if (s.isEmpty())
            return;
        Span span{s, strong > 0, emphasis > 0, code > 0, strike > 0, links.isEmpty() ? QString() : links.last()};
        if (!spans.isEmpty()) {
            Span &last = spans.last();
            // The probe takes last's text, so comparing it with last compares only the styles. "a"
            // then "b" in the same style become one span "ab".
            const Span probe{last.text, span.strong, span.emphasis, span.code, span.strike, span.link};
            if (probe == last) {
                last.text += s;
                return;
            }
        }
        spans.append(span);
    }

    static int enterBlock(MD_BLOCKTYPE type, void *, void *self)
    {
        auto *r = static_cast<InlineReader *>(self);
        // The document block wraps everything and is not counted. Each callback returns 0 so md4c
        // goes on parsing.
        if (type == MD_BLOCK_DOC)
            return 0;
        if (r->depth++ == 0) {
            ++r->blocks;
            if (type != MD_BLOCK_P)
                r->plain = false;
        }
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void *, void *self)
    {
        if (type != MD_BLOCK_DOC)
            --static_cast<InlineReader *>(self)->depth;
        return 0;
    }
    static int enterSpan(MD_SPANTYPE type, void *detail, void *self)
    {
        auto *r = static_cast<InlineReader *>(self);
        switch (type) {
        case MD_SPAN_STRONG:
            ++r->strong;
            break;
        case MD_SPAN_EM:
            ++r->emphasis;
            break;
        case MD_SPAN_CODE:
            ++r->code;
            break;
        case MD_SPAN_DEL:
            ++r->strike;
            break;
        case MD_SPAN_IMG:
            ++r->image; // only its alternative text shows
            break;
        case MD_SPAN_A: {
            const auto *a = static_cast<const MD_SPAN_A_DETAIL *>(detail);
            const QString href = attributeText(a->href);
            // An address the opener would refuse shows as plain text but is still pushed, keeping
            // the stack in step with leaveSpan.
            r->links.append(desktop::isOpenableLink(QUrl(href)) ? href : QString());
            break;
        }
        default:
            break;
        }
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void *, void *self)
    {
        auto *r = static_cast<InlineReader *>(self);
        switch (type) {
        case MD_SPAN_STRONG:
            --r->strong;
            break;
        case MD_SPAN_EM:
            --r->emphasis;
            break;
        case MD_SPAN_CODE:
            --r->code;
            break;
        case MD_SPAN_DEL:
            --r->strike;
            break;
        case MD_SPAN_IMG:
            --r->image;
            break;
        case MD_SPAN_A:
            if (!r->links.isEmpty())
                r->links.removeLast();
            break;
        default:
            break;
        }
        return 0;
    }
    static int text(MD_TEXTTYPE type, const MD_CHAR *chars, MD_SIZE size, void *self)
    {
        auto *r = static_cast<InlineReader *>(self);
        const QString s = QString::fromUtf8(chars, int(size));
        switch (type) {
        case MD_TEXT_ENTITY:
            r->add(decodeEntity(s));
            break;
        case MD_TEXT_NULLCHAR:
            r->add(QString(QChar(0xFFFD)));
            break;
        case MD_TEXT_BR:
        // Hard and soft line breaks each become one space.
        case MD_TEXT_SOFTBR:
            r->add(QStringLiteral(" "));
            break;
        default:
            r->add(s);
        }
        return 0;
    }
};

} // namespace

QList<Span> inlineSpans(const QString &input)
{
    // Leading spaces are cut off before md4c sees them, because four of them would make an
    // indented code block. They come back as their own unstyled span.
    qsizetype lead = 0;
    while (lead < input.size() && input.at(lead) == u' ')
        ++lead;
    QList<Span> spans;
    if (lead > 0)
        spans.append(Span{input.left(lead)});
    const QString body = input.mid(lead);
    if (body.isEmpty())
        return spans;

    // md4c reads UTF-8 bytes, so the text is converted once and kept alive for the whole parse.
    const QByteArray utf8 = body.toUtf8();
    InlineReader reader;
    MD_PARSER parser{};
    parser.abi_version = 0;
    // NOHTML keeps raw HTML as literal text; STRIKETHROUGH turns on ~~ spans.
    parser.flags = MD_FLAG_NOHTML | MD_FLAG_STRIKETHROUGH;
    parser.enter_block = &InlineReader::enterBlock;
    parser.leave_block = &InlineReader::leaveBlock;
    parser.enter_span = &InlineReader::enterSpan;
    parser.leave_span = &InlineReader::leaveSpan;
    parser.text = &InlineReader::text;
    const int failed = md_parse(utf8.constData(), MD_SIZE(utf8.size()), &parser, &reader);
    // "# title", "- item" or "> quote" give one top-level block that is not a paragraph, and two
    // blocks also fail. In these cases the body goes back unparsed, after any leading-space span.
    if (failed != 0 || reader.blocks != 1 || !reader.plain) {
        spans.append(Span{body});
        return spans;
    }
    // Merges once more across the leading-space span: "  hello" gives one plain span "  hello",
    // not "  " and "hello".
    for (const Span &span : reader.spans) {
        if (!spans.isEmpty() && spans.last().strong == span.strong && spans.last().emphasis == span.emphasis &&
            spans.last().code == span.code && spans.last().strike == span.strike && spans.last().link == span.link)
            spans.last().text += span.text;
        else
            spans.append(span);
    }
    return spans;
}

} // namespace harklog::markdown
