#include "ui/capture/memocomposermodel.h"

#include "app/memosaves.h"
#include "capture/composerdrafts.h"
#include "capture/dialogescaperelay.h"
#include "chat/chatattachmentchips.h"
#include "platform/appcommands.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpriority.h"
#include "platform/workpool.h"
#include "services/usagestats.h"
#include "storage/databaseerror.h"
#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sourcerepository.h"

#include <QFutureInterface>
#include <QStringList>
#include <QUuid>
#include <QtConcurrent>

#include <memory>
#include <utility>
#include <variant>

namespace quorlin::ui::captureui {

namespace {

// The end of a save as a future: finished once the last step holding it lets go (the row's
// write handed back, then the files' import), also when the composer went first.
struct SaveEnd {
    SaveEnd() { promise.reportStarted(); }
    ~SaveEnd() { promise.reportFinished(); }
    QFutureInterface<void> promise;
};

} // namespace

using quorlin::capture::ComposerDrafts;
using quorlin::capture::DialogEscapeRelay;
using quorlin::capture::FileImporter;
using quorlin::capture::WakeQueue;

namespace {

void postCaptureSaved(const QString &message)
{
    platform::EventBus::instance().post(events::captureSaved, {{events::keys::message, message}});
}

QString newMemoId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

const QString MemoComposerModel::saveFailedMessage =
    QStringLiteral("저장하지 못했어요. 다시 눌러 주세요.");
const QString MemoComposerModel::discardMessage =
    QStringLiteral("저장하지 않고 닫으면 되돌릴 수 없어요.");

MemoComposerModel::MemoComposerModel(Setup setup, QObject *parent)
    : QObject(parent), m_setup(std::move(setup)),
      m_memoId(newMemoId())
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_setup.repository);
    // The quit's last try takes a save the tab still holds.
    if (m_setup.saves) {
        connect(m_setup.saves, &app::MemoSaves::collectDrafts, this, &MemoComposerModel::handToStore);
        // The store writes the memo's row; its outcome for this composer's memo ends the save.
        connect(m_setup.saves, &app::MemoSaves::draftStored, this,
                [this](app::MemoSaves::Kind kind, const QString &id, const QString &) {
                    if (kind == app::MemoSaves::Kind::newMemo && id == m_memoId && m_inStore && !m_handedOff)
                        storeStored();
                });
        connect(m_setup.saves, &app::MemoSaves::draftFailed, this,
                [this](app::MemoSaves::Kind kind, const QString &id, const QString &, const QString &reason) {
                    // The store's own later tries fail quietly: the error shows already.
                    if (kind != app::MemoSaves::Kind::newMemo || id != m_memoId || !m_inStore || !m_saving
                        || m_handedOff)
                        return;
                    // As the composer's own write tells it: a lock or a full disk says what the
                    // user can do about it, anything else asks to try again.
                    const bool passes = reason == storage::DatabaseError::lockedText
                                        || reason == storage::DatabaseError::noSpaceText;
                    rowFailed(passes ? reason : saveFailedMessage);
                });
    }
    if (m_setup.escape) {
        // Every rise of the count is one Escape; the starting value never is.
        connect(m_setup.escape, &DialogEscapeRelay::pressed, this, [this] {
            if (m_onScreen)
                requestClose();
        });
    }
}

MemoComposerModel::~MemoComposerModel()
{
    // A tab's draft discarded on purpose is gone by now; one still there was asked to be saved.
    // The popup's controller removes its draft on every close, so only a confirmed discard
    // tells that the popup's text is not wanted.
    const bool wanted = m_setup.chrome == ComposerChrome::popup ? !m_discarded
                                                                : drafts().hasContent(m_setup.draftId);
    if ((m_saveRetry || m_saving) && wanted)
        handToStore();
    else if (m_inStore && !m_handedOff && !wanted)
        m_setup.saves->withdrawNewMemo(m_memoId); // discarded: the store tries it no more
    // A row write under way lands on its own (under the id the store was handed, so it stays one
    // memo); the window never waits for it. The program waits for it before the database closes.
    m_storage.close(platform::SerialStore::Close::detach);
}

