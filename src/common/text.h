#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QUuid>

#include <optional>

namespace harklog::text {

// Characters as a reader counts them: extended grapheme clusters, so an emoji
// with modifiers or a letter with combining marks is one character.
qsizetype graphemeCount(QStringView s);
// The first `n` grapheme clusters of `s` (all of `s` when it has fewer).
QString graphemePrefix(QStringView s, qsizetype n);
// The same, also never longer than `maxUnits` UTF-16 code units (the unit web
// services count in); the cut is always on a grapheme boundary.
QString graphemePrefix(QStringView s, qsizetype n, qsizetype maxUnits);

// Trim of white space and line breaks.
QString trimmedWhitespace(const QString &s);
// Trim of blanks: spaces and tabs only; line breaks stay. With `unicodeSpaces`,
// the Unicode space separators (U+00A0, U+3000, ...) count as blanks too.
QString trimmedBlanks(const QString &s, bool unicodeSpaces = false);

// An outside value that must stay on one line (a title, an address, a channel id):
// line breaks and other control characters become blanks.
QString singleLine(const QString &s);

// True when `name` can be used as one path component: not empty, not "." or "..",
// and without "/" or NUL.
bool isSinglePathComponent(QStringView name);

// `bytes` as UTF-8 text; absent when they are not valid UTF-8 (nothing is
// replaced by U+FFFD).
std::optional<QString> decodeUtf8(QByteArrayView bytes);
bool isValidUtf8(QByteArrayView bytes);

// `s` between FIRST STRONG ISOLATE and POP DIRECTIONAL ISOLATE, for showing
// it joined with other text: no direction mark inside moves anything outside.
QString bidiIsolated(const QString &s);

// A UUID the way the program writes it: upper case, without braces.
QString uuidText(const QUuid &id);
// A fresh random UUID as uuidText().
QString newUuidText();

} // namespace harklog::text
