#include "capture_recovery.h"

#include "capture_folder.h"
#include "library.h"
#include "library_work.h"

#include "platform/audio/audio_probe.h"

#include <QCoro/QCoroFuture>
#include <QFileInfo>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <memory>

namespace harklog {

namespace {

struct Orphan {
    QString folder;
    QDateTime start;
    QDateTime end; // start + the longest track: the span the calendar is asked about
    QString memo;
    // Held until filing is over, so that no other program files it meanwhile.
    std::shared_ptr<capturefolder::Lock> lock;
};

// Reads what filing needs from a claimed folder with at least one usable track.
Orphan describe(const QString &folder, capturefolder::Lock lock)
{
    double longest = 0;
    QDateTime oldest;
    double oldestLength = 0;
    for (const QString &name : {capturefolder::micName, capturefolder::systemName}) {
        if (capturefolder::trackBytes(folder, name) <= capturefolder::emptyTrackBytes)
            continue;
        const QString path = folder + u'/' + name;
        const double length = audio::probeDuration(path).value_or(0);
        longest = std::max(longest, length);
        const QDateTime modified = QFileInfo(path).lastModified();
        if (!oldest.isValid() || modified < oldest) {
            oldest = modified;
            oldestLength = length;
        }
    }
    Orphan orphan;
    orphan.folder = folder;
    // The last write of a track came at the end of its sound.
    orphan.start = capturefolder::readStarted(folder).value_or(oldest.addMSecs(qint64(-oldestLength * 1000)));
    orphan.end = orphan.start.addMSecs(qint64(longest * 1000));
    orphan.memo = capturefolder::readMemo(folder);
    orphan.lock = std::make_shared<capturefolder::Lock>(std::move(lock));
    return orphan;
}

// Claims every capture folder that no live program holds, oldest first.
// Folders without sound are marked instead, and never looked at again.
QList<Orphan> claimOrphans()
{
    capturefolder::removeAbandoned();
    QList<Orphan> orphans;
    for (const QString &folder : capturefolder::list()) {
        std::optional<capturefolder::Lock> lock = capturefolder::claim(folder);
        if (!lock || capturefolder::isMarkedNoSound(folder))
            continue;
        if (!capturefolder::hasUsableTrack(folder)) {
            capturefolder::markNoSound(folder);
            continue;
        }
        orphans.append(describe(folder, std::move(*lock)));
    }
    std::stable_sort(orphans.begin(), orphans.end(),
                     [](const Orphan &a, const Orphan &b) { return a.start < b.start; });
    return orphans;
}

} // namespace

CaptureRecovery::CaptureRecovery(Library &library, QObject *parent) : QObject(parent), m_library(library) {}

QCoro::Task<QStringList> CaptureRecovery::recoverOrphans()
{
    QStringList ids;
    if (m_running)
        co_return ids;
    m_running = true;
    QPointer<CaptureRecovery> self(this);
    QPointer<Library> library(&m_library);

    QFuture<QList<Orphan>> scan = QtConcurrent::run(&detail::libraryPool(), &claimOrphans);
    co_await scan;
    const QList<Orphan> orphans = scan.result();
    for (const Orphan &orphan : orphans) {
        if (!self || !library)
            co_return ids;
        QCoro::Task<std::optional<Recording>> filing =
            library->saveCapture(orphan.folder, meetingTitle(orphan.start), orphan.start, orphan.memo, orphan.end);
        const std::optional<Recording> record = co_await std::move(filing);
        if (record)
            ids.append(record->id);
    }
    if (!self)
        co_return ids;
    m_running = false;
    if (!ids.isEmpty())
        emit recovered(ids);
    co_return ids;
}

} // namespace harklog
