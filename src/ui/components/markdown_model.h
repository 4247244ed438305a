#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Markdown as language models write it for summaries and answers, read line
// by line: headings, check items, bullets, numbered items, rules and
// paragraphs are told apart by how a line starts; what is inside a line
// (emphasis, code, links) is read by md4c. Blocks that span lines (tables,
// code blocks, quotes) are not recognised: their lines show as they are.
namespace harklog::markdown {

enum class LineKind {
    Heading3,  // "### "
    Heading2,  // "## "
    Heading1,  // "# "
    CheckItem, // "- [ ] ", "- [x] ", "- [X] "
    Bullet,    // "- ", "* ", "・"
    Numbered,  // "12. ", "3) "
    Rule,      // "---"
    Paragraph,
    Spacer, // an empty line
};

struct Line {
    LineKind kind = LineKind::Spacer;
    int indent = 0;       // leading inset in pixels
    bool checked = false; // check items
    QString marker;       // numbered items: "12." or "3)"
    QString content;      // the text after the marker, for inline reading

    bool operator==(const Line &other) const = default;
};

// The text's lines: split at "\n" only (an empty text is one empty line).
QStringList splitLines(const QString &text);

Line classify(const QString &line);

// One run of text with one style.
struct Span {
    QString text;
    bool strong = false;
    bool emphasis = false;
    bool code = false;
    bool strike = false;
    QString link; // an address that may be opened (http, https, mailto); else empty

    bool operator==(const Span &other) const = default;
};

// The inline spans of a text. Raw HTML stays text, images show their
// alternative text, links to anything but web and mail addresses are plain
// text. Leading spaces are kept. A text that md4c would read as a block of
// another kind (a quote, a heading, a list, a code block) is one plain span.
QList<Span> inlineSpans(const QString &text);

} // namespace harklog::markdown