ComposerDrafts &MemoComposerModel::drafts() const
{
    return m_setup.drafts ? *m_setup.drafts : ComposerDrafts::shared();
}

bool MemoComposerModel::canSave() const
{
    return isQuoteShown() || !m_attachments.isEmpty() || !trimmedText().isEmpty();
}

QString MemoComposerModel::discardTitle() const
{
    if (!trimmedText().isEmpty())
        return QStringLiteral("작성 중인 메모를 버릴까요?");
    if (m_attachments.isEmpty())
        return QStringLiteral("가져온 인용을 버릴까요?");
    return QStringLiteral("가져온 파일 %1개를 버릴까요?").arg(m_attachments.size());
}

void MemoComposerModel::restoreDraft()
{
    const ComposerDrafts::Draft draft = drafts().draft(m_setup.draftId);
    // The draft's values are taken as they are: writing them back would only store them again.
    m_onScreen = false;
    setNoteText(draft.text);
    setAttachments(draft.attachments);
    setQuoteCleared(draft.quoteCleared);
    m_onScreen = true;
}

void MemoComposerModel::setNoteText(const QString &text)
{
    if (text == m_noteText)
        return;
    m_noteText = text;
    if (m_onScreen)
        drafts().setText(m_setup.draftId, text);
    Q_EMIT noteTextChanged();
    // An edit tries a failed save again at once, with the text as it is now.
    if (m_saveRetry && m_onScreen && !m_handedOff) {
        cancelSaveRetry();
        m_retrying = true;
        static_cast<void>(save());
    }
    markSaveKept();
}

void MemoComposerModel::setAttachments(const QList<QUrl> &attachments)
{
    if (attachments == m_attachments)
        return;
    m_attachments = attachments;
    if (m_onScreen)
        drafts().setAttachments(m_setup.draftId, attachments);
    Q_EMIT attachmentsChanged();
}

void MemoComposerModel::setQuoteCleared(bool cleared)
{
    if (cleared == m_quoteCleared)
        return;
    m_quoteCleared = cleared;
    if (m_onScreen)
        drafts().setQuoteCleared(m_setup.draftId, cleared);
    Q_EMIT quoteClearedChanged();
}

void MemoComposerModel::setSaveError(const std::optional<QString> &error)
{
    if (error == m_saveError)
        return;
    m_saveError = error;
    Q_EMIT saveErrorChanged();
}

void MemoComposerModel::setShowsDiscardConfirm(bool shows)
{
    if (shows == m_showsDiscardConfirm)
        return;
    m_showsDiscardConfirm = shows;
    Q_EMIT showsDiscardConfirmChanged();
}

bool MemoComposerModel::addFiles(const QList<QUrl> &urls)
{
    QList<QUrl> attachments = m_attachments;
    const bool anyNew = chat::ChatAttachmentChips::add(urls, attachments);
    setAttachments(attachments);
    return anyNew;
}

void MemoComposerModel::setDropTargeted(bool targeted, bool ownDragInFlight)
{
    const bool isTarget = targeted && !ownDragInFlight;
    if (isTarget == m_isDropTarget)
        return;
    m_isDropTarget = isTarget;
    Q_EMIT dropTargetChanged();
}

void MemoComposerModel::removeAttachment(const QUrl &url)
{
    QList<QUrl> attachments = m_attachments;
    attachments.removeAll(url);
    setAttachments(attachments);
}

void MemoComposerModel::clearQuote()
{
    setQuoteCleared(true);
}

void MemoComposerModel::requestClose()
{
    // A save that a lock or a full disk keeps out is the store's to finish: nothing is lost.
    if (isSaveKept()) {
        handToStore();
        if (m_setup.dismiss)
            m_setup.dismiss();
        return;
    }
    if (canSave())
        setShowsDiscardConfirm(true);
    else if (m_setup.dismiss)
        m_setup.dismiss();
}

void MemoComposerModel::confirmDiscard()
{
    m_discarded = true;
    setShowsDiscardConfirm(false);
    if (m_setup.dismiss)
        m_setup.dismiss();
}

void MemoComposerModel::cancelDiscard()
{
    setShowsDiscardConfirm(false);
}

