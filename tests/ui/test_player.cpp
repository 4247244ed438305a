/*
 * Qt Test cases for Player and PlayerBarModel, run against the backend that fakeOpener builds over
 * a shared FakeLog. The log records each path opened and each backend call as text such as "rate
 * 1.5", "play", "seek 62.5" and "stop". A test can also set the backend's position and playing
 * flag, or make its start fail. Each case makes its own log and player, loads a path, then checks
 * what the player reports and which calls reached the backend. The bar model reads the same
 * player, and the timed cases wait for the player's tick to notice changes made on the log.
 */
#include "test_env.h"

#include "ui/components/player.h"
#include "ui/components/player_bar_model.h"

#include "fake_audio.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <cmath>
#include <limits>

using namespace harklog;
using harklog::test::FakeLog;
using harklog::test::fakeOpener;


class TestPlayer : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a rate with the label rateText must give: whole rates drop the decimals (2
    // gives "2×") and the others keep only the digits they need (0.75, 1.25).
    void rateTexts_data()
    {
        QTest::addColumn<float>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1.0f << QStringLiteral("1×");
        QTest::newRow("1.25") << 1.25f << QStringLiteral("1.25×");
        QTest::newRow("1.5") << 1.5f << QStringLiteral("1.5×");
        QTest::newRow("2") << 2.0f << QStringLiteral("2×");
        QTest::newRow("0.75") << 0.75f << QStringLiteral("0.75×");
    }
    void rateTexts()
    {
        QFETCH(float, rate);
        QFETCH(QString, text);
        QCOMPARE(rateText(rate), text);
    }

    // Loading the path that is already loaded leaves the backend alone: there is no second open,
    // playback goes on and the position stays at 30. Only a different path opens anew.
    void sameLocationOpensOnce()
    {
        auto log = std::make_shared<FakeLog>();
        Player player(fakeOpener(log));
        player.load(QStringLiteral("/r/a/audio.m4a"));
        // The fake backend's files last 100 seconds, which the later cases rely on.
        QCOMPARE(player.duration(), 100.0);
        // A true second argument also starts playback, as playing() shows right after.
        player.seek(30, true);
        QVERIFY(player.playing());
        player.load(QStringLiteral("/r/a/audio.m4a"));
        QCOMPARE(log->opened.size(), 1);
        QVERIFY(player.playing());
        QCOMPARE(player.current(), 30.0);

        // Another recording: the old one stops, the new one starts at 0, paused.
        player.load(QStringLiteral("/r/b/audio.m4a"));
        QCOMPARE(log->opened.size(), 2);
        QVERIFY(!player.playing());
        QCOMPARE(player.current(), 0.0);
    }

    // A path the opener fails on is opened once and never again. No duration signal fires, and
    // toggle, seek and the bar's forward jump all leave the player stopped at 0 without any
    // backend call.
    void failedOpenStaysSilent()
    {
        auto log = std::make_shared<FakeLog>();
        Player player(fakeOpener(log));
        QSignalSpy durations(&player, &Player::durationChanged);
        player.load(QStringLiteral("/r/a/broken.wav"));
        player.load(QStringLiteral("/r/a/broken.wav"));
        QCOMPARE(log->opened.size(), 1); // never reopened
        QVERIFY(!player.hasAudio());
        QCOMPARE(player.duration(), 0.0);
        QCOMPARE(durations.size(), 0);
        player.toggle();
        player.seek(10, true);
        QVERIFY(!player.playing());
        QCOMPARE(player.current(), 0.0);
        QVERIFY(log->calls.isEmpty());

        PlayerBarModel bar(&player);
        // With no duration the slider maximum is still 1000. A 100-second file gives 100000, so
        // the slider counts milliseconds.
        QCOMPARE(bar.sliderMaximum(), 1000);
        QCOMPARE(bar.elapsedText(), QStringLiteral("0:00"));
        QCOMPARE(bar.durationText(), QStringLiteral("0:00"));
        bar.forward();
        QCOMPARE(player.current(), 0.0);
    }

    // The target is held to 0 through the duration (100 here). NaN lands at 0 and +infinity lands
    // at the end.
    void seekIsHeldWithinTheFile_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("landed");
        QTest::newRow("inside") << 42.5 << 42.5;
        QTest::newRow("before start") << -3.0 << 0.0;
        QTest::newRow("past end") << 250.0 << 100.0;
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 0.0;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 100.0;
    }
    void seekIsHeldWithinTheFile()
    {
        QFETCH(double, target);
        QFETCH(double, landed);
        auto log = std::make_shared<FakeLog>();
        Player player(fakeOpener(log));
        player.load(QStringLiteral("a.m4a"));
        player.seek(target, false);
        QCOMPARE(player.current(), landed);
        QVERIFY(!player.playing());
    }

    // While paused, setRate only sends the rate. Toggling sends the rate again and then play, and
    // the QTRY checks wait for the tick to copy the backend's position.
    void playPauseAndTheTick()
    {
        auto log = std::make_shared<FakeLog>();
        Player player(fakeOpener(log));
        player.load(QStringLiteral("a.m4a"));
        player.setRate(1.5f); // paused: only remembered and passed on
        QVERIFY(!log->playing);
        QCOMPARE(log->calls, QStringList{QStringLiteral("rate 1.5")});
        player.toggle();
        QVERIFY(player.playing());
        // mid(1) skips the first "rate 1.5", so only the calls made by the toggle are compared.
        QCOMPARE(log->calls.mid(1), (QStringList{QStringLiteral("rate 1.5"), QStringLiteral("play")}));

        // Autoplay while playing only moves.
        player.seek(20, true);
        QCOMPARE(log->calls.count(QStringLiteral("play")), 1);

        // The tick publishes the position, and notices the end.
        log->position = 21.2;
        QTRY_COMPARE(player.current(), 21.2);
        // When the tick sees the backend no longer playing, the player stops. The 0 checked next
        // is the position the backend reports.
        log->playing = false; // ran to the end
        log->position = 0;
        QTRY_VERIFY(!player.playing());
        QCOMPARE(player.current(), 0.0);
        // No more ticks once stopped.
        log->position = 5;
        // Waiting three ticks gives a still-running timer its chance to fire. The position must
        // stay 0 even though the backend now reports 5.
        QTest::qWait(3 * Player::tickMs);
        QCOMPARE(player.current(), 0.0);
    }

    // stop ends playback but keeps the position, the duration and the location, and it still sends
    // "stop" to the backend.
    void stopKeepsThePlace()
    {
        auto log = std::make_shared<FakeLog>();
        Player player(fakeOpener(log));
        player.load(QStringLiteral("a.m4a"));
        player.seek(33, true);
        player.stop();
        QVERIFY(!player.playing());
        QCOMPARE(player.current(), 33.0);
        QCOMPARE(player.duration(), 100.0);
        QCOMPARE(player.location(), QStringLiteral("a.m4a"));
        QVERIFY(log->calls.contains(QStringLiteral("stop")));
    }

    // With failStart the toggle still reports playing at once. Only a later tick, finding the
    // backend not playing, turns it off.
    void failedStartEndsAtTheNextTick()
    {
        auto log = std::make_shared<FakeLog>();
        log->failStart = true;
        Player player(fakeOpener(log));
        player.load(QStringLiteral("a.m4a"));
        player.toggle();
        QVERIFY(player.playing());
        QTRY_VERIFY(!player.playing());
    }

    // back and forward stop at the file's ends: 10 goes back to 0 and 90 goes forward to 100, and
    // neither starts playback.
    void barJumpsAndDrags()
    {
        auto log = std::make_shared<FakeLog>();
        Player player(fakeOpener(log));
        PlayerBarModel bar(&player);
        player.load(QStringLiteral("a.m4a"));
        // 100 seconds is shown as "1:40".
        QCOMPARE(bar.durationText(), QStringLiteral("1:40"));
        QCOMPARE(bar.sliderMaximum(), 100000);

        player.seek(10, false);
        bar.back();
        QCOMPARE(player.current(), 0.0);
        player.seek(90, false);
        bar.forward();
        QCOMPARE(player.current(), 100.0);
        QVERIFY(!player.playing());

        // Dragging shows the thumb's time and moves the player only on release.
        player.seek(5, false);
        log->calls.clear();
        // drag takes seconds: 62.5 shows as "1:02" (the fraction is dropped) and as 62500 on the
        // slider. The backend hears nothing and the player stays at 5.
        bar.drag(61.0);
        bar.drag(62.5);
        QCOMPARE(bar.elapsedText(), QStringLiteral("1:02"));
        QCOMPARE(bar.sliderValue(), 62500);
        QVERIFY(log->calls.isEmpty());
        QCOMPARE(player.current(), 5.0);
        // release sends exactly one seek to the dragged time and ends the drag. A second release
        // has no drag left to finish.
        bar.release();
        QCOMPARE(log->calls, QStringList{QStringLiteral("seek 62.5")});
        QVERIFY(!bar.dragging());
        QVERIFY(!player.playing());
        bar.release(); // nothing more
        QCOMPARE(log->calls.size(), 1);

        // The symbol and help text follow the playing state and change after togglePlay.
        QCOMPARE(bar.playSymbol(), QStringLiteral("play.circle.fill"));
        QCOMPARE(bar.playHelp(), QStringLiteral("聞く"));
        bar.togglePlay();
        QCOMPARE(bar.playSymbol(), QStringLiteral("pause.circle.fill"));
        QCOMPARE(bar.playHelp(), QStringLiteral("止める"));

        // chooseRate updates the label, marks exactly the matching entry among the four as chosen,
        // and passes the rate on to the backend.
        bar.chooseRate(1.25f);
        QCOMPARE(bar.rateLabel(), QStringLiteral("1.25×"));
        const auto entries = bar.speedEntries();
        QCOMPARE(entries.size(), 4);
        for (const auto &e : entries)
            QCOMPARE(e.chosen, e.rate == 1.25f);
        QCOMPARE(log->rate, 1.25f);
    }
};

HARKLOG_TEST_MAIN(TestPlayer)
#include "test_player.moc"
