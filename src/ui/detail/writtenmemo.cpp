#include "ui/detail/writtenmemo.h"

#include "app/futurewatch.h"
#include "app/memorenaming.h"
#include "app/memosaves.h"
#include "markdown/markdowntext.h"
#include "ui/detail/livememo.h"
#include "ui/detail/sourcedetailstorage.h"

#include <utility>

namespace quorlin::ui::detail {

using storage::Source;

namespace {

// The first line of text that holds more than spaces and tabs, trimmed of them; lines split at
// line breaks. Reads only as far as that line: a memo body can hold millions of lines.
std::optional<QString> firstNonBlankLine(const QString &text)
{
    const auto isBreak = [](QChar c) {
        return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029);
    };
    const qsizetype size = text.size();
    for (qsizetype lineStart = 0; lineStart < size;) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < size && !isBreak(text[lineEnd]))
            ++lineEnd;
        qsizetype start = lineStart;
        qsizetype end = lineEnd;
        while (start < end && (text[start] == u' ' || text[start] == u'\t'))
            ++start;
        while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
            --end;
        if (start < end)
            return text.mid(start, end - start);
        lineStart = lineEnd + 1;
    }
    return std::nullopt;
}

// The title a written memo's "# " first line gives; none for any other first line.
std::optional<QString> titleFromMemoLine(const QString &text)
{
    const auto line = firstNonBlankLine(text);
    if (!line || !line->startsWith(QStringLiteral("# ")))
        return std::nullopt;
    QString rest = line->mid(2);
    while (!rest.isEmpty() && (rest.front() == u' ' || rest.front() == u'\t'))
        rest.remove(0, 1);
    if (rest.isEmpty())
        return std::nullopt;
    return rest;
}

} // namespace

WrittenMemo::WrittenMemo(const Source &source, SourceDetailStorage &storage, app::MemoSaves &saves, LiveMemo &memo,
                         const SourceDetailQueue &queue, platform::DelayedCalls &delayedCalls, QObject &page,
                         std::function<void()> changed)
    : m_source(source), m_storage(storage), m_saves(saves), m_memo(memo), m_queue(queue),
      m_delayedCalls(delayedCalls), m_page(page), m_changed(std::move(changed)),
      m_isWritten(source.type == storage::SourceType::note), m_draft(source.content.value_or(QString())),
      m_savedContent(m_draft)
{
    if (!m_isWritten)
        return;
    // A text left on an earlier page of the memo and not stored yet is the one to go on from.
    if (auto pending = saves.pendingText(source.id)) {
        m_draft = *pending;
        m_lastHanded = *pending;
        m_saveError = saves.failure(source.id);
        if (!m_saveError)
            m_storingContent = *pending; // a try is under way: its answer comes here too
    }
    const auto line = firstNonBlankLine(m_draft);
    m_titleLivesInMemo = line && line->startsWith(QStringLiteral("# "));
    QObject::connect(&saves, &app::MemoSaves::stored, &page, [this](const QString &id, const QString &text) {
        if (id == m_source.id)
            stored(text);
    });
    QObject::connect(&saves, &app::MemoSaves::failed, &page,
                     [this](const QString &id, const QString &text, const QString &reason) {
                         if (id == m_source.id)
                             failed(text, reason);
                     });
    // A text typed less than 0.6 s before quitting is handed in too.
    QObject::connect(&saves, &app::MemoSaves::collectDrafts, &page, [this] { save(); });
}

void WrittenMemo::appear()
{
    m_left = false;
}

void WrittenMemo::leave()
{
    m_left = true;
    if (m_isWritten) {
        save();
        if (!m_storingContent) {
            remake(false);
        } else {
            // The page may be gone before its save is stored: the store asks for the remake due
            // after it, which the queue makes from the text stored by then. It stands for a
            // remake still waiting for the row's read too.
            m_remakeAfterSaveOf.reset();
            if (std::exchange(m_readingForRemake, false))
                m_isRefreshingNote = false;
            if (!m_memo.noteManuallyEdited() && m_queue())
                m_saves.followStore(m_source.id, *m_storingContent,
                                    [queue = m_queue, id = m_source.id](const QString &text) {
                                        if (text.trimmed().isEmpty())
                                            return;
                                        if (const auto calls = queue())
                                            (void)calls->reprocess(id);
                                    });
        }
    }
    cancelRemake();
}

void WrittenMemo::cancelRemake()
{
    if (m_refreshCall) {
        m_refreshCall->cancel();
        m_refreshCall.reset();
    }
}

// ---- Saves ----------------------------------------------------------------------------------

void WrittenMemo::setDraft(const QString &text)
{
    m_draft = text;
    if (m_saveCall) {
        m_saveCall->cancel();
        m_saveCall.reset();
    }
    if (m_draft != m_savedContent || m_draft != textStoredLast()) {
        m_saveCall = m_delayedCalls.callLater(autosaveDelay, &m_page, [this] {
            m_saveCall.reset();
            save();
        });
    }
    m_changed();
}

void WrittenMemo::followTitle(const QString &title)
{
    const auto retitled = markdown::replaceTitleHeading(m_draft, title);
    if (retitled && *retitled != m_draft)
        setDraft(*retitled);
}

