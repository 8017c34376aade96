#include "ui/sidebar/sidebarmemomodel.h"

#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "storage/sourcerepository.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorlin::ui::sidebar {

using storage::Source;

QStringList SidebarMemoModel::countedFolders(const QString &path)
{
    QStringList counted;
    QStringList pieces = path.split(u'/', Qt::SkipEmptyParts);
    QString current = path;
    while (true) {
        counted.append(current);
        if (pieces.size() < 2)
            break;
        pieces.removeLast();
        current = pieces.join(u'/');
    }
    return counted;
}

SidebarMemoModel::Tables SidebarMemoModel::tabulate(QList<Source> filed, QList<Source> root,
                                                    const QSet<QString> &hidden,
                                                    workspace::SortOrder order)
{
    const auto isHidden = [&hidden](const Source &source) { return hidden.contains(source.id); };
    filed.removeIf(isHidden);
    root.removeIf(isHidden);
    Tables made;
    workspace::sortMemos(root, order);
    made.root = std::move(root);
    for (const Source &source : std::as_const(filed))
        made.filed[source.folder.value_or(QString())].append(source);
    // Stable, so equal keys keep the newest-first order of the read.
    for (QList<Source> &group : made.filed)
        workspace::sortMemos(group, order);
    for (auto group = made.filed.cbegin(); group != made.filed.cend(); ++group) {
        for (const Source &source : group.value())
            made.folderOfMemo.insert(source.id, group.key());
    }
    return made;
}

QHash<QString, int> SidebarMemoModel::totalsOf(const QHash<QString, int> &folderCounts)
{
    QHash<QString, int> totals;
    for (auto count = folderCounts.cbegin(); count != folderCounts.cend(); ++count) {
        // A memo filed under the empty text is in no folder's count.
        if (count.key().isEmpty())
            continue;
        for (const QString &folder : countedFolders(count.key()))
            totals[folder] += count.value();
    }
    return totals;
}

struct SidebarMemoModel::Shared {
    Reads reads;
    std::atomic<bool> stopped{false};
    // Counts the search texts set: a walk for an older one stops.
    std::atomic<int> searches{0};
};

namespace {

using PageOrder = storage::SourceRepository::ListPageOrder;

// The database's page order for a memo order; none for the title order, which it cannot compute.
std::optional<PageOrder> sidebarPageOrder(workspace::SortOrder order)
{
    switch (order) {
    case workspace::SortOrder::captured:
        return PageOrder::newestCapture;
    case workspace::SortOrder::oldest:
        return PageOrder::oldestCapture;
    case workspace::SortOrder::modified:
        return PageOrder::newestChange;
    case workspace::SortOrder::title:
        return std::nullopt;
    }
    return std::nullopt;
}

// Which memos a walk covers.
enum class WalkScope { unfiled, every };

// Walks every memo in no folder (or every memo), a piece at a time with the database let go
// between pieces, handing each piece (hidden memos left out) to take. A row that cannot be
// decoded is passed over without ending the walk. False when stopped (asked before each piece)
// or a read failed.
template <typename Stop, typename Take>
bool walkSidebarMemos(const Stop &stopped, const SidebarMemoModel::Reads &reads, WalkScope scope,
                      int pieceSize, const QSet<QString> &hidden, Take take)
{
    QString afterId;
    while (!stopped()) {
        QList<Source> piece;
        int fetched = 0;
        const bool read = reads.memos([&](storage::SqlConnection &db) {
            if (stopped())
                return;
            piece = scope == WalkScope::unfiled
                        ? storage::SourceRepository::fetchUnfiledListRowsAfterId(db, afterId, pieceSize,
                                                                                &fetched, &afterId)
                        : storage::SourceRepository::fetchListRowsAfterId(db, afterId, pieceSize,
                                                                         &fetched, &afterId);
        });
        if (!read || stopped())
            return false;
        if (fetched == 0)
            return true;
        const bool last = fetched < pieceSize;
        piece.removeIf([&hidden](const Source &memo) { return hidden.contains(memo.id); });
        take(std::move(piece));
        if (last)
            return true;
    }
    return false;
}

// The memos in no folder from offset on in title order, at most limit (all: to the end), and how
// many there are; only the rows up to offset + limit are kept while walking.
std::optional<std::pair<QList<Source>, int>> sidebarTitlePage(const std::atomic<bool> &stopped,
                                                              const SidebarMemoModel::Reads &reads,
                                                              int pieceSize,
                                                              const QSet<QString> &hidden,
                                                              qsizetype offset, int limit)
{
    QList<Source> kept;
    int total = 0;
    // Equal titles keep the newest capture first, as a whole read sorts them.
    const auto sortKept = [&kept] {
        workspace::sortMemos(kept, workspace::SortOrder::captured);
        workspace::sortMemos(kept, workspace::SortOrder::title);
    };
    const auto stop = [&stopped] { return stopped.load(); };
    const bool walked = walkSidebarMemos(stop, reads, WalkScope::unfiled, pieceSize, hidden,
                                         [&](QList<Source> piece) {
        total += int(piece.size());
        kept += std::move(piece);
        // A page keeps only its rows while walking; all of them are sorted once at the end.
        if (limit != SidebarMemoModel::all && kept.size() > offset + limit) {
            sortKept();
            kept.resize(offset + limit);
        }
    });
    if (!walked)
        return std::nullopt;
    sortKept();
    return std::pair{kept.mid(std::min(offset, kept.size())), total};
}

QStringList sidebarHiddenList(const QSet<QString> &hidden)
{
    return QStringList(hidden.cbegin(), hidden.cend());
}

} // namespace

