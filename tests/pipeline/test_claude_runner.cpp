/*
 * Exercises runClaude and its helpers by putting a FakeClaude script where the lookup finds it,
 * running each call to completion with QCoro::waitFor, and comparing what the fake recorded with
 * what the runner should send. The fake records arguments, environment, standard input, working
 * folder, file paths and modes. Almost every case ends by checking that no harklog-claude-* folder
 * remains in the temporary folder, on success and on failure alike. init requires
 * process::runningChildren() to be zero before each case, so a child left running by one case
 * fails the next one instead of skewing it. The later cases cover how output, error text and exit
 * codes become a value or an Outbound error, a tool that cannot start, runs that overlap on the
 * event loop, and ending children on quit.
 */
#include <QCoro/QCoroTask>
#include "fake_claude.h"
#include "test_env.h"

#include "pipeline/claude_runner.h"
#include "pipeline/summary_strings.h"
#include "platform/paths.h"
#include "platform/process/process_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThreadPool>
#include <QTimer>


using namespace harklog;
namespace S = harklog::strings::summary;
using test::FakeClaude;

class TestClaudeRunner : public QObject {
    Q_OBJECT

    static QStringList leftoverRunFolders()
    {
        // Hidden is included so that dot-named leftovers also count. An empty list means the
        // runner removed its private folder.
        return QDir(paths::temporary()).entryList({QStringLiteral("harklog-claude-*")}, QDir::AllEntries | QDir::Hidden);
    }

    // Running and not a zombie waiting to be reaped.
    static bool alive(qint64 pid)
    {
        // Reads the Linux /proc stat line. Where /proc is absent the open fails and the pid counts
        // as not alive, as does any pid of zero or below.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        // The command name in parentheses may itself contain spaces or ')', so the last ')' is
        // used, and the state letter sits two characters after it. For "123 (sh) S 1" close is 7
        // and mid(9, 1) is "S".
        const qsizetype close = line.lastIndexOf(')');
        return close > 0 && line.mid(close + 2, 1) != "Z";
    }

private slots:
    void init() { QCOMPARE(process::runningChildren(), 0); }

    // firstExecutable walks the list in order and returns the first path that is an executable
    // file. Missing paths, files without the execute bit and folders are all passed over.
    void lookupOrder()
    {
        const QString dir = test::sandboxRoot() + QStringLiteral("/lookup");
        QDir().mkpath(dir);
        // Every file gets the same shell line, so only the owner execute bit separates "a" and "b"
        // from "plain".
        const auto make = [&](const QString &name, bool exec) {
            const QString p = dir + u'/' + name;
            QFile f(p);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            QFile::setPermissions(p, exec ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                          : QFile::ReadOwner | QFile::WriteOwner);
        };
        make(QStringLiteral("a"), true);
        make(QStringLiteral("b"), true);
        make(QStringLiteral("plain"), false);
        QDir().mkpath(dir + QStringLiteral("/folder"));
        const QString a = dir + QStringLiteral("/a"), b = dir + QStringLiteral("/b");
        const QString plain = dir + QStringLiteral("/plain"), folder = dir + QStringLiteral("/folder");
        const QString none = dir + QStringLiteral("/missing");

        QCOMPARE(firstExecutable({a, b}), a);
        // List order decides, not the name: b comes before a here, so b is returned although a is
        // also executable.
        QCOMPARE(firstExecutable({none, plain, folder, b, a}), b);
        QCOMPARE(firstExecutable({none, plain, folder}), std::nullopt);

        // The home-local path is listed first, so a per-user install is preferred over the two
        // system folders.
        QCOMPARE(claudeCandidates(), (QStringList{QDir::homePath() + QStringLiteral("/.local/bin/claude"),
                                                  QStringLiteral("/opt/homebrew/bin/claude"),
                                                  QStringLiteral("/usr/local/bin/claude")}));
        // mid(1) checks only the two system folders. A real tool there would be found by
        // findClaude, and the expectations below could not hold.
        if (firstExecutable(claudeCandidates().mid(1)))
            QSKIP("a claude tool is installed on this machine");
        {
            // While this fake exists, findClaude must report nothing. Its scope ends before the
            // second fake is created, so the two never exist together.
            FakeClaude notExecutable(QString(), false);
            QCOMPARE(findClaude(), std::nullopt);
        }
        FakeClaude claude;
        QCOMPARE(findClaude(), claude.path());
    }

