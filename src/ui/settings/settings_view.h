#pragma once

#include <QWidget>

#include <functional>

class QTabWidget;

namespace harklog {

class GeneralSettingsModel;
class NotionSettingsModel;
class RuleEditorModel;
class SlackClaudeSettingsModel;
class WhisperModelDownloader;

// The models behind the settings window's four tabs.
struct SettingsModels {
    GeneralSettingsModel *general = nullptr;
    SlackClaudeSettingsModel *slack = nullptr;
    NotionSettingsModel *notion = nullptr;
    RuleEditorModel *rules = nullptr;
};

// The settings window: four tabs, every change stored the moment it is made.
// Each opening after the window was closed builds the tabs afresh from the
// stored values, on models from `makeModels`, which the window owns.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    using ModelFactory = std::function<SettingsModels()>;
    explicit SettingsWindow(ModelFactory makeModels, QWidget *parent = nullptr);

    // The window on the shared model downloader, this build's whisper support
    // and the stored rules.
    static SettingsWindow *create(QWidget *parent = nullptr);
    // The same on another downloader (tests point one at a loopback server).
    static SettingsWindow *create(WhisperModelDownloader &downloader, bool whisperBuiltIn, QWidget *parent = nullptr);

    const SettingsModels &models() const { return m_models; }
    QTabWidget *tabs() const { return m_tabs; }

    void setVisible(bool visible) override;

private:
    void build();

    ModelFactory m_makeModels;
    SettingsModels m_models;
    QTabWidget *m_tabs = nullptr;
    bool m_stale = false;
};

} // namespace harklog
