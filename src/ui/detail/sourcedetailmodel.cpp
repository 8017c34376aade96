#include "ui/detail/sourcedetailmodel.h"

#include "app/futurewatch.h"
#include "app/unsavededits.h"
#include "markdown/markdownsyntax.h"
#include "markdown/markdowntext.h"
#include "platform/storedchanges.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "processing/processingqueue.h"
#include "storage/databasequeue.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "app/memorenaming.h"

#include <QCoreApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <type_traits>

namespace quorlin::ui::detail {

using storage::MarkdownStatus;
using storage::Source;
using storage::SourceRepository;
using storage::SourceRevision;
using storage::SourceRevisionReason;
using storage::SqlConnection;

namespace {

bool isBusy(MarkdownStatus status)
{
    return status == MarkdownStatus::pending || status == MarkdownStatus::processing;
}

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

std::optional<SourceDetailModel::QueueCalls>
SourceDetailModel::queueCalls(const std::shared_ptr<processing::ProcessingQueue> &queue)
{
    if (!queue)
        return std::nullopt;
    return QueueCalls{
        [queue](const QString &id, const QString &content) { return queue->reprocess(id, content); },
        [queue](const QString &id) { return queue->reindex(id); },
        [queue](const QString &id) { return queue->retry(id); }};
}

SourceDetailModel::SourceDetailModel(Source source, Setup setup, std::optional<SourceDetailTab> initialTab,
                                     bool isPreview, QObject *parent)
    : QObject(parent), m_source(std::move(source)), m_setup(std::move(setup))
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_setup.repository && m_setup.unsavedEdits);
    m_focusesEditor = !isPreview && !app::EditorFocusSuppression::isSuppressed();
    if (initialTab)
        m_selectedTab = *initialTab;
    else
        m_selectedTab = isWrittenMemo() || !m_source.markdownPath ? SourceDetailTab::original
                                                                  : SourceDetailTab::markdown;
    m_live = m_source;
    m_opensNoteWhenReady = !initialTab && !isWrittenMemo() && !m_source.markdownPath
                           && isBusy(m_source.markdownStatus);
    if (isWrittenMemo()) {
        const auto line = firstNonBlankLine(m_source.content.value_or(QString()));
        m_titleLivesInMemo = line && line->startsWith(QStringLiteral("# "));
    }
    m_noteDraft = m_source.content.value_or(QString());
    m_savedContent = m_noteDraft;
    m_displayContent = m_source.content;
    countDisplayCharacters();
    m_markdownUpdatedAt = m_source.markdownUpdatedAt;
    m_noteManuallyEdited = m_source.markdownEdited;
    // One thread, so the page's writes are stored in the order they were made.
    m_storage.setMaxThreadCount(1);

    // The stored changes that concern the page: processing of this memo and renames made anywhere.
    platform::StoredChanges &changes = platform::StoredChanges::instance();
    const auto processed = [this](const QStringList &ids) {
        for (const QString &id : ids)
            sourceProcessed(id);
    };
    connect(&changes, &platform::StoredChanges::sourcesProcessed, this, processed);
    connect(&changes, &platform::StoredChanges::sourcesReprocessed, this, processed);
    connect(&changes, &platform::StoredChanges::sourcesRenamed, this, [this](const QStringList &ids) {
        for (const QString &id : ids)
            sourceRenamed(id);
    });
    // A text typed less than 0.6 s before quitting is still stored, at once: the process ends.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [this] { saveMemoNow(); });
}

SourceDetailModel::~SourceDetailModel()
{
    // Nobody shows the model any more.
    blockSignals(true);
    if (m_appeared && !m_left)
        leave();
    // What was asked still ends as it would have: the writes reach the database and what follows
    // them (the remake of a memo saved on the way out) still starts.
    // Each call comes back through a watcher of this model (platform::whenFinished).
    while (m_storageCalls > 0) {
        m_storage.waitForDone();
        for (QFutureWatcherBase *watcher : findChildren<QFutureWatcherBase *>(Qt::FindDirectChildrenOnly))
            QCoreApplication::sendPostedEvents(watcher, QEvent::FutureCallOut);
    }
}

