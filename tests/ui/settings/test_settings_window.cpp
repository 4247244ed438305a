// The settings window by objectName: what opening it writes (nothing), the
// pickers, the secrets through the session keyring, the rule editor and the
// model download against a loopback server.
#include "ui/settings/rule_editor_model.h"
#include "ui/settings/settings_model.h"
#include "ui/settings/settings_strings.h"
#include "ui/settings/settings_view.h"

#include "pipeline/whisper_model.h"
#include "sharing/automation_store.h"
#include "platform/keychain/keychain.h"
#include "platform/paths.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include "https_server.h"
#include "test_env.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QStandardItemModel>
#include <QTabWidget>

using namespace harklog;
namespace S = harklog::strings::settings;

namespace {

// Reads the preferences file's raw bytes so a test can compare them before and after. If the file
// cannot be opened, the result is an empty array, so a missing file before and after still
// compares equal.
QByteArray prefsFile()
{
    QFile f(Preferences::instance().fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The rules as the preferences file holds them now: a copy of the file read by
// a settings object of its own, which shares no cache with the program's.
QStringList storedRuleNames()
{
    // The copy goes to a fixed name in the temporary folder. QFile::copy does not overwrite an
    // existing file, so any copy left from an earlier call is removed first.
    const QString copy = QDir::tempPath() + QStringLiteral("/prefs-copy.ini");
    QFile::remove(copy);
    // A failed copy returns a one-item list, so a QCOMPARE against the expected names fails with a
    // readable value instead of passing on an empty list.
    if (!QFile::copy(Preferences::instance().fileName(), copy))
        return {QStringLiteral("(no file)")};
    QStringList names;
    {
        QSettings read(copy, QSettings::IniFormat);
        // decode yields no value when the stored bytes cannot be read as rules. The test then gets
        // a one-item list that matches no expected names.
        const std::optional<QList<AutomationRule>> rules =
            automation::decode(read.value(prefs::automationRules).toByteArray());
        if (!rules)
            return {QStringLiteral("(unreadable)")};
        for (const AutomationRule &r : *rules)
            names << r.name;
    }
    QFile::remove(copy);
    return names;
}

// Builds a rule from AutomationRule::make's defaults with only the name changed, so stored rules
// can be told apart by name alone.
AutomationRule named(const QString &name)
{
    AutomationRule r = AutomationRule::make();
    r.name = name;
    return r;
}

// Blocks until the asynchronous keychain read finishes. The tests treat std::nullopt as "no
// entry", which is what they expect after writing std::nullopt.
std::optional<QString> stored(const QString &account)
{
    return QCoro::waitFor(keychain::readAsync(account));
}

// A missing objectName ends the whole run with qFatal, so a renamed widget fails at once instead
// of dereferencing null inside a QCOMPARE.
template <typename T> T *find(QWidget *w, const char *name)
{
    T *found = w->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

} // namespace

class TestSettingsWindow : public QObject {
    Q_OBJECT

    WhisperModelDownloader m_idle{QUrl(QStringLiteral("https://127.0.0.1:9/none"))};

    // The window comes from SettingsWindow::create and is shown at once, because isVisible checks
    // on its children are only true for a shown window. The unique_ptr destroys it when the test
    // function ends.
    std::unique_ptr<SettingsWindow> open(WhisperModelDownloader &downloader, bool whisperBuiltIn = true)
    {
        std::unique_ptr<SettingsWindow> w(SettingsWindow::create(downloader, whisperBuiltIn));
        w->show();
        return w;
    }

private slots:
    // Qt Test calls init before each test function. Removing these keys lets every test start from
    // the window's defaults, including an empty rule list. Keychain secrets are not touched here,
    // so each test that depends on them clears them itself.
    void init()
    {
        for (const QString &key : {prefs::autoSummarize, prefs::sumEngine, prefs::tpl, prefs::sttMethod,
                                   prefs::captureScreen, prefs::automationRules, prefs::slackChannel,
                                   prefs::notionDatabase, prefs::calendarOwnAddresses})
            Preferences::instance().remove(key);
    }
    // Runs once after all tests. Writing std::nullopt and an empty URL removes both secrets, so
    // the test values do not stay in the session keyring.
    void cleanupTestCase()
    {
        (void)QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt));
        (void)QCoro::waitFor(keychain::setSlackWebhookURLAsync(QString()));
    }

    void openingWritesNothingAndShowsDefaults()
    {
        // Captured before the window exists, so any write made by construction, showing or tab
        // switching changes the bytes compared at the end.
        const QByteArray before = prefsFile();
        auto w = open(m_idle);
        // Visiting every tab makes whatever a tab does when it becomes current happen before the
        // file is compared.
        for (int i = 0; i < w->tabs()->count(); ++i)
            w->tabs()->setCurrentIndex(i);
        QCOMPARE(find<QCheckBox>(w.get(), "autoSummarizeSwitch")->isChecked(), true);
        QCOMPARE(find<QComboBox>(w.get(), "sumEnginePicker")->currentText(), S::sumEngineAuto);
        QCOMPARE(find<QComboBox>(w.get(), "templatePicker")->currentText(), QStringLiteral("録音メモ"));
        QCOMPARE(find<QComboBox>(w.get(), "sttPicker")->currentText(), S::sttPlatform);
        QCOMPARE(find<QCheckBox>(w.get(), "captureScreenSwitch")->isChecked(), false);
        QCOMPARE(find<QLabel>(w.get(), "claudeLine")->text(), S::claudeMissing);
        // Plain text format keeps the label's text from ever being read as rich text.
        QCOMPARE(find<QLabel>(w.get(), "claudeLine")->textFormat(), Qt::PlainText);
        QCOMPARE(prefsFile(), before);
    }

    void pickersStoreOnlyTheUsersChoice()
    {
        // A template name that is not among the picker's items. The picker therefore shows no
        // current item (index -1) while the stored value stays untouched.
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("自作"));
        auto w = open(m_idle);
        auto *tpl = find<QComboBox>(w.get(), "templatePicker");
        QCOMPARE(tpl->currentIndex(), -1);
        // setCurrentIndex emits currentIndexChanged but not activated. The preference keeps the
        // value it had, which shows the window stores only on activated.
        tpl->setCurrentIndex(1); // by the program: stores nothing
        QCOMPARE(Preferences::instance().string(prefs::tpl), QStringLiteral("自作"));
        // Emitting activated stands for a user choice. Item 2 stores "やることだけ", replacing the
        // unlisted value.
        emit tpl->activated(2); // the user's choice
        QCOMPARE(Preferences::instance().string(prefs::tpl), QStringLiteral("やることだけ"));

        // The whisper choice cannot be picked without a model.
        auto *stt = find<QComboBox>(w.get(), "sttPicker");
        // The cast reaches the per-item enabled flag. Item 1 is the whisper choice, disabled
        // because m_idle has no model installed.
        auto *items = qobject_cast<QStandardItemModel *>(stt->model());
        QVERIFY(!items->item(1)->isEnabled());
        QVERIFY(find<QWidget>(w.get(), "whisperDownloadRow")->isVisible());

        auto *screen = find<QCheckBox>(w.get(), "captureScreenSwitch");
        // A click both toggles the switch and stores the new value at once, without any save step.
        screen->click();
        QCOMPARE(Preferences::instance().value(prefs::captureScreen).toBool(), true);
    }

