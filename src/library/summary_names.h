#pragma once

#include <QString>
#include <QStringList>

namespace harklog {

// The five summary templates' names in their fixed order; the first is the default.
inline const QStringList summaryTemplateNames = {
    QStringLiteral("録音メモ"), QStringLiteral("議事録"), QStringLiteral("やることだけ"),
    QStringLiteral("3行まとめ"), QStringLiteral("考えの整理"),
};

inline QString summaryFileName(const QString &templateName)
{
    return QStringLiteral("summary_") + templateName + QStringLiteral(".md");
}

} // namespace harklog