QString SourceDetailModel::originalTabLabel() const
{
    return isWrittenMemo() ? QStringLiteral("메모") : QStringLiteral("원본");
}

QString SourceDetailModel::displayContent() const
{
    return m_displayContent.value_or(m_source.content.value_or(QString()));
}

qsizetype SourceDetailModel::characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() >= 0 && finder.position() > 0)
        ++count;
    return count;
}

void SourceDetailModel::countDisplayCharacters()
{
    constexpr qsizetype countedAtOnce = 100'000;
    const QString text = displayContent();
    if (text.size() <= countedAtOnce) {
        m_displayCount = characterCount(text);
        return;
    }
    m_displayCount.reset();
    platform::whenFinished(QtConcurrent::run(&platform::workPool(),
                                             [text] { return characterCount(text); }),
                           this,
                           [this, revision = m_displayContentRevision](qsizetype count) {
                               if (revision != m_displayContentRevision)
                                   return; // a newer text is being counted
                               m_displayCount = count;
                               Q_EMIT changed();
                           });
}

void SourceDetailModel::setDisplayContent(const std::optional<QString> &content)
{
    if (content == m_displayContent)
        return;
    m_displayContent = content;
    ++m_displayContentRevision;
    countDisplayCharacters();
}

std::optional<SourceDetailModel::QueueCalls> SourceDetailModel::queue() const
{
    return m_setup.queue ? m_setup.queue() : std::nullopt;
}

platform::DelayedCalls &SourceDetailModel::delayedCalls() const
{
    return m_setup.delayedCalls ? *m_setup.delayedCalls : platform::DelayedCalls::system();
}

std::optional<Source> SourceDetailModel::readRow(const SourceRepository &repository, const QString &id)
{
    auto row = repository.dbQueue().read([&](SqlConnection &db) { return SourceRepository::source(db, id); });
    if (!row.ok()) {
        qWarning().noquote() << "[Quorlin] Failed to read memo" << id << ":" << row.error().message();
        return std::nullopt;
    }
    return row.value();
}

SourceDetailModel::StoredState SourceDetailModel::readState(const SourceRepository &repository, const QString &id,
                                                            bool withMarkdown)
{
    StoredState state;
    auto revisions = repository.dbQueue().read(
        [&](SqlConnection &db) { return SourceRepository::revisions(db, id, repository.locations().dataRoot()); });
    if (revisions.ok())
        state.revisions = revisions.value();
    else
        qWarning().noquote() << "[Quorlin] Failed to read the revisions of" << id << ":"
                             << revisions.error().message();
    state.row = readRow(repository, id);
    if (withMarkdown && state.row)
        state.markdown = state.row->loadMarkdown(repository.locations());
    return state;
}

// Runs work on the page's storage thread, then done with its result on the GUI thread, unless
// the model is gone by then.
template <typename Work, typename Done>
void SourceDetailModel::onStorage(Work work, Done done)
{
    using Result = std::invoke_result_t<Work>;
    ++m_storageCalls;
    platform::whenFinished(QtConcurrent::run(&m_storage, std::move(work)), this,
                           [this, done = std::move(done)](Result result) mutable {
                               --m_storageCalls;
                               done(std::move(result));
                               if (m_storageCalls == 0)
                                   Q_EMIT changed();
                           });
}

void SourceDetailModel::readStateThen(bool withMarkdown, std::function<void(StoredState)> done)
{
    onStorage([repository = m_setup.repository, id = m_source.id,
               withMarkdown] { return readState(*repository, id, withMarkdown); },
              std::move(done));
}

void SourceDetailModel::showToast(const QString &message)
{
    m_toastMessage = message;
    Q_EMIT toastRequested(message);
}

// ---- Life -----------------------------------------------------------------------------------

void SourceDetailModel::appear()
{
    Q_ASSERT(isGuiThread());
    m_appeared = true;
    m_left = false;
    loadNote();
    restoreUnsavedEdits();
    Q_EMIT changed();
}

