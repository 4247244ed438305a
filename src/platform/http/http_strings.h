/*
 * Fixed user-facing texts for HTTP transport failures, chosen by transportErrorMessage and send.
 * None of them includes the request address.
 */
#pragma once

#include <QString>

namespace harklog::strings::http {

inline const QString timedOut = QStringLiteral("要求がタイムアウトになりました。");
inline const QString hostNotFound = QStringLiteral("指定されたホスト名のサーバが見つかりませんでした。");
inline const QString cannotConnect = QStringLiteral("サーバに接続できませんでした。");
inline const QString tlsFailed =
    QStringLiteral("SSLエラーが起きたため、サーバへのセキュリティ保護された接続を確立できません。");
inline const QString offline = QStringLiteral("インターネット接続がオフラインのようです。");
// %1: the error code.
inline const QString otherFailure = QStringLiteral("通信できませんでした（%1）");
// Used when a reply passes maxReplyBytes, either while it streams in or after the last read.
inline const QString replyTooLarge = QStringLiteral("応答が大きすぎます。");

} // namespace harklog::strings::http