SidebarMemoModel::SidebarMemoModel(Setup setup, QObject *parent)
    : RangedListModel(parent), m_setup(std::move(setup)), m_shared(std::make_shared<Shared>()),
      m_coalescer(m_setup.delay, m_setup.calls ? *m_setup.calls : platform::DelayedCalls::system()),
      m_order(m_setup.order), m_wanted(m_setup.rootWanted)
{
    m_shared->reads = m_setup.reads;
    // Every change of the rows held other than a page appended says so by one of these.
    const auto forgetHeld = [this] { m_heldIds.reset(); };
    connect(this, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_appending)
            m_heldIds.reset();
    });
    connect(this, &QAbstractItemModel::rowsRemoved, this, forgetHeld);
    connect(this, &QAbstractItemModel::modelReset, this, forgetHeld);
    connect(this, &QAbstractItemModel::layoutChanged, this, forgetHeld);
}

SidebarMemoModel::~SidebarMemoModel()
{
    // Not waited for: a read waiting for the database, or not started yet, finds the flag and
    // does nothing; its continuation goes with this object.
    m_shared->stopped = true;
}

QVariant SidebarMemoModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return workspace::MemoRowRoles::data(m_rows.at(index.row()), role);
}

QHash<int, QByteArray> SidebarMemoModel::roleNames() const
{
    return workspace::MemoRowRoles::names(RangedListModel::roleNames());
}

void SidebarMemoModel::follow(platform::StoredChanges &changes)
{
    using platform::StoredChanges;
    for (const auto signal : {&StoredChanges::sourcesSaved, &StoredChanges::sourcesProcessed,
                              &StoredChanges::sourcesReprocessed, &StoredChanges::sourcesRenamed,
                              &StoredChanges::sourcesDeleted})
        connect(&changes, signal, this, &SidebarMemoModel::memosChanged);
    connect(&changes, &StoredChanges::noteFoldersChanged, this, &SidebarMemoModel::scheduleReload);
    connect(&changes, &StoredChanges::noteFolderMoved, this, &SidebarMemoModel::scheduleReload);
    connect(&changes, &StoredChanges::pendingDeletionsChanged, this,
            &SidebarMemoModel::scheduleReload);
}

void SidebarMemoModel::reload()
{
    m_reloadWanted = true;
    m_coalescer.cancel();
    flush();
}

void SidebarMemoModel::scheduleReload()
{
    m_reloadWanted = true;
    m_coalescer.schedule(this, [this] { flush(); });
}

void SidebarMemoModel::memosChanged(const QStringList &ids)
{
    if (ids.isEmpty()) {
        scheduleReload();
        return;
    }
    for (const QString &id : ids)
        if (!m_changedIds.contains(id))
            m_changedIds.append(id);
    m_coalescer.schedule(this, [this] { flush(); });
}

