/*
 * Holds the state of one recording's page: a copy of the library's recording found by id, plus the
 * title, tags, folder, memo, slides, transcript and summary loaded from it. Each field has a
 * signal that the header and tabs follow. refreshRecording takes the copy again whenever the
 * library changes and tracks whether the recording is still there, which the write and report
 * paths check. Most edits set the field and signal first, then write through the library, and a
 * failure becomes the status text. load() must run to fill the fields; the constructor only finds
 * the recording.
 */
#include "detail_model.h"
#include "detail_strings.h"

#include "common/fileio.h"
#include "common/format.h"
#include "common/common_strings.h"
#include "common/text.h"
#include "common/time.h"
#include "library/library.h"
#include "library/recording_files.h"
#include "library/slides_file.h"
#include "library/summary_names.h"
#include "platform/desktop/desktop.h"
#include "platform/preference_keys.h"
#include "platform/preferences.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace harklog {

namespace str = strings::detail;

DetailModel::DetailModel(Library &library, QString id, QObject *parent)
    : QObject(parent), m_library(library), m_id(std::move(id))
{
    refreshRecording();
    // Any change to the item list may add or remove this recording, so each one re-checks; a
    // single recording's change re-checks only when its id matches.
    connect(&m_library, &Library::itemsChanged, this, &DetailModel::refreshRecording);
    connect(&m_library, &Library::recordingChanged, this, [this](const QString &id) {
        if (id == m_id)
            refreshRecording();
    });
    // The summary follows the template wherever it is chosen (the tab's menu, another page).
    connect(&Preferences::instance(), &Preferences::changed, this, [this](const QString &key) {
        if (key == prefs::tpl)
            reloadSummary(templateName());
    });
}

DetailModel::~DetailModel() = default;

void DetailModel::refreshRecording()
{
    for (const Recording &r : m_library.items()) {
        if (r.id == m_id) {
            // A first find, or a copy that differs, signals; finding an equal copy again is
            // silent.
            const bool changed = !m_inLibrary || !(r == m_recording);
            m_inLibrary = true;
            if (changed) {
                m_recording = r;
                emit recordingChanged();
            }
            return;
        }
    }
    // Leaving the library signals once and keeps the last copy, with m_inLibrary set to false.
    if (m_inLibrary) {
        m_inLibrary = false;
        emit recordingChanged();
    } else if (m_recording.id.isEmpty()) {
        m_recording.id = m_id; // paths still point at the right folder
    }
}

// --- Loaded texts

void DetailModel::setTranscript(const QString &text)
{
    // The same text still resets while a problem is pending, so a new transcript clears the
    // problem message.
    if (m_transcript == text && m_transcriptProblem.isEmpty())
        return;
    m_transcript = text;
    m_transcriptProblem.clear();
    emit transcriptChanged();
}

void DetailModel::setContentFlowRunning(bool running)
{
    if (m_contentFlowRunning == running)
        return;
    m_contentFlowRunning = running;
    emit contentFlowChanged();
}

void DetailModel::setSummary(const QString &text)
{
    if (m_summary == text)
        return;
    m_summary = text;
    emit summaryChanged();
}

void DetailModel::setStatus(const QString &text)
{
    if (m_status == text)
        return;
    m_status = text;
    emit statusChanged();
}

void DetailModel::changeBusy(int delta)
{
    // Signals only when busy() reads differently after the change, so nested holds that leave it
    // as it was stay silent.
    const bool was = busy();
    m_busy += delta;
    if (was != busy())
        emit busyChanged();
}

// A hold keeps the model counted busy for its lifetime; a null model makes an empty hold.
DetailModel::BusyHold::BusyHold(DetailModel *model) : m_model(model)
{
    if (m_model)
        m_model->changeBusy(+1);
}

// Moving takes over the count and empties the source, so only one release happens.
DetailModel::BusyHold::BusyHold(BusyHold &&other) noexcept : m_model(std::exchange(other.m_model, nullptr)) {}

DetailModel::BusyHold &DetailModel::BusyHold::operator=(BusyHold &&other) noexcept
{
    if (this != &other) {
        // Assignment first releases this hold's own count, then takes the other's.
        release();
        m_model = std::exchange(other.m_model, nullptr);
    }
    return *this;
}

DetailModel::BusyHold::~BusyHold()
{
    release();
}

void DetailModel::BusyHold::release()
{
    // exchange empties the hold before the call, so a second release does nothing.
    if (m_model)
        std::exchange(m_model, nullptr)->changeBusy(-1);
}

void DetailModel::setTab(int tab)
{
    if (m_tab == tab)
        return;
    m_tab = tab;
    emit tabChanged();
}

QList<PageTab> DetailModel::tabItems() const
{
    QList<PageTab> items{{SummaryTab, str::tabSummary}, {TranscriptTab, str::tabTranscript}, {MemoTab, str::tabMemo}};
    // The slides tab appears only when slides were read, labeled with their count, for example the
    // prefix plus 4 for four slides.
    if (!m_slides.isEmpty())
        items.append({SlidesTab, str::tabSlidesPrefix + QString::number(m_slides.size())});
    return items;
}