void SourceDetailModel::leave()
{
    Q_ASSERT(isGuiThread());
    if (m_left)
        return;
    m_left = true;
    stopPolling();
    if (isWrittenMemo())
        saveThenRemake();
    if (m_refreshCall) {
        m_refreshCall->cancel();
        m_refreshCall.reset();
    }
    stashUnsavedEdits();
}

void SourceDetailModel::loadNote()
{
    m_isLoading = true;
    readStateThen(bool(m_source.markdownPath), [this](StoredState state) {
        m_isLoading = false;
        takeState(state);
        if (m_source.markdownPath)
            m_markdownText = state.markdown;
        if (!m_left && isBusy(noteStatus()))
            schedulePoll();
    });
}

void SourceDetailModel::takeRowStatus(const Source &row)
{
    if (row.markdownProgressDone && row.markdownProgressTotal && *row.markdownProgressTotal >= 1)
        m_markdownProgress = std::make_pair(*row.markdownProgressDone, *row.markdownProgressTotal);
    else
        m_markdownProgress.reset();
    m_liveStatus = row.markdownStatus;
}

void SourceDetailModel::reload()
{
    readStateThen(false, [this](StoredState state) { takeState(state); });
}

void SourceDetailModel::takeState(const StoredState &state)
{
    m_revisions = state.revisions;
    if (!state.row)
        return;
    const Source &row = *state.row;
    m_currentReason = row.markdownReason;
    m_currentVersion = std::max<qint64>(row.markdownVersion, 1);
    m_noteManuallyEdited = row.markdownEdited;
    m_markdownError = row.markdownError;
    takeRowStatus(row);
}

void SourceDetailModel::schedulePoll()
{
    if (m_pollCall)
        m_pollCall->cancel();
    m_pollCall = delayedCalls().callLater(pollInterval, this, [this] {
        m_pollCall.reset();
        pollOnce();
    });
}

void SourceDetailModel::stopPolling()
{
    if (m_pollCall) {
        m_pollCall->cancel();
        m_pollCall.reset();
    }
}

void SourceDetailModel::pollOnce()
{
    readStateThen(true, [this](StoredState state) {
        if (!state.row)
            return; // gone or unreadable: polling ends
        const Source &row = *state.row;
        takeRowStatus(row);
        if (row.markdownStatus == MarkdownStatus::completed) {
            m_live = row;
            m_markdownText = state.markdown;
            m_markdownUpdatedAt = row.markdownUpdatedAt;
            takeState(state);
            openNoteIfReady();
        } else if (row.markdownStatus == MarkdownStatus::failed || row.markdownError) {
            m_live = row;
            m_markdownError = row.markdownError;
        } else if (!m_left) {
            schedulePoll();
        }
    });
}

void SourceDetailModel::refreshAfterProcessing()
{
    readStateThen(true, [this](StoredState state) {
        if (const auto &row = state.row) {
            m_live = *row;
            m_markdownText = state.markdown;
            m_markdownUpdatedAt = row->markdownUpdatedAt;
            m_noteManuallyEdited = row->markdownEdited;
            m_markdownError = row->markdownError;
            takeRowStatus(*row);
            setDisplayContent(row->content);
        }
        takeState(state);
        m_isRegenerating = false;
        openNoteIfReady();
        if (isWrittenMemo() && m_noteChangedSinceSummary && !m_isRefreshingNote)
            scheduleSummaryRefresh();
    });
}

void SourceDetailModel::openNoteIfReady()
{
    if (!m_opensNoteWhenReady || m_isEditing || m_isEditingOriginal || !m_markdownText
        || m_markdownText->isEmpty())
        return;
    m_opensNoteWhenReady = false;
    m_selectedTab = SourceDetailTab::markdown;
    Q_EMIT noteOpenedByItself();
}

// The one place that listens to the stored-data notices; the entry points below take the id.
void SourceDetailModel::sourceProcessed(const QString &sourceId)
{
    if (sourceId == m_source.id)
        refreshAfterProcessing();
}