    // Without whisper in the build, the transcription section says where it
    // comes from in place of the whisper choice and its download; with it, no such line.
    void whisperLineFollowsTheBuild_data()
    {
        // builtIn is passed as SettingsWindow::create's whisperBuiltIn argument.
        QTest::addColumn<bool>("builtIn");
        QTest::newRow("without whisper") << false;
        QTest::newRow("with whisper") << true;
    }
    void whisperLineFollowsTheBuild()
    {
        QFETCH(bool, builtIn);
        auto w = open(m_idle, builtIn);
        auto *stt = find<QComboBox>(w.get(), "sttPicker");
        // The whisper item exists only when built in: two items with it, and only the platform
        // item without it.
        QCOMPARE(stt->count(), builtIn ? 2 : 1);
        QCOMPARE(stt->itemText(0), S::sttPlatform);
        QCOMPARE(find<QWidget>(w.get(), "whisperDownloadRow")->isVisible(), builtIn);
        auto *howTo = find<QLabel>(w.get(), "whisperHowTo");
        // The how-to line and the download row are shown exactly opposite each other.
        QCOMPARE(howTo->isVisible(), !builtIn);
        QCOMPARE(howTo->text(),
                 QStringLiteral("日本語を正確に文字にするには whisper が要ります（README の scripts/get-whisper で入ります）"));
        QCOMPARE(howTo->textFormat(), Qt::PlainText);
        // The secondary style: window text at half strength.
        QVERIFY(howTo->palette().color(QPalette::WindowText).alphaF() < 0.75);
    }