void SidebarMemoModel::setOrder(workspace::SortOrder order)
{
    if (order == m_order)
        return;
    m_order = order;
    reload();
}

void SidebarMemoModel::setRootWanted(int wanted)
{
    if (wanted == m_wanted)
        return;
    m_wanted = wanted;
    trimRoot();
    flush();
}

void SidebarMemoModel::setSearch(const QString &text)
{
    if (text == m_search)
        return;
    m_search = text;
    ++m_shared->searches;
    m_searchResults.clear();
    m_searchFound = false;
    m_searchWanted = !text.isEmpty();
    if (text.isEmpty())
        Q_EMIT searchChanged();
    flush();
}

int SidebarMemoModel::missingRows() const
{
    const int total = m_tables.rootTotal;
    const int target = m_wanted == all ? total : std::min(m_wanted, total);
    return std::max(0, target - int(m_rows.size()));
}

void SidebarMemoModel::trimRoot()
{
    if (m_wanted == all || m_rows.size() <= m_wanted)
        return;
    beginRemoveRows({}, m_wanted, int(m_rows.size()) - 1);
    m_rows.resize(m_wanted);
    endRemoveRows();
    m_tables.rootComplete = false;
}

template <typename Result, typename Work, typename Done>
void SidebarMemoModel::startRead(Work work, Done done)
{
    m_reading = true;
    QFuture<Result> read = QtConcurrent::run(&platform::workPool(), std::move(work));
    // With this as its context the continuation goes with the model.
    platform::whenFinished(read, this, [this, done = std::move(done)](Result result) {
        done(std::move(result));
        finishRead();
    });
}

