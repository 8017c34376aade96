/*
 * Holds what the wiki list page shows and carries out the changes the user makes there. Data flows
 * one way: reload() asks for a read, readList() gathers everything away from the GUI thread,
 * takeList() copies the result into the members and emits changed(), and that signal refills the
 * row model. Folder changes pass through writeFolders(), which ends in a new reload instead of
 * patching the loaded pages by hand. Merge and relink run on the work pool, each guarded by its
 * own flag, and their success path ends in a reload too. Filter, layout, sort, collapse and drop
 * changes stay in memory and emit changed() directly, with layout and sort also stored.
 */
#include "ui/wiki/wikilistmodel.h"

#include "platform/delayedcalls.h"
#include "platform/eventnames.h"
#include "platform/log.h"
#include "platform/threading.h"
#include "platform/workpool.h"
#include "services/runinbackground.h"
#include "storage/databasequeue.h"
#include "storage/sqlconnection.h"
#include "storage/wikifolders.h"
#include "storage/wikimerge.h"
#include "wiki/lintdismissal.h"
#include "wiki/relinkmessage.h"
#include "wiki/wikifoldername.h"
#include "wiki/wikilistsections.h"
#include "wiki/wikisimilarity.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

namespace quorlin::ui::wiki {

using quorlin::wiki::canCreateWikiFolder;
using quorlin::wiki::computeLintSuggestions;
using quorlin::wiki::dismissLintSuggestion;
using quorlin::wiki::LintSuggestion;
using quorlin::wiki::pickedWikis;
using quorlin::wiki::relinkMessage;
using quorlin::wiki::rewriteSimilarityLinks;
using quorlin::wiki::showsEmptyWikiPage;
using quorlin::wiki::storedWikiLayout;
using quorlin::wiki::storedWikiSort;
using quorlin::wiki::storeWikiLayout;
using quorlin::wiki::storeWikiSort;
using quorlin::wiki::trimmedWikiFolderName;
using quorlin::wiki::visibleLintSuggestions;
using quorlin::wiki::wikiAttentionIds;
using quorlin::wiki::WikiFolderNameProblem;
using quorlin::wiki::wikiFolderNameMessage;
using quorlin::wiki::wikiFolderNameProblem;
using quorlin::wiki::WikiFilter;
using quorlin::wiki::WikiLayout;
using quorlin::wiki::WikiSort;
using quorlin::wiki::wikisToMove;
using storage::SqlConnection;
using storage::Wiki;

QString WikiListModel::FolderPrompt::title() const
{
    return kind == Kind::create ? QStringLiteral("새 폴더") : QStringLiteral("폴더 이름 바꾸기");
}

// Layout and sort start from their stored values, but no read starts here: the page stays unloaded
// until reload() is called.
WikiListModel::WikiListModel(storage::WikiRepository repository, Services services, QObject *parent)
    : QObject(parent), m_repository(std::move(repository)), m_services(std::move(services)),
      m_layout(storedWikiLayout()), m_sort(storedWikiSort())
{
    Q_ASSERT(isGuiThread());
    // The rows have no other feed than this connection. A method that alters pages, link counts,
    // filter, sort or suggestions must therefore end in changed(), directly or through reload(),
    // or the rows keep their old content.
    connect(this, &WikiListModel::changed, &m_rows,
            [this] { m_rows.setPages(visibleWikis(), m_relatedCounts, attentionIds()); });
}

WikiListModel::~WikiListModel()
{
    // Leaving the list never waits for a database another program holds: a folder write asked
    // still lands after the list went, a read not started is skipped. Both use only the
    // repository's queue, whose owner waits for the detached work before it closes it.
    m_storage.close(platform::SerialStore::Close::detach);
}

// Both callables are handed to the store and run later, so they must own what they use. The work
// in particular may still run after the model is destroyed, which is why the callers capture a
// copy of the repository and not this. Work sent through here uses run(), not the read() that
// reload() uses, so closing the store does not skip it. The template is defined in this source
// file and can be used only here.
template <typename Work, typename Done>
void WikiListModel::onStorageThread(Work work, Done done)
{
    m_storage.run(std::move(work), std::move(done));
}

void WikiListModel::post(const QString &name) const
{
    if (m_services.post)
        m_services.post(name);
}

// What one read of the list brings back; pages is none when their read failed (error says why).
struct WikiListModel::StoredList {
    std::optional<QList<Wiki>> pages;
    // Set only together with an empty pages; the reads that come after the pages do not report
    // their failures here.
    QString error;
    QHash<QString, int> relatedCounts;
    QList<storage::WikiWikiLink> links;
    QStringList folders;
    // As computed from the repository; takeList() still passes them through
    // visibleLintSuggestions() before they are shown.
    QList<LintSuggestion> suggestions;
};

// Static, and given the hidden ids as a value, so that it touches no member while the GUI thread
// goes on using the model. Only a failed page read fails the whole list. A later read that fails
// degrades to a zero count, no links or no folders, and the pages are still shown.
WikiListModel::StoredList WikiListModel::readList(const storage::WikiRepository &repository, const QSet<QString> &hidden)
{
    StoredList list;
    auto read = repository.dbQueue().read([](SqlConnection &db) { return storage::WikiRepository::fetchAll(db); });
    if (!read) {
        // Returning with pages unset is what tells takeList() to keep the old content. An empty
        // but present list means something else: the read worked and there is nothing to show.
        list.error = read.error().description();
        return list;
    }
    QList<Wiki> pages;
    for (Wiki &wiki : read.value()) {
        if (!hidden.contains(wiki.id))
            pages.append(std::move(wiki));
    }
    for (const Wiki &wiki : std::as_const(pages)) {
        auto links = repository.dbQueue().read(
            [&](SqlConnection &db) { return storage::WikiRepository::links(db, wiki.id); });
        // Each shown page gets an entry, with 0 when its links cannot be read.
        list.relatedCounts.insert(wiki.id, links ? int(links->size()) : 0);
    }
    list.pages = std::move(pages);
    list.links = repository.linkedWikiIds().valueOr({});
    auto folders = repository.dbQueue().read(
        [](SqlConnection &db) { return storage::WikiFolders::distinctFolders(db); });
    list.folders = folders ? folders.value() : QStringList();
    std::sort(list.folders.begin(), list.folders.end());
    list.suggestions = computeLintSuggestions(repository);
    return list;
}

void WikiListModel::reload()
{
    Q_ASSERT(isGuiThread());
    // The hidden ids are asked for here, on the GUI thread, and travel with the read as a copy. A
    // deletion that begins after this point is not in them and needs a reload of its own, which
    // pendingDeletionsChanged() gives.
    const QSet<QString> hidden = m_services.hiddenWikiIds ? m_services.hiddenWikiIds() : QSet<QString>();
    // Two quick reloads take, say, numbers 5 and 6. When read 5 comes back the counter is already
    // 6, so its list is dropped, and read 6 is applied.
    const quint64 generation = ++m_reloadGeneration;
    m_storage.read([repository = m_repository, hidden] { return readList(repository, hidden); },
                   [this, generation](const StoredList &list) {
                       // A later reload reads after whatever this one missed.
                       if (generation == m_reloadGeneration)
                           takeList(list);
                   });
}

// Replaces the loaded data as a whole and emits once at the end, so listeners never see new pages
// beside old links or folders. The filter is checked after m_folders is replaced, because the
// check needs the new folder names.
void WikiListModel::takeList(const StoredList &list)
{
    if (!list.pages) {
        // What was shown stays; before any read is back the page stays blank, since "no wikis
        // yet" would not be true.
        logWarning(QStringLiteral("Failed to load wikis: ") + list.error);
        return;
    }
    m_loaded = true;
    m_wikis = *list.pages;
    m_relatedCounts = list.relatedCounts;
    m_links = list.links;
    m_folders = list.folders;
    // Without this a filter on a vanished folder would leave the page narrowed to a folder that
    // can no longer be picked. The text and attention parts of the filter are kept.
    if (m_filter.folder.kind() == WikiFilter::FolderScope::Kind::named
        && !m_folders.contains(m_filter.folder.name()))
        m_filter.folder = WikiFilter::FolderScope::all();
    m_suggestions = visibleLintSuggestions(list.suggestions, QDateTime::currentDateTimeUtc());
    Q_EMIT changed();
}

// The id is not used: one written page can also change link counts, folders and suggestions, so
// everything is read again.
void WikiListModel::wikiUpdated(const QString &)
{
    reload();
}

void WikiListModel::pendingDeletionsChanged()
{
    reload();
}

void WikiListModel::applyPendingFolder()
{
    const std::optional<QString> folder =
        m_services.takePendingFolder ? m_services.takePendingFolder() : std::nullopt;
    // Nothing was asked for, so the current filter and layout stay as they are.
    if (!folder)
        return;
    // The filter is set before setLayout(), which may emit changed() itself; listeners then
    // already see the new folder on that first signal. The name is not checked here, but the next
    // takeList() falls back to all folders if it is not among those read.
    m_filter.folder = WikiFilter::FolderScope::named(*folder);
    if (m_layout == WikiLayout::map)
        setLayout(WikiLayout::list);
    Q_EMIT changed();
}

WikiLayout WikiListModel::effectiveLayout() const
{
    // Only the answer changes, not the stored choice: with map stored and one page loaded this
    // gives list, and once a second page is loaded it gives map again.
    return m_layout == WikiLayout::map && m_wikis.size() >= 2 ? WikiLayout::map : WikiLayout::list;
}

QList<Wiki> WikiListModel::sortedWikis() const
{
    // Qualified because the member of the same name would hide the free function.
    return quorlin::wiki::sortedWikis(m_wikis, m_sort);
}

QSet<QString> WikiListModel::attentionIds() const
{
    return wikiAttentionIds(m_wikis, m_suggestions);
}

QList<Wiki> WikiListModel::visibleWikis() const
{
    // Computed once before the loop, since it goes through the pages and suggestions and is the
    // same for each page tested.
    const QSet<QString> attention = attentionIds();
    QList<Wiki> visible;
    for (const Wiki &wiki : sortedWikis()) {
        if (m_filter.matches(wiki, attention))
            visible.append(wiki);
    }
    return visible;
}

QList<storage::WikiWikiLink> WikiListModel::visibleLinks() const
{
    if (!m_filter.isActive())
        return m_links;
    QSet<QString> ids;
    for (const Wiki &wiki : visibleWikis())
        ids.insert(wiki.id);
    QList<storage::WikiWikiLink> links;
    for (const storage::WikiWikiLink &link : m_links) {
        // Both ends must be visible. With pages A and B visible and C filtered out, the link A to
        // B stays and B to C goes, so no link leads to a page that is not drawn.
        if (ids.contains(link.fromWikiId) && ids.contains(link.toWikiId))
            links.append(link);
    }
    return links;
}

QString WikiListModel::countLine() const
{
    if (!m_loaded)
        return {};
    // Counts the loaded pages before filtering. With 12 loaded and 3 matching, an active filter
    // gives "12개 중 3개"; without one the second number is the sum of the pages' member counts.
    const QString total = QString::number(m_wikis.size());
    if (m_filter.isActive())
        return total + QStringLiteral("개 중 ") + QString::number(visibleWikis().size()) + QStringLiteral("개");
    qint64 members = 0;
    for (const Wiki &wiki : m_wikis)
        members += wiki.memberCount;
    return total + QStringLiteral("개 · 메모 ") + QString::number(members) + QStringLiteral("개로 정리됨");
}

QString WikiListModel::headerTitle() const
{
    if (m_filter.folder.kind() == WikiFilter::FolderScope::Kind::named)
        return m_filter.folder.name();
    return QStringLiteral("전체 위키");
}

QString WikiListModel::toolsHelp() const
{
    if (m_isRelinking)
        return QStringLiteral("관계도를 다시 그리는 중이에요");
    return QStringLiteral("정렬: ") + label(m_sort) + QStringLiteral(" · 새 폴더 · 관계도 다시 그리기");
}

bool WikiListModel::isEmptyPage() const
{
    // The loaded check comes first because before the first read both sizes are 0, which would
    // look the same as having no wikis.
    return m_loaded && showsEmptyWikiPage(m_wikis.size(), m_suggestions.size());
}

// Searches the loaded pages only, so a page hidden by a pending deletion gives none, as an unknown
// id does.
std::optional<QString> WikiListModel::title(const QString &wikiId) const
{
    for (const Wiki &wiki : m_wikis) {
        if (wiki.id == wikiId)
            return wiki.title;
    }
    return std::nullopt;
}

void WikiListModel::setFilterText(const QString &text)
{
    // Typing that leaves the text as it was must not emit, since each changed() filters and sorts
    // the pages again for the rows.
    if (m_filter.text == text)
        return;
    m_filter.text = text;
    Q_EMIT changed();
}

void WikiListModel::toggleAttention()
{
    m_filter.attention = !m_filter.attention;
    Q_EMIT changed();
}

void WikiListModel::clearFilter()
{
    // Resets text, attention and folder together, so a narrowed folder is left as well.
    m_filter = WikiFilter();
    Q_EMIT changed();
}

void WikiListModel::showOnlyFolder(const QString &folder)
{
    m_filter.folder = WikiFilter::FolderScope::named(folder);
    Q_EMIT changed();
}

void WikiListModel::showAllFolders()
{
    m_filter.folder = WikiFilter::FolderScope::all();
    Q_EMIT changed();
}

void WikiListModel::setLayout(WikiLayout layout)
{
    // Stored before the comparison, so the choice is written even when it equals the current one;
    // only the signal is skipped then.
    storeWikiLayout(layout);
    if (m_layout == layout)
        return;
    m_layout = layout;
    Q_EMIT changed();
}

void WikiListModel::setSort(WikiSort sort)
{
    storeWikiSort(sort);
    if (m_sort == sort)
        return;
    m_sort = sort;
    Q_EMIT changed();
}

void WikiListModel::toggleCollapsed(const QString &key)
{
    // remove() reports whether the key was there, so one call both tests and expands; a key that
    // was absent is inserted and its group collapses.
    if (!m_collapsed.remove(key))
        m_collapsed.insert(key);
    Q_EMIT changed();
}

// Copes with enter and leave arriving in either order when a drag crosses groups. Going from A to
// B, the enter of B may come first and make B the target; the late leave of A then finds another
// key and is ignored, so B stays highlighted.
void WikiListModel::setDropHover(const QString &key, bool hovering)
{
    if (hovering) {
        if (m_dropTarget == key)
            return;
        m_dropTarget = key;
    } else {
        if (m_dropTarget != key)
            return;
        m_dropTarget.reset();
    }
    Q_EMIT changed();
}

void WikiListModel::afterFolderWrite(const QString &logPrefix, const std::optional<QString> &failure)
{
    if (failure)
        logWarning(logPrefix + *failure);
    // Runs on failure too, since a write of several pages may have moved some before it failed.
    // The post may lead back to wikiUpdated() and so to a second reload; the generation number
    // then lets only the newer read through.
    reload();
    post(events::wikiUpdated);
    if (failure)
        showToast(*failure, true);
}

// The WikiFolders object is built on the storage thread from a copy of the repository, and write
// gets it there, so write must not touch the model. The then callback runs back on the GUI thread
// and may.
void WikiListModel::writeFolders(const QString &logPrefix,
                                 std::function<std::optional<QString>(const storage::WikiFolders &)> write,
                                 std::function<void(bool written)> then)
{
    onStorageThread([repository = m_repository, write = std::move(write)] { return write(storage::WikiFolders(repository)); },
                 [this, logPrefix, then = std::move(then)](const std::optional<QString> &failure) {
                     // Called before afterFolderWrite(), so a filter changed by then is in place
                     // before the reload it triggers. In the other order a list could be taken
                     // while the filter still names the old folder, and takeList() would reset it
                     // to all.
                     if (then)
                         then(!failure);
                     afterFolderWrite(logPrefix, failure);
                 });
}

namespace {

// The failure's text of a folder write; none when it succeeded.
std::optional<QString> wikiFolderFailure(const Result<void, storage::StorageError> &outcome)
{
    // The sense flips here: a successful outcome becomes an empty optional, so callers test for a
    // failure, not for success.
    return outcome ? std::nullopt : std::optional(outcome.error().description());
}

} // namespace

// The write gets its own copy of the page. The loaded one keeps its old folder until the reload
// brings the stored state.
void WikiListModel::moveWiki(const Wiki &wiki, const std::optional<QString> &folder)
{
    writeFolders(QStringLiteral("Wiki move failed: "), [page = wiki, folder](const storage::WikiFolders &folders) mutable {
        return wikiFolderFailure(folders.setFolder(folder, page));
    });
}

void WikiListModel::removeFolder(const QString &folder)
{
    writeFolders(QStringLiteral("Folder removal failed: "), [folder](const storage::WikiFolders &folders) {
        return wikiFolderFailure(folders.removeFolder(folder));
    });
}

bool WikiListModel::handleWikiDrop(const QStringList &wikiIds, const std::optional<QString> &folder)
{
    // Picked on the GUI thread from the loaded pages, before the write starts. An empty result
    // starts no write, so there is no reload or event either.
    const QList<Wiki> moving = wikisToMove(wikiIds, m_wikis, folder);
    if (moving.isEmpty())
        return false;
    // One reload and one event for the whole drop; the first failure is shown.
    writeFolders(QStringLiteral("Wiki move failed: "), [moving, folder](const storage::WikiFolders &folders) {
        std::optional<QString> failure;
        // A failure does not stop the loop. If the second of three pages fails, the first and
        // third are still moved, and the second's text is what the toast shows.
        for (Wiki page : moving) {
            const std::optional<QString> moved = wikiFolderFailure(folders.setFolder(folder, page));
            if (moved && !failure)
                failure = moved;
        }
        return failure;
    });
    return true;
}

bool WikiListModel::commitFolderPrompt(const FolderPrompt &prompt, const QString &typedName,
                                       std::function<void(bool written)> done)
{
    if (const auto problem = wikiFolderNameProblem(typedName)) {
        // An empty name is refused without a toast; the other problems show their message. In both
        // cases done is not called, because no write was started.
        if (*problem != WikiFolderNameProblem::empty)
            showToast(wikiFolderNameMessage(*problem), true);
        return false;
    }
    const QString name = trimmedWikiFolderName(typedName);
    // True only when the list is narrowed to the very folder being renamed. With the filter on A
    // and a rename to B, the callback below sets the filter to B, which the next read is expected
    // to list; with another folder or all folders shown, the filter is left alone.
    const bool followsRename = prompt.kind == FolderPrompt::Kind::rename
                               && m_filter.folder == WikiFilter::FolderScope::named(prompt.folder);
    writeFolders(
        QStringLiteral("Folder change failed: "),
        [prompt, name](const storage::WikiFolders &folders) {
            if (prompt.kind == FolderPrompt::Kind::rename)
                return wikiFolderFailure(folders.renameFolder(prompt.folder, name));
            // The captured prompt is const inside this lambda, so setFolder() is given a local
            // copy of the page.
            Wiki page = prompt.wiki;
            return wikiFolderFailure(folders.setFolder(name, page));
        },
        [this, followsRename, name, done = std::move(done)](bool written) {
            // No changed() here: the reload that follows the callback emits it once the list has
            // been read.
            if (written && followsRename)
                m_filter.folder = WikiFilter::FolderScope::named(name);
            // Called for success and failure alike, and before the reload is asked for, so the
            // model still holds the old pages and folders at this moment.
            if (done)
                done(written);
        });
    return true;
}

// The pages are chosen from the loaded list when the write is asked for, not when it runs.
bool WikiListModel::createFolderFromPicked(const QString &typedName, const QSet<QString> &picked)
{
    if (!canCreateWikiFolder(typedName, picked.size()))
        return false;
    const QString name = trimmedWikiFolderName(typedName);
    writeFolders(
        QStringLiteral("Folder creation failed: "),
        [pages = pickedWikis(m_wikis, picked), name](const storage::WikiFolders &folders) -> std::optional<QString> {
            for (Wiki page : pages) {
                // Stops at the first failure, unlike a drop. Pages moved before it stay in the new
                // folder, and the filter does not switch to that folder.
                if (const std::optional<QString> failure = wikiFolderFailure(folders.setFolder(name, page)))
                    return failure;
            }
            return std::nullopt;
        },
        [this, name](bool written) {
            if (written)
                m_filter.folder = WikiFilter::FolderScope::named(name);
        });
    return true;
}

void WikiListModel::confirmDelete(const Wiki &wiki)
{
    // The model changes nothing itself. The page leaves the list when a later reload finds its id
    // among the hidden ones.
    if (m_services.deleteWithUndo)
        m_services.deleteWithUndo(wiki);
}

QString WikiListModel::mergeTitle(const LintSuggestion &suggestion) const
{
    const QString fallback = QStringLiteral("위키");
    // The secondary page is named first, as the one that disappears: secondary "A" and primary "B"
    // give "‘A’를 ‘B’에 합칠까요?".
    const QString secondary =
        suggestion.secondaryWikiId ? title(*suggestion.secondaryWikiId).value_or(fallback) : fallback;
    const QString primary = title(suggestion.primaryWikiId).value_or(fallback);
    return QStringLiteral("‘") + secondary + QStringLiteral("’를 ‘") + primary + QStringLiteral("’에 합칠까요?");
}

QString WikiListModel::mergeMessage(const LintSuggestion &suggestion) const
{
    const QString fallback = QStringLiteral("위키");
    const QString secondary =
        suggestion.secondaryWikiId ? title(*suggestion.secondaryWikiId).value_or(fallback) : fallback;
    return QStringLiteral("‘") + secondary + QStringLiteral("’의 메모를 옮긴 뒤 그 위키는 삭제해요. ")
           + QStringLiteral("그 페이지에만 있던 글(직접 고친 내용 포함)은 되돌릴 수 없어요. 메모는 삭제하지 않아요.");
}

void WikiListModel::merge(const LintSuggestion &suggestion)
{
    // The flag allows one merge at a time; a second request during a running one is dropped, not
    // queued.
    if (!suggestion.secondaryWikiId || m_isMerging)
        return;
    m_isMerging = true;
    const QString primary = suggestion.primaryWikiId;
    const QString secondary = *suggestion.secondaryWikiId;
    services::runInBackground(
        platform::workPool(), this,
        [repository = m_repository, post = m_services.post, resynthesize = m_services.resynthesize,
         primary, secondary]() {
            // The argument order matters: the first page is merged into the second and does not
            // survive.
            auto merged = storage::WikiMerge(repository).merge(secondary, primary);
            if (merged) {
                // The data changed whether or not the page is still open.
                // Nobody waits for the re-synthesis, which asks the model and may take long.
                if (resynthesize)
                    platform::workPool().start(
                        [resynthesize, primary, added = merged.value()] { resynthesize(primary, added); });
                if (post)
                    post(events::wikiUpdated);
            }
            return merged;
        },
        [this](Result<QStringList, storage::DatabaseError> merged) {
            m_isMerging = false;
            if (!merged) {
                logWarning(QStringLiteral("Wiki merge failed: ") + merged.error().description());
                // The user sees a fixed text and the error's own description goes to the log,
                // whereas a failed folder write shows its description in the toast.
                showToast(mergeFailureText, true);
                Q_EMIT changed();
                return;
            }
            reload();
        });
}

void WikiListModel::orphanToDelete(const LintSuggestion &suggestion,
                                   std::function<void(const std::optional<storage::Wiki> &)> found)
{
    onStorageThread(
        [repository = m_repository, id = suggestion.primaryWikiId]() -> std::optional<Wiki> {
            // Reads the database instead of m_wikis, so found gets the current page even if it
            // changed since the last reload. A failed read and a missing page both come out as
            // none.
            auto read = repository.dbQueue().read([&](SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
            return read ? read.value() : std::nullopt;
        },
        [found = std::move(found)](const std::optional<Wiki> &page) {
            if (found)
                found(page);
        });
}

void WikiListModel::dismissSuggestion(const LintSuggestion &suggestion)
{
    // The dismissal is recorded first and then the entry is removed from memory, so the page
    // updates at once without a new read. Attention marks follow too, since attentionIds() is
    // computed from m_suggestions.
    dismissLintSuggestion(suggestion.id, QDateTime::currentDateTimeUtc());
    m_suggestions.removeIf([&](const LintSuggestion &s) { return s.id == suggestion.id; });
    Q_EMIT changed();
}

void WikiListModel::startRelink()
{
    if (m_isRelinking)
        return;
    m_isRelinking = true;
    // The loaded link count, taken before the rewrite, is what the closing message compares with.
    const qint64 before = m_links.size();
    // Lets listeners pick up the running state: toolsHelp() changes its text and canRelink() turns
    // false.
    Q_EMIT changed();
    services::runInBackground(
        platform::workPool(), this,
        [repository = m_repository, post = m_services.post, before]() {
            rewriteSimilarityLinks(repository);
            auto linked = repository.linkedWikiIds();
            // If the links cannot be counted afterwards, the old count is used, so the message is
            // built as for an unchanged number: 8 before gives 8 after.
            const qint64 after = linked ? linked->size() : before;
            if (post)
                post(events::wikiUpdated);
            return after;
        },
        [this, before](qint64 after) {
            // Cleared before the reload, so that the changed() it leads to already shows the page
            // as idle.
            m_isRelinking = false;
            reload();
            showToast(relinkMessage(before, after));
        });
}

void WikiListModel::openFromMap(const QString &wikiId)
{
    if (m_services.openWiki)
        m_services.openWiki(wikiId);
}

void WikiListModel::openInNewTab(const Wiki &wiki)
{
    if (m_services.openInNewTab)
        m_services.openInNewTab(wiki);
}

void WikiListModel::showToast(const QString &text, bool failure)
{
    // Replaces a toast still showing; there is no queue. The earlier toast's timer goes on
    // running: one shown at 0 ms and another at 2000 ms means that the second is cleared at 2400
    // ms.
    m_toast = Toast{text, failure};
    Q_EMIT toastChanged();
    platform::DelayedCalls &clock =
        m_services.delayedCalls ? *m_services.delayedCalls : platform::DelayedCalls::system();
    // Clears whatever toast shows then, as one page toast at a time does.
    clock.callLater(std::chrono::milliseconds(toastMilliseconds), this, [this] {
        m_toast.reset();
        Q_EMIT toastChanged();
    });
}

} // namespace quorlin::ui::wiki
