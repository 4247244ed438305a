#pragma once

#include "library/recording.h"
#include "library/slide.h"
#include "sharing/automation_rule.h"

#include "common/error.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

namespace harklog {

class Library;

// One entry of the page's tab strip.
struct PageTab {
    int id = 0;
    QString title;
    bool operator==(const PageTab &) const = default;
};

// One folder of the header's folder menu.
struct FolderEntry {
    QString name;
    bool current = false; // shown with a check mark
    bool operator==(const FolderEntry &) const = default;
};

// Everything the page of one recording shows and does, without a widget:
// the loaded texts, the status line, the running-flow count and every
// action that is not layout. One lives per recording id for as long as a
// page shows it or a flow runs (see FlowRegistry); pages come and go.
class DetailModel : public QObject {
    Q_OBJECT
public:
    enum Tab { SummaryTab = 0, TranscriptTab = 1, MemoTab = 2, SlidesTab = 3 };

    DetailModel(Library &library, QString id, QObject *parent = nullptr);
    ~DetailModel() override;

    const QString &id() const { return m_id; }
    Library &library() const { return m_library; }

    // The library's current copy of the recording, refreshed at every change
    // of the library; the last copy seen once the recording left it.
    const Recording &recording() const { return m_recording; }
    bool inLibrary() const { return m_inLibrary; }

    // Loaded when a page opens; the flows replace them after writing.
    const QString &transcript() const { return m_transcript; }
    // Sets the transcript as now stored; any reading problem is gone.
    void setTranscript(const QString &text);
    // "文字起こしを読めません：" and why, while "transcript.txt" is there but
    // could not be read (the transcript then reads as empty); else empty.
    const QString &transcriptProblem() const { return m_transcriptProblem; }
    const QString &summary() const { return m_summary; }
    void setSummary(const QString &text);
    const QList<Slide> &slides() const { return m_slides; }

    // The one status line; empty for none. Survives pages.
    const QString &status() const { return m_status; }
    void setStatus(const QString &text);

    // True while a content flow (transcription, a summary, AI tagging) runs
    // for the recording; set by the registry. Forced tagging holds no busy
    // mark, so the controls that start content flows follow this as well.
    bool contentFlowRunning() const { return m_contentFlowRunning; }
    void setContentFlowRunning(bool running);

    // True while any flow holds the page busy. Flows take a hold for their
    // whole run; holds count, so one flow ending leaves the others' mark.
    bool busy() const { return m_busy > 0; }
    class BusyHold {
    public:
        BusyHold() = default;
        explicit BusyHold(DetailModel *model);
        BusyHold(BusyHold &&other) noexcept;
        BusyHold &operator=(BusyHold &&other) noexcept;
        BusyHold(const BusyHold &) = delete;
        BusyHold &operator=(const BusyHold &) = delete;
        ~BusyHold();
        void release();

    private:
        QPointer<DetailModel> m_model;
    };
    [[nodiscard]] BusyHold holdBusy() { return BusyHold(this); }

    int tab() const { return m_tab; }
    void setTab(int tab);
    // (0 "まとめ"), (1 "文字起こし"), (2 "メモ") and, with slides, (3 "画面の資料 N").
    QList<PageTab> tabItems() const;

    // Rules that wait for the user's confirmation. Survive pages.
    const QList<AutomationRule> &pendingRules() const { return m_pendingRules; }
    void setPendingRules(const QList<AutomationRule> &rules);
    // The summary those rules send: the answer they came with, not the page's.
    const QString &pendingSummary() const { return m_pendingSummary; }
    // A flow asks the page to confirm `rules` for `summary`. Dropped (false)
    // while no page shows the recording, so a sheet never opens later over
    // another page.
    bool requestAutomationConfirmation(const QList<AutomationRule> &rules, const QString &summary);

    // Pages that show this model now (a flow may ask before it opens a sheet).
    bool isShown() const { return m_pages > 0; }
    void pageOpened();
    void pageClosed();

    // The summary template in use, read from the preferences at each call.
    static QString templateName();