    void missingTool()
    {
        // If a real tool is found, runClaude would start it, so the case cannot run.
        if (findClaude())
            QSKIP("a claude tool is installed on this machine");
        // Even when lookup fails, no run folder may remain afterwards; the check at the end
        // catches one.
        const auto result = QCoro::waitFor(runClaude(QStringLiteral("質問"), {}, QStringLiteral("sonnet")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), outboundError(S::claudeNotFound));
        // The whole Error is compared first, and the domain again on its own to pin the literal
        // "Outbound".
        QCOMPARE(result.error().domain, QStringLiteral("Outbound"));
        QCOMPARE(leftoverRunFolders(), QStringList());
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("config"); // empty: none
        // Every command line starts with the same nine arguments; each row supplies only what
        // follows them.
        QTest::addColumn<QStringList>("tail"); // after the nine fixed arguments

        const QString noServers = QStringLiteral("{\"mcpServers\":{}}");
        const QString denied = QStringLiteral("Bash,Edit,Write,Read,WebFetch,WebSearch,NotebookEdit");
        const QString own = QStringLiteral("{\"mcpServers\":{\"quorvix\":{\"command\":\"/opt/h/quorvix-mcp\"}}}");
        const QStringList ask{QStringLiteral("mcp__quorvix__list_recordings"), QStringLiteral("mcp__quorvix__get_transcript"),
                              QStringLiteral("mcp__quorvix__get_summary"), QStringLiteral("mcp__quorvix__search_recordings")};
        const QStringList mail{QStringLiteral("mcp__claude_ai_Gmail__search_threads"),
                               QStringLiteral("mcp__claude_ai_Gmail__get_thread")};
        const QStringList slackSend{QStringLiteral("mcp__claude_ai_Slack__slack_send_message")};
        const QStringList slackList{QStringLiteral("mcp__claude_ai_Slack__slack_read_user_profile"),
                                    QStringLiteral("mcp__claude_ai_Slack__slack_list_user_channels")};
        const QStringList draft{QStringLiteral("mcp__claude_ai_Gmail__create_draft")};
        const auto withTools = [&](const QStringList &tools) {
            return QStringList{QStringLiteral("--permission-mode"), QStringLiteral("dontAsk"),
                               QStringLiteral("--allowedTools"), tools.join(u','),
                               QStringLiteral("--disallowedTools"), denied};
        };
        // With no tools, strict mode plus an empty server map means no server configuration is
        // loaded. The deny list still follows, and no permission mode or allowed list appears.
        const QStringList noTools{QStringLiteral("--strict-mcp-config"), QStringLiteral("--mcp-config"), noServers,
                                  QStringLiteral("--disallowedTools"), denied};

        QTest::newRow("summary") << QStringList() << "sonnet" << QString() << noTools;
        // A configuration given without tools is dropped: the expected tail is identical to the
        // plain summary row.
        QTest::newRow("no tools ignores a configuration") << QStringList() << "sonnet" << own << noTools;
        QTest::newRow("mail-aware summary") << mail << "sonnet" << QString() << withTools(mail);
        // Only tools together with a configuration put the configuration in, and it comes before
        // the permission arguments.
        QTest::newRow("question over the library")
            << ask << "sonnet" << own
            << (QStringList{QStringLiteral("--strict-mcp-config"), QStringLiteral("--mcp-config"), own} + withTools(ask));
        QTest::newRow("slack message") << slackSend << "haiku" << QString() << withTools(slackSend);
        QTest::newRow("slack channels") << slackList << "haiku" << QString() << withTools(slackList);
        QTest::newRow("gmail draft") << draft << "sonnet" << QString() << withTools(draft);
    }

