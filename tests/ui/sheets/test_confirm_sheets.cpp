// The Slack and automation confirmations: the preselection rules, and the
// sheets by objectName against the loopback HTTPS server, the session keyring
// and the fake `claude`.
#include "ui/sheets/confirm_model.h"
#include "ui/sheets/confirm_sheets.h"
#include "ui/sheets/sheets_strings.h"

#include "platform/keychain/keychain.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"
#include "sharing/endpoints.h"
#include "sharing/sharing_strings.h"

#include "fake_claude.h"
#include "https_server.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace harklog;
using sharing::SlackChannel;
using test::HttpsServer;
namespace S = harklog::strings::sheets;

// This registers the channel list as a metatype so it can be used as a QTest data column.
Q_DECLARE_METATYPE(QList<harklog::sharing::SlackChannel>)

namespace {

// Looks up a child by objectName and type. If nothing matches, qFatal aborts the run rather than
// returning null.
template <typename T> T *find(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Builds a fake claude reply. A failing exit code also puts fixed text on stderr; a success leaves
// stderr empty.
test::FakeClaude::Reply says(const QByteArray &out, int exitCode = 0, int delayMs = 0)
{
    test::FakeClaude::Reply r;
    r.out = out;
    r.exitCode = exitCode;
    r.err = exitCode ? QByteArray("認証切れ") : QByteArray();
    r.delayMs = delayMs;
    return r;
}

// Creates a new rule from make() that has only a name and a webhook URL.
AutomationRule webhookRule(const QString &name, const QString &url)
{
    AutomationRule r = AutomationRule::make();
    r.name = name;
    r.webhookURL = url;
    return r;
}

// Builds a fixed recording whose title contains tags, so the lead label can be checked to show
// them literally.
Recording meeting()
{
    Recording r;
    r.id = QStringLiteral("2026-01-05_093000");
    r.title = QStringLiteral("<b>週次</b>定例");
    r.date = QDateTime(QDate(2026, 1, 5), QTime(9, 30), Qt::UTC);
    return r;
}

} // namespace

// One loopback HTTPS server serves every test. m_done collects each line that a sheet passes to
// its done callback.
class TestConfirmSheets : public QObject {
    Q_OBJECT

    HttpsServer m_server;
    QStringList m_done;

    // The callback captures this, so a model that holds it must not outlive the test object.
    SheetDoneFn recordDone()
    {
        return [this](QString line) { m_done.append(line); };
    }
    // Gives a webhook URL under /hooks/ on the local server, matching the prefix set up in
    // initTestCase.
    QString hook() const { return m_server.url(QStringLiteral("/hooks/T/B/x")).toString(); }
    // Stores the URL in the keychain and waits until that finishes. An empty string clears it.
    void setWebhook(const QString &url) { QVERIFY(QCoro::waitFor(keychain::setSlackWebhookURLAsync(url)).ok()); }

private slots:
    // Points the Slack webhook prefix at the local server and allows 20 seconds before a send
    // times out.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        sharing::Endpoints e;
        e.slackWebhookPrefix = m_server.url(QStringLiteral("/hooks/")).toString();
        e.timeoutMs = 20000;
        sharing::setEndpoints(e);
    }
    // Before each test, this resets collected lines, recorded requests and the server's reply to
    // 200 "ok". It also removes the Slack preferences and clears the webhook, so every test starts
    // with no destination.
    void init()
    {
        m_done.clear();
        m_server.clearRequests();
        m_server.setHandler([](const HttpsServer::Request &) { return HttpsServer::Reply{200, "ok"}; });
        for (const QString &key : {prefs::slackChannel, prefs::slackLastChannel, prefs::slackChannelsCache,
                                   prefs::slackChannelsAt})
            Preferences::instance().remove(key);
        setWebhook(QString());
    }
    void cleanupTestCase() { setWebhook(QString()); }

