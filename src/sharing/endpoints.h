#pragma once

#include <QString>
#include <QUrl>

// The outside services' addresses. Fixed in the program; tests point them at a
// loopback server.
namespace harklog::sharing {

struct Endpoints {
    // Notion's API; requests go to "<notionApi>/v1/...".
    QUrl notionApi = QUrl(QStringLiteral("https://api.notion.com"));
    // A Slack incoming webhook's address begins with this (compared as typed).
    QString slackWebhookPrefix = QStringLiteral("https://hooks.slack.com/");
    // Slack's message links, which a post through Claude answers with, hold this.
    QString slackLinkDomain = QStringLiteral("slack.com");
    // How long one request may take before it fails as timed out.
    int timeoutMs = 60000;
};

const Endpoints &endpoints();
void setEndpoints(const Endpoints &endpoints);

} // namespace harklog::sharing
