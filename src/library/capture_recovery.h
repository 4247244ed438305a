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
    Q_PROPERTY(QString notice READ notice NOTIFY noticeChanged)
public:
    explicit CaptureRecovery(Library &library, QObject *parent = nullptr);

    // Files every orphaned capture folder, oldest first; returns the new
    // recordings' ids. Scanning runs off the main thread; the filing itself is
    // the library's saveCapture. Emits `recovered` when anything was filed.
    QCoro::Task<QStringList> recoverOrphans();

    // The line to show in a closable notice once recordings were recovered;
    // empty for none.
    const QString &notice() const { return m_notice; }
    void dismissNotice();

signals:
    void recovered(const QStringList &ids);
    void noticeChanged();

private:
    Library &m_library;
    QString m_notice;
    bool m_running = false;
};

} // namespace harklog