    // The user's own addresses: one field in the General tab, stored as typed.
    void ownAddressesField()
    {
        // Stored before opening, so the field must show this value when it is built.
        Preferences::instance().setValue(prefs::calendarOwnAddresses, QStringLiteral("me@example.jp"));
        auto w = open(m_idle);
        auto *field = find<QLineEdit>(w.get(), "ownAddressesField");
        QCOMPARE(field->accessibleName(), S::ownAddresses);
        QCOMPARE(find<QLabel>(w.get(), "ownAddressesHint")->text(),
                 QStringLiteral("カレンダーの参加者から自分を外すのに使います"));
        QCOMPARE(field->text(), QStringLiteral("me@example.jp"));
        field->setFocus();
        // end(false) moves the cursor to the end without selecting, so the typed text appends
        // instead of replacing.
        field->end(false);
        // Every keystroke is stored at once; no separate save exists for this field.
        QTest::keyClicks(field, QStringLiteral(", me@home.jp"));
        QCOMPARE(Preferences::instance().string(prefs::calendarOwnAddresses), QStringLiteral("me@example.jp, me@home.jp"));
        QCOMPARE(prefs::splitAddresses(Preferences::instance().string(prefs::calendarOwnAddresses)),
                 (QStringList{QStringLiteral("me@example.jp"), QStringLiteral("me@home.jp")}));
    }

    // Closing the window and opening it again starts from the stored values:
    // a token typed and not saved is gone, no rule is selected, and a value
    // another program wrote meanwhile shows.
    // The window closes from the keyboard, also while a text field has the keys.
    void closesFromTheKeyboard_data()
    {
        // A QKeyCombination carries both the key and its modifiers, so one column covers Escape
        // and Ctrl+W.
        QTest::addColumn<QKeyCombination>("key");
        QTest::newRow("Escape") << QKeyCombination(Qt::Key_Escape);
        QTest::newRow("Ctrl+W") << QKeyCombination(Qt::ControlModifier, Qt::Key_W);
    }

    void closesFromTheKeyboard()
    {
        QFETCH(QKeyCombination, key);
        auto w = open(m_idle);
        // The window must be active for the key to reach it; qWaitForWindowActive fails the test
        // if it never becomes active.
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Tab 1 holds the channel field, which takes focus so the shortcut is tried while a line
        // edit owns the keys.
        w->tabs()->setCurrentIndex(1);
        auto *channel = find<QLineEdit>(w.get(), "slackChannelField");
        channel->setFocus();
        QTest::keyClick(channel, key.key(), key.keyboardModifiers());
        // QTRY_VERIFY polls, so a close that happens later through the event loop still passes.
        QTRY_VERIFY(!w->isVisible());
    }

