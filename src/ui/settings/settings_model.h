#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace harklog {

class WhisperModelDownloader;

// One entry of a picker: what it shows and what it stores.
struct Choice {
    QString text;
    QString value;
};

// The General tab: every value is read from the preferences at the moment it
// is asked for and stored the moment the user changes it. Nothing is written
// when the tab is built, and a stored value the pickers do not know stays as
// it is (the picker then shows no choice).
class GeneralSettingsModel : public QObject {
    Q_OBJECT
public:
    // `downloader` is the shared model downloader (it must outlive this model);
    // `whisperBuiltIn` tells whether this build can run whisper at all.
    GeneralSettingsModel(WhisperModelDownloader &downloader, bool whisperBuiltIn, QObject *parent = nullptr);

    bool autoSummarize() const;
    void setAutoSummarize(bool on);
    bool captureScreen() const;
    void setCaptureScreen(bool on);
    // The user's own addresses, kept as typed (readers split the text).
    QString ownAddresses() const;
    void setOwnAddresses(const QString &text);

    static QList<Choice> sumEngineChoices();
    static QList<Choice> templateChoices();
    // Without whisper in this build only the platform recogniser is offered.
    QList<Choice> sttChoices() const;

    // The stored value's place among the choices; -1 when it is none of them.
    int sumEngineIndex() const;
    int templateIndex() const;
    int sttIndex() const;
    // The user's choice; an index outside the choices stores nothing.
    void chooseSumEngine(int index);
    void chooseTemplate(int index);
    void chooseStt(int index);

    // Whisper rows: hidden when the build has no whisper; the whisper choice
    // can be picked only while a model is installed.
    bool whisperBuiltIn() const { return m_whisperBuiltIn; }
    // The engine transcriptions really use ("apple" or "whisper"); the picker
    // shows it where it differs from the stored default. Tests replace it.
    void setEffectiveMethod(std::function<QString()> effective) { m_effectiveMethod = std::move(effective); }
    bool whisperInstalled() const;
    bool whisperChoosable() const { return m_whisperBuiltIn && whisperInstalled(); }
    std::optional<double> downloadProgress() const;
    void startDownload();

signals:
    // A stored value changed (here or elsewhere).
    void changed();
    // The downloader's state changed.
    void whisperChanged();

private:
    WhisperModelDownloader &m_downloader;
    bool m_whisperBuiltIn;
    std::function<QString()> m_effectiveMethod;
};

// The Slack・Claude tab. The webhook address lives in the credential store:
// its first read runs off the main thread and the field stays closed until it
// has returned, so that a late answer never overwrites typing. Writes go out
// one at a time and always end with the field's last text, also when the
// window closes in between.
class SlackClaudeSettingsModel : public QObject {
    Q_OBJECT
public:
    explicit SlackClaudeSettingsModel(QObject *parent = nullptr);
    ~SlackClaudeSettingsModel() override;

    // Starts the first read of the stored webhook address.
    void load();
    bool loaded() const { return m_loaded; }
    QString webhook() const { return m_webhook; }
    // The field's every change; stored at once (empty removes the item).
    void setWebhook(const QString &text);
    // True while a write is still on its way to the store.
    bool writing() const;

    QString channel() const;
    void setChannel(const QString &channel);

    // Looked up again on every call: the tool may come or go while the window is open.
    static QString claudeLine();

signals:
    void loadedChanged();
    // Every write queued so far has reached the store.
    void writesSettled();

private:
    QCoro::Task<> readStored();

    struct Writer;
    static QCoro::Task<> drainWrites(std::shared_ptr<Writer> w);
    std::shared_ptr<Writer> m_writer;
    QString m_webhook;
    bool m_loaded = false;
    bool m_loading = false;
};

// The Notion tab. The token is stored only by an explicit save; the field and
// the button stay closed until the store's first answer (whether a token is
// saved) has come back, and while a save runs.
class NotionSettingsModel : public QObject {
    Q_OBJECT
public:
    explicit NotionSettingsModel(QObject *parent = nullptr);

    void load();
    bool ready() const { return m_loaded && !m_saving; }
    bool saved() const { return m_saved; }
    QString tokenTitle() const;

    // The first answer has come: the field can open.
    bool loaded() const { return m_loaded; }
    // A save is on its way to the store.
    bool saving() const { return m_loaded && m_saving; }

    QString token() const { return m_token; }
    void setToken(const QString &token);
    // The button's state: a save needs a typed token.
    bool canSaveFromButton() const { return ready() && !m_token.isEmpty(); }

    // Stores the typed token; an empty one removes the stored token. Then the
    // field empties and `saved` shows what the store now holds.
    QCoro::Task<> saveToken();

    QString database() const;
    void setDatabase(const QString &id);

signals:
    void stateChanged();
    void tokenChanged();

private:
    QCoro::Task<> readStored();

    QString m_token;
    bool m_saved = false;
    bool m_loaded = false;
    bool m_saving = false;
};

} // namespace harklog