void SidebarMemoModel::flush()
{
    Q_ASSERT(isGuiThread());
    if (m_reading) {
        m_flushAgain = true;
        return;
    }
    const QSet<QString> hidden = m_setup.hiddenIds ? m_setup.hiddenIds() : QSet<QString>();
    const std::shared_ptr<Shared> shared = m_shared;
    if (m_reloadWanted) {
        // A reload reads every changed memo too.
        m_reloadWanted = false;
        m_changedIds.clear();
        m_searchWanted = !m_search.isEmpty();
        const int pageSize = m_setup.pageSize;
        const int firstRows = m_wanted == all ? std::max(pageSize, int(m_rows.size())) : m_wanted;
        m_foldersWanted.clear();
        const QStringList open(m_open.cbegin(), m_open.cend());
        startRead<std::optional<Tables>>(
            [shared, hidden, order = m_order, firstRows, pageSize, open]() -> std::optional<Tables> {
                QList<Source> filed;
                QList<Source> root;
                storage::SourceRepository::MemoCounts counts;
                int limit = std::min(firstRows, pageSize);
                // Whether the last page read was short, the last there is.
                bool shortPage = false;
                const std::optional<PageOrder> pageOrder = sidebarPageOrder(order);
                const bool read = shared->reads.memos([&](storage::SqlConnection &db) {
                    if (shared->stopped)
                        return;
                    const QStringList excluded = sidebarHiddenList(hidden);
                    counts = storage::SourceRepository::countShown(db, excluded);
                    if (!open.isEmpty())
                        filed = storage::SourceRepository::fetchFolderListRows(db, open);
                    if (!pageOrder)
                        return;
                    root = storage::SourceRepository::fetchUnfiledListPage(db, *pageOrder, nullptr, excluded, limit);
                    shortPage = root.size() < limit;
                });
                // A failed read shows nothing new: an empty store would say "no memos yet".
                if (shared->stopped || !read)
                    return std::nullopt;
                int total = counts.unfiled;
                // The rows shown beyond the first page (all 40 000 after "더 보기") come a page
                // at a time, so other reads and writes take turns with them.
                while (pageOrder && !shortPage && root.size() < firstRows) {
                    const Source after = root.last();
                    limit = std::min(pageSize, firstRows - int(root.size()));
                    QList<Source> page;
                    const bool more = shared->reads.memos([&](storage::SqlConnection &db) {
                        if (!shared->stopped)
                            page = storage::SourceRepository::fetchUnfiledListPage(
                                db, *pageOrder, &after, sidebarHiddenList(hidden), limit);
                    });
                    if (shared->stopped || !more)
                        return std::nullopt;
                    shortPage = page.size() < limit;
                    root.append(std::move(page));
                }
                // A page came short: every memo that can be read is in.
                bool complete = pageOrder.has_value() && shortPage;
                if (!pageOrder) {
                    auto page = sidebarTitlePage(shared->stopped, shared->reads, pageSize, hidden,
                                                 0, firstRows);
                    if (!page)
                        return std::nullopt;
                    root = std::move(page->first);
                    total = page->second;
                    complete = root.size() >= total;
                }
                Tables made = tabulate(std::move(filed), std::move(root), hidden, order);
                made.rootComplete = complete;
                made.rootTotal = complete ? int(made.root.size()) : total;
                made.folderTotals = totalsOf(counts.byFolder);
                made.folderCounts = std::move(counts.byFolder);
                return made;
            },
            [this](std::optional<Tables> tables) {
                if (tables)
                    finishReload(std::move(*tables));
            });
        return;
    }
    if (!m_changedIds.isEmpty()) {
        const QStringList ids = std::exchange(m_changedIds, {});
        if (!m_search.isEmpty())
            m_searchWanted = true;
        startRead<std::optional<ChangedRows>>(
            [shared, ids, hidden]() -> std::optional<ChangedRows> {
                if (shared->stopped || !shared->reads.rows)
                    return std::nullopt;
                return shared->reads.rows(ids, sidebarHiddenList(hidden));
            },
            [this, ids, hidden](std::optional<ChangedRows> changed) {
                // A failed read keeps what is shown; the next notice or reload mends it.
                if (!changed)
                    return;
                changed->rows.removeIf([&hidden](const Source &row) { return hidden.contains(row.id); });
                applyRows(ids, *changed);
            });
        return;
    }
    if (!m_foldersWanted.isEmpty()) {
        const QStringList folders(m_foldersWanted.cbegin(), m_foldersWanted.cend());
        m_foldersWanted.clear();
        using FolderRead = std::optional<std::pair<QList<Source>, QHash<QString, int>>>;
        startRead<FolderRead>(
            [shared, hidden, folders]() -> FolderRead {
                QList<Source> rows;
                QHash<QString, int> counts;
                const bool read = shared->reads.memos([&](storage::SqlConnection &db) {
                    if (shared->stopped)
                        return;
                    rows = storage::SourceRepository::fetchFolderListRows(db, folders);
                    counts = storage::SourceRepository::countShown(db, sidebarHiddenList(hidden)).byFolder;
                });
                if (!read || shared->stopped)
                    return std::nullopt;
                rows.removeIf([&hidden](const Source &memo) { return hidden.contains(memo.id); });
                return std::pair{std::move(rows), std::move(counts)};
            },
            [this, folders](FolderRead read) {
                // A failed read shows the folder empty until the next change or reload mends it.
                if (read)
                    finishFolderRead(folders, std::move(read->first), read->second);
            });
        return;
    }
    if (m_searchWanted) {
        m_searchWanted = false;
        const QString text = m_search;
        const int search = m_shared->searches;
        startRead<std::optional<QList<Source>>>(
            [shared, hidden, text, search, pageSize = m_setup.pageSize]() -> std::optional<QList<Source>> {
                QList<Source> found;
                const auto stop = [&shared, search] {
                    return shared->stopped || shared->searches != search;
                };
                const bool walked = walkSidebarMemos(stop, shared->reads, WalkScope::every, pageSize,
                                                     hidden, [&](QList<Source> piece) {
                    for (Source &memo : piece)
                        if (memo.displayTitle().toLower().contains(text))
                            found.append(std::move(memo));
                });
                if (!walked)
                    return std::nullopt;
                return found;
            },
            [this, text](std::optional<QList<Source>> found) {
                // A text changed meanwhile has its own search queued.
                if (!found || text != m_search)
                    return;
                workspace::sortMemos(*found, workspace::SortOrder::captured);
                workspace::sortMemos(*found, m_order);
                m_searchResults = std::move(*found);
                m_searchFound = true;
                Q_EMIT searchChanged();
            });
        return;
    }
    const int missing = missingRows();
    if (missing == 0 || !m_loaded)
        return;
    const std::optional<Source> after = m_rows.isEmpty() ? std::nullopt : std::optional(m_rows.last());
    const qsizetype offset = m_rows.size();
    const int pageSize = m_setup.pageSize;
    const int limit = std::min(missing, pageSize);
    // The rows of a page: fewer than limit only when the memos ran out.
    using Page = std::optional<QList<Source>>;
    startRead<Page>(
        [shared, hidden, order = m_order, after, offset, limit, wanted = m_wanted, missing,
         pageSize]() -> Page {
            const std::optional<PageOrder> pageOrder = sidebarPageOrder(order);
            if (!pageOrder) {
                // Each title page walks every memo: the rest of them is taken in one walk.
                auto page = sidebarTitlePage(shared->stopped, shared->reads, pageSize, hidden,
                                             offset, wanted == all ? all : missing);
                if (!page)
                    return std::nullopt;
                return std::move(page->first);
            }
            QList<Source> rows;
            const bool read = shared->reads.memos([&](storage::SqlConnection &db) {
                if (!shared->stopped)
                    rows = storage::SourceRepository::fetchUnfiledListPage(
                        db, *pageOrder, after ? &*after : nullptr, sidebarHiddenList(hidden), limit);
            });
            if (!read || shared->stopped)
                return std::nullopt;
            return rows;
        },
        [this, limit, title = !sidebarPageOrder(m_order)](Page page) {
            if (!page) {
                // Not asked again until the next change: a failing read would repeat at once.
                m_tables.rootTotal = int(m_rows.size());
                Q_EMIT rootTotalChanged();
                return;
            }
            const qsizetype rows = page->size();
            const qsizetype added = appendPage(std::move(*page));
            // A page of rows all held already (read while their change was on its way) ends
            // the reading too, rather than asking for the same page again.
            const bool ended = (!title && rows < limit) || (added == 0 && rows > 0);
            if (ended || (title && missingRows() > 0)) {
                // The memos ran out before the count said: the count follows what is there.
                m_tables.rootTotal = int(m_rows.size());
                m_tables.rootComplete = true;
                Q_EMIT rootTotalChanged();
            }
        });
}