void SourceDetailModel::sourceRenamed(const QString &sourceId)
{
    if (sourceId != m_source.id)
        return;
    onStorage([repository = m_setup.repository, id = m_source.id] { return readRow(*repository, id); },
              [this](std::optional<Source> row) {
                  if (!row)
                      return;
                  m_live.title = row->title;
                  m_live.titleEdited = row->titleEdited;
                  m_live.markdownPath = row->markdownPath;
                  if (row->title) {
                      const auto retitled = markdown::replaceTitleHeading(m_noteDraft, *row->title);
                      if (retitled && *retitled != m_noteDraft)
                          setNoteDraft(*retitled);
                  }
              });
}

// ---- Title ----------------------------------------------------------------------------------

QFuture<void> SourceDetailModel::rename(const QString &title)
{
    return app::renameMemo(m_live, title, *m_setup.repository);
}

// ---- Tabs -----------------------------------------------------------------------------------

void SourceDetailModel::selectTab(SourceDetailTab tab)
{
    m_selectedTab = tab;
    m_opensNoteWhenReady = false;
    if (isWrittenMemo() && tab == SourceDetailTab::markdown)
        saveThenRemake();
    Q_EMIT changed();
}

// ---- Note tab -------------------------------------------------------------------------------

std::pair<QString, int> SourceDetailModel::stripLeadingTitle(const QString &text)
{
    const QStringList lines = text.split(u'\n');
    const auto isBlank = [](const QString &line) {
        return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
    };
    int index = 0;
    while (index < lines.size() && isBlank(lines[index]))
        ++index;
    if (index == lines.size())
        return {text, 0};
    QString first = lines[index];
    while (!first.isEmpty() && (first.front() == u' ' || first.front() == u'\t'))
        first.remove(0, 1);
    if (!first.startsWith(QStringLiteral("# ")))
        return {text, 0};
    ++index;
    while (index < lines.size() && isBlank(lines[index]))
        ++index;
    return {lines.mid(index).join(u'\n'), index};
}

