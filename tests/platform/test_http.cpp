/*
 * Exercises http::send end to end against a local HttpsServer. Each test sets the server's
 * handler, builds an http::Request, runs it to completion through sendNow, and then checks the
 * Response or error text and what the server recorded. One server, m_server, starts once and is
 * shared by all tests. init clears its recorded requests and its handler between tests. Redirect
 * rows add a plain-http server of their own. main doubles as a child program when given --child,
 * so one test can run a whole process that sends a request and then exits.
 */
#include "https_server.h"
#include "test_env.h"

#include "platform/http/http.h"
#include "platform/http/http_strings.h"

#include <QCoro/QCoroTask>
#include <QProcess>
#include <QTcpServer>

using namespace harklog;
using harklog::test::HttpsServer;

namespace {

// Blocks on the coroutine from http::send with QCoro::waitFor, so tests read the Result
// synchronously. The request is taken by value and moved in, which lets callers pass a braced
// {url} or pass the same Request twice.
Result<http::Response> sendNow(http::Request request)
{
    return QCoro::waitFor(http::send(std::move(request)));
}

// A program that speaks https once and quits as the program does, returning
// from main: the manager's connection thread winds down at exit.
int speakHttpsAndQuit(int argc, char *argv[])
{
    // The application object must exist before the server and the request are made. It is
    // destroyed last on return, and that exit path is what the parent test watches.
    QCoreApplication app(argc, argv);
    HttpsServer server;
    if (!server.start())
        return 2;
    const auto res = sendNow({server.url()});
    // The exit code tells the parent what happened: 2 means the server did not start, 3 means the
    // request failed or got no 200, and 0 means it succeeded. The parent accepts only 0.
    return res.ok() && res.value().status == 200 ? 0 : 3;
}

} // namespace