const QSet<QString> &SidebarMemoModel::heldIds()
{
    if (!m_heldIds) {
        m_heldIds.emplace();
        m_heldIds->reserve(m_rows.size());
        for (const Source &row : std::as_const(m_rows))
            m_heldIds->insert(row.id);
    }
    return *m_heldIds;
}

qsizetype SidebarMemoModel::appendPage(QList<Source> rows)
{
    const QSet<QString> &held = heldIds();
    rows.removeIf([&held](const Source &row) { return held.contains(row.id); });
    if (rows.isEmpty())
        return 0;
    for (const Source &row : std::as_const(rows))
        m_heldIds->insert(row.id);
    // Read page after page, the rows take their room for every memo in no folder at once: grown
    // by doubling, the list would move every row held in the turn of the page that outgrew it,
    // a turn as long as the rows shown (a pause while scrolling tens of thousands). Within the
    // first page the list grows as usual, so a folded list keeps no room it will not use.
    const qsizetype added = rows.size();
    const qsizetype needed = m_rows.size() + added;
    if (needed > m_rows.capacity() && (m_wanted == all || m_wanted > m_setup.pageSize))
        m_rows.reserve(std::max<qsizetype>(needed, m_tables.rootTotal));
    m_appending = true;
    beginInsertRows({}, int(m_rows.size()), int(needed) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
    m_appending = false;
    return added;
}

void SidebarMemoModel::finishRead()
{
    m_reading = false;
    if (std::exchange(m_flushAgain, false) || m_searchWanted || !m_foldersWanted.isEmpty()) {
        flush();
        return;
    }
    if (!m_loaded || missingRows() == 0 || m_pageQueued)
        return;
    // The next page waits for the next turn of the event loop: read back to back, each page's
    // rows would come in the same pass over the posted events as the last, and the loop would
    // neither paint nor take input until the last page.
    m_pageQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_pageQueued = false;
        flush();
    });
}

