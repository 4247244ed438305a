// The settings models without a window: stored values, the rule editor's
// stored bytes, and the two secrets against the session's keyring.
#include "ui/settings/rule_editor_model.h"
#include "ui/settings/settings_model.h"
#include "ui/settings/settings_strings.h"

#include "pipeline/whisper_model.h"
#include "platform/keychain/keychain.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include "test_env.h"

#include <QCoro/QCoroTask>
#include <QFile>
#include <QSignalSpy>

using namespace harklog;
namespace S = harklog::strings::settings;

namespace {

// Returns the raw bytes of the preferences file, or empty bytes if it cannot be opened. Used to
// show that building a model writes nothing.
QByteArray prefsFile()
{
    QFile f(Preferences::instance().fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Removes every preference key these tests set, so each test starts from defaults. Keyring entries
// are not touched here; the secret tests clear their own.
void clearPrefs()
{
    for (const QString &key : {prefs::autoSummarize, prefs::sumEngine, prefs::tpl, prefs::sttMethod,
                               prefs::captureScreen, prefs::automationRules, prefs::slackChannel,
                               prefs::slackWebhook, prefs::notionDatabase})
        Preferences::instance().remove(key);
}

// Through the store's own worker, like the program: libsecret is used from one thread only.
std::optional<QString> stored(const QString &account)
{
    // Blocks until the read finishes. An account that holds nothing reads as nullopt, as the
    // checks after each removal expect.
    return QCoro::waitFor(keychain::readAsync(account));
}

} // namespace

// Drives the settings models directly. It covers general choices mapped to and from stored
// preferences, the rule editor's save callback and stored JSON, and secrets kept in the keyring.
class TestSettingsModels : public QObject {
    Q_OBJECT

    WhisperModelDownloader m_downloader{QUrl(QStringLiteral("https://127.0.0.1:9/none"))};

private slots:
    // Runs before every test function, so stored preferences never leak from one test into the
    // next.
    void init() { clearPrefs(); }
    // Clears both secrets from the session keyring after the last test, ignoring whether the
    // writes succeed.
    void cleanupTestCase()
    {
        (void)QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt));
        (void)QCoro::waitFor(keychain::setSlackWebhookURLAsync(QString()));
    }

    void generalDefaultsWriteNothing()
    {
        // Snapshot taken before the model exists; comparing it at the end proves that showing
        // defaults stores nothing.
        const QByteArray before = prefsFile();
        // The second argument decides whether the whisper choice is listed; with false only one
        // speech-to-text choice remains, as a later test checks.
        GeneralSettingsModel m(m_downloader, true);
        QCOMPARE(m.autoSummarize(), true);
        QCOMPARE(m.captureScreen(), false);
        QCOMPARE(m.sumEngineChoices()[m.sumEngineIndex()].text, S::sumEngineAuto);
        QCOMPARE(m.templateChoices()[m.templateIndex()].value, QStringLiteral("録音メモ"));
        QCOMPARE(m.sttChoices()[m.sttIndex()].text, S::sttPlatform);
        QStringList names;
        for (const Choice &c : m.templateChoices())
            names << c.value;
        // The template values in their listed order. With nothing stored, the first one is the
        // shown choice.
        QCOMPARE(names, (QStringList{"録音メモ", "議事録", "やることだけ", "3行まとめ", "考えの整理"}));
        QCOMPARE(prefsFile(), before);
    }