storage::Source MemoComposerModel::newMemo() const
{
    const QString text = trimmedText();
    storage::Source source;
    source.id = m_memoId;
    if (isQuoteShown()) {
        source.type = storage::SourceType::selectedText;
        source.content = m_setup.quote->content;
        if (!text.isEmpty())
            source.userNote = text;
        source.application = m_setup.quote->application;
        source.windowTitle = m_setup.quote->windowTitle;
        source.url = m_setup.quote->url;
    } else {
        source.type = storage::SourceType::note;
        source.content = text;
    }
    source.capturedAt = storage::recordrow::now();
    source.createdAt = source.capturedAt;
    return source;
}

void MemoComposerModel::finish(const std::optional<storage::Source> &saved)
{
    drafts().removeDraft(m_setup.draftId);
    if (m_setup.chrome == ComposerChrome::tab) {
        if (m_setup.onSaved)
            m_setup.onSaved(saved);
    } else if (m_setup.dismiss) {
        m_setup.dismiss();
    }
}

QFuture<void> MemoComposerModel::save()
{
    Q_ASSERT(isGuiThread());
    if (!canSave() || m_saving) {
        m_retrying = false;
        markSaveKept();
        return QtFuture::makeReadyFuture();
    }
    cancelSaveRetry();
    setSaveError(std::nullopt);
    const std::optional<QString> folder = drafts().draft(m_setup.draftId).folder;
    const QList<QUrl> attachments = m_attachments;
    storage::SourceRepository &repository = *m_setup.repository;

    if (trimmedText().isEmpty() && !isQuoteShown()) {
        QFuture<void> imports = importAttachments(attachments, repository, m_setup.wakeQueue,
                                                  m_setup.recordUsage, folder, std::nullopt);
        finish(std::nullopt);
        return imports;
    }

    const bool quoted = isQuoteShown();
    m_saving = true;
    markSaveKept();
    // The row is written off the GUI thread; the rest of the save follows when it is back.
    auto whole = std::make_shared<SaveEnd>();
    const QFuture<void> ended = whole->promise.future();
    if (m_setup.saves) {
        // The program's store of typed texts writes the row: it is the one writer of the memo,
        // also of a text handed to it later when the composer goes, under the same id.
        m_savingEnd = whole;
        m_inStore = true;
        m_setup.saves->saveNewMemo(m_memoId, trimmedText(), folder, storage::recordrow::now(), {}, storeQuote());
        return ended;
    }
    // The worker hands back the saved memo, or the text that tells the user why it was not.
    using Saved = std::variant<storage::Source, QString>;
    m_storage.run(
        [memo = newMemo(), folder, queue = &repository.dbQueue()]() mutable -> Saved {
            // The user waits for this: it goes before background writes waiting for the database.
            const platform::WorkPriorityScope user(platform::WorkPriority::interactive);
            const auto written = queue->write([&](storage::SqlConnection &db) { memo.save(db); });
            if (!written) {
                logInfo(QStringLiteral("Failed to save quick note: ") + written.error().message());
                // A lock or a full disk says what the user can do about it; anything else asks
                // to try again.
                return written.error().isLocked() || written.error().isFull()
                           ? written.error().description()
                           : saveFailedMessage;
            }
            // Filing is best effort: the memo is saved either way and stays unfiled on failure.
            if (folder
                && logIfFailed(queue->write([&](storage::SqlConnection &db) {
                                   storage::SourceRepository::setFolder(db, memo.id, folder);
                               }),
                               QStringLiteral("Filing memo %1 in its folder").arg(memo.id)))
                memo.folder = folder;
            return memo;
        },
        [this, whole, quoted, folder, attachments](const Saved &saved) {
            if (const QString *failure = std::get_if<QString>(&saved))
                rowFailed(*failure);
            else
                rowStored(std::get<storage::Source>(saved), whole, quoted, folder, attachments, true);
        });
    return ended;
}

std::optional<app::MemoSaves::Quote> MemoComposerModel::storeQuote() const
{
    if (!isQuoteShown())
        return std::nullopt;
    return app::MemoSaves::Quote{m_setup.quote->content, m_setup.quote->application, m_setup.quote->windowTitle,
                                 m_setup.quote->url};
}