void SidebarMemoModel::finishReload(Tables tables)
{
    if (m_rows.isEmpty() && !tables.root.isEmpty()) {
        // The first load: one insertion, no difference to work out.
        beginInsertRows({}, 0, int(tables.root.size()) - 1);
        m_rows = std::move(tables.root);
        endInsertRows();
    } else {
        setRowsDiffed(tables.root, [](const Source &memo) { return memo.id; });
    }
    tables.root.clear();
    m_tables = std::move(tables);
    // Folders closed while the read ran let their memos go; those opened meanwhile are read next.
    for (auto group = m_tables.filed.begin(); group != m_tables.filed.end();) {
        if (m_open.contains(group.key())) {
            ++group;
            continue;
        }
        for (const Source &memo : std::as_const(group.value()))
            m_tables.folderOfMemo.remove(memo.id);
        group = m_tables.filed.erase(group);
    }
    m_loaded = true;
    Q_EMIT filedChanged();
    Q_EMIT rootTotalChanged();
    Q_EMIT reloaded();
}

void SidebarMemoModel::applyRows(const QStringList &ids, const ChangedRows &changed)
{
    QHash<QString, Source> byId;
    for (const Source &row : changed.rows)
        byId.insert(row.id, row);
    bool filedTouched = false;
    for (const QString &id : ids) {
        const auto found = byId.constFind(id);
        const bool filed = found != byId.cend() && !found->folder.value_or(QString()).isEmpty();
        filedTouched |= removeFiled(id);
        if (found == byId.cend()) {
            removeRoot(id);
        } else if (filed) {
            removeRoot(id);
            // A closed folder's memos are not held: only its count changes.
            if (m_open.contains(*found->folder)) {
                QList<Source> &group = m_tables.filed[*found->folder];
                group.append(*found);
                workspace::sortMemos(group, m_order);
                m_tables.folderOfMemo.insert(id, *found->folder);
            }
            filedTouched = true;
        } else {
            placeRoot(*found, changed.rootTotal);
        }
    }
    if (changed.folderCounts && *changed.folderCounts != m_tables.folderCounts) {
        setCounts(*changed.folderCounts);
        filedTouched = true;
    }
    if (filedTouched)
        Q_EMIT filedChanged();
    // Held whole, the rows are the memos in no folder that can be read, the changed ones placed.
    const int total = m_tables.rootComplete ? int(m_rows.size()) : changed.rootTotal;
    if (std::exchange(m_tables.rootTotal, total) != total)
        Q_EMIT rootTotalChanged();
}

bool SidebarMemoModel::removeFiled(const QString &id)
{
    const auto folder = m_tables.folderOfMemo.constFind(id);
    if (folder == m_tables.folderOfMemo.cend())
        return false;
    auto group = m_tables.filed.find(*folder);
    if (group != m_tables.filed.end()) {
        group->removeIf([&id](const Source &memo) { return memo.id == id; });
        if (group->isEmpty())
            m_tables.filed.erase(group);
    }
    m_tables.folderOfMemo.erase(folder);
    return true;
}

void SidebarMemoModel::setCounts(const QHash<QString, int> &counts)
{
    m_tables.folderCounts = counts;
    m_tables.folderTotals = totalsOf(counts);
}

void SidebarMemoModel::setOpenFolders(const QSet<QString> &open)
{
    if (open == m_open)
        return;
    bool dropped = false;
    for (const QString &path : std::as_const(m_open)) {
        if (open.contains(path))
            continue;
        m_foldersWanted.remove(path);
        const auto group = m_tables.filed.constFind(path);
        if (group == m_tables.filed.cend())
            continue;
        for (const Source &memo : *group)
            m_tables.folderOfMemo.remove(memo.id);
        m_tables.filed.erase(group);
        dropped = true;
    }
    for (const QString &path : open)
        if (!m_open.contains(path))
            m_foldersWanted.insert(path);
    m_open = open;
    if (dropped)
        Q_EMIT filedChanged();
    // Before the first reload nothing is read on its own: the reload reads the open folders.
    if (!m_foldersWanted.isEmpty() && m_loaded)
        flush();
}