    // Arguments are checked twice: as the fake actually received them, and as claudeArguments
    // builds them without running anything. The two must therefore agree.
    void commandLine()
    {
        QFETCH(QStringList, tools);
        QFETCH(QString, model);
        QFETCH(QString, config);
        QFETCH(QStringList, tail);
        FakeClaude claude;
        // The reply gives standard output, standard error, exit code and a delay in milliseconds,
        // as outcome and the overlap case use it.
        claude.setReply({"答え", {}, 0, 0});
        // An empty config column becomes std::nullopt, so runClaude sees no configuration rather
        // than an empty string.
        const auto result = QCoro::waitFor(runClaude(QStringLiteral("プロンプト"), tools, model,
                                                      config.isEmpty() ? std::nullopt : std::optional(config)));
        QVERIFY(result.ok());
        QCOMPARE(result.value(), QStringLiteral("答え"));
        const auto runs = claude.runs();
        QCOMPARE(runs.size(), 1);
        const QStringList expected = QStringList{QStringLiteral("-p"),
                                                 QStringLiteral("--model"),
                                                 model,
                                                 QStringLiteral("--output-format"),
                                                 QStringLiteral("text"),
                                                 QStringLiteral("--no-session-persistence"),
                                                 QStringLiteral("--setting-sources"),
                                                 QStringLiteral("project"),
                                                 QStringLiteral("--disable-slash-commands")}
            + tail;
        QCOMPARE(runs[0].arguments, expected);
        QCOMPARE(claudeArguments(tools, model, config.isEmpty() ? std::nullopt : std::optional(config)), expected);
    }

    // The child gets exactly its own small environment, the prompt on standard
    // input from a private folder, and nothing is left behind.
    void environmentAndFiles()
    {
        FakeClaude claude;
        // Only HOME, LANG, PATH, USER and TMPDIR may reach the child. The proxy and HARKLOG_SECRET
        // variables set here must not appear, and LOGNAME is unset so it cannot slip in.
        qputenv("USER", "tester");
        qunsetenv("LOGNAME");
        qputenv("https_proxy", "http://proxy.invalid:3128");
        qputenv("HARKLOG_SECRET", "x");
        // The prompt carries a multi-code-point emoji sequence, newlines and 100000 three-byte
        // characters, over 300000 bytes in all. Standard input must deliver these bytes unchanged.
        const QString prompt = QStringLiteral("録音の要約👩‍👩‍👧\n二行目\n") + QString(100000, u'あ');
        const auto result = QCoro::waitFor(runClaude(prompt, {}, QStringLiteral("sonnet")));
        QVERIFY(result.ok());
        const auto run = claude.runs().value(0);

        const QString home = QDir::homePath();
        // LANG is fixed whatever the parent has. PATH puts the two system folders first and the
        // home-local bin last, and TMPDIR is copied from the test's own environment.
        QMap<QString, QString> env{
            {QStringLiteral("HOME"), home},
            {QStringLiteral("LANG"), QStringLiteral("ja_JP.UTF-8")},
            {QStringLiteral("PATH"), QStringLiteral("/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin:") + home
                                         + QStringLiteral("/.local/bin")},
            {QStringLiteral("USER"), QStringLiteral("tester")},
            {QStringLiteral("TMPDIR"), qEnvironmentVariable("TMPDIR")},
        };
        QCOMPARE(run.environment, env);
        QCOMPARE(run.input, prompt.toUtf8());

        // Working folder and both files: one private folder inside the temporary folder.
        const QString folder = QDir(paths::temporary()).canonicalPath() + QStringLiteral("/harklog-claude-");
        QVERIFY2(run.workingFolder.startsWith(folder), qPrintable(run.workingFolder));
        QCOMPARE(QFileInfo(run.inputPath).absolutePath(), run.workingFolder);
        QCOMPARE(QFileInfo(run.errorPath).absolutePath(), run.workingFolder);
        // The input file is named claude-, then an uppercase dashed UUID, then .in. The error file
        // shares that base name and ends in .err.
        QVERIFY(QFileInfo(run.inputPath).fileName().contains(
            QRegularExpression(QStringLiteral("^claude-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.in$"))));
        QCOMPARE(QFileInfo(run.errorPath).completeBaseName(), QFileInfo(run.inputPath).completeBaseName());
        QVERIFY(run.errorPath.endsWith(QStringLiteral(".err")));
        // The folder is owner-only (700) and both files are owner read/write (600).
        QCOMPARE(run.folderMode, QStringLiteral("700"));
        QCOMPARE(run.inputMode, QStringLiteral("600"));
        QCOMPARE(run.errorMode, QStringLiteral("600"));
        QCOMPARE(leftoverRunFolders(), QStringList());

        qunsetenv("https_proxy");
        qunsetenv("HARKLOG_SECRET");
    }