std::optional<QStringList> SourceDetailModel::tagsOf(const Source &memo)
{
    if (!memo.topics)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(memo.topics->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList tags;
    for (const QJsonValue &value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        tags << value.toString();
    }
    return tags;
}

void SourceDetailModel::toggleCheckbox(int storedLine)
{
    if (!m_markdownText)
        return;
    const auto toggled = markdown::toggleCheckbox(storedLine, *m_markdownText);
    if (!toggled)
        return;
    struct Toggle {
        std::optional<Source> row;
        std::optional<QString> failure;
        bool applied = false;
        std::optional<QString> fileText;
    };
    onStorage(
        [repository = m_setup.repository, id = m_source.id, text = *toggled] {
            Toggle toggle;
            toggle.row = readRow(*repository, id);
            if (!toggle.row)
                return toggle;
            const auto applied = storage::SourceNoteFiles(*repository).applyCheckboxToggle(text, *toggle.row);
            if (!applied.ok())
                toggle.failure = applied.error().description();
            else if (!(toggle.applied = applied.value()))
                toggle.fileText = toggle.row->loadMarkdown(repository->locations());
            return toggle;
        },
        [this, text = *toggled](Toggle toggle) {
            if (!toggle.row)
                return;
            if (toggle.failure) {
                qWarning().noquote() << "[Quorlin] Checkbox toggle failed for" << m_source.id << ":"
                                     << *toggle.failure;
                platform::AppCommands::instance().showFailureToast(checkboxFailedText);
            } else if (toggle.applied) {
                m_markdownText = text;
                m_markdownUpdatedAt = toggle.row->markdownUpdatedAt;
            } else {
                // The file no longer matches what is shown (changed outside): show what it holds now.
                m_markdownText = toggle.fileText;
            }
        });
}

void SourceDetailModel::retryNote()
{
    const auto calls = queue();
    if (!calls || !calls->retry)
        return;
    m_liveStatus = MarkdownStatus::pending;
    m_markdownError.reset();
    // The page learns of the new note through the processing notices.
    calls->retry(m_source.id);
    Q_EMIT changed();
}

// ---- Written memo ---------------------------------------------------------------------------

void SourceDetailModel::setNoteDraft(const QString &text)
{
    m_noteDraft = text;
    if (m_saveCall) {
        m_saveCall->cancel();
        m_saveCall.reset();
    }
    if (m_noteDraft != m_savedContent) {
        m_saveCall = delayedCalls().callLater(memoAutosaveDelay, this, [this] {
            m_saveCall.reset();
            saveMemo();
        });
    }
    Q_EMIT changed();
}

std::optional<QString> SourceDetailModel::storeContent(const SourceRepository &repository, const QString &id,
                                                       const QString &text)
{
    auto saved = repository.dbQueue().write([&](SqlConnection &db) { SourceRepository::setContent(db, id, text); });
    if (saved.ok())
        return std::nullopt;
    return saved.error().description();
}

bool SourceDetailModel::takeMemoDraft()
{
    if (m_saveCall) {
        m_saveCall->cancel();
        m_saveCall.reset();
    }
    return isWrittenMemo() && m_noteDraft != m_savedContent && m_noteDraft != m_storingContent;
}

void SourceDetailModel::saveMemo()
{
    if (!takeMemoDraft())
        return;
    const QString text = m_noteDraft;
    m_storingContent = text;
    onStorage([repository = m_setup.repository, id = m_source.id,
               text] { return storeContent(*repository, id, text); },
              [this, text](std::optional<QString> failure) {
                  if (m_storingContent == text)
                      m_storingContent.reset();
                  finishMemoSave(text, failure);
              });
}

void SourceDetailModel::saveMemoNow()
{
    // The writes asked before go first, so the newest text is the one kept.
    m_storage.waitForDone();
    m_storingContent.reset();
    if (!takeMemoDraft())
        return;
    const QString text = m_noteDraft;
    finishMemoSave(text, storeContent(*m_setup.repository, m_source.id, text));
    Q_EMIT changed();
}

void SourceDetailModel::saveThenRemake()
{
    saveMemo();
    if (m_storingContent)
        m_remakeAfterSaveOf = m_storingContent; // the remake follows the save
    else
        refreshSummary(false);
}

void SourceDetailModel::finishMemoSave(const QString &text, const std::optional<QString> &failure)
{
    const bool remake = m_remakeAfterSaveOf == text;
    if (remake)
        m_remakeAfterSaveOf.reset();
    if (failure) {
        m_noteSaveError = failure;
        qWarning().noquote() << "[Quorlin] Note autosave failed for " + m_source.id + ": " + *failure;
        return;
    }
    m_savedContent = text;
    setDisplayContent(text);
    m_noteSaveError.reset();
    retitleFromMemo();
    m_noteChangedSinceSummary = true;
    if (remake)
        refreshSummary(false);
    else if (!m_left)
        scheduleSummaryRefresh();
}

void SourceDetailModel::retitleFromMemo()
{
    if (!m_live.titleEdited)
        return;
    const auto title = titleFromMemoLine(m_noteDraft);
    if (title && (!m_live.title || *title != *m_live.title))
        app::renameMemo(m_live, *title, *m_setup.repository);
}

void SourceDetailModel::scheduleSummaryRefresh()
{
    if (m_refreshCall) {
        m_refreshCall->cancel();
        m_refreshCall.reset();
    }
    if (m_noteManuallyEdited)
        return;
    m_refreshCall = delayedCalls().callLater(summaryRefreshDelay, this, [this] {
        m_refreshCall.reset();
        refreshSummary(false);
    });
}

void SourceDetailModel::refreshSummary(bool force)
{
    if (m_refreshCall) {
        m_refreshCall->cancel();
        m_refreshCall.reset();
    }
    if (!isWrittenMemo() || !m_noteChangedSinceSummary || m_isRefreshingNote
        || (!force && m_noteManuallyEdited) || m_savedContent.trimmed().isEmpty())
        return;
    const auto calls = queue();
    if (!calls)
        return;
    m_isRefreshingNote = true;
    m_noteChangedSinceSummary = false;
    onStorage([repository = m_setup.repository, id = m_source.id] { return readRow(*repository, id); },
              [this](std::optional<Source> row) {
                  const auto calls = queue();
                  // The queue is still at work on this memo: try again later rather than twice at once.
                  if (!calls || (row && isBusy(row->markdownStatus))) {
                      m_isRefreshingNote = false;
                      m_noteChangedSinceSummary = true;
                      if (calls && !m_left)
                          scheduleSummaryRefresh();
                      return;
                  }
                  app::onFinished(calls->reprocess(m_source.id, m_savedContent), this, [this] { finishRemake(); });
              });
    Q_EMIT changed();
}

void SourceDetailModel::finishRemake()
{
    // The remake stored the text it was given; a newer text saved while it ran must stay the
    // memo's content, so it is written again.
    onStorage(
        [repository = m_setup.repository, id = m_source.id, text = m_savedContent]() -> std::optional<QString> {
            const auto row = readRow(*repository, id);
            if (!row || row->content.value_or(QString()) == text)
                return std::nullopt;
            return storeContent(*repository, id, text);
        },
        [this](std::optional<QString> failure) {
            if (failure) {
                m_noteSaveError = failure;
                qWarning().noquote() << "[Quorlin] Note autosave failed for " + m_source.id + ": " + *failure;
            }
            refreshAfterProcessing();
            m_isRefreshingNote = false;
            if (m_noteChangedSinceSummary && !m_left)
                scheduleSummaryRefresh();
        });
}

void SourceDetailModel::regenerateNow()
{
    if (m_noteManuallyEdited) {
        saveMemo();
        m_pendingOriginal = m_noteDraft;
        m_showOverwriteConfirm = true;
        Q_EMIT changed();
        return;
    }
    saveThenRemake();
}

// ---- Overwrite question ---------------------------------------------------------------------

void SourceDetailModel::confirmOverwrite()
{
    m_showOverwriteConfirm = false;
    if (isWrittenMemo()) {
        m_noteManuallyEdited = false;
        m_noteChangedSinceSummary = true;
        refreshSummary(true);
    } else if (m_pendingOriginal) {
        const QString text = *m_pendingOriginal;
        m_pendingOriginal.reset();
        applyOriginal(text);
    }
    m_pendingOriginal.reset();
    Q_EMIT changed();
}

void SourceDetailModel::cancelOverwrite()
{
    m_showOverwriteConfirm = false;
    m_pendingOriginal.reset();
    Q_EMIT changed();
}

// ---- Polish edit ----------------------------------------------------------------------------

void SourceDetailModel::startEditing()
{
    m_draft = m_markdownText.value_or(QString());
    m_saveError.reset();
    m_selectedTab = SourceDetailTab::markdown;
    m_isEditing = true;
    Q_EMIT changed();
}

void SourceDetailModel::setDraft(const QString &text)
{
    if (text == m_draft)
        return;
    m_draft = text;
    Q_EMIT changed();
}

void SourceDetailModel::cancelEditing()
{
    m_isEditing = false;
    Q_EMIT changed();
}

void SourceDetailModel::saveEdit()
{
    const QString text = m_draft.trimmed();
    if (text.isEmpty())
        return;
    struct Written {
        std::optional<Source> row;
        std::optional<QString> failure;
    };
    onStorage(
        [repository = m_setup.repository, id = m_source.id, text] {
            Written written{readRow(*repository, id), std::nullopt};
            if (!written.row)
                return written;
            written.row->markdownEdited = true;
            auto stored = storage::SourceNoteFiles(*repository).writeMarkdown(text, *written.row,
                                                                              SourceRevisionReason::edit);
            if (!stored.ok())
                written.failure = stored.error().description();
            return written;
        },
        [this, text](Written written) {
            if (!written.row) {
                m_saveError = memoUnreadableText;
                return;
            }
            if (written.failure) {
                m_saveError = written.failure;
                qWarning().noquote() << "[Quorlin] Markdown save failed for " + m_source.id + ": " + *written.failure;
                return;
            }
            m_markdownText = text;
            m_markdownUpdatedAt = written.row->markdownUpdatedAt;
            m_noteManuallyEdited = true;
            m_isEditing = false;
            m_saveError.reset();
            reload();
            requestReindex();
        });
}

void SourceDetailModel::requestReindex()
{
    // Search follows the new note; nothing waits for it.
    if (const auto calls = queue())
        (void)calls->reindex(m_source.id);
}

// ---- Original edit --------------------------------------------------------------------------

void SourceDetailModel::startEditingOriginal()
{
    m_originalDraft = displayContent();
    m_originalSaveError.reset();
    m_selectedTab = SourceDetailTab::original;
    m_isEditingOriginal = true;
    Q_EMIT changed();
}

void SourceDetailModel::setOriginalDraft(const QString &text)
{
    if (text == m_originalDraft)
        return;
    m_originalDraft = text;
    Q_EMIT changed();
}

void SourceDetailModel::cancelEditingOriginal()
{
    m_isEditingOriginal = false;
    Q_EMIT changed();
}

void SourceDetailModel::saveOriginalEdit()
{
    const QString text = m_originalDraft.trimmed();
    if (text.isEmpty())
        return;
    if (m_noteManuallyEdited && m_markdownText && !m_markdownText->isEmpty()) {
        m_pendingOriginal = text;
        m_showOverwriteConfirm = true;
        Q_EMIT changed();
        return;
    }
    applyOriginal(text);
}

void SourceDetailModel::applyOriginal(const QString &text)
{
    const auto calls = queue();
    if (!calls) {
        m_originalSaveError = noQueueText;
        Q_EMIT changed();
        return;
    }
    // Stored before the remake, so the text is kept even when the queue stops before its turn.
    onStorage([repository = m_setup.repository, id = m_source.id,
               text] { return storeContent(*repository, id, text); },
              [this, text](std::optional<QString> failure) {
                  if (failure) {
                      m_originalSaveError = failure;
                      qWarning().noquote() << "[Quorlin] Original save failed for " + m_source.id + ": " + *failure;
                      return;
                  }
                  const auto calls = queue();
                  if (!calls) {
                      m_originalSaveError = noQueueText;
                      return;
                  }
                  setDisplayContent(text);
                  m_isEditingOriginal = false;
                  m_isRegenerating = true;
                  m_markdownText.reset();
                  m_originalSaveError.reset();
                  m_selectedTab = SourceDetailTab::markdown;
                  app::onFinished(calls->reprocess(m_source.id, text), this, [this] { refreshAfterProcessing(); });
              });
}

// ---- Unsaved edits --------------------------------------------------------------------------

void SourceDetailModel::stashUnsavedEdits()
{
    using Kind = app::UnsavedEdits::Edit::Kind;
    if (m_isEditing && m_draft != m_markdownText.value_or(QString())) {
        m_setup.unsavedEdits->store(m_source.id, {Kind::markdown, m_draft});
        return;
    }
    if (m_isEditingOriginal && m_originalDraft != displayContent())
        m_setup.unsavedEdits->store(m_source.id, {Kind::original, m_originalDraft});
}

void SourceDetailModel::restoreUnsavedEdits()
{
    const auto edit = m_setup.unsavedEdits->take(m_source.id);
    if (!edit)
        return;
    if (edit->kind == app::UnsavedEdits::Edit::Kind::original) {
        startEditingOriginal();
        m_originalDraft = edit->text;
    } else {
        startEditing();
        m_draft = edit->text;
    }
    showToast(app::UnsavedEdits::restoredNotice);
}

// ---- Revision history -----------------------------------------------------------------------

QString SourceDetailModel::revisionReasonLabel(SourceRevisionReason reason)
{
    switch (reason) {
    case SourceRevisionReason::generation:
        return QStringLiteral("자동 생성");
    case SourceRevisionReason::edit:
        return QStringLiteral("직접 편집");
    case SourceRevisionReason::restore:
        return QStringLiteral("되돌리기");
    }
    return {};
}

QList<SourceDetailModel::HistoryEntry> SourceDetailModel::historyEntries() const
{
    QList<HistoryEntry> entries;
    for (const SourceRevision &revision : m_revisions)
        entries.append({revision.id, revision.version, revisionReasonLabel(revision.reason),
                        revision.createdAt, false, revision});
    entries.append({QStringLiteral("current"), m_currentVersion, revisionReasonLabel(m_currentReason),
                    m_markdownUpdatedAt, true, std::nullopt});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry &a, const HistoryEntry &b) { return a.version > b.version; });
    return entries;
}

