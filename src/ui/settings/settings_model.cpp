/*
 * Holds three settings models. The general one reads and writes Preferences, turns stored strings
 * into picker indexes through Choice lists, and passes on the whisper downloader's state. The
 * Slack・Claude one reads the webhook from the keychain once and queues writes through a shared
 * Writer, with the channel kept in Preferences. The Notion one reads whether a token is stored,
 * writes the typed token, then reads again. Preference setters write when the value differs or the
 * key is absent, so a default that was only shown becomes stored once the user sets it.
 */
#include "settings_model.h"

#include "settings_strings.h"

#include "pipeline/claude_runner.h"
#include "pipeline/summary_templates.h"
#include "pipeline/whisper_model.h"
#include "platform/keychain/keychain.h"
#include "pipeline/speech_engine.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

namespace harklog {

namespace S = strings::settings;

namespace {

// First match, or -1 when the stored value is not among the choices offered.
int indexOf(const QList<Choice> &choices, const QString &value)
{
    for (qsizetype i = 0; i < choices.size(); ++i)
        if (choices[i].value == value)
            return int(i);
    return -1;
}

// An out-of-range index, including -1, writes nothing.
void storeChoice(const QList<Choice> &choices, int index, const QString &key)
{
    if (index < 0 || index >= choices.size())
        return;
    Preferences::instance().setValue(key, choices[index].value);
}

} // namespace

// ---- General ---------------------------------------------------------------

GeneralSettingsModel::GeneralSettingsModel(WhisperModelDownloader &downloader, bool whisperBuiltIn, QObject *parent)
    : QObject(parent), m_downloader(downloader), m_whisperBuiltIn(whisperBuiltIn),
      m_effectiveMethod([] { return speech_engine::effectiveSTTMethod(); })
{
    // Static, so the lambda uses it without capturing; changes of any other key do not emit
    // changed.
    static const QStringList keys = {prefs::autoSummarize, prefs::sumEngine, prefs::tpl, prefs::sttMethod,
                                     prefs::captureScreen, prefs::calendarOwnAddresses};
    connect(&Preferences::instance(), &Preferences::changed, this, [this](const QString &key) {
        if (keys.contains(key))
            emit changed();
    });
    // Both progress and install changes surface as the one whisperChanged signal.
    connect(&downloader, &WhisperModelDownloader::progressChanged, this, &GeneralSettingsModel::whisperChanged);
    connect(&downloader, &WhisperModelDownloader::installedChanged, this, &GeneralSettingsModel::whisperChanged);
}

bool GeneralSettingsModel::autoSummarize() const
{
    return Preferences::instance().boolean(prefs::autoSummarize, prefs::autoSummarizeDefault);
}

void GeneralSettingsModel::setAutoSummarize(bool on)
{
    // With autoSummarizeDefault true and the key absent, setAutoSummarize(true) still stores true,
    // since the key is missing.
    if (on != autoSummarize() || !Preferences::instance().contains(prefs::autoSummarize))
        Preferences::instance().setValue(prefs::autoSummarize, on);
}

bool GeneralSettingsModel::captureScreen() const
{
    return Preferences::instance().boolean(prefs::captureScreen, prefs::captureScreenDefault);
}

void GeneralSettingsModel::setCaptureScreen(bool on)
{
    if (on != captureScreen() || !Preferences::instance().contains(prefs::captureScreen))
        Preferences::instance().setValue(prefs::captureScreen, on);
}

QString GeneralSettingsModel::ownAddresses() const
{
    return Preferences::instance().string(prefs::calendarOwnAddresses);
}

void GeneralSettingsModel::setOwnAddresses(const QString &text)
{
    if (text != ownAddresses() || !Preferences::instance().contains(prefs::calendarOwnAddresses))
        Preferences::instance().setValue(prefs::calendarOwnAddresses, text);
}

QList<Choice> GeneralSettingsModel::sumEngineChoices()
{
    // Order fixes the indexes: 0 auto, 1 Claude, 2 local.
    return {{S::sumEngineAuto, prefs::sumEngineAuto},
            {S::sumEngineClaude, prefs::sumEngineClaude},
            {S::sumEngineLocal, prefs::sumEngineLocal}};
}

QList<Choice> GeneralSettingsModel::templateChoices()
{
    QList<Choice> out;
    // A template's name is both its label and the value stored.
    for (const SummaryTemplate &t : summaryTemplates())
        out.append({t.name, t.name});
    return out;
}

QList<Choice> GeneralSettingsModel::sttChoices() const
{
    // The platform engine is always index 0; whisper is offered only when built in.
    QList<Choice> out{{S::sttPlatform, prefs::sttMethodPlatform}};
    if (m_whisperBuiltIn)
        out.append({S::sttWhisper, prefs::sttMethodWhisper});
    return out;
}

int GeneralSettingsModel::sumEngineIndex() const
{
    return indexOf(sumEngineChoices(), Preferences::instance().string(prefs::sumEngine, prefs::sumEngineDefault));
}

int GeneralSettingsModel::templateIndex() const
{
    return indexOf(templateChoices(), Preferences::instance().string(prefs::tpl, prefs::tplDefault));
}

int GeneralSettingsModel::sttIndex() const
{
    QString shown = Preferences::instance().string(prefs::sttMethod, prefs::sttMethodDefault);
    // Where the platform engine cannot transcribe the language and whisper
    // can, whisper does the work: the picker says so rather than "標準".
    if (shown == prefs::sttMethodPlatform && m_whisperBuiltIn && m_effectiveMethod &&
        m_effectiveMethod() == prefs::sttMethodWhisper)
        shown = prefs::sttMethodWhisper;
    // A stored whisper value with whisper not built in finds no choice and gives -1.
    return indexOf(sttChoices(), shown);
}

void GeneralSettingsModel::chooseSumEngine(int index)
{
    storeChoice(sumEngineChoices(), index, prefs::sumEngine);
}

void GeneralSettingsModel::chooseTemplate(int index)
{
    storeChoice(templateChoices(), index, prefs::tpl);
}

void GeneralSettingsModel::chooseStt(int index)
{
    const QList<Choice> choices = sttChoices();
    // Whisper is refused while not choosable; other indexes go through storeChoice's range check.
    if (index >= 0 && index < choices.size() && choices[index].value == prefs::sttMethodWhisper && !whisperChoosable())
        return;
    storeChoice(choices, index, prefs::sttMethod);
}

bool GeneralSettingsModel::whisperInstalled() const
{
    return m_downloader.installed();
}

std::optional<double> GeneralSettingsModel::downloadProgress() const
{
    return m_downloader.progress();
}

void GeneralSettingsModel::startDownload()
{
    // Starts only when built in, not installed and not already downloading, so repeated calls do
    // not start a second download.
    if (m_whisperBuiltIn && !m_downloader.installed() && !m_downloader.isDownloading())
        m_downloader.start();
}

// ---- Slack・Claude ---------------------------------------------------------

// The webhook's writes: at most one on its way at a time; when it lands and
// the field has changed meanwhile, the newest text goes next. Shared with the
// running write so that it outlives the tab.
struct SlackClaudeSettingsModel::Writer {
    // The newest text to store.
    QString latest;
    // The last text handed to the keychain, whatever the result; empty until the first write.
    std::optional<QString> written;
    bool running = false;
    // Becomes null once the model is gone, so a finishing write signals nothing.
    QPointer<SlackClaudeSettingsModel> owner;
};

SlackClaudeSettingsModel::SlackClaudeSettingsModel(QObject *parent)
    : QObject(parent), m_writer(std::make_shared<Writer>())
{
    // m_writer is shared with drainWrites, whose copy keeps the Writer alive if the model is
    // destroyed mid-write.
    m_writer->owner = this;
}

SlackClaudeSettingsModel::~SlackClaudeSettingsModel() = default;

void SlackClaudeSettingsModel::load()
{
    // Repeated calls while reading or after reading are ignored.
    if (m_loaded || m_loading)
        return;
    m_loading = true;
    // The task is not kept; the coroutine resumes on its own and checks self before touching
    // members.
    readStored();
}

QCoro::Task<> SlackClaudeSettingsModel::readStored()
{
    QPointer<SlackClaudeSettingsModel> self(this);
    const QString stored = co_await keychain::slackWebhookURLAsync();
    if (!self)
        co_return;
    // Until here m_loaded is false, so setWebhook refuses every change.
    m_webhook = stored;
    m_loaded = true;
    m_loading = false;
    emit loadedChanged();
}

bool SlackClaudeSettingsModel::writing() const
{
    return m_writer->running;
}

void SlackClaudeSettingsModel::setWebhook(const QString &text)
{
    // Before the first read has returned the field is closed: nothing typed
    // can reach here, and a stray call must not overwrite the stored address.
    if (!m_loaded || text == m_webhook)
        return;
    m_webhook = text;
    m_writer->latest = text;
    // Only one loop runs; a running loop picks up the new latest when its current write returns.
    if (!m_writer->running)
        drainWrites(m_writer);
}

QCoro::Task<> SlackClaudeSettingsModel::drainWrites(std::shared_ptr<Writer> w)
{
    w->running = true;
    // Writing "a" while the user types "ab": on return written is "a", latest "ab", so "ab" goes
    // next; texts typed in between are skipped.
    while (!w->written || *w->written != w->latest) {
        // Copied, so text arriving during the await does not change what this write stores.
        const QString value = w->latest;
        const Result<void> r = co_await keychain::setSlackWebhookURLAsync(value);
        // A store that refused is not retried for the same text; the next change tries again.
        w->written = value;
        Q_UNUSED(r);
    }
    // writesSettled comes only after the last queued text has been written.
    w->running = false;
    if (w->owner)
        emit w->owner->writesSettled();
}

QString SlackClaudeSettingsModel::channel() const
{
    return Preferences::instance().string(prefs::slackChannel);
}

void SlackClaudeSettingsModel::setChannel(const QString &channel)
{
    if (channel != this->channel() || !Preferences::instance().contains(prefs::slackChannel))
        Preferences::instance().setValue(prefs::slackChannel, channel);
}

QString SlackClaudeSettingsModel::claudeLine()
{
    // Found: the found-prefix string followed by the path.
    if (const std::optional<QString> path = findClaude())
        return S::claudeFound + *path;
    return S::claudeMissing;
}

// ---- Notion ----------------------------------------------------------------

NotionSettingsModel::NotionSettingsModel(QObject *parent) : QObject(parent) {}

void NotionSettingsModel::load()
{
    // m_saving doubles as the loading flag, so saveToken is blocked until the first read returns.
    if (m_loaded || m_saving)
        return;
    m_saving = true; // closed until the first answer
    readStored();
}

QCoro::Task<> NotionSettingsModel::readStored()
{
    QPointer<NotionSettingsModel> self(this);
    const std::optional<QString> stored = co_await keychain::readAsync(keychain::notionTokenAccount);
    if (!self)
        co_return;
    // Any stored value, even an empty one, counts as saved.
    m_saved = stored.has_value();
    m_loaded = true;
    m_saving = false;
    emit stateChanged();
}

QString NotionSettingsModel::tokenTitle() const
{
    return m_saved ? S::tokenSaved : S::tokenUnsaved;
}

void NotionSettingsModel::setToken(const QString &token)
{
    // An unchanged token emits nothing.
    if (token == m_token)
        return;
    m_token = token;
    emit tokenChanged();
    emit stateChanged();
}

QCoro::Task<> NotionSettingsModel::saveToken()
{
    // Does nothing unless ready() allows it.
    if (!ready())
        co_return;
    QPointer<NotionSettingsModel> self(this);
    const QString token = m_token;
    m_saving = true;
    emit stateChanged();
    std::optional<QString> value;
    // An empty field passes no value to writeAsync.
    if (!token.isEmpty())
        value = token;
    (void)co_await keychain::writeAsync(keychain::notionTokenAccount, value);
    const std::optional<QString> now = co_await keychain::readAsync(keychain::notionTokenAccount);
    if (!self)
        co_return;
    // The typed token is cleared after each save attempt.
    m_token.clear();
    m_saved = now.has_value();
    m_saving = false;
    emit tokenChanged();
    emit stateChanged();
}

QString NotionSettingsModel::database() const
{
    return Preferences::instance().string(prefs::notionDatabase);
}

void NotionSettingsModel::setDatabase(const QString &id)
{
    if (id != database() || !Preferences::instance().contains(prefs::notionDatabase))
        Preferences::instance().setValue(prefs::notionDatabase, id);
}

} // namespace harklog