void MemoComposerModel::storeStored()
{
    m_inStore = false;
    cancelSaveRetry();
    // Also when the store's own retry stored it while the composer showed the failure.
    m_saving = true;
    std::shared_ptr<void> whole = std::exchange(m_savingEnd, nullptr);
    const bool quoted = isQuoteShown();
    const std::optional<QString> folder = drafts().draft(m_setup.draftId).folder;
    // The stored row, as the tab goes on with it; read back, as the store wrote it.
    storage::Source written = newMemo();
    m_storage.run(
        [written, queue = &m_setup.repository->dbQueue()]() mutable {
            const platform::WorkPriorityScope user(platform::WorkPriority::interactive);
            const auto row = queue->read(
                [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, written.id); });
            if (row.ok() && row.value())
                return *row.value();
            return written;
        },
        [this, whole, quoted, folder, attachments = m_attachments](const storage::Source &memo) {
            rowStored(memo, whole, quoted, folder, attachments, false);
        });
}

void MemoComposerModel::rowFailed(const QString &failure)
{
    m_saving = false;
    m_savingEnd.reset();
    const bool retried = std::exchange(m_retrying, false);
    // Once the store has the text, it tries and tells.
    if (m_handedOff)
        setSaveError(failure);
    else
        failSave(failure, retried);
    markSaveKept();
}

void MemoComposerModel::rowStored(const storage::Source &memo, const std::shared_ptr<void> &whole, bool quoted,
                                  const std::optional<QString> &folder, const QList<QUrl> &attachments,
                                  bool postSaved)
{
    m_saving = false;
    m_retrying = false;
    // Stored: whatever this composer saves next is another memo.
    m_memoId = newMemoId();
    // Typed while the save ran: the memo takes the text as it is now.
    if (m_setup.saves && !quoted && m_setup.chrome == ComposerChrome::tab && !trimmedText().isEmpty()
        && trimmedText() != memo.content)
        m_setup.saves->save(memo.id, trimmedText());
    announceSaved(memo, quoted, postSaved);
    const QString toast = quoted ? QStringLiteral("저장했어요 · 인용") : QStringLiteral("저장했어요");
    if (!attachments.isEmpty()) {
        // The save ends with its files' import, which outlives the composer.
        static_cast<void>(importAttachments(attachments, *m_setup.repository, m_setup.wakeQueue, m_setup.recordUsage,
                                            folder, toast)
                              .then([whole] {}));
    } else {
        postCaptureSaved(toast);
    }
    finish(memo);
}

void MemoComposerModel::failSave(const QString &message, bool retried)
{
    setSaveError(message);
    // The tab has no footer to show the message in; a toast tells the user instead, in the
    // tab's own window (the receiving window of a posted toast may be another one). The popup
    // shows it in its footer.
    if (m_setup.chrome == ComposerChrome::tab && !retried) {
        if (m_setup.onSaveFailed)
            m_setup.onSaveFailed(message);
        else
            platform::AppCommands::instance().showFailureToast(message);
    }
    // A lock or a full disk passes by itself: the composer tries again, the text stays
    // meanwhile; once stored, it moves on (the popup closes with its toast).
    if (message != saveFailedMessage) {
        cancelSaveRetry();
        platform::DelayedCalls &calls =
            m_setup.delayedCalls ? *m_setup.delayedCalls : platform::DelayedCalls::system();
        m_saveRetry = calls.callLater(saveRetryDelay, this, [this] {
            m_saveRetry.reset();
            if (!m_saveError || m_saving) {
                markSaveKept();
                return;
            }
            m_retrying = true;
            static_cast<void>(save());
        });
    }
}

bool MemoComposerModel::isSaveKept() const
{
    // Only a save the user asked for that is not stored: a failure that passes by itself (the
    // retry is waiting) or a save still under way.
    return m_setup.saves && !m_handedOff && (m_saveRetry || m_saving)
           && (!trimmedText().isEmpty() || isQuoteShown());
}

void MemoComposerModel::markSaveKept()
{
    if (!m_handedOff)
        drafts().setSaveKept(m_setup.draftId, isSaveKept());
}

void MemoComposerModel::handToStore()
{
    if (isSaveKept())
        handOver();
}

