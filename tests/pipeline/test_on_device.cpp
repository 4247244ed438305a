/*
 * Tests on-device summarizing and tagging against FakeModelServer, a loopback server that answers
 * the models list and chat completion routes. useServer stores the URL and model name in
 * Preferences. checkedReason runs LocalModel's check before asking onDeviceAIUnavailableReason, so
 * the reason cases see the state a check leaves. The server logs every request target and each
 * chat's model, system text, user text and body. Cases therefore assert how many requests went
 * out, what each prompt held, and when progress was announced relative to requests. The pure
 * helpers chunks, isLoopback and tagsFromAnswer are tested directly from data rows.
 */
#include <QCoro/QCoroTask>
#include "https_server.h"
#include "test_env.h"

#include "pipeline/on_device.h"
#include "pipeline/summary_strings.h"
#include "pipeline/summary_templates.h"
#include "platform/llm/local_model.h"
#include "platform/preferences.h"
#include "platform/preference_keys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace harklog;
namespace S = harklog::strings::summary;
using test::HttpsServer;

// A local model server on loopback: lists `models` and answers each chat with
// the next scripted answer, recording the messages it was sent.
class FakeModelServer {
public:
    // system is the content of the first message and user that of the second; body is kept whole
    // so absent fields can be checked.
    struct Chat {
        QString model;
        QString system;
        QString user;
        QJsonObject body;
    };

    // With no model name set, a successful check settles on the first id, first-model.
    QByteArray models = R"({"object":"list","data":[{"id":"first-model"},{"id":"second-model"}]})";
    int modelsStatus = 200;
    QStringList answers;     // consumed in order; "Answer N" when run out
    // The comparison happens after the chat is appended, so chats.size() is at least 1 there and
    // the default 0 never fails a chat.
    int failChat = 0;        // this chat (1-based) answers 500
    QList<Chat> chats;
    QList<QByteArray> targets;

    HttpsServer server{false};

    FakeModelServer()
    {
        server.setHandler([this](const HttpsServer::Request &r) {
            // Every request is logged before routing, so the request counts include 404s and
            // failures.
            targets << r.method + ' ' + r.target;
            HttpsServer::Reply reply;
            if (r.method == "GET" && r.target == "/v1/models") {
                reply.status = modelsStatus;
                reply.body = models;
                return reply;
            }
            if (r.method == "POST" && r.target == "/v1/chat/completions") {
                const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                const QJsonArray messages = body.value(QStringLiteral("messages")).toArray();
                // A chat is recorded before the failure check, so a failed chat still counts in
                // chats.
                chats.append({body.value(QStringLiteral("model")).toString(),
                              messages.at(0).toObject().value(QStringLiteral("content")).toString(),
                              messages.at(1).toObject().value(QStringLiteral("content")).toString(), body});
                if (chats.size() == failChat) {
                    reply.status = 500;
                    return reply;
                }
                // Scripted answers go first, then numbered ones: with an empty queue the third
                // chat gets "Answer 3".
                const QString text = answers.isEmpty() ? QStringLiteral("Answer %1").arg(chats.size()) : answers.takeFirst();
                const QJsonObject message{{QStringLiteral("role"), QStringLiteral("assistant")},
                                          {QStringLiteral("content"), text}};
                const QJsonObject choice{{QStringLiteral("index"), 0}, {QStringLiteral("message"), message}};
                // The reply is reduced to one choice that holds an assistant message; nothing else
                // is sent.
                reply.body = QJsonDocument(QJsonObject{{QStringLiteral("choices"), QJsonArray{choice}}}).toJson();
                return reply;
            }
            reply.status = 404;
            return reply;
        });
        if (!server.start())
            qFatal("cannot listen");
    }
    // The base ends in /v1, and the routes above show that the code under test adds /models and
    // /chat/completions to it.
    QString base() const { return server.url(QStringLiteral("/v1")).toString(); }
};

