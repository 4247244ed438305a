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
#include <QStandardItemModel>
#include <QTabWidget>

using namespace harklog;
namespace S = harklog::strings::settings;

namespace {

QByteArray prefsFile()
{
    QFile f(Preferences::instance().fileName());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::optional<QString> stored(const QString &account)
{
    return QCoro::waitFor(keychain::readAsync(account));
}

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

    std::unique_ptr<SettingsWindow> open(WhisperModelDownloader &downloader, bool whisperBuiltIn = true)
    {
        std::unique_ptr<SettingsWindow> w(SettingsWindow::create(downloader, whisperBuiltIn));
        w->show();
        return w;
    }

private slots:
    void init()
    {
        for (const QString &key : {prefs::autoSummarize, prefs::sumEngine, prefs::tpl, prefs::sttMethod,
                                   prefs::captureScreen, prefs::automationRules, prefs::slackChannel,
                                   prefs::notionDatabase})
            Preferences::instance().remove(key);
    }
    void cleanupTestCase()
    {
        (void)QCoro::waitFor(keychain::writeAsync(keychain::notionTokenAccount, std::nullopt));
        (void)QCoro::waitFor(keychain::setSlackWebhookURLAsync(QString()));
    }

    void openingWritesNothingAndShowsDefaults()
    {
        const QByteArray before = prefsFile();
        auto w = open(m_idle);
        for (int i = 0; i < w->tabs()->count(); ++i)
            w->tabs()->setCurrentIndex(i);
        QCOMPARE(find<QCheckBox>(w.get(), "autoSummarizeSwitch")->isChecked(), true);
        QCOMPARE(find<QComboBox>(w.get(), "sumEnginePicker")->currentText(), S::sumEngineAuto);
        QCOMPARE(find<QComboBox>(w.get(), "templatePicker")->currentText(), QStringLiteral("録音メモ"));
        QCOMPARE(find<QComboBox>(w.get(), "sttPicker")->currentText(), S::sttPlatform);
        QCOMPARE(find<QCheckBox>(w.get(), "captureScreenSwitch")->isChecked(), false);
        QCOMPARE(find<QLabel>(w.get(), "claudeLine")->text(), S::claudeMissing);
        QCOMPARE(find<QLabel>(w.get(), "claudeLine")->textFormat(), Qt::PlainText);
        QCOMPARE(prefsFile(), before);
    }

    void pickersStoreOnlyTheUsersChoice()
    {
        Preferences::instance().setValue(prefs::tpl, QStringLiteral("自作"));
        auto w = open(m_idle);
        auto *tpl = find<QComboBox>(w.get(), "templatePicker");
        QCOMPARE(tpl->currentIndex(), -1);
        tpl->setCurrentIndex(1); // by the program: stores nothing
        QCOMPARE(Preferences::instance().string(prefs::tpl), QStringLiteral("自作"));
        emit tpl->activated(2); // the user's choice
        QCOMPARE(Preferences::instance().string(prefs::tpl), QStringLiteral("やることだけ"));

        // The whisper choice cannot be picked without a model.
        auto *stt = find<QComboBox>(w.get(), "sttPicker");
        auto *items = qobject_cast<QStandardItemModel *>(stt->model());
        QVERIFY(!items->item(1)->isEnabled());
        QVERIFY(find<QWidget>(w.get(), "whisperDownloadRow")->isVisible());

        auto *screen = find<QCheckBox>(w.get(), "captureScreenSwitch");
        screen->click();
        QCOMPARE(Preferences::instance().value(prefs::captureScreen).toBool(), true);
    }

    void withoutWhisperInTheBuild()
    {
        auto w = open(m_idle, false);
        QCOMPARE(find<QComboBox>(w.get(), "sttPicker")->count(), 1);
        QVERIFY(!find<QWidget>(w.get(), "whisperDownloadRow")->isVisible());
    }

    void webhookFieldWaitsForTheStore()
    {
        const QString old = QStringLiteral("https://hooks.slack.com/services/T/B/old");
        QVERIFY(QCoro::waitFor(keychain::setSlackWebhookURLAsync(old)).ok());
        auto w = open(m_idle);
        w->tabs()->setCurrentIndex(1);
        auto *field = find<QLineEdit>(w.get(), "webhookField");
        QVERIFY(!field->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), 60000);
        QCOMPARE(field->text(), old);
        QCOMPARE(field->echoMode(), QLineEdit::Password);
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, QStringLiteral("https://hooks.slack.com/new"));
        auto *model = w->models().slack;
        QTRY_VERIFY_WITH_TIMEOUT(!model->writing(), 60000);
        QCOMPARE(stored(keychain::slackWebhookAccount), std::optional<QString>(QStringLiteral("https://hooks.slack.com/new")));
        QVERIFY(!Preferences::instance().contains(prefs::slackWebhook));