void MemoComposerModel::handOverAtQuit()
{
    Q_ASSERT(isGuiThread());
    if (!m_setup.saves || m_handedOff || m_discarded || !canSave())
        return;
    handOver();
}

void MemoComposerModel::handOver()
{
    cancelSaveRetry();
    m_handedOff = true;
    const std::optional<QString> folder = drafts().draft(m_setup.draftId).folder;
    services::UsageRecorder recordUsage = m_setup.recordUsage;
    const bool quoted = isQuoteShown();
    const std::optional<app::MemoSaves::Quote> quote = storeQuote();
    // Files alone make no memo row, as their own save makes none.
    if (quoted || !trimmedText().isEmpty())
        m_setup.saves->saveNewMemo(
            m_memoId, trimmedText(), folder, storage::recordrow::now(),
            [recordUsage, quoted](const QString &) {
                if (recordUsage)
                    recordUsage(quoted ? services::UsageStats::Event::memoQuote : services::UsageStats::Event::memoNote);
                postCaptureSaved(quoted ? QStringLiteral("저장했어요 · 인용") : QStringLiteral("저장했어요"));
            },
            quote);
    // The files do not wait for the memo's row: they are memos of their own.
    if (!m_attachments.isEmpty())
        static_cast<void>(importAttachments(m_attachments, *m_setup.repository, m_setup.wakeQueue, m_setup.recordUsage,
                                            folder, std::nullopt));
    drafts().removeDraft(m_setup.draftId);
}

void MemoComposerModel::cancelSaveRetry()
{
    if (m_saveRetry) {
        m_saveRetry->cancel();
        m_saveRetry.reset();
    }
}

void MemoComposerModel::announceSaved(const storage::Source &memo, bool quoted, bool postSaved)
{
    if (m_setup.recordUsage)
        m_setup.recordUsage(quoted ? services::UsageStats::Event::memoQuote : services::UsageStats::Event::memoNote);
    if (m_setup.wakeQueue)
        m_setup.wakeQueue();
    if (postSaved)
        platform::EventBus::instance().post(events::sourceSaved, {{events::keys::id, memo.id}});
}

QString MemoComposerModel::attachmentToast(const std::optional<QString> &message, int imported,
                                           int total)
{
    QStringList parts;
    if (message)
        parts.append(*message);
    if (imported >= 1)
        parts.append(QStringLiteral("파일 %1개").arg(imported));
    const QString joined = parts.join(QStringLiteral(" · "));
    QString text;
    if (joined.isEmpty())
        text = QStringLiteral("파일을 가져오지 못했어요");
    else
        text = message ? joined : QStringLiteral("저장했어요 · ") + joined;
    const int failed = total - imported;
    if (failed > 0)
        text += QStringLiteral(" · %1개는 못 읽었어요").arg(failed);
    return text;
}

QFuture<void> MemoComposerModel::importAttachments(const QList<QUrl> &urls,
                                                   const storage::SourceRepository &repository,
                                                   const WakeQueue &wakeQueue,
                                                   const services::UsageRecorder &recordUsage,
                                                   const std::optional<QString> &folder,
                                                   const std::optional<QString> &message)
{
    // Everything is copied: the composer that started the import may be gone before it ends.
    return QtConcurrent::run(&platform::workPool(), [urls, repository, wakeQueue, recordUsage, folder,
                                                     message] {
        int imported = 0;
        for (const QUrl &url : urls) {
            const auto result =
                FileImporter::importFile(url.toLocalFile(), repository, wakeQueue, recordUsage);
            if (!result) {
                logInfo(QStringLiteral("Attachment import failed: ") + result.error().logText());
                continue;
            }
            if (folder) {
                // Filing is best effort here too: the memo is imported either way.
                logIfFailed(repository.dbQueue().write([&](storage::SqlConnection &db) {
                                storage::SourceRepository::setFolder(db, result.value().id, folder);
                            }),
                            QStringLiteral("Filing memo %1 in its folder").arg(result.value().id));
            }
            ++imported;
        }
        postCaptureSaved(attachmentToast(message, imported, int(urls.size())));
    });
}

} // namespace quorlin::ui::captureui
