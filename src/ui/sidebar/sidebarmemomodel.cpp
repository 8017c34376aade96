#include "ui/sidebar/sidebarmemomodel.h"

#include "platform/storedchanges.h"
#include "platform/threading.h"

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

SidebarMemoModel::SidebarMemoModel(Setup setup, QObject *parent)
    : RangedListModel(parent), m_setup(std::move(setup)),
      m_coalescer(m_setup.delay, m_setup.calls ? *m_setup.calls : platform::DelayedCalls::system()),
      m_order(m_setup.order)
{
}

SidebarMemoModel::~SidebarMemoModel()
{
    // Waiting may run a read not started yet and its continuation here: it must change nothing.
    m_closing = true;
    m_read.waitForFinished();
}

QVariant SidebarMemoModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Source &memo = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return memo.displayTitle();
    case IdRole:
        return memo.id;
    case SourceRole:
        return QVariant::fromValue(memo);
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarMemoModel::roleNames() const
{
    QHash<int, QByteArray> names = RangedListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(SourceRole, "source");
    return names;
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

void SidebarMemoModel::flush()
{
    Q_ASSERT(isGuiThread());
    if (m_reading) {
        m_flushAgain = true;
        return;
    }
    const QSet<QString> hidden = m_setup.hiddenIds ? m_setup.hiddenIds() : QSet<QString>();
    if (m_reloadWanted) {
        // A reload reads every changed memo too.
        m_reloadWanted = false;
        m_changedIds.clear();
        m_reading = true;
        QFuture<Tables> read = QtConcurrent::run([reads = m_setup.reads, hidden, order = m_order] {
            return tabulate(reads.filed ? reads.filed() : QList<Source>(),
                            reads.root ? reads.root() : QList<Source>(), hidden, order);
        });
        m_read = QFuture<void>(read);
        read.then(this, [this](Tables tables) {
            if (m_closing)
                return;
            finishReload(std::move(tables));
            finishRead();
        });
        return;
    }
    if (m_changedIds.isEmpty())
        return;
    const QStringList ids = std::exchange(m_changedIds, {});
    m_reading = true;
    QFuture<std::optional<QList<Source>>> read = QtConcurrent::run([reads = m_setup.reads, ids] {
        return reads.rows ? reads.rows(ids) : std::optional<QList<Source>>();
    });
    m_read = QFuture<void>(read);
    read.then(this, [this, ids, hidden](const std::optional<QList<Source>> &rows) {
        if (m_closing)
            return;
        // A failed read keeps what is shown; the next notice or reload mends it.
        if (rows) {
            QList<Source> visible = *rows;
            visible.removeIf([&hidden](const Source &row) { return hidden.contains(row.id); });
            applyRows(ids, visible);
        }
        finishRead();
    });
}

void SidebarMemoModel::finishRead()
{
    m_reading = false;
    if (std::exchange(m_flushAgain, false))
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
    Q_EMIT reloaded();
}

void SidebarMemoModel::applyRows(const QStringList &ids, const QList<Source> &rows)
{
    QHash<QString, Source> byId;
    for (const Source &row : rows)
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
            placeRoot(*found);
        }
    }
    if (filedTouched) {
        countTotals();
        Q_EMIT filedChanged();
    }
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

void SidebarMemoModel::placeRoot(const Source &memo)
{
    const qsizetype at = rootIndex(memo.id);
    if (at >= 0) {
        const bool fits = (at == 0 || !goesAbove(memo, m_rows.at(at - 1)))
                          && (at + 1 == m_rows.size() || goesAbove(memo, m_rows.at(at + 1)));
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
    beginInsertRows({}, target, target);
    m_rows.insert(target, memo);
    endInsertRows();
}

std::optional<Source> SidebarMemoModel::memo(const QString &id) const
{
    const auto folder = m_tables.folderOfMemo.constFind(id);
    const QList<Source> &list =
        folder == m_tables.folderOfMemo.cend() ? m_rows : m_tables.filed.value(*folder);
    for (const Source &memo : list)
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