void DetailModel::setPendingRules(const QList<AutomationRule> &rules)
{
    if (m_pendingRules == rules)
        return;
    m_pendingRules = rules;
    emit pendingRulesChanged();
}

bool DetailModel::requestAutomationConfirmation(const QList<AutomationRule> &rules, const QString &summary)
{
    // Refused while isShown() is false or there is nothing to confirm; false tells the caller no
    // sheet was asked for.
    if (!isShown() || rules.isEmpty())
        return false;
    m_pendingSummary = summary;
    setPendingRules(rules);
    emit automationConfirmationRequested();
    return true;
}

void DetailModel::pageOpened()
{
    ++m_pages;
}

void DetailModel::pageClosed()
{
    // Never goes below zero, so an unmatched close leaves the count at zero.
    if (m_pages > 0)
        --m_pages;
}

QString DetailModel::templateName()
{
    return Preferences::instance().string(prefs::tpl, prefs::tplDefault);
}

void DetailModel::load()
{
    // Re-read first so the fields come from the library's current copy.
    refreshRecording();
    const Recording &rec = m_recording;

    m_title = rec.title;
    emit titleChanged();
    setGroupField(rec.group.value_or(QString()));
    setTagsField(rec.tags.value_or(QStringList()));
    m_memo = rec.memoText().value_or(QString());
    emit memoChanged();
    // No slides file and a failed read both give an empty list, which hides the slides tab.
    m_slides = slides::read(rec.folder()).value_or(QList<Slide>());
    emit slidesChanged();
    const recording_files::TextFile transcript = rec.transcriptFile();
    m_transcript = transcript.text;
    m_transcriptProblem = transcript.state == recording_files::TextFile::State::Unreadable
                              ? str::transcriptUnreadablePrefix + transcript.problem
                              : QString();
    emit transcriptChanged();
    // The summary file is chosen by the template name stored in preferences.
    m_summary = rec.readText(summaryFileName(templateName())).value_or(QString());
    emit summaryChanged();
    // A page opens on its first tab; a running flow moves it when it ends.
    m_tab = SummaryTab;
    emit tabChanged();

    // Only a missing or empty file is transcribed by itself: one that cannot
    // be read (another encoding, too large) may be all there is of it.
    if (!m_transcriptProblem.isEmpty()) {
        // Not shown while busy, so the status of a running job stays.
        if (!busy())
            setStatus(m_transcriptProblem);
    } else if (transcript.state == recording_files::TextFile::State::Missing || transcript.size == 0) {
        emit transcriptionWanted();
    }
}

void DetailModel::reloadSummary(const QString &name)
{
    setSummary(m_recording.readText(summaryFileName(name)).value_or(QString()));
}

// --- Header

void DetailModel::setTitle(const QString &text)
{
    if (m_title == text)
        return;
    m_title = text;
    emit titleChanged();
}

void DetailModel::saveTitle()
{
    // Copied out so the write uses the title as it stands when saving.
    const QString title = m_title;
    reportFailure(writeRecording([&title](Recording &r) { r.title = title; }));
}

void DetailModel::saveOnLeave()
{
    refreshRecording();
    // Saves only a changed title of a recording still in the library, so leaving the page of a
    // trashed recording writes nothing.
    if (m_inLibrary && m_title != m_recording.title)
        saveTitle();
}

QString DetailModel::dateText() const
{
    return timeutil::formatJapaneseSkeleton(m_recording.date, QStringLiteral("yMMMdEjm"));
}

QString DetailModel::durationText() const
{
    return formatDurationJapanese(m_recording.duration);
}

QString DetailModel::attendeeLabel() const
{
    const auto &attendees = m_recording.attendees;
    // No attendees gives no label, and the header then hides the item. One attendee shows the
    // recording's other-speaker label; more show the count, for example 3 with the people suffix.
    if (!attendees || attendees->isEmpty())
        return {};
    if (attendees->size() == 1)
        return m_recording.otherSpeakerLabel();
    return QString::number(attendees->size()) + str::peopleSuffix;
}

QString DetailModel::attendeeHelp() const
{
    return m_recording.attendees ? m_recording.attendees->join(u'\n') : QString();
}

bool DetailModel::onlineMeeting() const
{
    return m_recording.tracks.has_value();
}

void DetailModel::setTagsField(const QStringList &tags)
{
    if (m_tags == tags)
        return;
    m_tags = tags;
    emit tagsChanged();
}

static QString cleanTag(const QString &typed)
{
    // For example, "##会議##" loses outer blanks, then the marks at both ends, and becomes 会議; a
    // mark in the middle, as in "a#b", stays.
    QString tag = text::trimmedBlanks(typed, true);
    const auto isMark = [](QChar c) { return c == u'#' || c == u'＃'; };
    qsizetype from = 0, to = tag.size();
    while (from < to && isMark(tag.at(from)))
        ++from;
    while (to > from && isMark(tag.at(to - 1)))
        --to;
    // "# 営業" is the tag 営業, not " 営業": blanks inside the marks go too.
    return text::trimmedBlanks(tag.mid(from, to - from), true);
}