        QTest::keyClicks(find<QLineEdit>(w.get(), "slackChannelField"), QStringLiteral("C01"));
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
        QCOMPARE(title->text(), S::tokenUnsaved);
        QVERIFY(!save->isEnabled());
        QTest::keyClicks(field, QStringLiteral("secret_abc"));
        QVERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE_WITH_TIMEOUT(title->text(), S::tokenSaved, 60000);
        QCOMPARE(field->text(), QString());
        QCOMPARE(stored(keychain::notionTokenAccount), std::optional<QString>(QStringLiteral("secret_abc")));

        // Return in the empty field removes the token.
        QTRY_VERIFY_WITH_TIMEOUT(field->isEnabled(), 60000);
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
        QCOMPARE(list->model()->rowCount(), 0);
        QVERIFY(!remove->isEnabled());
        QVERIFY(find<QLabel>(w.get(), "ruleHint")->isVisible());

        find<QPushButton>(w.get(), "addRuleButton")->click();
        QVERIFY(find<QWidget>(w.get(), "ruleForm")->isVisible());
        QVERIFY(remove->isEnabled());
        auto *name = find<QLineEdit>(w.get(), "ruleNameField");
        QCOMPARE(name->text(), QStringLiteral("新しいルール"));
        QVERIFY(find<QCheckBox>(w.get(), "ruleEnabledSwitch")->isChecked());
        QVERIFY(find<QCheckBox>(w.get(), "ruleConfirmSwitch")->isChecked());
        QCOMPARE(automation::load().size(), 1);

        QTest::keyClicks(name, QStringLiteral("!"));
        QCOMPARE(list->model()->index(0, 0).data().toString(), QStringLiteral("新しいルール!"));
        QCOMPARE(automation::load()[0].name, QStringLiteral("新しいルール!"));
        find<QCheckBox>(w.get(), "ruleEnabledSwitch")->click();
        QCOMPARE(list->model()->index(0, 0).data(RuleEditorModel::PausedRole).toBool(), true);
        QTest::keyClicks(find<QLineEdit>(w.get(), "ruleWebhookField"), QStringLiteral("https://x"));
        QCOMPARE(automation::load()[0].webhookURL, QStringLiteral("https://x"));

        // A second rule; choosing the first in the list edits the first.
        find<QPushButton>(w.get(), "addRuleButton")->click();
        QCOMPARE(name->text(), QStringLiteral("新しいルール"));
        list->setCurrentIndex(list->model()->index(0, 0));
        QCOMPARE(name->text(), QStringLiteral("新しいルール!"));
        remove->click();
        QCOMPARE(list->model()->rowCount(), 1);
        QVERIFY(find<QLabel>(w.get(), "ruleHint")->isVisible());
        QVERIFY(!remove->isEnabled());
        QCOMPARE(automation::load().size(), 1);
        QCOMPARE(automation::load()[0].name, QStringLiteral("新しいルール"));
    }

    void modelDownloadRow()
    {
        const QString body = QDir::tempPath() + QStringLiteral("/model.bin");
        {
            QFile f(body);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(minimumModelBytes + 1) && f.write("lmgg") == 4);
        }
        test::HttpsServer server;
        QVERIFY(server.start());
        server.setHandler([&](const test::HttpsServer::Request &) {
            test::HttpsServer::Reply r;
            r.bodyFile = body;
            r.delayMs = 300;
            return r;
        });
        WhisperModelDownloader downloader(server.url(QStringLiteral("/ggml-large-v3-turbo.bin")));
        auto w = open(downloader);
        auto *install = find<QPushButton>(w.get(), "whisperInstallButton");
        auto *bar = find<QProgressBar>(w.get(), "whisperProgress");
        QVERIFY(install->isVisible());
        QVERIFY(!bar->isVisible());
        install->click();
        QVERIFY(!install->isVisible());
        QVERIFY(bar->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(downloader.installed(), 120000);
        QVERIFY(!find<QWidget>(w.get(), "whisperDownloadRow")->isVisible());
        auto *stt = find<QComboBox>(w.get(), "sttPicker");
        QVERIFY(qobject_cast<QStandardItemModel *>(stt->model())->item(1)->isEnabled());
        emit stt->activated(1);
        QCOMPARE(Preferences::instance().string(prefs::sttMethod), prefs::sttMethodWhisper);
        QFile::remove(body);
        QDir(paths::modelsRoot()).removeRecursively();
    }
};

HARKLOG_TEST_GUI_MAIN(TestSettingsWindow)
#include "test_settings_window.moc"