    void unknownStoredValuesStayUnknown()
    {
        Preferences::instance().setValue(prefs::sumEngine, QStringLiteral("gpt"));
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("自作"));
        GeneralSettingsModel m(m_downloader, true);
        // Stored values that match no choice give index -1 instead of falling back to a default,
        // and they stay untouched in storage.
        QCOMPARE(m.sumEngineIndex(), -1);
        QCOMPARE(m.templateIndex(), -1);
        // The indexes -1 and 7 pick no valid row, so neither stored string changes. Index 2 is
        // valid and overwrites the engine with the local one.
        m.chooseTemplate(-1);
        m.chooseSumEngine(7);
        QCOMPARE(Preferences::instance().string(prefs::sumEngine), QStringLiteral("gpt"));
        QCOMPARE(Preferences::instance().string(prefs::tpl), QStringLiteral("自作"));
        m.chooseSumEngine(2);
        QCOMPARE(Preferences::instance().string(prefs::sumEngine), prefs::sumEngineLocal);
    }

    void whisperChoiceNeedsAModel()
    {
        GeneralSettingsModel built(m_downloader, true);
        QVERIFY(!built.whisperInstalled());
        // Picking whisper (row 1) while no model is installed stores nothing at all.
        built.chooseStt(1);
        QVERIFY(!Preferences::instance().contains(prefs::sttMethod));
        // A stored "whisper" stays the shown choice while it cannot be picked.
        Preferences::instance().setValue(prefs::sttMethod, prefs::sttMethodWhisper);
        // The index is worked out from the stored value each time it is read, not fixed at
        // construction, so a later write changes it.
        QCOMPARE(built.sttIndex(), 1);
        QVERIFY(!built.whisperChoosable());

        GeneralSettingsModel without(m_downloader, false);
        QCOMPARE(without.sttChoices().size(), 1);
        // Without the whisper row, a stored whisper has no row to show, so the index is -1.
        QCOMPARE(without.sttIndex(), -1);
    }

    // The platform engine without Japanese and a whisper model at hand:
    // whisper transcribes, and the picker shows it without storing anything.
    void pickerShowsTheEngineUsed()
    {
        Preferences::instance().remove(prefs::sttMethod);
        GeneralSettingsModel m(m_downloader, true);
        // The effective-method callback wins over the stored value. With whisper effective, a
        // stored platform value still shows row 1; only switching the callback moves the index to
        // 0.
        m.setEffectiveMethod([] { return prefs::sttMethodWhisper; });
        QCOMPARE(m.sttIndex(), 1);
        Preferences::instance().setValue(prefs::sttMethod, prefs::sttMethodPlatform);
        QCOMPARE(m.sttIndex(), 1);
        m.setEffectiveMethod([] { return prefs::sttMethodPlatform; });
        QCOMPARE(m.sttIndex(), 0);
        Preferences::instance().remove(prefs::sttMethod);
        QVERIFY(!Preferences::instance().contains(prefs::sttMethod));
    }

    // ---- rule editor

    void ruleEditorStoresEveryChange()
    {
        QList<QList<AutomationRule>> saves;
        // Starts from an empty list. The callback receives the full rule list after each change,
        // and every call is collected so saves can be counted.
        RuleEditorModel m({}, [&](const QList<AutomationRule> &r) { saves.append(r); });
        QCOMPARE(m.rowCount(), 0);
        QVERIFY(!m.canRemove());
        QVERIFY(!m.current());

        // addRule saves once and selects the new rule. The rule gets a fresh id, a default name,
        // and both enabled and confirm switched on.
        m.addRule();
        QCOMPARE(saves.size(), 1);
        QVERIFY(m.current());
        const AutomationRule added = *m.current();
        QVERIFY(!added.id.isNull());
        QCOMPARE(added.name, QStringLiteral("新しいルール"));
        QVERIFY(added.enabled && added.confirm);

        QSignalSpy rows(&m, &QAbstractItemModel::dataChanged);
        m.edit([](AutomationRule &r) { r.name = QStringLiteral("営業"); });
        m.edit([](AutomationRule &r) { r.enabled = false; });
        // Each edit that changes something emits one dataChanged and one save, so two edits raise
        // the save count from 1 to 3.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(m.data(m.index(0)).toString(), QStringLiteral("営業"));
        // PausedRole reports true once enabled is false.
        QCOMPARE(m.data(m.index(0), RuleEditorModel::PausedRole).toBool(), true);
        QCOMPARE(saves.size(), 3);
        QCOMPARE(saves.last(), m.rules());
        // An edit that changes nothing stores nothing; the id is never edited.
        m.edit([](AutomationRule &r) { r.id = QUuid(); });
        // The id edit is dropped, so the rules are unchanged and nothing is saved.
        QCOMPARE(saves.size(), 3);
    }

    void sameNamesStayApart()
    {
        RuleEditorModel m({}, [](const QList<AutomationRule> &) {});
        m.addRule();
        m.addRule();
        // Each addRule selects the newest rule, so after two additions the current row is 1 and
        // the tag edit lands on the second rule.
        QCOMPARE(m.currentRow(), 1);
        m.edit([](AutomationRule &r) { r.tag = QStringLiteral("a"); });
        m.selectRow(0);
        QCOMPARE(m.current()->tag, QString());
        // Removing row 0 leaves only the tagged rule, and afterwards no row is selected.
        m.removeSelectedRule();
        QCOMPARE(m.rowCount(), 1);
        QCOMPARE(m.rules()[0].tag, QStringLiteral("a"));
        QVERIFY(!m.selected());
    }

    void ruleEditorStoredBytes()
    {
        // Unreadable stored rules start an empty list that the first change replaces.
        Preferences::instance().setValue(prefs::automationRules, QByteArray("[{\"id\":1}]"));
        // fromPreferences hands back a pointer that the unique_ptr then owns.
        std::unique_ptr<RuleEditorModel> m(RuleEditorModel::fromPreferences());
        QCOMPARE(m->rowCount(), 0);
        m->addRule();
        m->edit([](AutomationRule &r) {
            r.name = QStringLiteral("週次\"定例\"");
            r.webhookURL = QStringLiteral("https://example.com/h");
        });
        // The stored id is upper case without braces. The expected JSON keeps the keys in a fixed
        // order, escapes the quotes in the name and every slash in the URL as \/, and leaves the
        // non-ASCII name as UTF-8.
        const QString id = m->rules()[0].id.toString(QUuid::WithoutBraces).toUpper();
        const QByteArray expected = "[{\"id\":\"" + id.toLatin1()
                                    + "\",\"name\":\"週次\\\"定例\\\"\",\"enabled\":true,\"folder\":\"\",\"tag\":\"\","
                                      "\"titleContains\":\"\",\"domain\":\"\",\"toSlackWebhook\":false,"
                                      "\"slackChannelID\":\"\",\"webhookURL\":\"https:\\/\\/example.com\\/h\","
                                      "\"toNotion\":false,\"confirm\":true}]";
        QCOMPARE(QString::fromUtf8(Preferences::instance().bytes(prefs::automationRules)), QString::fromUtf8(expected));
        m->removeSelectedRule();
        // Removing the last rule stores an empty array rather than removing the key.
        QCOMPARE(Preferences::instance().bytes(prefs::automationRules), QByteArray("[]"));
    }

    // ---- secrets

    void webhookWritesEndWithTheLastText()
    {
        // Empties the keyring entry first, so the old preference is the only place a webhook can
        // be read from.
        QVERIFY(QCoro::waitFor(keychain::setSlackWebhookURLAsync(QString())).ok());
        // Left by earlier settings: shown, then moved into the store by the first change.
        Preferences::instance().setValue(prefs::slackWebhook, QStringLiteral("https://hooks.slack.com/old"));
        SlackClaudeSettingsModel m;
        // A value set before the first load is dropped; after loading, the field shows the old
        // preference.
        m.setWebhook(QStringLiteral("ignored before the first read"));
        QSignalSpy loaded(&m, &SlackClaudeSettingsModel::loadedChanged);
        m.load();
        QVERIFY(loaded.wait(60000));
        QCOMPARE(m.webhook(), QStringLiteral("https://hooks.slack.com/old"));

        QSignalSpy settled(&m, &SlackClaudeSettingsModel::writesSettled);
        const QString last = QStringLiteral("https://hooks.slack.com/services/T/B/last");
        // Types the URL one character at a time. Writes are still pending right after; once
        // writesSettled fires, the keyring holds only the full text and the old preference is
        // gone.
        for (int i = 1; i <= last.size(); ++i)
            m.setWebhook(last.left(i));
        QVERIFY(m.writing());
        QVERIFY(settled.wait(60000));
        QCOMPARE(stored(keychain::slackWebhookAccount), std::optional<QString>(last));
        QVERIFY(!Preferences::instance().contains(prefs::slackWebhook));

        // Clearing the field deletes the keyring entry, so reading the account gives nullopt.
        m.setWebhook(QString());
        QVERIFY(settled.wait(60000));
        QCOMPARE(stored(keychain::slackWebhookAccount), std::nullopt);
    }

    void webhookWriteOutlivesTheTab()
    {
        QVERIFY(QCoro::waitFor(keychain::setSlackWebhookURLAsync(QString())).ok());
        auto *m = new SlackClaudeSettingsModel;
        QSignalSpy loaded(m, &SlackClaudeSettingsModel::loadedChanged);
        m->load();
        QVERIFY(loaded.wait(60000));
        m->setWebhook(QStringLiteral("https://hooks.slack.com/a"));
        m->setWebhook(QStringLiteral("https://hooks.slack.com/ab"));
        // The model is deleted while its writes are still pending, yet the last text still reaches
        // the keyring. The check polls for up to 60 s.
        delete m;
        QTRY_COMPARE_WITH_TIMEOUT(stored(keychain::slackWebhookAccount),
                                  std::optional<QString>(QStringLiteral("https://hooks.slack.com/ab")), 60000);
    }

    void notionTokenSaveAndRemoval()
    {
        QVERIFY(QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt)).ok());
        NotionSettingsModel m;
        // The model is not ready until load has finished reading the keyring.
        QVERIFY(!m.ready());
        QSignalSpy state(&m, &NotionSettingsModel::stateChanged);
        m.load();
        QTRY_VERIFY_WITH_TIMEOUT(m.ready(), 60000);
        QCOMPARE(m.tokenTitle(), S::tokenUnsaved);
        // With an empty field and no saved token, the save button stays off.
        QVERIFY(!m.canSaveFromButton());

        m.setToken(QStringLiteral("ntn_abc"));
        QVERIFY(m.canSaveFromButton());
        QCoro::waitFor(m.saveToken());
        // A successful save clears the field and marks the token as saved.
        QCOMPARE(m.token(), QString());
        QVERIFY(m.saved());
        QCOMPARE(m.tokenTitle(), S::tokenSaved);
        QCOMPARE(stored(keychain::notionTokenAccount), std::optional<QString>(QStringLiteral("ntn_abc")));

        // Saving the empty field removes the token.
        QCoro::waitFor(m.saveToken());
        // Saving the emptied field removes the token, so saved turns false and the account reads
        // as nullopt.
        QVERIFY(!m.saved());
        QCOMPARE(stored(keychain::notionTokenAccount), std::nullopt);
    }
};

// Uses the plain test main, since these models need no window.
HARKLOG_TEST_MAIN(TestSettingsModels)
#include "test_settings_models.moc"
