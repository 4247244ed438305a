#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QStringList>
#include <QStringView>

#include <optional>

// Compact JSON as the program writes it: no spaces or line breaks, text as
// UTF-8 (not \u escapes), the solidus escaped as "\/", absent optional keys
// omitted by the caller, and never a non-finite number.
namespace harklog::json {

// `value` as compact JSON; absent when it holds a non-finite number.
std::optional<QByteArray> compact(const QJsonValue &value);

// Building blocks for bodies whose key order is fixed by a peer.
QByteArray string(QStringView s);
// A list of texts as a JSON array.
QByteArray stringArray(const QStringList &list);
// Shortest text that reads back as the same double; absent for NaN and infinities.
std::optional<QByteArray> number(double d);

} // namespace harklog::json