class TestHttp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(m_server.start()); }
    // Each test starts with no recorded requests and an empty handler, so a check such as
    // requests().size() == 1 sees only the current test's traffic.
    void init() { m_server.clearRequests(); m_server.setHandler({}); }

    void postCarriesBodyAndHeadersAndReturnsStatus()
    {
        m_server.setHandler([](const HttpsServer::Request &) {
            return HttpsServer::Reply{201, "{\"ok\":true}", {{"X-Test", "yes"}}};
        });
        http::Request req;
        req.url = m_server.url(QStringLiteral("/v1/pages?x=1"));
        req.method = "POST";
        req.headers = {{"Content-Type", "application/json"}, {"Authorization", "Bearer secret"}};
        // A non-ASCII body checks that the bytes arrive unchanged, since the server side compares
        // it as a QByteArray.
        req.body = "{\"a\":\"日本\"}";
        const auto res = sendNow(req);
        QVERIFY(res.ok());
        QCOMPARE(res.value().status, 201);
        QVERIFY(res.value().isSuccess());
        QCOMPARE(res.value().body, QByteArray("{\"ok\":true}"));
        QCOMPARE(m_server.requests().size(), 1);
        const auto &got = m_server.requests().first();
        QCOMPARE(got.method, QByteArray("POST"));
        QCOMPARE(got.target, QByteArray("/v1/pages?x=1"));
        // The lookup uses a lower-case name while the request sent "Authorization", so this check
        // relies on how HttpsServer records header names.
        QCOMPARE(got.headers.value("authorization"), QByteArray("Bearer secret"));
        QCOMPARE(got.body, QByteArray("{\"a\":\"日本\"}"));
    }

    // A 404 still comes back as ok(), because only the failure to get any reply becomes an error.
    // isSuccess is what tells status classes apart.
    void errorStatusIsAResponseNotATransportError()
    {
        m_server.setHandler([](const HttpsServer::Request &) { return HttpsServer::Reply{404, "nope"}; });
        const auto res = sendNow({m_server.url()});
        QVERIFY(res.ok());
        QCOMPARE(res.value().status, 404);
        QVERIFY(!res.value().isSuccess());
    }

    // Each row gives a redirect policy and where the 307 points. toPlainHttp aims it at the plain
    // server, toOtherHost renames the host to localhost, and followed says whether the final 200
    // from /landed should be reached. For example, Safe follows to another host but not from https
    // down to http, while SameHost refuses both.
    void redirects_data()
    {
        QTest::addColumn<int>("policy");
        QTest::addColumn<bool>("toPlainHttp");
        QTest::addColumn<bool>("toOtherHost");
        QTest::addColumn<bool>("followed");
        QTest::newRow("safe, same host") << int(http::Redirects::Safe) << false << false << true;
        QTest::newRow("safe, other host") << int(http::Redirects::Safe) << false << true << true;
        QTest::newRow("safe, https to http") << int(http::Redirects::Safe) << true << false << false;
        QTest::newRow("same host only, same host") << int(http::Redirects::SameHost) << false << false << true;
        QTest::newRow("same host only, other host") << int(http::Redirects::SameHost) << false << true << false;
        QTest::newRow("same host only, https to http") << int(http::Redirects::SameHost) << true << false << false;
        QTest::newRow("none") << int(http::Redirects::None) << false << false << false;
    }

    void redirects()
    {
        QFETCH(int, policy);
        QFETCH(bool, toPlainHttp);
        QFETCH(bool, toOtherHost);
        QFETCH(bool, followed);

        // A plain-http server is made per row, so its request list starts empty and can prove that
        // nothing reached it when a redirect is refused.
        HttpsServer plain(false);
        QVERIFY(plain.start());
        plain.setHandler([](const HttpsServer::Request &) { return HttpsServer::Reply{200, "plain"}; });
        QUrl target = toPlainHttp ? plain.url(QStringLiteral("/landed")) : m_server.url(QStringLiteral("/landed"));
        // Only the host name changes, and port and path still reach the same server, so a refusal
        // can come only from the policy's view of the host.
        if (toOtherHost)
            target.setHost(QStringLiteral("localhost"));
        // The handler captures target by value. Any path but /landed gets a 307 with an empty body
        // pointing at target, so a followed redirect ends in a 200 from whichever server target
        // names.
        m_server.setHandler([target](const HttpsServer::Request &r) {
            if (r.target == "/landed")
                return HttpsServer::Reply{200, "landed"};
            return HttpsServer::Reply{307, {}, {{"Location", target.toEncoded()}}};
        });

        http::Request req{m_server.url(QStringLiteral("/start"))};
        // The policy travels through the data table as an int and is cast back to the enum here.
        req.redirects = http::Redirects(policy);
        const auto res = sendNow(req);
        const bool landed = res.ok() && res.value().status == 200;
        QCOMPARE(landed, followed);
        if (!followed) {
            QVERIFY(plain.requests().isEmpty());
            // A refused redirect may surface either as an error or as the 307 itself. Either way
            // it must not count as a success.
            QVERIFY(!res.ok() || !res.value().isSuccess());
        }
    }

    void transportFailuresHaveFixedTexts()
    {
        // Timeout: the server never answers.
        m_server.setHandler([](const HttpsServer::Request &) {
            HttpsServer::Reply r;
            r.silent = true;
            return r;
        });
        // With the silent handler, a timeout of 300 ms makes the request fail quickly with
        // timedOut.
        http::Request slow{m_server.url()};
        slow.timeoutMs = 300;
        auto res = sendNow(slow);
        QVERIFY(!res.ok());
        QCOMPARE(res.error().message, strings::http::timedOut);
        QCOMPARE(res.error().domain, QStringLiteral("Outbound"));

        // Refused: nothing listens on the port any more.
        QTcpServer closed;
        // Listening on port 0 lets the system pick a free port. Closing it at once leaves a port
        // with no listener, so the connection is refused rather than left waiting.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        res = sendNow({QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(port))});
        QVERIFY(!res.ok());
        QCOMPARE(res.error().message, strings::http::cannotConnect);

        // TLS: a certificate nobody vouches for.
        HttpsServer stranger;
        // setUntrusted makes this server present a certificate the client does not accept, so the
        // failure comes at the handshake and not at the connection.
        stranger.setUntrusted(true);
        QVERIFY(stranger.start());
        res = sendNow({stranger.url()});
        QVERIFY(!res.ok());
        QCOMPARE(res.error().message, strings::http::tlsFailed);

        // Host not found.
        res = sendNow({QUrl(QStringLiteral("https://no-such-host.invalid/"))});
        QVERIFY(!res.ok());
        QVERIFY(res.error().message == strings::http::hostNotFound || res.error().message == strings::http::offline);
        QVERIFY(!res.error().message.contains(QStringLiteral("invalid")));
    }

    void replyIsCappedWhenAsked()
    {
        // A 10000-byte body must fail against a 1000-byte cap with replyTooLarge. With the cap
        // raised to 20000, the same request must return all 10000 bytes.
        m_server.setHandler([](const HttpsServer::Request &) { return HttpsServer::Reply{200, QByteArray(10000, 'x')}; });
        http::Request req{m_server.url()};
        req.maxReplyBytes = 1000;
        auto res = sendNow(req);
        QVERIFY(!res.ok());
        QCOMPARE(res.error().message, strings::http::replyTooLarge);
        req.maxReplyBytes = 20000;
        res = sendNow(req);
        QVERIFY(res.ok());
        QCOMPARE(res.value().body.size(), 10000);
    }

    void quitAfterHttpsIsClean()
    {
        QProcess program;
        // Runs this same binary with --child, so main hands over to speakHttpsAndQuit in a fresh
        // process. Waiting up to 60 seconds bounds a hang at exit.
        program.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        QVERIFY(program.waitForFinished(60000));
        const QByteArray said = program.readAllStandardError();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        // Qt complains before the heap goes wrong, on every run, not only on those that crash.
        QVERIFY2(!said.contains("QObject::connect"), said.constData());
    }

    void httpsAddressIsJudgedOnTheRawText_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("https");
        QTest::newRow("plain") << QStringLiteral("https://hooks.example.com/services/T/B/X") << true;
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.com/x") << true;
        QTest::newRow("http") << QStringLiteral("http://example.com/x") << false;
        QTest::newRow("leading blank") << QStringLiteral(" https://example.com/x") << false;
        QTest::newRow("no host") << QStringLiteral("https:///path") << false;
        QTest::newRow("no scheme") << QStringLiteral("example.com") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void httpsAddressIsJudgedOnTheRawText()
    {
        QFETCH(QString, raw);
        QFETCH(bool, https);
        QCOMPARE(http::isHttpsAddress(raw), https);
    }

private:
    // Shared by all tests: it is started once in initTestCase and reset in init.
    HttpsServer m_server;
};

int main(int argc, char *argv[])
{
    // This check must come first, so the child neither runs isolateEnvironment again nor starts
    // the QTest runner, and it returns speakHttpsAndQuit's code as its own exit code.
    if (argc > 1 && qstrcmp(argv[1], "--child") == 0)
        return speakHttpsAndQuit(argc, argv); // inside the test's environment
    harklog::test::isolateEnvironment();
    QCoreApplication app(argc, argv);
    TestHttp tc;
    // Sets the source path that QFINDTESTDATA uses before the tests run.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}
#include "test_http.moc"
