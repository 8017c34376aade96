#include "ui/wiki/wikipagemodel.h"

#include "app/memosaves.h"
#include "app/unsavededits.h"
#include "markdown/markdownplaintext.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "services/runinbackground.h"
#include "storage/databasequeue.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "storage/wikirepository.h"
#include "ui/design/labels/datelabels.h"
#include "wiki/wikiresynthesizer.h"

#include <QClipboard>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <algorithm>

namespace quorlin::ui::wiki {

using storage::MarkdownStatus;
using storage::SqlConnection;
using storage::Wiki;
using storage::WikiRepository;
using storage::WikiRevision;
using storage::WikiRevisionReason;

WikiPageModel::WikiPageModel(Wiki wiki, Setup setup, QObject *parent)
    : QObject(parent), m_wiki(std::move(wiki)), m_setup(std::move(setup)), m_current(m_wiki)
{
    Q_ASSERT(isGuiThread());
    Q_ASSERT(m_setup.wikis && m_setup.sources && m_setup.unsavedEdits);
    // The one place the page hears of stored changes.
    connect(&platform::StoredChanges::instance(), &platform::StoredChanges::wikisUpdated, this,
            &WikiPageModel::wikisUpdated);
    if (app::MemoSaves *saves = m_setup.saves) {
        using Kind = app::MemoSaves::Kind;
        connect(saves, &app::MemoSaves::draftStored, this, [this](Kind kind, const QString &id, const QString &text) {
            if (kind == Kind::wikiPage && id == m_current.id && m_followsStore)
                storeStored(text);
        });
        connect(saves, &app::MemoSaves::draftFailed, this,
                [this](Kind kind, const QString &id, const QString &, const QString &reason) {
                    if (kind == Kind::wikiPage && id == m_current.id && m_followsStore) {
                        m_saveError = reason;
                        Q_EMIT changed();
                    }
                });
        // The quit's last try takes a save the page still holds.
        connect(saves, &app::MemoSaves::collectDrafts, this, &WikiPageModel::handToStore);
    }
}

WikiPageModel::~WikiPageModel()
{
    if (m_appeared && !m_left)
        leave();
    // Leaving never waits for a write held up by another program's lock: the work uses only the
    // page repository, which the program keeps until every detached store's work has run.
    m_storage.close(platform::SerialStore::Close::detach);
}

std::shared_ptr<quorlin::wiki::WikiResynthesizer> WikiPageModel::resynthesizer() const
{
    return m_setup.resynthesizer ? m_setup.resynthesizer() : nullptr;
}

platform::DelayedCalls &WikiPageModel::delayedCalls() const
{
    return m_setup.delayedCalls ? *m_setup.delayedCalls : platform::DelayedCalls::system();
}

void WikiPageModel::wikisUpdated(const QStringList &)
{
    // An open edit is not disturbed.
    if (!m_isEditing) {
        reload();
        Q_EMIT changed();
    }
}

// ---- Life -------------------------------------------------------------------------------------

void WikiPageModel::appear()
{
    m_appeared = true;
    m_left = false;
    reload();
    if (auto edit = m_setup.unsavedEdits->take(app::UnsavedEdits::wikiKey(m_current.id))) {
        m_draft = edit->text;
        m_isEditing = true;
    }
    // A saved text not stored yet is still the page's latest: shown in the editor, with why.
    if (const std::optional<QString> held = heldByStore()) {
        if (!m_isEditing) {
            m_draft = *held;
            m_isEditing = true;
        }
        m_followsStore = true;
        m_saveError = m_setup.saves->failure(app::MemoSaves::Kind::wikiPage, m_current.id);
    }
    Q_EMIT changed();
}

void WikiPageModel::leave()
{
    if (m_left)
        return;
    m_left = true;
    handToStore();
    // An edit that is only the store's text comes back from the store.
    if (m_isEditing && heldByStore() != m_draft.trimmed())
        m_setup.unsavedEdits->store(app::UnsavedEdits::wikiKey(m_current.id),
                                    {app::UnsavedEdits::Edit::Kind::markdown, m_draft});
}

std::optional<QString> WikiPageModel::heldByStore() const
{
    if (!m_setup.saves)
        return std::nullopt;
    return m_setup.saves->pendingText(app::MemoSaves::Kind::wikiPage, m_current.id);
}

void WikiPageModel::handToStore()
{
    const std::optional<QString> text = m_failedSave ? m_failedSave : m_savingText;
    if (!m_setup.saves || !text)
        return;
    cancelSaveRetry();
    m_failedSave.reset();
    m_followsStore = true;
    // A save still under way may store the same text as well: the same text again makes no
    // second revision.
    m_setup.saves->saveWikiPage(m_current.id, *text);
}

void WikiPageModel::storeStored(const QString &text)
{
    m_followsStore = heldByStore().has_value();
    m_saveError.reset();
    if (m_isEditing && m_draft.trimmed() == text)
        m_isEditing = false;
    if (!m_isEditing)
        setMarkdown(text);
    showToast(savedToast);
    reload();
    Q_EMIT changed();
}

void WikiPageModel::setMarkdown(std::optional<QString> markdown)
{
    m_markdown = std::move(markdown);
    // The member list is told from the user's lines by the titles it names.
    QSet<QString> memberTitles;
    for (const storage::Source &memo : std::as_const(m_members))
        memberTitles.insert(memo.displayTitle());
    m_document = quorlin::wiki::WikiDocument::parse(m_markdown.value_or(QString()), memberTitles);
}

WikiPageModel::StoredPage WikiPageModel::readPage(const WikiRepository &wikis, const QString &id)
{
    StoredPage page;
    auto row = wikis.dbQueue().read([&](SqlConnection &db) { return WikiRepository::wiki(db, id); });
    if (row.ok() && row.value()) {
        page.row = *row.value();
        page.markdown = page.row->loadMarkdown(wikis.locations());
    }
    const auto fail = [&page](const storage::DatabaseError &error) {
        qWarning().noquote() << "[Quorlin] Failed to load wiki detail: " + error.description();
        return page;
    };

    auto members = wikis.dbQueue().read([&](SqlConnection &db) {
        QList<storage::Source> found;
        for (const QString &memoId : WikiRepository::memberLinks(db, id)) {
            // One unreadable memo is left out (logged once, as every list does); the list goes on.
            try {
                if (auto source = storage::SourceRepository::source(db, memoId))
                    found.append(*source);
            } catch (const storage::DatabaseError &error) {
                storage::SourceRepository::logUndecodableRow({{storage::Source::Columns::id, memoId}}, error);
            }
        }
        return found;
    });
    if (!members.ok())
        return fail(members.error());
    page.members = members.value();
    std::stable_sort(page.members->begin(), page.members->end(),
                     [](const storage::Source &a, const storage::Source &b) { return a.capturedAt > b.capturedAt; });

    auto related = wikis.dbQueue().read([&](SqlConnection &db) {
        QList<Wiki> found;
        for (const QString &otherId : WikiRepository::links(db, id)) {
            try {
                if (auto other = WikiRepository::wiki(db, otherId))
                    found.append(*other);
            } catch (const storage::DatabaseError &) {
            }
        }
        return found;
    });
    if (!related.ok())
        return fail(related.error());
    page.related = related.value();

    const QString dataRoot = wikis.locations().dataRoot();
    auto revisions = wikis.dbQueue().read(
        [&](SqlConnection &db) { return WikiRepository::revisions(db, id, dataRoot); });
    if (!revisions.ok())
        return fail(revisions.error());
    page.revisions = revisions.value();
    return page;
}

void WikiPageModel::takePage(const StoredPage &page)
{
    // The members before the text: the text is read against their titles.
    if (page.members)
        m_members = *page.members;
    if (page.row) {
        m_current = *page.row;
        setMarkdown(page.markdown);
    }
    // A failed read keeps what was read before from that part on, as the page did.
    if (!page.members)
        return;
    if (!page.related)
        return;
    m_related = *page.related;
    if (!page.revisions)
        return;
    m_revisions = *page.revisions;
}

template <typename Work, typename Done>
void WikiPageModel::onStorageThread(Work work, Done done)
{
    m_storage.run(std::move(work), std::move(done));
}

void WikiPageModel::reload()
{
    m_storage.read([wikis = m_setup.wikis, id = m_wiki.id] { return readPage(*wikis, id); },
                   [this](const StoredPage &page) {
                       takePage(page);
                       Q_EMIT changed();
                   });
}

// ---- Derived ----------------------------------------------------------------------------------

QString WikiPageModel::eyebrow() const
{
    return QStringLiteral("위키 · 메모 ") + QString::number(m_current.memberCount) + QStringLiteral("개 종합");
}

bool WikiPageModel::isUnfinished() const
{
    return !storage::isFinished(m_current.markdownStatus);
}

QString WikiPageModel::toolbarSummary(const QDateTime &now) const
{
    QStringList parts{design::relativeTimeLabel(m_current.updatedAt, now) + QStringLiteral(" 갱신"),
                      m_current.markdownEdited ? QStringLiteral("자동 정리 꺼짐") : QStringLiteral("자동 정리 켜짐")};
    if (m_document.readingMinutes)
        parts << QStringLiteral("읽는 데 ") + QString::number(*m_document.readingMinutes) + QStringLiteral("분");
    return parts.join(QStringLiteral(" · "));
}

std::optional<QString> WikiPageModel::statusMessage() const
{
    if (m_isRebuilding)
        return rebuildingText;
    if (!m_isEditing && m_saveError)
        return m_saveError;
    return m_current.markdownError;
}

bool WikiPageModel::canSynthesize() const
{
    if (m_setup.canSynthesize)
        return m_setup.canSynthesize();
    const auto engine = resynthesizer();
    return engine && engine->synthesizer();
}

WikiPageModel::Placeholder WikiPageModel::placeholder() const
{
    if (!m_document.sections.isEmpty() || !m_document.lead.isEmpty())
        return Placeholder::none;
    switch (m_current.markdownStatus) {
    case MarkdownStatus::pending:
        return canSynthesize() ? Placeholder::writing : Placeholder::waiting;
    case MarkdownStatus::failed:
        return Placeholder::failed;
    case MarkdownStatus::completed:
        return Placeholder::empty;
    case MarkdownStatus::processing:
        return Placeholder::writing;
    }
    return Placeholder::writing;
}

// ---- Copies -----------------------------------------------------------------------------------

void WikiPageModel::showToast(const QString &message)
{
    m_toast = message;
    Q_EMIT toastRequested(message);
    // Every toast clears after its own 2.4 s, whichever text shows by then.
    delayedCalls().callLater(toastDuration, this, [this] {
        m_toast.reset();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void WikiPageModel::copyMarkdown()
{
    QGuiApplication::clipboard()->setText(m_markdown.value_or(QString()));
    showToast(QStringLiteral("마크다운 복사됨"));
}

void WikiPageModel::copyPlainText()
{
    QGuiApplication::clipboard()->setText(markdown::markdownPlainText(m_markdown.value_or(QString())));
    showToast(QStringLiteral("복사됨"));
}

// ---- Editing ----------------------------------------------------------------------------------

void WikiPageModel::beginEditing()
{
    m_draft = m_markdown ? *m_markdown : QStringLiteral("# ") + m_current.title + QStringLiteral("\n\n");
    m_saveError.reset();
    m_isEditing = true;
    Q_EMIT changed();
}

void WikiPageModel::setDraft(const QString &text)
{
    if (text == m_draft)
        return;
    m_draft = text;
    // An edit tries a failed save again. Its text is what was saved, not what is typed now: it
    // goes to the store, which keeps trying while the user writes on.
    if (m_failedSave)
        handToStore();
    else if (const std::optional<QString> held = heldByStore())
        m_setup.saves->saveWikiPage(m_current.id, *held);
    Q_EMIT changed();
}

void WikiPageModel::cancelEditing()
{
    // The edit is given up, with a failed save of it the page still tries (not one the store has).
    m_failedSave.reset();
    cancelSaveRetry();
    m_isEditing = false;
    Q_EMIT changed();
}

void WikiPageModel::saveEdit()
{
    const QString text = m_draft.trimmed();
    if (text.isEmpty())
        return;
    // The store holds an older text of the page: the newer one follows it there, in order.
    if (heldByStore()) {
        m_failedSave.reset();
        cancelSaveRetry();
        m_followsStore = true;
        m_setup.saves->saveWikiPage(m_current.id, text);
        return;
    }
    m_savingText = text;
    // Written on the page's storage thread, so a reload asked later reads the new text.
    onStorageThread(
        [wikis = m_setup.wikis, page = m_current, text]() mutable {
            auto written = wikis->writeMarkdown(text, page, WikiRevisionReason::edit, true);
            if (!written.ok()) {
                qWarning().noquote() << "[Quorlin] Wiki markdown save failed for " + page.id + ": "
                                            + written.error().description();
                return std::pair(page, std::optional(written.error().description()));
            }
            postPageChanged(page.id);
            return std::pair(page, std::optional<QString>());
        },
        [this, text](const std::pair<Wiki, std::optional<QString>> &saved) {
            if (m_savingText == text)
                m_savingText.reset();
            if (saved.second) {
                m_saveError = saved.second;
                // Unless the store took it meanwhile, the page tries it again itself.
                if (heldByStore() != text) {
                    m_failedSave = text;
                    retrySaveLater(text);
                }
                Q_EMIT changed();
                return;
            }
            m_failedSave.reset();
            cancelSaveRetry();
            m_current = saved.first;
            setMarkdown(text);
            m_isEditing = false;
            m_saveError.reset();
            showToast(savedToast);
            reindexLater();
            reload();
            Q_EMIT changed();
        });
}

void WikiPageModel::retrySaveLater(const QString &text)
{
    // Another program's lock or a full disk passes by itself: the text is tried again for as long
    // as it is the one in the editor, without the user pressing save again.
    cancelSaveRetry();
    m_saveRetry = delayedCalls().callLater(saveRetryDelay, this, [this, text] {
        m_saveRetry.reset();
        if (m_isEditing && m_draft.trimmed() == text)
            saveEdit();
    });
}

void WikiPageModel::cancelSaveRetry()
{
    if (m_saveRetry) {
        m_saveRetry->cancel();
        m_saveRetry.reset();
    }
}

void WikiPageModel::postPageChanged(const QString &wikiId)
{
    // Other panes and windows of the page, the list's "직접 편집" badge and the sidebar read the
    // row again. The id only, as a re-synthesis start: a title would announce "정리 완료".
    platform::EventBus::instance().post(events::wikiUpdated, {{events::keys::id, wikiId}});
}

void WikiPageModel::reindexLater()
{
    // Search follows the new text; the page does not wait for it.
    if (const auto engine = resynthesizer()) {
        const QString id = m_current.id;
        platform::workPool().start([engine, id] { engine->reindexWiki(id); });
    }
}

// ---- Rebuild ----------------------------------------------------------------------------------

QString WikiPageModel::rebuildMessage() const
{
    return QStringLiteral("지금 페이지를 버리고 구성 메모 ") + QString::number(m_members.size())
           + QStringLiteral("개로 처음부터 세워요. ") + QStringLiteral("지금 내용은 이력에 남아 되돌릴 수 있어요.");
}

void WikiPageModel::askRebuild()
{
    m_showRebuildConfirm = true;
    Q_EMIT changed();
}

void WikiPageModel::cancelRebuild()
{
    m_showRebuildConfirm = false;
    Q_EMIT changed();
}

void WikiPageModel::rebuildFromMembers()
{
    m_showRebuildConfirm = false;
    const auto engine = resynthesizer();
    if (!canSynthesize() || (!m_setup.rebuild && !engine)) {
        m_saveError = cannotRebuildText;
        Q_EMIT changed();
        return;
    }
    if (m_isRebuilding)
        return;
    m_isRebuilding = true;
    m_saveError.reset();
    const QString id = m_current.id;
    const WikiRepository wikis = *m_setup.wikis;
    auto rebuild = m_setup.rebuild;
    // Runs to its end even when the page closes first; only its report is dropped then.
    services::runInBackground(
        platform::workPool(), this,
        [wikis, id, engine, rebuild]() -> std::optional<QString> {
            auto memoIds = wikis.dbQueue().read([&](SqlConnection &db) { return WikiRepository::memberLinks(db, id); });
            // No members read: rewriting the page from nothing would throw its text away.
            if (!memoIds.ok() || memoIds.value().isEmpty())
                return rebuildFailedText;
            if (rebuild)
                rebuild(id, memoIds.value());
            else
                engine->resynthesize(id, memoIds.value(), true);
            // What the rebuild stored decides the outcome.
            auto row = wikis.dbQueue().read([&](SqlConnection &db) { return WikiRepository::wiki(db, id); });
            if (!row.ok() || !row.value())
                return rebuildFailedText;
            if (row.value()->markdownError)
                return row.value()->markdownError;
            if (row.value()->markdownStatus != MarkdownStatus::completed)
                return rebuildFailedText;
            return std::nullopt;
        },
        [this](const std::optional<QString> &failure) { finishRebuild(failure); });
    Q_EMIT changed();
}

void WikiPageModel::finishRebuild(const std::optional<QString> &failure)
{
    m_isRebuilding = false;
    reload();
    if (failure)
        m_saveError = failure;
    else
        showToast(rebuiltToast);
    Q_EMIT changed();
}

// ---- History ----------------------------------------------------------------------------------

QString WikiPageModel::revisionReasonLabel(WikiRevisionReason reason)
{
    switch (reason) {
    case WikiRevisionReason::resynthesis:
        return QStringLiteral("자동 재합성");
    case WikiRevisionReason::edit:
        return QStringLiteral("직접 편집");
    case WikiRevisionReason::promotion:
        return QStringLiteral("메모 추가");
    }
    return {};
}

QList<WikiPageModel::HistoryEntry> WikiPageModel::historyEntries() const
{
    QList<HistoryEntry> entries;
    for (const WikiRevision &revision : m_revisions)
        entries.append({revision.id, revision.version, revisionReasonLabel(revision.reason), revision.createdAt,
                        false, revision});
    entries.append({QStringLiteral("current"), std::max<qint64>(m_current.markdownVersion, 1),
                    revisionReasonLabel(m_current.markdownReason), m_current.markdownUpdatedAt, true, std::nullopt});
    std::stable_sort(entries.begin(), entries.end(),
                     [](const HistoryEntry &a, const HistoryEntry &b) { return a.version > b.version; });
    return entries;
}

void WikiPageModel::toggleHistory()
{
    m_showHistory = !m_showHistory;
    Q_EMIT changed();
}

WikiPageModel::Restored WikiPageModel::restoreStored(const WikiRepository &wikis, const QString &id,
                                                    const WikiRevision &revision)
{
    Restored restored;
    auto row = wikis.dbQueue().read([&](SqlConnection &db) { return WikiRepository::wiki(db, id); });
    if (!row.ok() || !row.value()) {
        restored.failure = QStringLiteral("위키를 불러오지 못했어요.");
        return restored;
    }
    QFile snapshot(QDir(wikis.locations().dataRoot()).filePath(revision.snapshotPath));
    if (!snapshot.open(QIODevice::ReadOnly)) {
        restored.failure = QStringLiteral("스냅샷 파일을 찾을 수 없어요.");
        restored.reread = true;
        return restored;
    }
    const QString text = QString::fromUtf8(snapshot.readAll());
    Wiki page = *row.value();
    auto written = wikis.writeMarkdown(text, page, revision.reason, true, revision.version, revision.createdAt);
    if (!written.ok()) {
        restored.failure = QStringLiteral("되돌리지 못했어요: ") + written.error().description();
        return restored;
    }
    // The row holds the restored text from here on, whatever becomes of the old revision.
    postPageChanged(id);
    if (auto removed = wikis.deleteRevision(revision); !removed.ok()) {
        restored.failure = QStringLiteral("되돌리지 못했어요: ") + removed.error().description();
        return restored;
    }
    restored.markdown = page.loadMarkdown(wikis.locations());
    restored.page = page;
    return restored;
}

void WikiPageModel::restore(const WikiRevision &revision)
{
    onStorageThread([wikis = m_setup.wikis, id = m_current.id,
                     revision] { return restoreStored(*wikis, id, revision); },
                    [this](const Restored &restored) {
                        if (!restored.page) {
                            m_saveError = restored.failure;
                            if (restored.reread)
                                reload();
                            Q_EMIT changed();
                            return;
                        }
                        m_current = *restored.page;
                        setMarkdown(restored.markdown);
                        m_saveError.reset();
                        showToast(restoredToast);
                        reindexLater();
                        reload();
                        Q_EMIT changed();
                    });
}

void WikiPageModel::askDelete(const WikiRevision &revision)
{
    m_pendingDelete = revision;
    Q_EMIT changed();
}

void WikiPageModel::cancelDelete()
{
    m_pendingDelete.reset();
    Q_EMIT changed();
}

void WikiPageModel::deletePendingRevision()
{
    if (m_pendingDelete) {
        onStorageThread(
            [wikis = m_setup.wikis, revision = *m_pendingDelete]() -> std::optional<QString> {
                auto removed = wikis->deleteRevision(revision);
                if (removed.ok())
                    return std::nullopt;
                return removed.error().description();
            },
            [this](const std::optional<QString> &failure) {
                if (failure)
                    m_saveError = QStringLiteral("지우지 못했어요: ") + *failure;
                else
                    m_saveError.reset();
                reload();
                Q_EMIT changed();
            });
    }
    m_pendingDelete.reset();
    Q_EMIT changed();
}

} // namespace quorlin::ui::wiki