    void outcome_data()
    {
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("ok");
        // On failure the message is claudeFailedPrefix followed by an excerpt of the error output,
        // or of the output in one row.
        QTest::addColumn<QString>("text"); // the answer, or the error message

        const QString prefix = S::claudeFailedPrefix;
        // 500 characters, each a family emoji of several code points: the
        // excerpt is 200 of them, not 200 code units.
        const QString family = QStringLiteral("👨‍👩‍👧‍👦");
        QString longErr;
        // first200 holds 100 が and 100 families, 1200 UTF-16 code units, because each family is 11
        // units. A cut at 200 code units would end inside the 17th family.
        for (int i = 0; i < 500; ++i)
            longErr += (i % 2) ? family : QStringLiteral("が");
        QString first200;
        for (int i = 0; i < 200; ++i)
            first200 += (i % 2) ? family : QStringLiteral("が");

        // On success the answer is trimmed and the error output is ignored.
        QTest::newRow("answer trimmed") << QByteArray("\n  まとめです\n\n") << QByteArray("note") << 0 << true
                                        << QStringLiteral("まとめです");
        // An answer of only whitespace fails even with exit 0. The message then carries the error
        // output untrimmed, trailing newline included.
        QTest::newRow("blank answer fails") << QByteArray("\n \n\t\n") << QByteArray("warn: empty\n") << 0 << false
                                            << prefix + QStringLiteral("warn: empty\n");
        // A nonzero exit fails even though output is present.
        QTest::newRow("exit 1 with long stderr") << QByteArray("部分") << longErr.toUtf8() << 1 << false
                                                 << prefix + first200;
        // With empty error output the message is the prefix alone. The output "答え" is not used in
        // this row.
        QTest::newRow("exit 1 without stderr") << QByteArray("答え") << QByteArray() << 1 << false << prefix;
        // When the error output is not valid UTF-8, the trimmed standard output becomes the
        // excerpt instead.
        QTest::newRow("stderr not UTF-8 uses output") << QByteArray("  途中まで \n") << QByteArray("\xff\xfe bad") << 2
                                                      << false << prefix + QStringLiteral("途中まで");
        // Output that is not valid UTF-8 fails even with exit 0, and the error output supplies the
        // excerpt.
        QTest::newRow("output not UTF-8") << QByteArray("\xff\xfe") << QByteArray("x") << 0 << false
                                          << prefix + QStringLiteral("x");
    }

    void outcome()
    {
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QFETCH(int, exitCode);
        QFETCH(bool, ok);
        QFETCH(QString, text);
        FakeClaude claude;
        claude.setReply({out, err, exitCode, 0});
        const auto result = QCoro::waitFor(runClaude(QStringLiteral("q"), {}, QStringLiteral("sonnet")));
        QCOMPARE(result.ok(), ok);
        if (ok) {
            QCOMPARE(result.value(), text);
        } else {
            QCOMPARE(result.error().domain, QStringLiteral("Outbound"));
            // Every failure in these rows uses domain Outbound and code 1, whatever the exit code.
            QCOMPARE(result.error().code, 1);
            QCOMPARE(result.error().message, text);
        }
        QCOMPARE(leftoverRunFolders(), QStringList());
    }