    void reopeningStartsAfresh()
    {
        // Removes any token so the field starts empty and nothing is saved unless a save is made.
        QVERIFY(QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt)).ok());
        automation::save({named(QStringLiteral("営業")), named(QStringLiteral("採用"))});
        auto w = open(m_idle);
        w->tabs()->setCurrentIndex(2);
        auto *token = find<QLineEdit>(w.get(), "notionTokenField");
        // The token field stays disabled until the keyring read finishes. The long timeout allows
        // for a slow session keyring.
        QTRY_VERIFY_WITH_TIMEOUT(token->isEnabled(), 60000);
        // Typed but never saved, so after reopening it must be gone and nothing must reach the
        // keyring.
        QTest::keyClicks(token, QStringLiteral("secret_typed"));
        // The database field stores on every keystroke, so "db1" is expected to survive the
        // reopening.
        QTest::keyClicks(find<QLineEdit>(w.get(), "notionDatabaseField"), QStringLiteral("db1"));
        w->tabs()->setCurrentIndex(3);
        auto *list = find<QListView>(w.get(), "ruleList");
        // A real mouse click on row 1's center selects through the view, the same way a user does,
        // and opens the form.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
        QVERIFY(find<QWidget>(w.get(), "ruleForm")->isVisible());

        // close only hides: the same window object is shown again below, so its state must be
        // rebuilt on show.
        w->close();
        QFile file(Preferences::instance().fileName());
        QVERIFY(file.open(QIODevice::Append));
        // Appending a [General] section edits the file behind the program's back, as another
        // program would. The reopened window must show this value, which proves it reads again
        // from storage.
        file.write("\n[General]\nslackChannel=C-from-outside\n");
        file.close();
        w->show();

        // The current tab is kept across reopening, while the selection inside it is not.
        QCOMPARE(w->tabs()->currentIndex(), 3);
        list = find<QListView>(w.get(), "ruleList");
        QCOMPARE(list->model()->rowCount(), 2);
        QVERIFY(!list->currentIndex().isValid());
        QVERIFY(list->selectionModel()->selectedIndexes().isEmpty());
        QVERIFY(find<QLabel>(w.get(), "ruleHint")->isVisible());
        QVERIFY(!find<QPushButton>(w.get(), "removeRuleButton")->isEnabled());
        w->tabs()->setCurrentIndex(2);
        token = find<QLineEdit>(w.get(), "notionTokenField");
        QTRY_VERIFY_WITH_TIMEOUT(token->isEnabled(), 60000);
        // The typed token was discarded, and the save button is disabled for the empty field.
        QCOMPARE(token->text(), QString());
        QVERIFY(!find<QPushButton>(w.get(), "saveTokenButton")->isEnabled());
        QCOMPARE(find<QLineEdit>(w.get(), "notionDatabaseField")->text(), QStringLiteral("db1"));
        QCOMPARE(stored(keychain::notionTokenAccount), std::nullopt);
        w->tabs()->setCurrentIndex(1);
        QCOMPARE(find<QLineEdit>(w.get(), "slackChannelField")->text(), QStringLiteral("C-from-outside"));
        // A single QTabWidget proves showing again did not build a second set of tabs.
        QCOMPARE(w->findChildren<QTabWidget *>().size(), 1);
    }

    // After a save, by the button or Return, the focus comes back to the token
    // field and nothing else is selected: typing on goes into the token field.
    void focusStaysWithTheToken_data()
    {
        QTest::addColumn<bool>("byButton");
        // The row name is the button's label, "トークンを保存".
        QTest::newRow("トークンを保存") << true;
        QTest::newRow("Return") << false;
    }
    void focusStaysWithTheToken()
    {
        QFETCH(bool, byButton);
        QVERIFY(QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt)).ok());
        // A stored database ID fills the neighboring field. Any selection or stray keystroke
        // landing there would then show in the checks below.
        Preferences::instance().setValue(prefs::notionDatabase, QStringLiteral("0123456789abcdef"));
        auto w = open(m_idle);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        w->tabs()->setCurrentIndex(2);
        auto *token = find<QLineEdit>(w.get(), "notionTokenField");
        auto *database = find<QLineEdit>(w.get(), "notionDatabaseField");
        auto *title = find<QLabel>(w.get(), "notionTokenTitle");
        QTRY_VERIFY_WITH_TIMEOUT(token->isEnabled(), 60000);
        token->setFocus();
        QTest::keyClicks(token, QStringLiteral("secret_focus"));
        if (byButton)
            QTest::mouseClick(find<QPushButton>(w.get(), "saveTokenButton"), Qt::LeftButton);
        else
            QTest::keyClick(token, Qt::Key_Return);
        // Checked right after the save starts, before the asynchronous write completes.
        QCOMPARE(QApplication::focusWidget(), token);
        QTRY_COMPARE_WITH_TIMEOUT(title->text(), S::tokenSaved, 60000);
        // Checked again once the title reports the save. Whatever the field goes through during
        // the write, focus must end on the token field.
        QTRY_COMPARE(QApplication::focusWidget(), token);
        QVERIFY(!database->hasSelectedText());
        // The keystroke goes to whichever widget has focus. The next three checks show it reached
        // the token field and left the database field and its stored value alone.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x"));
        QCOMPARE(database->text(), QStringLiteral("0123456789abcdef"));
        QCOMPARE(Preferences::instance().string(prefs::notionDatabase), QStringLiteral("0123456789abcdef"));
        QCOMPARE(token->text(), QStringLiteral("x"));
        // The keychain holds the token typed before the save, not the "x" typed after it.
        QCOMPARE(stored(keychain::notionTokenAccount), std::optional<QString>(QStringLiteral("secret_focus")));
    }

    void webhookFieldWaitsForTheStore()
    {
        const QString old = QStringLiteral("https://hooks.slack.com/services/T/B/old");
        // An existing webhook is stored before opening, so the field has something to load.
        QVERIFY(QCoro::waitFor(keychain::setSlackWebhookURLAsync(old)).ok());
        auto w = open(m_idle);
        w->tabs()->setCurrentIndex(1);
        auto *field = find<QLineEdit>(w.get(), "webhookField");
        // The field is disabled until the keyring read returns, so typing cannot race the loaded
        // value.
        QVERIFY(!field->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), 60000);
        QCOMPARE(field->text(), old);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        // Select all and Backspace clear the old URL; each following keystroke replaces the stored
        // value.
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("https://hooks.slack.com/new"));
        auto *model = w->models().slack;
        // writing() reports a keyring write in progress. Waiting for it to turn false makes the
        // read below see the last keystroke's value.
        QTRY_VERIFY_WITH_TIMEOUT(!model->writing(), 60000);
        QCOMPARE(stored(keychain::slackWebhookAccount), std::optional<QString>(QStringLiteral("https://hooks.slack.com/new")));
        // The webhook lives only in the keyring; the preferences file never gets a key for it.
        QVERIFY(!Preferences::instance().contains(prefs::slackWebhook));

        QTest::keyClicks(find<QLineEdit>(w.get(), "slackChannelField"), QStringLiteral("C01"));
        // The channel, unlike the webhook, goes to the preferences and is stored per keystroke.
        QCOMPARE(Preferences::instance().string(prefs::slackChannel), QStringLiteral("C01"));
    }

    void notionTokenSaveAndRemoval()
    {
        QVERIFY(QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt)).ok());
        auto w = open(m_idle);
        w->tabs()->setCurrentIndex(2);
        auto *field = find<QLineEdit>(w.get(), "notionTokenField");
        auto *title = find<QLabel>(w.get(), "notionTokenTitle");
        auto *save = find<QPushButton>(w.get(), "saveTokenButton");
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), 60000);
        // With no token stored, the title says unsaved and the save button stays disabled on the
        // empty field.
        QCOMPARE(title->text(), S::tokenUnsaved);
        QVERIFY(!save->isEnabled());
        QTest::keyClicks(field, QStringLiteral("secret_abc"));
        QVERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(title->text(), S::tokenSaved, 60000);
        // A successful save clears the field, so the secret is not left on screen.
        QCOMPARE(field->text(), QString());
        QCOMPARE(stored(keychain::notionTokenAccount), std::optional<QString>(QStringLiteral("secret_abc")));

        // Return in the empty field removes the token.
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), 60000);
        // Return with an empty field removes the stored token instead of saving an empty one.
        QTest::keyClick(field, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(title->text(), S::tokenUnsaved, 60000);
        QCOMPARE(stored(keychain::notionTokenAccount), std::nullopt);

        QTest::keyClicks(find<QLineEdit>(w.get(), "notionDatabaseField"), QStringLiteral("abc"));
        QCOMPARE(Preferences::instance().string(prefs::notionDatabase), QStringLiteral("abc"));
    }

    void ruleEditor()
    {
        auto w = open(m_idle);
        w->tabs()->setCurrentIndex(3);
        auto *list = find<QListView>(w.get(), "ruleList");
        auto *remove = find<QPushButton>(w.get(), "removeRuleButton");
        // init removed the stored rules, so the list starts empty with the hint shown and removal
        // disabled.
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(!remove->isEnabled());
        QVERIFY(find<QLabel>(w.get(), "ruleHint")->isVisible());

        // Adding a rule selects it, shows the form and stores it at once; storage already holds
        // one rule.
        find<QPushButton>(w.get(), "addRuleButton")->click();
        QVERIFY(find<QWidget>(w.get(), "ruleForm")->isVisible());
        QVERIFY(remove->isEnabled());
        auto *name = find<QLineEdit>(w.get(), "ruleNameField");
        QCOMPARE(name->text(), QStringLiteral("新しいルール"));
        QVERIFY(find<QCheckBox>(w.get(), "ruleEnabledSwitch")->isChecked());
        QVERIFY(find<QCheckBox>(w.get(), "ruleConfirmSwitch")->isChecked());
        QCOMPARE(automation::load().size(), 1);

        // Appending "!" renames the rule in the list and in storage on the keystroke, with no save
        // step.
        QTest::keyClicks(name, QStringLiteral("!"));
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("新しいルール!"));
        QCOMPARE(automation::load()[0].name, QStringLiteral("新しいルール!"));
        find<QCheckBox>(w.get(), "ruleEnabledSwitch")->click();
        // Turning the enabled switch off marks the row paused through PausedRole.
        QCOMPARE(list->model()->index(0, 0).data(RuleEditorModel::PausedRole).toBool(), true);
        QTest::keyClicks(find<QLineEdit>(w.get(), "ruleWebhookField"), QStringLiteral("https://x"));
        QCOMPARE(automation::load()[0].webhookURL, QStringLiteral("https://x"));

        // A second rule; choosing the first in the list edits the first.
        find<QPushButton>(w.get(), "addRuleButton")->click();
        QCOMPARE(name->text(), QStringLiteral("新しいルール"));
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(name->text(), QStringLiteral("新しいルール!"));
        // Removes the selected first rule. The one left is the second, still carrying the default
        // name.
        remove->click();
        QCOMPARE(list->model()->rowCount(), 1);
        QVERIFY(find<QLabel>(w.get(), "ruleHint")->isVisible());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(automation::load().size(), 1);
        QCOMPARE(automation::load()[0].name, QStringLiteral("新しいルール"));
    }

    // "−" with the real list view: whichever of three rules is selected, it
    // alone goes, and the file holds the other two in order. The new rule
    // just added by "+" is the last and selected.
    void removingOneRuleKeepsTheOthers_data()
    {
        // row is the row clicked before "−". -1 means the rule just added by "+", whose removal
        // leaves the three stored rules.
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("left");
        const QStringList three = {QStringLiteral("営業"), QStringLiteral("採用"), QStringLiteral("経理")};
        QTest::newRow("last") << 2 << QStringList{three[0], three[1]};
        QTest::newRow("middle") << 1 << QStringList{three[0], three[2]};
        QTest::newRow("first") << 0 << QStringList{three[1], three[2]};
        QTest::newRow("just added") << -1 << three;
    }
    void removingOneRuleKeepsTheOthers()
    {
        QFETCH(int, row);
        QFETCH(QStringList, left);
        automation::save({named(QStringLiteral("営業")), named(QStringLiteral("採用")), named(QStringLiteral("経理"))});
        auto w = open(m_idle);
        w->tabs()->setCurrentIndex(3);
        // Waiting for exposure gives the list real geometry, so visualRect points at the row to
        // click.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        auto *list = find<QListView>(w.get(), "ruleList");
        auto *remove = find<QPushButton>(w.get(), "removeRuleButton");
        if (row < 0) {
            QTest::mouseClick(find<QPushButton>(w.get(), "addRuleButton"), Qt::LeftButton);
            // The added rule is appended after the three stored ones, at row 3, and becomes
            // current.
            QCOMPARE(list->currentIndex().row(), 3);
        } else {
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(list->model()->index(row, 0)).center());
            QCOMPARE(list->currentIndex().row(), row);
        }
        QVERIFY(remove->isEnabled());
        QTest::mouseClick(remove, Qt::LeftButton);

        // Read through a separate settings object on a copy, so the check sees the file on disk
        // rather than the program's cache.
        QCOMPARE(storedRuleNames(), left);
        QStringList shown;
        for (int i = 0; i < list->model()->rowCount(); ++i)
            shown << list->model()->index(i, 0).data().toString();
        QCOMPARE(shown, left);
        QVERIFY(find<QLabel>(w.get(), "ruleHint")->isVisible());
        QVERIFY(!remove->isEnabled());
    }

    void modelDownloadRow()
    {
        const QString body = QDir::tempPath() + QStringLiteral("/model.bin");
        {
            QFile f(body);
            // resize zero-fills the file to one byte past minimumModelBytes, so the download's
            // size check passes.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(minimumModelBytes + 1));
            QCOMPARE(f.write("lmgg"), qint64(4)); // a ggml model's first bytes
        }
        test::HttpsServer server;
        QVERIFY(server.start());
        // Every request gets the same file, with its reply held back 300 ms.
        server.setHandler([&](const test::HttpsServer::Request &) {
            test::HttpsServer::Reply r;
            r.bodyFile = body;
            r.delayMs = 300;
            return r;
        });
        // The downloader fetches from the loopback server instead of the real model URL.
        WhisperModelDownloader downloader(server.url(QStringLiteral("/ggml-large-v3-turbo.bin")));
        auto w = open(downloader);
        auto *install = find<QPushButton>(w.get(), "whisperInstallButton");
        auto *bar = find<QProgressBar>(w.get(), "whisperProgress");
        QVERIFY(install->isVisible());
        QVERIFY(!bar->isVisible());
        install->click();
        // At the click the install button gives way to the progress bar.
        QVERIFY(!install->isVisible());
        QVERIFY(bar->isVisible());
        // Polls for up to two minutes until the downloaded file counts as installed.
        QTRY_VERIFY_WITH_TIMEOUT(downloader.installed(), 120000);
        QVERIFY(!find<QWidget>(w.get(), "whisperDownloadRow")->isVisible());
        auto *stt = find<QComboBox>(w.get(), "sttPicker");
        // Once installed, the whisper item in the picker is enabled, and choosing it stores the
        // whisper method.
        QVERIFY(qobject_cast<QStandardItemModel *>(stt->model())->item(1)->isEnabled());
        emit stt->activated(1);
        QCOMPARE(Preferences::instance().string(prefs::sttMethod), prefs::sttMethodWhisper);
        QFile::remove(body);
        // Removing the body file and the models folder leaves no model for later runs, where the
        // whisper item must be disabled.
        QDir(paths::modelsRoot()).removeRecursively();
    }
};

HARKLOG_TEST_GUI_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