// An empty model name means none chosen, which leads to the first listed model.
static void useServer(const QString &url, const QString &model = QString())
{
    Preferences::instance().setValue(prefs::localModelURL, url);
    Preferences::instance().setValue(prefs::localModelName, model);
}

// The result of check is discarded; only the reason it leaves in place is returned.
static std::optional<QString> checkedReason()
{
    (void)QCoro::waitFor(llm::LocalModel::instance().check());
    return onDeviceAIUnavailableReason();
}

class TestOnDevice : public QObject {
    Q_OBJECT
private slots:
    void chunking_data()
    {
        QTest::addColumn<QString>("text");
        // The size counts user-perceived characters, not code units. The last piece holds the
        // remainder, and empty text yields no pieces at all.
        QTest::addColumn<int>("size");
        QTest::addColumn<QStringList>("pieces");
        const QString flag = QStringLiteral("🇯🇵"); // two code points, one character
        QTest::newRow("empty") << QString() << 1200 << QStringList();
        QTest::newRow("exact") << QStringLiteral("abcd") << 2 << QStringList{"ab", "cd"};
        QTest::newRow("rest") << QStringLiteral("abcde") << 2 << QStringList{"ab", "cd", "e"};
        // Five characters with size 2 give three pieces, and no flag is split between two pieces.
        QTest::newRow("graphemes") << flag + "a" + flag + "b" + flag << 2
                                   << QStringList{flag + "a", flag + "b", flag};
        QTest::newRow("1200") << QString(1200, u'あ') << 1200 << QStringList{QString(1200, u'あ')};
        QTest::newRow("1201") << QString(1201, u'あ') << 1200 << QStringList{QString(1200, u'あ'), QStringLiteral("あ")};
    }

    void chunking()
    {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(QStringList, pieces);
        QCOMPARE(chunks(text, size), pieces);
    }

    void reasons_data()
    {
        QTest::addColumn<QString>("url"); // "@" stands for the fake server's base
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("modelsStatus");
        QTest::addColumn<QByteArray>("models");
        QTest::addColumn<QString>("reason"); // empty: available
        // Counts requests that reached the fake. Zero means the reason was decided without
        // contacting it.
        QTest::addColumn<int>("requests");
        const QByteArray two = R"({"data":[{"id":"first-model"},{"id":"second-model"}]})";
        QTest::newRow("available, first model") << "@" << "" << 200 << two << "" << 1;
        QTest::newRow("available, chosen model") << "@" << "second-model" << 200 << two << "" << 1;
        // A chosen name absent from the list gives modelNotReady after the single models request.
        QTest::newRow("chosen model missing") << "@" << "third" << 200 << two << S::modelNotReady << 1;
        QTest::newRow("no models") << "@" << "" << 200 << QByteArray(R"({"data":[]})") << S::modelNotReady << 1;
        QTest::newRow("server error") << "@" << "" << 500 << QByteArray() << S::modelOther << 1;
        QTest::newRow("not a model list") << "@" << "" << 200 << QByteArray("<html>") << S::modelOther << 1;
        // The handler is replaced to answer every request with 302. One request in total shows the
        // Location is not followed.
        QTest::newRow("redirect not followed") << "@" << "" << 302 << QByteArray() << S::modelOther << 1;
        // 2 << 20 is 2097152 bytes of spaces, which the check turns down as modelOther.
        QTest::newRow("reply too large") << "@" << "" << 200 << QByteArray(2 << 20, ' ') << S::modelOther << 1;
        QTest::newRow("no address") << "" << "" << 200 << two << S::modelServerOff << 0;
        // Nothing is expected to listen on loopback port 9, so the server counts as off.
        QTest::newRow("nothing listening") << "http://127.0.0.1:9/v1" << "" << 200 << two << S::modelServerOff << 0;
        // Non-loopback hosts and schemes other than http are refused before any request is made.
        QTest::newRow("remote address") << "http://192.0.2.10:11434/v1" << "" << 200 << two << S::modelNotAllowed << 0;
        QTest::newRow("remote name") << "http://models.example.com/v1" << "" << 200 << two << S::modelNotAllowed << 0;
        QTest::newRow("not http") << "file:///tmp/v1" << "" << 200 << two << S::modelNotAllowed << 0;
    }

