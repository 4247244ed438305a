#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QStringList>

namespace harklog {

class Library;

// Files the capture folders that outlived their program (a crash, a power cut,
// a logout during a meeting) at the next start, through the same filing as a
// normal stop. A folder whose lock a live program holds is never touched; one
// whose tracks hold no sound is marked and left alone from then on.
// Main thread.
class CaptureRecovery : public QObject {
    Q_OBJECT
public:
    explicit CaptureRecovery(Library &library, QObject *parent = nullptr);

    // Files every orphaned capture folder, oldest first; returns the new
    // recordings' ids. Scanning runs off the main thread; the filing itself is
    // the library's saveCapture. Emits `recovered` when anything was filed:
    // the window then says so in a closable notice
    // (strings::library::recoveredNotice), not in the library's error line.
    QCoro::Task<QStringList> recoverOrphans();

signals:
    void recovered(const QStringList &ids);

private:
    Library &m_library;
    bool m_running = false;
};

} // namespace harklog