    void toolCannotStart()
    {
        FakeClaude claude;
        // Overwrites the fake with a script whose interpreter does not exist, so the process fails
        // to start rather than exiting with a code. This yields claudeStartFailed, not the failed
        // prefix.
        QFile script(claude.path());
        QVERIFY(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/nonexistent/interpreter\n");
        script.close();
        const auto result = QCoro::waitFor(runClaude(QStringLiteral("q"), {}, QStringLiteral("sonnet")));
        QVERIFY(!result.ok());
        QCOMPARE(result.error(), outboundError(S::claudeStartFailed));
        QCOMPARE(leftoverRunFolders(), QStringList());
    }

    // Runs overlap and hold no thread: the event loop keeps turning meanwhile.
    void runsOverlapWithoutBlocking()
    {
        FakeClaude claude;
        // Two queued replies, each held for 1500 ms. Run one after the other they would need at
        // least 3 s.
        claude.queueReply({"一", {}, 0, 1500});
        claude.queueReply({"二", {}, 0, 1500});
        int ticks = 0;
        QTimer ticker;
        connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
        // The 50 ms ticker counts event-loop turns during the wait. About 1.5 s of overlapping
        // runs gives roughly 30 ticks, and 20 are required so a blocked loop fails the case.
        ticker.start(50);
        QElapsedTimer clock;
        clock.start();
        // Both runs are created before either is awaited; the time limit shows they ran together.
        auto first = runClaude(QStringLiteral("a"), {}, QStringLiteral("sonnet"));
        auto second = runClaude(QStringLiteral("b"), {}, QStringLiteral("sonnet"));
        const auto one = QCoro::waitFor(std::move(first));
        const auto two = QCoro::waitFor(std::move(second));
        QVERIFY(one.ok() && two.ok());
        // A set is compared because which queued reply lands on which run is not fixed.
        QCOMPARE(QSet<QString>({one.value(), two.value()}), QSet<QString>({QStringLiteral("一"), QStringLiteral("二")}));
        // One after the other would take 3 s at least.
        QVERIFY2(clock.elapsed() < 2900, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(ticks >= 20);
        // No global pool thread may still be active once both runs are done.
        QCOMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
    }

    // Quitting ends a tool that would run for minutes, and what it started.
    void quitEndsRunningTool()
    {
        FakeClaude claude;
        // The reply would be held for 120 s, long past every timeout here, so only ending the
        // children can finish the run in time.
        claude.setReply({"遅い答え", {}, 0, 120000});
        auto task = runClaude(QStringLiteral("q"), {}, QStringLiteral("sonnet"));
        // Polls up to 10 s until the fake reports its sleeper's pid, so both processes exist
        // before anything is ended.
        QTRY_VERIFY_WITH_TIMEOUT(claude.runs().value(0).sleeperPid > 0, 10000);
        const auto run = claude.runs().value(0);
        QVERIFY(alive(run.pid));
        QVERIFY(alive(run.sleeperPid));
        // Only the fake counts as a running child; the sleeper it started is not counted here.
        QCOMPARE(process::runningChildren(), 1);

        QElapsedTimer clock;
        clock.start();
        process::endRunningChildren();
        // endRunningChildren must return within 2 s, far short of the 120 s reply.
        QVERIFY(clock.elapsed() < 2000);
        // The pending task still completes, as a failure carrying the failed prefix.
        const auto result = QCoro::waitFor(std::move(task));
        QVERIFY(!result.ok());
        QVERIFY(result.error().message.startsWith(S::claudeFailedPrefix));
        // The sleeper is not the test's child, so its end is polled for rather than checked once.
        QTRY_VERIFY(!alive(run.sleeperPid));
        QCOMPARE(leftoverRunFolders(), QStringList());
    }
};

HARKLOG_TEST_MAIN(TestClaudeRunner)
#include "test_claude_runner.moc"