void DetailModel::addTag(const QString &typed)
{
    const QString tag = cleanTag(typed);
    // Nothing is written when the tag is empty after cleaning or is already present.
    if (tag.isEmpty() || m_tags.contains(tag))
        return;
    setTags(m_tags + QStringList{tag});
}

void DetailModel::removeTag(const QString &tag)
{
    QStringList rest = m_tags;
    // removeAll drops every copy of the tag.
    rest.removeAll(tag);
    setTags(rest);
}

void DetailModel::setTags(const QStringList &tags)
{
    // The field and signal change before the write, so the row updates even if the write fails;
    // the failure then shows as status.
    setTagsField(tags);
    reportFailure(writeRecording([&tags](Recording &r) {
        // An empty list clears the stored tags rather than storing an empty list.
        if (tags.isEmpty())
            r.tags.reset();
        else
            r.tags = tags;
    }));
}

void DetailModel::setGroupField(const QString &group)
{
    if (m_group == group)
        return;
    m_group = group;
    emit groupChanged();
}

QList<FolderEntry> DetailModel::folderEntries() const
{
    QList<FolderEntry> entries;
    // One entry per library folder, with the current one marked; a recording with no folder marks
    // none.
    for (const QString &name : m_library.groups())
        entries.append({name, name == m_group});
    return entries;
}

bool DetailModel::folderMenuHasDivider() const
{
    return !m_library.groups().isEmpty();
}

void DetailModel::moveToFolder(const QString &name)
{
    // The field changes first, and the write happens only while the recording is in the library.
    setGroupField(name);
    refreshRecording();
    if (m_inLibrary)
        reportFailure(m_library.setGroup(m_recording, name));
}

void DetailModel::createFolder(const QString &typed)
{
    // Blanks are trimmed, and an empty name creates nothing.
    const QString name = text::trimmedBlanks(typed, true);
    if (!name.isEmpty())
        moveToFolder(name);
}

void DetailModel::removeFromFolder()
{
    // An empty name means no folder.
    moveToFolder(QString());
}

// --- Memo and slides

void DetailModel::setMemo(const QString &text)
{
    // Only a change is saved: showing the loaded memo never writes.
    if (m_memo == text)
        return;
    m_memo = text;
    emit memoChanged();
    reportFailure(m_library.saveMemo(m_recording, text));
}

QString DetailModel::slidePicturePath(const Slide &slide) const
{
    // Both the slide's file name and the id must pass as single path components before a path is
    // built from them.
    if (!text::isSinglePathComponent(slide.file) || !text::isSinglePathComponent(m_id))
        return {};
    const QString path = m_recording.filePath(QStringLiteral("slides/") + slide.file);
    // Only a regular file inside the recordings: a FIFO would hang the picture
    // loader, and a link could show any picture of the user's.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    // Both sides are made canonical, so a path through a link is judged by where it leads.
    if (!fileio::isInside(fileio::canonicalPath(path), fileio::canonicalPath(Library::recordingsRoot())))
        return {};
    return path;
}

void DetailModel::openSlidePicture(const Slide &slide) const
{
    const QString path = slidePicturePath(slide);
    if (!path.isEmpty())
        desktop::openUrl(QUrl::fromLocalFile(path));
}

// --- Actions

void DetailModel::copySummary()
{
    desktop::copyText(m_summary);
    setStatus(str::copied);
}

void DetailModel::copyTranscript()
{
    desktop::copyText(m_transcript);
    setStatus(str::copied);
}

QString DetailModel::trashQuestion() const
{
    return str::trashQuestionOpen + text::bidiIsolated(m_recording.title) + str::trashQuestionClose;
}

void DetailModel::requestTrash()
{
    emit trashRequested();
}

Result<void> DetailModel::moveToTrash()
{
    // Re-read first, so a recording already gone gives an error rather than a trash call on the
    // old copy.
    refreshRecording();
    if (!m_inLibrary)
        return Error{domains::quorvix, 1, strings::common::fileWriteFailed};
    return m_library.trash(m_recording);
}

void DetailModel::reportFailure(const Result<void> &written)
{
    if (written)
        return;
    // A recording that went to the Trash takes no more writes, quietly; any
    // other failure is the user's to know (a full disk, a read-only folder).
    refreshRecording();
    if (m_inLibrary)
        setStatus(written.error().message);
}

Result<void> DetailModel::writeRecording(const std::function<void(Recording &)> &change)
{
    // The library starts from its copy as it stands now, so that what another
    // writer stored meanwhile (a title, tags, a folder) is carried over.
    const Result<Recording> written = m_library.updateRecording(m_id, change);
    // Only success or the error is passed on; the updated copy is not used here.
    if (!written)
        return written.error();
    return {};
}

} // namespace harklog
