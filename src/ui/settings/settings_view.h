#pragma once

#include <QWidget>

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
// It takes ownership of the models it is given.
class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    explicit SettingsWindow(SettingsModels models, QWidget *parent = nullptr);

    // The window on the shared model downloader, this build's whisper support
    // and the stored rules.
    static SettingsWindow *create(QWidget *parent = nullptr);
    // The same on another downloader (tests point one at a loopback server).
    static SettingsWindow *create(WhisperModelDownloader &downloader, bool whisperBuiltIn, QWidget *parent = nullptr);

    const SettingsModels &models() const { return m_models; }
    QTabWidget *tabs() const { return m_tabs; }

private:
    SettingsModels m_models;
    QTabWidget *m_tabs = nullptr;
};

} // namespace harklog