    void reasons()
    {
        QFETCH(QString, url);
        QFETCH(QString, model);
        QFETCH(int, modelsStatus);
        QFETCH(QByteArray, models);
        QFETCH(QString, reason);
        QFETCH(int, requests);
        FakeModelServer fake;
        fake.modelsStatus = modelsStatus;
        fake.models = models;
        if (modelsStatus == 302)
            fake.server.setHandler([&](const HttpsServer::Request &r) {
                fake.targets << r.target;
                return HttpsServer::Reply{302, {}, {{"Location", "/v1/other"}}, {}, 0, false, false};
            });
        useServer(url == u"@" ? fake.base() : url, model);
        const auto got = checkedReason();
        QCOMPARE(got.value_or(QString()), reason);
        QCOMPARE(fake.targets.size(), requests);
        if (reason.isEmpty())
            QCOMPARE(llm::LocalModel::instance().modelName(), model.isEmpty() ? QStringLiteral("first-model") : model);
    }

    void loopbackAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("127.0.0.1") << "http://127.0.0.1:11434/v1" << true;
        QTest::newRow("127.1.2.3") << "http://127.1.2.3/v1" << true;
        QTest::newRow("localhost") << "http://LOCALHOST:8080/v1" << true;
        QTest::newRow("::1") << "http://[::1]:8080/v1" << true;
        QTest::newRow("https") << "https://127.0.0.1/v1" << true;
        QTest::newRow("lan") << "http://192.168.1.2/v1" << false;
        QTest::newRow("mapped name") << "http://127.0.0.1.example.com/v1" << false;
        QTest::newRow("user info trick") << "http://127.0.0.1@example.com/v1" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/v1" << false;
    }

    void loopbackAddresses()
    {
        QFETCH(QString, url);
        QFETCH(bool, loopback);
        QCOMPARE(llm::isLoopback(QUrl(url, QUrl::StrictMode)), loopback);
    }

    void summary_data()
    {
        QTest::addColumn<int>("length");
        // "Step k/N" counts the calls, pieces plus one final pass, except that a single piece
        // makes one call and no final pass. Empty text sends only the final pass.
        QTest::addColumn<QStringList>("progress");
        QTest::addColumn<int>("calls");
        const QString step = S::progressStep;
        QTest::newRow("one piece") << 1200 << QStringList{step + "1/1"} << 1;
        // 1201 characters split into 1200 and 1, two partial calls, then the final pass: three
        // calls.
        QTest::newRow("two pieces") << 1201 << QStringList{step + "1/3", step + "2/3", S::progressFinal} << 3;
        QTest::newRow("three pieces") << 3600 << QStringList{step + "1/4", step + "2/4", step + "3/4", S::progressFinal} << 4;
        QTest::newRow("empty") << 0 << QStringList{S::progressFinal} << 1;
    }

    void summary()
    {
        QFETCH(int, length);
        QFETCH(QStringList, progress);
        QFETCH(int, calls);
        FakeModelServer fake;
        useServer(fake.base());
        // Characters, not code units: every other character is a flag of two code points each.
        QString transcript;
        // With length 1201 this is 601 話 and 600 flags, 3001 UTF-16 code units, yet still two
        // pieces because pieces count characters.
        for (int i = 0; i < length; ++i)
            transcript += i % 2 ? QStringLiteral("🇯🇵") : QStringLiteral("話");
        const QString context = QStringLiteral("\n\n会議名：定例");
        const QString body = templateBody(QStringLiteral("議事録"));
        // Partial calls take answers in order, and the call after them gets the next one. Only the
        // first n serve as partial answers.
        fake.answers = {QStringLiteral(" 一つ目\n"), QStringLiteral("二つ目"), QStringLiteral("三つ目"), QStringLiteral("最後")};

        QStringList seen;
        QList<int> chatsAtProgress;
        const auto result = QCoro::waitFor(summarizeOnDevice(transcript, QStringLiteral("議事録"), context,
                                                              [&](QString text) {
                                                                  seen << text;
                                                                  chatsAtProgress << fake.chats.size();
                                                              }));
        QVERIFY(result.ok());
        QCOMPARE(seen, progress);
        QCOMPARE(fake.chats.size(), calls);
        // Each step is announced before its request goes out.
        for (int i = 0; i < chatsAtProgress.size(); ++i)
            QCOMPARE(chatsAtProgress[i], i);
        for (const auto &chat : fake.chats) {
            QCOMPARE(chat.system, S::summaryInstructions);
            QCOMPARE(chat.model, QStringLiteral("first-model"));
            // No temperature field is sent, so the server's default applies.
            QVERIFY(!chat.body.contains(QStringLiteral("temperature")));
        }
        const QStringList pieces = chunks(transcript, 1200);
        // A single piece makes one prompt: head, context, template body, separator, then the
        // transcript. The answer is returned untrimmed.
        if (calls == 1 && length > 0) {
            QCOMPARE(fake.chats[0].user, S::singlePieceHead + context + "\n\n" + body + "\n\n---\n" + transcript);
            QCOMPARE(result.value(), QStringLiteral(" 一つ目\n")); // the answer as given
            return;
        }
        const int n = int(pieces.size());
        QStringList partials{QStringLiteral(" 一つ目\n"), QStringLiteral("二つ目"), QStringLiteral("三つ目")};
        // Pieces are numbered k of n by piece count, not call count, and each partial prompt ends
        // with its piece.
        for (int k = 1; k <= n; ++k)
            QCOMPARE(fake.chats[k - 1].user,
                     QStringLiteral("次の文字起こし（%1/%2）の要点を、誰が・何を・いつまでに が分かるように箇条書きで5〜8行にしてください。\n\n").arg(k).arg(n)
                         + pieces[k - 1]);
        // The final prompt joins the partial answers as given, leading space and newline included,
        // with blank lines between them. With n == 0 the join is empty.
        QCOMPARE(fake.chats.last().user, S::finalPassHead + context + "\n\n" + body + "\n\n---\n"
                                             + partials.mid(0, n).join(QStringLiteral("\n\n")));
        // Empty text returns the first answer from its only call. Two pieces end with the third
        // answer and three pieces with the fourth.
        QCOMPARE(result.value(), n == 0 ? QStringLiteral(" 一つ目\n") : fake.chats.size() == 3 ? QStringLiteral("三つ目")
                                                                                             : QStringLiteral("最後"));
    }

    void failedCallEndsSummary()
    {
        FakeModelServer fake;
        // 3000 characters make three pieces. The second chat fails, so no third piece or final
        // pass is sent, and two steps were announced because each precedes its request.
        fake.failChat = 2;
        useServer(fake.base());
        QStringList seen;
        const auto result = QCoro::waitFor(summarizeOnDevice(QString(3000, u'あ'), QStringLiteral("録音メモ"), {},
                                                              [&](QString t) { seen << t; }));
        QVERIFY(!result.ok());
        QCOMPARE(fake.chats.size(), 2);
        QCOMPARE(seen.size(), 2);
        QVERIFY(!result.error().message.isEmpty());
    }

    void unavailableFailsWithReason()
    {
        FakeModelServer fake;
        fake.models = R"({"data":[]})";
        useServer(fake.base());
        bool called = false;
        const auto result = QCoro::waitFor(summarizeOnDevice(QStringLiteral("短い"), QStringLiteral("録音メモ"), {},
                                                              [&](QString) { called = true; }));
        QVERIFY(!result.ok());
        // No listed model fails the summary with the modelNotReady reason as a code-1 error,
        // before any progress report or chat.
        QCOMPARE(result.error(), (Error{QStringLiteral("Quorvix"), 1, S::modelNotReady}));
        QVERIFY(!called);
        QVERIFY(fake.chats.isEmpty());
        // Under the same condition suggestTags gives an empty list rather than an error.
        QCOMPARE(QCoro::waitFor(suggestTags(QStringLiteral("まとめ"), {})), QStringList());
    }

    void tagParsing_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("existing");
        // Tags are split on full-width and ASCII commas, the ideographic comma and newlines, and
        // stripped of leading #, brackets, bullets and dashes. Stop words are dropped, at most
        // three tags are kept and tags over 20 characters are dropped. An existing tag is reused
        // when either contains the other, but a one-character existing tag only on an exact match;
        // the first existing tag in order wins, and repeats after reuse collapse.
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("clean and stop words") << "#新商品の発売、 価格の相談 ,会議" << QStringList()
                                              << QStringList{"新商品の発売", "価格の相談"};
        QTest::newRow("marks and blanks") << "「ABC社」\n・\u3000展示会 -\n- \n#" << QStringList()
                                          << QStringList{"ABC社", "展示会"};
        QTest::newRow("all separators") << "a，b,c、d\ne" << QStringList() << QStringList{"a", "b", "c"};
        QTest::newRow("existing contains proposed") << "展示会" << QStringList{"春の展示会"} << QStringList{"春の展示会"};
        QTest::newRow("proposed contains existing") << "春の展示会の準備" << QStringList{"展示会"} << QStringList{"展示会"};
        QTest::newRow("one-character existing never matches") << "AB社" << QStringList{"A"} << QStringList{"AB社"};
        QTest::newRow("equal one character") << "A" << QStringList{"A"} << QStringList{"A"};
        QTest::newRow("first existing wins") << "展示会" << QStringList{"展示会準備", "春の展示会"} << QStringList{"展示会準備"};
        // "展示会" maps to the existing "春の展示会", so the literal "春の展示会" that follows is a repeat and
        // is dropped.
        QTest::newRow("repeats after reuse") << "展示会、春の展示会、予算" << QStringList{"春の展示会"}
                                             << QStringList{"春の展示会", "予算"};
        QTest::newRow("21 characters dropped") << QString(21, u'字') + "、" + QString(20, u'字') << QStringList()
                                               << QStringList{QString(20, u'字')};
        QTest::newRow("four give three") << "一、二、三、四" << QStringList() << QStringList{"一", "二", "三"};
        QTest::newRow("only stop words") << "会社名、案件名、話題、イベント名、商品名、タグ、なし、会議" << QStringList()
                                         << QStringList();
    }

    void tagParsing()
    {
        QFETCH(QString, answer);
        QFETCH(QStringList, existing);
        QFETCH(QStringList, tags);
        QCOMPARE(tagsFromAnswer(answer, existing), tags);
    }

    void tagsThroughServer()
    {
        FakeModelServer fake;
        useServer(fake.base());
        fake.answers = {QStringLiteral("#価格の相談、 新商品 、会議")};
        // 2999 あ plus two flags is 3001 characters. The prompt gets the first 3000, so one flag is
        // cut whole, showing the cut counts characters.
        const QString summary = QString(2999, u'あ') + QStringLiteral("🇯🇵🇯🇵");
        const auto tags = QCoro::waitFor(suggestTags(summary, {QStringLiteral("新商品の発売")}));
        // "新商品" is contained in the existing "新商品の発売" and is replaced by it. "会議" is a stop word,
        // and the leading # is stripped.
        QCOMPARE(tags, (QStringList{QStringLiteral("価格の相談"), QStringLiteral("新商品の発売")}));
        QCOMPARE(fake.chats.size(), 1);
        QCOMPARE(fake.chats[0].system, S::tagInstructions);
        QCOMPARE(fake.chats[0].user, S::tagHead + QString(2999, u'あ') + QStringLiteral("🇯🇵"));

        // The next request is the second chat overall, so it answers 500, and suggestTags returns
        // an empty list rather than failing.
        fake.failChat = 2;
        QCOMPARE(QCoro::waitFor(suggestTags(summary, {})), QStringList());
    }
};

HARKLOG_TEST_MAIN(TestOnDevice)
#include "test_on_device.moc"