    // A page opens: reads title, folder, tags, memo, slides, transcript and
    // the summary afresh and selects the first tab; status, busy and the
    // pending rules stay. Asks for a transcription only when "transcript.txt"
    // is missing or empty: a file that cannot be read is kept, and its
    // problem shown in the status line.
    void load();
    // Re-reads the summary of `templateName`; the tab stays.
    void reloadSummary(const QString &templateName);

    // --- Header
    // The title field's text; saved only by saveTitle() or leaving.
    const QString &title() const { return m_title; }
    void setTitle(const QString &text);
    // Writes the title field's text as it stands, even when unchanged.
    void saveTitle();
    // The page goes away: writes an edited title; writes nothing otherwise.
    void saveOnLeave();

    // "2025年6月2日(月) 10:30", "45分", the attendee label and its help text,
    // and whether the recording is a two-track online meeting.
    QString dateText() const;
    QString durationText() const;
    QString attendeeLabel() const; // empty: no label
    QString attendeeHelp() const;
    bool onlineMeeting() const;

    const QStringList &tags() const { return m_tags; }
    // Adds the typed tag without surrounding blanks and "#"/"＃"; a blank or
    // present tag adds nothing. Writes the record when a tag was added.
    void addTag(const QString &typed);
    void removeTag(const QString &tag);
    // Replaces every tag and writes the record (no tags: the key goes).
    void setTags(const QStringList &tags);

    const QString &group() const { return m_group; }
    QList<FolderEntry> folderEntries() const;
    bool folderMenuHasDivider() const;
    bool canRemoveFromFolder() const { return !m_group.isEmpty(); }
    void moveToFolder(const QString &name);
    // Files the recording in a new folder named `typed` without surrounding blanks.
    void createFolder(const QString &typed);
    void removeFromFolder();

    // --- Memo and slides
    const QString &memo() const { return m_memo; }
    // Saves every change at once; a blank memo removes "memo.txt".
    void setMemo(const QString &text);
    // The picture of a slide; empty when its name is not a plain file name.
    QString slidePicturePath(const Slide &slide) const;
    // Opens the picture with the desktop's default viewer.
    void openSlidePicture(const Slide &slide) const;

    // --- Actions
    void copySummary();
    void copyTranscript();
    // "「title」をゴミ箱に入れますか？" with the stored title.
    QString trashQuestion() const;
    // Asks the page to confirm the trash (the more menu's item).
    void requestTrash();
    // Moves the recording folder to the Trash. The page stops its player first.
    Result<void> moveToTrash();

    // The metadata write: the library's current copy of the recording with
    // one change applied, written as "info.json", and the library told. A
    // recording that has left the library is not written (nor its folder made).
    Result<void> writeRecording(const std::function<void(Recording &)> &change);

signals:
    void recordingChanged();
    void transcriptChanged();
    void summaryChanged();
    void statusChanged();
    void busyChanged();
    void contentFlowChanged();
    void tabChanged();
    void titleChanged();
    void groupChanged();
    void tagsChanged();
    void memoChanged();
    void slidesChanged();
    void pendingRulesChanged();
    // load() found no transcript; the registry starts the automatic transcription.
    void transcriptionWanted();
    void trashRequested();
    // The page opens the automation sheet for pendingRules() and pendingSummary().
    void automationConfirmationRequested();

private:
    // Shows a failed write of the header or memo in the status line.
    void reportFailure(const Result<void> &written);
    void refreshRecording();
    void changeBusy(int delta);
    void setGroupField(const QString &group);
    void setTagsField(const QStringList &tags);

    Library &m_library;
    const QString m_id;
    Recording m_recording;
    bool m_inLibrary = false;

    QString m_transcript;
    QString m_transcriptProblem;
    bool m_contentFlowRunning = false;
    QString m_summary;
    QList<Slide> m_slides;
    QString m_status;
    int m_busy = 0;
    int m_tab = SummaryTab;
    QList<AutomationRule> m_pendingRules;
    QString m_pendingSummary;
    int m_pages = 0;

    QString m_title;
    QString m_group;
    QStringList m_tags;
    QString m_memo;
};

} // namespace harklog