void SourceDetailModel::toggleHistory()
{
    m_showHistory = !m_showHistory;
    Q_EMIT changed();
}

void SourceDetailModel::restore(const SourceRevision &revision)
{
    struct Restored {
        std::optional<Source> row;
        std::optional<QString> error; // shown as it is
        std::optional<QString> markdown;
        std::optional<StoredState> state; // read again after the attempt, when it got that far
    };
    onStorage(
        [repository = m_setup.repository, id = m_source.id, revision] {
            Restored restored;
            restored.row = readRow(*repository, id);
            if (!restored.row) {
                restored.error = restoreUnreadableText;
                return restored;
            }
            QFile snapshot(QDir(repository->locations().dataRoot()).filePath(revision.snapshotPath));
            if (!snapshot.open(QIODevice::ReadOnly)) {
                restored.error = snapshotMissingText;
                restored.state = readState(*repository, id, false);
                return restored;
            }
            const QString text = QString::fromUtf8(snapshot.readAll());
            snapshot.close();
            Source &row = *restored.row;
            const storage::SourceNoteFiles files(*repository);
            // The restored text takes the revision's own version, reason and time; the present
            // note becomes a revision on the way.
            auto written = files.writeMarkdown(text, row, revision.reason, revision.version, revision.createdAt);
            std::optional<QString> failure;
            if (!written.ok()) {
                failure = written.error().description();
            } else {
                row.markdownEdited = true;
                Source stored = row;
                auto marked = repository->dbQueue().write(
                    [&](SqlConnection &db) { SourceRepository::saveProcessed(db, stored); });
                if (!marked.ok()) {
                    failure = marked.error().description();
                } else {
                    row = stored;
                    auto removed = files.deleteRevision(revision);
                    if (!removed.ok())
                        failure = removed.error().description();
                }
            }
            if (failure) {
                restored.error = QStringLiteral("되돌리지 못했어요: ") + *failure;
                return restored;
            }
            restored.markdown = row.loadMarkdown(repository->locations());
            restored.state = readState(*repository, id, false);
            return restored;
        },
        [this](Restored restored) {
            if (restored.state)
                takeState(*restored.state);
            if (restored.error) {
                m_restoreError = restored.error;
                return;
            }
            m_restoreError.reset();
            m_markdownText = restored.markdown;
            m_markdownUpdatedAt = restored.row->markdownUpdatedAt;
            m_noteManuallyEdited = restored.row->markdownEdited;
            requestReindex();
        });
}

void SourceDetailModel::askDelete(const SourceRevision &revision)
{
    m_pendingDelete = revision;
    Q_EMIT changed();
}

void SourceDetailModel::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void SourceDetailModel::deletePendingRevision()
{
    if (m_pendingDelete) {
        const SourceRevision revision = *m_pendingDelete;
        m_pendingDelete.reset();
        deleteRevision(revision);
    }
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void SourceDetailModel::deleteRevision(const SourceRevision &revision)
{
    onStorage(
        [repository = m_setup.repository, id = m_source.id, revision] {
            auto removed = storage::SourceNoteFiles(*repository).deleteRevision(revision);
            std::optional<QString> failure;
            if (!removed.ok())
                failure = QStringLiteral("지우지 못했어요: ") + removed.error().description();
            return std::pair(failure, readState(*repository, id, false));
        },
        [this](std::pair<std::optional<QString>, StoredState> done) {
            m_restoreError = done.first;
            takeState(done.second);
        });
}

} // namespace quorlin::ui::detail