bool WrittenMemo::takeDraft()
{
    if (m_saveCall) {
        m_saveCall->cancel();
        m_saveCall.reset();
    }
    return m_isWritten && m_draft != m_storingContent && (m_draft != m_savedContent || m_draft != textStoredLast());
}

QString WrittenMemo::textStoredLast() const
{
    // A text handed in and not stored yet (failing, say) is the one the row ends with: a draft
    // typed back to the stored text must still be handed, or the store writes the older text
    // over it.
    return m_saves.pendingText(m_source.id).value_or(m_savedContent);
}

void WrittenMemo::save()
{
    if (!takeDraft())
        return;
    const QString text = m_draft;
    m_storingContent = text;
    m_lastHanded = text;
    m_saves.save(m_source.id, text);
}

void WrittenMemo::stored(const QString &text)
{
    if (m_storingContent == text)
        m_storingContent.reset();
    if (text != m_lastHanded && text != m_draft) {
        // Stored from another page of the memo, or kept from an earlier run: followed unless the
        // user writes something else here.
        if (m_draft != m_savedContent || text == m_savedContent)
            return;
        m_draft = text;
    }
    finishSave(text, std::nullopt);
    m_changed();
}

void WrittenMemo::failed(const QString &text, const QString &reason)
{
    if (m_storingContent == text)
        m_storingContent.reset();
    if (text != m_lastHanded && text != m_draft)
        return;
    finishSave(text, reason);
    m_changed();
}

void WrittenMemo::saveThenRemake()
{
    save();
    if (m_storingContent)
        m_remakeAfterSaveOf = m_storingContent; // the remake follows the save
    else
        remake(false);
}

void WrittenMemo::finishSave(const QString &text, const std::optional<QString> &failure)
{
    if (failure) {
        // The store logged it and tries again; a remake asked still follows the store.
        m_saveError = failure;
        return;
    }
    const bool remakeNow = m_remakeAfterSaveOf == text;
    if (remakeNow)
        m_remakeAfterSaveOf.reset();
    m_savedContent = text;
    m_memo.setDisplayContent(text);
    m_saveError.reset();
    retitle();
    // A page that went handed the remake due after this save to the store as it left.
    m_noteChangedSinceSummary = !m_left;
    if (remakeNow)
        remake(false);
    else if (!m_left)
        scheduleRemake();
}

void WrittenMemo::retitle()
{
    const Source &live = m_memo.row();
    if (!live.titleEdited)
        return;
    const auto title = titleFromMemoLine(m_draft);
    if (title && (!live.title || *title != *live.title))
        app::renameMemo(live, *title, m_storage.repository());
}

// ---- Remake ---------------------------------------------------------------------------------

void WrittenMemo::scheduleRemake()
{
    cancelRemake();
    if (m_memo.noteManuallyEdited())
        return;
    m_refreshCall = m_delayedCalls.callLater(remakeDelay, &m_page, [this] {
        m_refreshCall.reset();
        remake(false);
    });
}

void WrittenMemo::remake(bool force)
{
    cancelRemake();
    if (m_left && std::exchange(m_readingForRemake, false)) {
        // The remake waiting for the row's read is taken over here: the page may be gone
        // before that read comes back.
        m_isRefreshingNote = false;
        m_noteChangedSinceSummary = true;
    }
    if (!m_isWritten || !m_noteChangedSinceSummary || (!force && m_memo.noteManuallyEdited())
        || m_savedContent.trimmed().isEmpty())
        return;
    const auto calls = m_queue();
    if (!calls)
        return;
    if (m_left) {
        // Nobody is left to try again later: the queue takes the remake now. It runs after
        // whatever the queue is doing with the memo (a remake under way included), on the text
        // stored by then.
        m_noteChangedSinceSummary = false;
        (void)calls->reprocess(m_source.id);
        return;
    }
    if (m_isRefreshingNote)
        return; // its end schedules the next one
    m_isRefreshingNote = true;
    m_noteChangedSinceSummary = false;
    m_readingForRemake = true;
    m_storage.readRowThen([this](std::optional<Source> row) {
        if (!std::exchange(m_readingForRemake, false))
            return; // the page went meanwhile and handed the remake to the queue
        const auto calls = m_queue();
        // The queue is still at work on this memo: try again later rather than twice at once.
        if (!calls || (row && LiveMemo::isBeingMade(row->markdownStatus))) {
            m_isRefreshingNote = false;
            m_noteChangedSinceSummary = true;
            if (calls)
                scheduleRemake();
            return;
        }
        app::onFinished(calls->reprocess(m_source.id), &m_page, [this] { finishRemake(); });
    });
    m_changed();
}

void WrittenMemo::finishRemake()
{
    // The queue made the note from the text stored when it ran and wrote no text; nor does the
    // page here: its copy of the saved text may be older than the stored one by now.
    m_memo.refresh();
    m_isRefreshingNote = false;
    if (m_noteChangedSinceSummary && !m_left)
        scheduleRemake();
    m_changed();
}

void WrittenMemo::remakeOverHandEdit()
{
    m_memo.setNoteManuallyEdited(false);
    m_noteChangedSinceSummary = true;
    remake(true);
}

void WrittenMemo::processed()
{
    if (m_isWritten && m_noteChangedSinceSummary && !m_isRefreshingNote)
        scheduleRemake();
}

} // namespace quorlin::ui::detail