void SidebarMemoModel::finishFolderRead(const QStringList &folders, QList<Source> rows,
                                        const QHash<QString, int> &counts)
{
    QHash<QString, QList<Source>> groups;
    for (Source &memo : rows)
        groups[memo.folder.value_or(QString())].append(std::move(memo));
    for (const QString &path : folders) {
        // Closed again while it was read, or read again by a reload meanwhile.
        if (!m_open.contains(path))
            continue;
        QList<Source> group = groups.take(path);
        workspace::sortMemos(group, m_order);
        for (const Source &memo : m_tables.filed.value(path))
            m_tables.folderOfMemo.remove(memo.id);
        for (const Source &memo : std::as_const(group))
            m_tables.folderOfMemo.insert(memo.id, path);
        if (group.isEmpty())
            m_tables.filed.remove(path);
        else
            m_tables.filed.insert(path, std::move(group));
    }
    setCounts(counts);
    Q_EMIT filedChanged();
}

qsizetype SidebarMemoModel::rootIndex(const QString &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).id == id)
            return i;
    return -1;
}

bool SidebarMemoModel::sortsBefore(const Source &a, const Source &b) const
{
    // The shared sort is stable: a pair given in reverse comes out swapped only when a sorts first.
    QList<Source> pair{b, a};
    workspace::sortMemos(pair, m_order);
    return pair.first().id == a.id;
}

void SidebarMemoModel::removeRoot(const QString &id)
{
    const qsizetype at = rootIndex(id);
    if (at < 0)
        return;
    beginRemoveRows({}, int(at), int(at));
    m_rows.removeAt(at);
    endRemoveRows();
}

bool SidebarMemoModel::goesAbove(const Source &memo, const Source &row) const
{
    // In an order the database pages by, its order: the next page reads on from the last row,
    // and rows of one second stored with and without milliseconds tie in time alone.
    if (const std::optional<PageOrder> order = sidebarPageOrder(m_order))
        return storage::SourceRepository::comesBefore(*order, memo, row);
    // Among equal keys the newer capture first, as a reload reads them.
    if (sortsBefore(memo, row))
        return true;
    return !sortsBefore(row, memo) && memo.capturedAt > row.capturedAt;
}

void SidebarMemoModel::placeRoot(const Source &memo, int total)
{
    const qsizetype at = rootIndex(memo.id);
    // Whether every other memo in no folder is held: only then is the end of the rows its place.
    const bool othersHeld = m_tables.rootComplete || m_rows.size() - (at >= 0 ? 1 : 0) + 1 >= total;
    if (at >= 0) {
        const bool fits = (at == 0 || !goesAbove(memo, m_rows.at(at - 1)))
                          && (at + 1 == m_rows.size() ? othersHeld : goesAbove(memo, m_rows.at(at + 1)));
        if (fits) {
            m_rows[at] = memo;
            Q_EMIT dataChanged(index(int(at)), index(int(at)));
            return;
        }
        removeRoot(memo.id);
    }
    // The rows are in order: the first one the memo goes above is found by halving.
    const auto above = std::partition_point(m_rows.cbegin(), m_rows.cend(), [&](const Source &row) {
        return !goesAbove(memo, row);
    });
    const int target = int(above - m_rows.cbegin());
    // Below the rows read it comes with its page.
    if (target == m_rows.size() && !othersHeld)
        return;
    beginInsertRows({}, target, target);
    m_rows.insert(target, memo);
    endInsertRows();
}

std::optional<Source> SidebarMemoModel::memo(const QString &id) const
{
    const auto folder = m_tables.folderOfMemo.constFind(id);
    const QList<Source> &list =
        folder == m_tables.folderOfMemo.cend() ? m_rows : m_tables.filed.value(*folder);
    for (const QList<Source> *held : {&list, &m_searchResults})
        for (const Source &memo : *held)
            if (memo.id == id)
                return memo;
    return std::nullopt;
}
std::optional<QString> SidebarMemoModel::folderOf(const QString &id) const
{
    const auto folder = m_tables.folderOfMemo.constFind(id);
    if (folder == m_tables.folderOfMemo.cend())
        return std::nullopt;
    return *folder;
}

} // namespace quorlin::ui::sidebar
