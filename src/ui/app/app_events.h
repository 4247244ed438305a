#pragma once

#include <QObject>

namespace harklog {

// The five notifications through which menu commands reach the main window.
// Posted and received on the main thread; a window that is not open misses them.
class AppEvents : public QObject {
    Q_OBJECT
public:
    static AppEvents &instance();

signals:
    void importAudio();
    void toggleRecording();
    void showSetup();
    void showConnect();
    void showAsk();
};

// True while the main window's recorder records; the quit guard reads it.
bool recordingInProgress();
void setRecordingInProgress(bool recording);

} // namespace harklog
