/*
 * Writes JSON text by hand. Strings are escaped byte by byte over their UTF-8, numbers print
 * without a fraction when they are whole, and compact() walks a QJsonValue recursively with no
 * spaces. Any non-finite number anywhere makes the whole output absent instead of producing
 * invalid JSON.
 */
#include "json.h"

#include <QJsonArray>
#include <QJsonObject>

#include <charconv>
#include <cmath>

namespace harklog::json {

QByteArray string(QStringView s)
{
    const QByteArray utf8 = s.toUtf8();
    QByteArray out;
    out.reserve(utf8.size() + 2);
    out.append('"');
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        // Escaping '/' as well means the output never holds a literal "</".
        case '/': out.append("\\/"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
                out.append(buf);
            } else {
                out.append(ch);
            }
        }
    }
    out.append('"');
    return out;
}

QByteArray stringArray(const QStringList &list)
{
    QByteArray out("[");
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (i)
            out.append(',');
        out.append(string(list[i]));
    }
    out.append(']');
    return out;
}

std::optional<QByteArray> number(double d)
{
    if (!std::isfinite(d))
        return std::nullopt;
    // Both +0 and -0 print as "0".
    if (d == 0)
        return QByteArray("0");
    // Whole numbers in the exactly representable range print without a fraction.
    if (std::trunc(d) == d && std::fabs(d) < 9007199254740992.0)
        return QByteArray::number(qint64(d));
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, d);
    return QByteArray(buf, int(res.ptr - buf));
}

static bool write(const QJsonValue &v, QByteArray &out)
{
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        out.append("null");
        return true;
    case QJsonValue::Bool:
        out.append(v.toBool() ? "true" : "false");
        return true;
    case QJsonValue::Double: {
        const auto n = number(v.toDouble());
        if (!n)
            return false;
        out.append(*n);
        return true;
    }
    case QJsonValue::String:
        out.append(string(v.toString()));
        return true;
    case QJsonValue::Array: {
        out.append('[');
        bool first = true;
        for (const QJsonValue &e : v.toArray()) {
            if (!first)
                out.append(',');
            first = false;
            // A failure deep inside stops the walk at once; compact() then discards the partly
            // written output.
            if (!write(e, out))
                return false;
        }
        out.append(']');
        return true;
    }
    case QJsonValue::Object: {
        out.append('{');
        const QJsonObject o = v.toObject();
        bool first = true;
        // Keys come out in QJsonObject's iteration order, which is sorted by key.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!first)
                out.append(',');
            first = false;
            out.append(string(it.key()));
            out.append(':');
            if (!write(it.value(), out))
                return false;
        }
        out.append('}');
        return true;
    }
    }
    // Reached only for a type the switch does not name, which counts as unwritable.
    return false;
}

std::optional<QByteArray> compact(const QJsonValue &value)
{
    QByteArray out;
    if (!write(value, out))
        return std::nullopt;
    return out;
}

} // namespace harklog::json