    // Each row gives the current choice, the listed channels, the last channel used, whether a
    // webhook exists, and the expected choice. The rows show this order: keep a listed current
    // choice or "webhook"; else take the last channel if it is listed; else take the webhook if
    // one exists; else take the first channel. With no channels and no webhook, the result is
    // empty, and "default" is never kept.
    void preselection_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QList<SlackChannel>>("channels");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("webhook");
        QTest::addColumn<QString>("expected");
        const QList<SlackChannel> two{{"C1", "#a"}, {"C2", "#b"}};
        QTest::newRow("listed selection stays") << "C2" << two << "C1" << true << "C2";
        QTest::newRow("webhook selection stays") << "webhook" << two << "C1" << true << "webhook";
        QTest::newRow("last channel") << "" << two << "C2" << true << "C2";
        QTest::newRow("gone selection, last gone") << "C9" << two << "C8" << true << "webhook";
        QTest::newRow("first channel") << "" << two << "" << false << "C1";
        QTest::newRow("nothing") << "" << QList<SlackChannel>{} << "C1" << false << "";
        QTest::newRow("default is not kept") << "default" << two << "" << false << "C1";
    }
    void preselection()
    {
        QFETCH(QString, current);
        QFETCH(QList<SlackChannel>, channels);
        QFETCH(QString, last);
        QFETCH(bool, webhook);
        QFETCH(QString, expected);
        QCOMPARE(SlackConfirmModel::preselect(current, channels, last, webhook), expected);
    }

    // No fake claude and no webhook are set up. Once loading ends, nothing is selected, sending is
    // disabled, and both the picker and the destination label stay hidden.
    void withoutClaudeOrDestinationNothingCanBeSent()
    {
        auto *sheet = new SlackConfirmSheet(new SlackConfirmModel(QStringLiteral("本文"), recordDone()));
        std::unique_ptr<SlackConfirmSheet> owner(sheet);
        sheet->show();
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model()->loading(), 30000);
        QTest::qWait(50);
        QCOMPARE(sheet->model()->selected(), QString());
        QVERIFY(!find<QPushButton>(sheet, "slackSendButton")->isEnabled());
        QVERIFY(!find<QComboBox>(sheet, "slackDestinationPicker")->isVisible());
        QVERIFY(!find<QLabel>(sheet, "slackDestinationLabel")->isVisible());
    }

    // The only destination is the webhook, so the default tag is selected and the label shows its
    // prefix. WA_DeleteOnClose lets the sheet delete itself after sending, and the QPointer tracks
    // whether that has happened.
    void webhookSendOnceReturnPressesNothing()
    {
        setWebhook(hook());
        auto *sheet = new SlackConfirmSheet(new SlackConfirmModel(QStringLiteral("本文 <!here>"), recordDone()));
        QPointer<SlackConfirmSheet> alive(sheet);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        auto *send = find<QPushButton>(sheet, "slackSendButton");
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 30000);
        QCOMPARE(sheet->model()->selected(), SlackConfirmModel::defaultTag);
        QVERIFY(find<QLabel>(sheet, "slackDestinationLabel")->isVisible());
        QVERIFY(find<QLabel>(sheet, "slackDestinationLabel")->text().startsWith(S::slackDestinationPrefix));

        // Return, with focus anywhere, presses no button of this sheet.
        for (QWidget *w : {static_cast<QWidget *>(send), static_cast<QWidget *>(find<QPushButton>(sheet, "slackCancelButton"))}) {
            w->setFocus();
            QTest::keyClick(w, Qt::Key_Return);
        }
        // The wait gives any send triggered by Return time to reach the server before requests are
        // counted.
        QTest::qWait(100);
        QVERIFY(alive && sheet->isVisible());
        QCOMPARE(m_server.requests().size(), 0);

        // A double click sends once.
        send->click();
        send->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 30000);
        QCOMPARE(m_server.requests().size(), 1);
        QCOMPARE(m_done, QStringList{harklog::strings::sharing::slackSent});
        QVERIFY(!Preferences::instance().contains(prefs::slackLastChannel));
    }

    void channelsThroughClaude()
    {
        test::FakeClaude claude;
        // The first queued reply lists channels as tab-separated CH lines. The second stands for
        // the link to the posted message. The stored last channel C2 preselects #sales.
        claude.queueReply(says("CH\tC1\t#general\nCH\tC2\t#sales"));
        claude.queueReply(says("https://acme.slack.com/archives/C2/p1"));
        Preferences::instance().setValue(prefs::slackLastChannel, QStringLiteral("C2"));
        auto *sheet = new SlackConfirmSheet(new SlackConfirmModel(QStringLiteral("本文"), recordDone()));
        QPointer<SlackConfirmSheet> alive(sheet);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        auto *picker = find<QComboBox>(sheet, "slackDestinationPicker");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model()->loading() && picker->count() == 2, 30000);
        QCOMPARE(picker->currentText(), QStringLiteral("#sales"));
        // Filling the picker again (a reload) never changes the selection by itself.
        emit picker->activated(0);
        QCOMPARE(sheet->model()->selected(), QStringLiteral("C1"));
        emit picker->activated(1);
        find<QPushButton>(sheet, "slackSendButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 30000);
        QCOMPARE(m_done.size(), 1);
        QCOMPARE(Preferences::instance().string(prefs::slackLastChannel), QStringLiteral("C2"));
    }

    void failedListingOffersTheWebhook()
    {
        setWebhook(hook());
        test::FakeClaude claude;
        // Listing fails with exit code 1. The error label must appear as plain text, and the
        // picker must offer only the webhook entry, with sending still enabled.
        claude.setReply(says("", 1));
        auto *sheet = new SlackConfirmSheet(new SlackConfirmModel(QStringLiteral("本文"), recordDone()));
        std::unique_ptr<SlackConfirmSheet> owner(sheet);
        sheet->show();
        auto *error = find<QLabel>(sheet, "slackError");
        QTRY_VERIFY_WITH_TIMEOUT(error->isVisible(), 30000);
        QCOMPARE(error->textFormat(), Qt::PlainText);
        auto *picker = find<QComboBox>(sheet, "slackDestinationPicker");
        QCOMPARE(picker->count(), 1);
        QCOMPARE(picker->currentText(), S::slackWebhookEntry);
        QVERIFY(find<QPushButton>(sheet, "slackSendButton")->isEnabled());
    }

    void sheetClosedWhileSending()
    {
        setWebhook(hook());
        // The server holds each reply for 800 ms, so the sheet is closed and deleted while the
        // send is still in flight.
        m_server.setHandler([](const HttpsServer::Request &) {
            HttpsServer::Reply r{200, "ok"};
            r.delayMs = 800;
            return r;
        });
        auto *sheet = new SlackConfirmSheet(new SlackConfirmModel(QStringLiteral("本文"), recordDone()));
        sheet->show();
        auto *send = find<QPushButton>(sheet, "slackSendButton");
        QTRY_VERIFY_WITH_TIMEOUT(send->isEnabled(), 30000);
        send->click();
        QCOMPARE(send->text(), S::sending);
        QVERIFY(!send->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Escape);
        delete sheet;
        // The send still completes and reports exactly once. The extra wait confirms that no
        // second done line follows.
        QTRY_COMPARE_WITH_TIMEOUT(m_done.size(), 1, 30000);
        QCOMPARE(m_done.first(), harklog::strings::sharing::slackSent);
        QTest::qWait(100);
        QCOMPARE(m_done.size(), 1);
    }

    void automationSheet()
    {
        // One rule posts to the local server and the other to an outside http address, so the
        // server should record only one request.
        const QList<AutomationRule> rules{webhookRule(QStringLiteral("<i>A</i>"), m_server.url(QStringLiteral("/a")).toString()),
                                          webhookRule(QStringLiteral("B"), QStringLiteral("http://example.com/b"))};
        auto *sheet = new AutomationConfirmSheet(
            new AutomationConfirmModel(rules, meeting(), QStringLiteral("# 要約"), recordDone()));
        QPointer<AutomationConfirmSheet> alive(sheet);
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->show();
        // The title is wrapped in the Unicode isolate marks U+2068 and U+2069, and the label is
        // plain text, so the title's tags appear literally.
        QCOMPARE(find<QLabel>(sheet, "automationLead")->text(),
                 S::automationLeadOpen + QChar(0x2068) + meeting().title + QChar(0x2069) + S::automationLeadClose);
        QCOMPARE(find<QLabel>(sheet, "automationLead")->textFormat(), Qt::PlainText);
        const QList<QCheckBox *> checks = sheet->findChildren<QCheckBox *>(QStringLiteral("ruleCheck"));
        QCOMPARE(checks.size(), 2);
        auto *send = find<QPushButton>(sheet, "automationSendButton");
        QVERIFY(checks[0]->isChecked() && checks[1]->isChecked() && send->isEnabled());
        // With both boxes cleared, sending is disabled and Return does not close the sheet.
        // Checking them again and clicking twice must send once.
        checks[0]->click();
        checks[1]->click();
        QVERIFY(!send->isEnabled());
        QTest::keyClick(sheet, Qt::Key_Return);
        QVERIFY(alive);
        checks[0]->click();
        checks[1]->click();
        send->click();
        send->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, 30000);
        QCOMPARE(m_done.size(), 1);
        QCOMPARE(m_server.requests().size(), 1);
        // The done line joins one part per rule with a fullwidth slash, and its second part
        // mentions https.
        const QStringList lines = m_done.first().split(QStringLiteral("／"));
        QCOMPARE(lines.size(), 2);
        QVERIFY(lines[1].contains(QStringLiteral("https")));
    }

    // The picker grows to its longest entry once the channels are in, so the
    // DM entry with its workspace shows whole.
    void pickerFitsItsLongestEntry()
    {
        test::FakeClaude claude;
        // The SELF line adds a direct-message entry labelled with its workspace, which becomes the
        // longest item in the picker.
        claude.setReply(says("SELF\tU1\tAcme\nCH\tC1\t#general"));
        auto *sheet = new SlackConfirmSheet(new SlackConfirmModel(QStringLiteral("本文"), recordDone()));
        std::unique_ptr<SlackConfirmSheet> owner(sheet);
        sheet->show();
        auto *picker = find<QComboBox>(sheet, "slackDestinationPicker");
        QTRY_VERIFY_WITH_TIMEOUT(!sheet->model()->loading() && picker->count() == 2, 30000);
        const QString longest = harklog::strings::sharing::slackSelfChannel + QStringLiteral("・Acme");
        QCOMPARE(picker->itemText(0), longest);
        // Once the channels arrive the picker widens, staying between 240 and 420 pixels.
        QTRY_VERIFY(picker->width() > 240);
        QVERIFY(picker->width() <= 420);
        // The text the combo box draws in is as wide as the entry, for either choice.
        for (int i = 0; i < picker->count(); ++i) {
            picker->setCurrentIndex(i);
            // For each item, the style's edit-field rectangle must be at least as wide as the
            // item's text. That rectangle is what remains after the frame and arrow are drawn.
            QStyleOptionComboBox option;
            option.initFrom(picker);
            option.editable = false;
            option.currentText = picker->itemText(i);
            const QRect field =
                picker->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, picker);
            QVERIFY2(field.width() >= picker->fontMetrics().horizontalAdvance(picker->itemText(i)),
                     qPrintable(QStringLiteral("%1 < %2").arg(field.width()).arg(
                         picker->fontMetrics().horizontalAdvance(picker->itemText(i)))));
        }
    }

    // A rule's name and its destination line label its box: clicking them toggles it.
    void ruleRowClickTogglesItsBox()
    {
        const QList<AutomationRule> rules{webhookRule(QStringLiteral("営業へ"), QStringLiteral("http://example.com/a")),
                                          webhookRule(QStringLiteral("自分へ"), QStringLiteral("http://example.org/b"))};
        auto *sheet = new AutomationConfirmSheet(
            new AutomationConfirmModel(rules, meeting(), QStringLiteral("# 要約"), recordDone()));
        std::unique_ptr<AutomationConfirmSheet> owner(sheet);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        const QList<QCheckBox *> checks = sheet->findChildren<QCheckBox *>(QStringLiteral("ruleCheck"));
        QLabel *name = nullptr;
        QLabel *destinations = nullptr;
        // Both labels are found by their text: the rule's name and the line from destinationsLine
        // for the first rule.
        for (QLabel *l : sheet->findChildren<QLabel *>()) {
            if (l->text() == QStringLiteral("営業へ"))
                name = l;
            else if (l->text() == AutomationConfirmModel::destinationsLine(rules[0]))
                destinations = l;
        }
        QVERIFY(name && destinations);
        auto *send = find<QPushButton>(sheet, "automationSendButton");

        // Clicking either label toggles the first rule's box and the model's on state, and leaves
        // the second rule unchanged.
        QTest::mouseClick(name, Qt::LeftButton);
        QVERIFY(!checks[0]->isChecked());
        QVERIFY(!sheet->model()->isOn(rules[0].id));
        QVERIFY(checks[1]->isChecked());
        QTest::mouseClick(destinations, Qt::LeftButton);
        QVERIFY(checks[0]->isChecked());
        QVERIFY(sheet->model()->isOn(rules[0].id));
        QTest::mouseClick(name, Qt::LeftButton);
        checks[1]->click();
        // With both rules off, sending is disabled. Clicking the destinations label turns the
        // first rule back on and re-enables it.
        QVERIFY(!send->isEnabled());
        QTest::mouseClick(destinations, Qt::LeftButton);
        QVERIFY(send->isEnabled());
        QCOMPARE(m_done, QStringList()); // toggling sends nothing
    }

    void automationRuleWithoutDestinations()
    {
        // Sending a rule that has no destinations, with an empty summary, reports the nothing-sent
        // line through the done callback.
        AutomationRule none = AutomationRule::make();
        AutomationConfirmModel m({none}, meeting(), QString(), recordDone());
        QCoro::waitFor(m.send());
        QCOMPARE(m_done, QStringList{S::automationNothingSent});
    }
};

HARKLOG_TEST_GUI_MAIN(TestConfirmSheets)
#include "test_confirm_sheets.moc"
