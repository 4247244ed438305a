#pragma once

#include "filing_hooks.h"
#include "recording.h"

#include "common/error.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

namespace harklog {

// The one store of all recordings: the folders under the recordings root,
// scanned into `items` (newest first). The folders on disk are the truth.
// Changes to one recording's record go through updateRecording(), which keeps
// `items` in step without a rescan; whoever adds folders calls reload().
// Main thread only.
class Library : public QObject {
    Q_OBJECT
public:
    // Scans the recordings folder at once, so the list is filled before any window asks.
    explicit Library(QObject *parent = nullptr);
    // Empty until adopt() hands it the list, read elsewhere meanwhile (start-up
    // reads it while the window is built and shown).
    struct Unread {};
    explicit Library(Unread, QObject *parent = nullptr);
    // The recordings folder's records, newest first: what reload() lists. Any thread.
    static QList<Recording> read();
    // Whether `items` is the folder's content yet (a reload or an adopt happened).
    bool isRead() const { return m_read; }
    // Takes `items` as read(); ignored when the folder was read since (a reload
    // after the read began knows more).
    void adopt(QList<Recording> items);

    // "<data>/Quorvix/recordings", created at first use in the process.
    static QString recordingsRoot();

    const QList<Recording> &items() const { return m_items; }
    // One line for the main window's banner; empty for none.
    const QString &message() const { return m_message; }
    void setMessage(const QString &message);

    // Scans the recordings folder again, at once; `items` is current on return.
    void reload();
    // Folder names in use, without duplicates, in code-point order.
    QStringList groups() const;
    // The listed record of `id`; absent when it is not listed.
    std::optional<Recording> recording(const QString &id) const;

    // Rewrites one recording's "info.json": `change` edits the library's
    // current copy of the record (not the caller's, which may be older), so a
    // field written meanwhile by someone else is kept. The recording's folder
    // must still exist: nothing is ever created. On success the listed item is
    // replaced in place and recordingChanged(id) is emitted; the stored record
    // is returned.
    Result<Recording> updateRecording(const QString &id, const std::function<void(Recording &)> &change);
    // Moves the recording's folder to the Trash and drops it from `items`.
    Result<void> trash(const Recording &recording);
    // Files the recording in `name` (trimmed of spaces of every width and tabs; empty unfiles it).
    Result<void> setGroup(const Recording &recording, const QString &name);
    // Writes "memo.txt", or removes it when the text is only white space.
    Result<void> saveMemo(const Recording &recording, const QString &text);

    // "yyyy-MM-dd_HHmmss" of `date` in local time, with "_2", "_3", ... while
    // anything already exists under that name in the recordings folder.
    static QString makeId(const QDateTime &date);
    // Like makeId, but creates the folder too, exclusively, so that two callers
    // never share one. Absent when no folder could be created.
    static std::optional<QString> createRecordingFolder(const QDateTime &date);
    // Replaces "info.json" in one step; the old file stays on failure.
    static Result<void> writeInfo(const Recording &recording);

    // Copies an audio file into a new recording (see library_import.cpp).
    QCoro::Task<std::optional<Recording>> importAudio(QString path);
    // Files a finished capture folder as a recording (see library_capture.cpp).
    // The calendar is asked for the event that best overlaps `start` ..
    // `calendarEnd` (now when invalid). After a successful filing a capture
    // folder of the captures root is removed: its tracks live in the recording.
    QCoro::Task<std::optional<Recording>> saveCapture(QString captureFolder, QString title, QDateTime start,
                                                      QString memo, QDateTime calendarEnd = QDateTime());
    // Slide text and calendar lookup used by saveCapture.
    void setFilingHooks(FilingHooks hooks) { m_hooks = std::move(hooks); }
    // Lays the tracks over each other into one .m4a at `into` (see mixdown.cpp).
    // Failures are swallowed: `into` exists afterwards only when the mix succeeded.
    static QCoro::Task<> mix(QStringList files, QString into);

signals:
    // The list as a whole: recordings added or removed, or a rescan.
    void itemsChanged();
    // One listed record was rewritten in place (title, tags, folder, ...).
    void recordingChanged(const QString &id);
    // A recording's memo or transcript was written (searches read them).
    void textsChanged(const QString &id);
    void messageChanged();

private:
    QList<Recording> m_items;
    bool m_read = false;
    QString m_message;
    FilingHooks m_hooks;
};

} // namespace harklog
