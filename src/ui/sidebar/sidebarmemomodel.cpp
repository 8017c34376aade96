#include "ui/sidebar/sidebarmemomodel.h"

#include "platform/storedchanges.h"
#include "platform/threading.h"
#include "platform/whenfinished.h"
#include "platform/workpool.h"
#include "storage/sourcerepository.h"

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
        // A memo filed under the empty text is in no folder's count.
        if (group.key().isEmpty())
            continue;
        for (const Source &source : group.value())
            made.folderOfMemo.insert(source.id, group.key());
        for (const QString &folder : countedFolders(group.key()))
            made.folderTotals[folder] += int(group.value().size());
    }
    return made;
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

// Walks every memo in no folder, a piece at a time with the database let go between pieces,
// handing each piece (hidden memos left out) to take. False when stopped (asked before each
// piece) or a read failed.
template <typename Stop, typename Take>
bool walkSidebarRootMemos(const Stop &stopped, const SidebarMemoModel::Reads &reads,
                          int pieceSize, const QSet<QString> &hidden, Take take)
{
    QString afterId;
    while (!stopped()) {
        QList<Source> piece;
        const bool read = reads.memos([&](storage::SqlConnection &db) {
            if (!stopped())
                piece = storage::SourceRepository::fetchUnfiledListRowsAfterId(db, afterId,
                                                                              pieceSize);
        });
        if (!read || stopped())
            return false;
        if (piece.isEmpty())
            return true;
        afterId = piece.last().id;
        const bool last = piece.size() < pieceSize;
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
    const bool walked = walkSidebarRootMemos(stop, reads, pieceSize, hidden, [&](QList<Source> piece) {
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
        startRead<std::optional<Tables>>(
            [shared, hidden, order = m_order, firstRows, pageSize]() -> std::optional<Tables> {
                QList<Source> filed;
                QList<Source> root;
                int total = 0;
                const std::optional<PageOrder> pageOrder = sidebarPageOrder(order);
                const bool read = shared->reads.memos([&](storage::SqlConnection &db) {
                    if (shared->stopped)
                        return;
                    filed = storage::SourceRepository::fetchFiledListRows(db);
                    if (!pageOrder)
                        return;
                    const QStringList excluded = sidebarHiddenList(hidden);
                    total = storage::SourceRepository::countUnfiled(db, excluded);
                    root = storage::SourceRepository::fetchUnfiledListPage(db, *pageOrder, nullptr,
                                                                           excluded, firstRows);
                });
                // A failed read shows nothing new: an empty store would say "no memos yet".
                if (shared->stopped || !read)
                    return std::nullopt;
                if (!pageOrder) {
                    auto page = sidebarTitlePage(shared->stopped, shared->reads, pageSize, hidden,
                                                 0, firstRows);
                    if (!page)
                        return std::nullopt;
                    root = std::move(page->first);
                    total = page->second;
                }
                Tables made = tabulate(std::move(filed), std::move(root), hidden, order);
                made.rootTotal = total;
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
                const bool walked = walkSidebarRootMemos(stop, shared->reads, pageSize, hidden,
                                                         [&](QList<Source> piece) {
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
                for (const QList<Source> &group : std::as_const(m_tables.filed))
                    for (const Source &memo : group)
                        if (memo.displayTitle().toLower().contains(text))
                            found->append(memo);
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
    startRead<std::optional<QList<Source>>>(
        [shared, hidden, order = m_order, after, offset, limit, wanted = m_wanted, missing,
         pageSize]() -> std::optional<QList<Source>> {
            const std::optional<PageOrder> pageOrder = sidebarPageOrder(order);
            if (!pageOrder) {
                // Each title page walks every memo: the rest of them is taken in one walk.
                auto page = sidebarTitlePage(shared->stopped, shared->reads, pageSize, hidden,
                                             offset, wanted == all ? all : missing);
                return page ? std::optional(page->first) : std::nullopt;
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
        [this, limit, title = !sidebarPageOrder(m_order)](std::optional<QList<Source>> rows) {
            if (!rows) {
                // Not asked again until the next change: a failing read would repeat at once.
                m_tables.rootTotal = int(m_rows.size());
                Q_EMIT rootTotalChanged();
                return;
            }
            const qsizetype added = appendPage(*rows);
            // A page of rows all held already (read while their change was on its way) ends
            // the reading too, rather than asking for the same page again.
            const bool ended = (!title && rows->size() < limit) || (added == 0 && !rows->isEmpty());
            if (ended || (title && missingRows() > 0)) {
                // The memos ran out before the count said: the count follows what is there.
                m_tables.rootTotal = int(m_rows.size());
                Q_EMIT rootTotalChanged();
            }
        });
}

qsizetype SidebarMemoModel::appendPage(const QList<Source> &rows)
{
    QSet<QString> held;
    for (const Source &row : std::as_const(m_rows))
        held.insert(row.id);
    QList<Source> fresh;
    for (const Source &row : rows)
        if (!held.contains(row.id))
            fresh.append(row);
    if (fresh.isEmpty())
        return 0;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + fresh.size()) - 1);
    m_rows += fresh;
    endInsertRows();
    return fresh.size();
}

void SidebarMemoModel::finishRead()
{
    m_reading = false;
    if (std::exchange(m_flushAgain, false) || m_searchWanted || (m_loaded && missingRows() > 0))
        flush();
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
            QList<Source> &group = m_tables.filed[*found->folder];
            group.append(*found);
            workspace::sortMemos(group, m_order);
            m_tables.folderOfMemo.insert(id, *found->folder);
            filedTouched = true;
        } else {
            placeRoot(*found, changed.rootTotal);
        }
    }
    if (filedTouched) {
        countTotals();
        Q_EMIT filedChanged();
    }
    if (std::exchange(m_tables.rootTotal, changed.rootTotal) != changed.rootTotal)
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

void SidebarMemoModel::countTotals()
{
    m_tables.folderTotals.clear();
    for (auto group = m_tables.filed.cbegin(); group != m_tables.filed.cend(); ++group) {
        if (group.key().isEmpty())
            continue;
        for (const QString &folder : countedFolders(group.key()))
            m_tables.folderTotals[folder] += int(group.value().size());
    }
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
    // Among equal keys the newer capture first, as a reload reads them.
    if (sortsBefore(memo, row))
        return true;
    return !sortsBefore(row, memo) && memo.capturedAt > row.capturedAt;
}

void SidebarMemoModel::placeRoot(const Source &memo, int total)
{
    const qsizetype at = rootIndex(memo.id);
    // Whether every other memo in no folder is held: only then is the end of the rows its place.
    const bool othersHeld = m_rows.size() - (at >= 0 ? 1 : 0) + 1 >= total;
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
