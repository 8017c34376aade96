/*
 * Turns reads of the stored pages into list rows with title, id and folder. A notice from follow()
 * schedules a reload; startRead() gathers the hidden ids on the GUI thread and returns the work
 * for the worker, and showRead() puts the result into m_rows. moveWiki() queues on the same
 * worker, so a read asked after a move sees its outcome.
 */
#include "ui/sidebar/sidebarwikimodel.h"

#include "platform/storedchanges.h"
#include "platform/threading.h"

namespace quorlin::ui::sidebar {

using storage::Wiki;

SidebarWikiModel::SidebarWikiModel(Setup setup, QObject *parent)
    : SidebarReadListModel([](const Wiki &page) { return page.id; }, parent), m_setup(std::move(setup))
{
}

SidebarWikiModel::~SidebarWikiModel() = default;

QVariant SidebarWikiModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Wiki &page = m_rows.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return page.title;
    case IdRole:
        return page.id;
    case FolderRole:
        return page.folder.value_or(QString());
    default:
        return {};
    }
}

QHash<int, QByteArray> SidebarWikiModel::roleNames() const
{
    QHash<int, QByteArray> names = RangedListModel::roleNames();
    names.insert(IdRole, "id");
    names.insert(FolderRole, "folder");
    return names;
}

void SidebarWikiModel::follow(platform::StoredChanges &changes)
{
    using platform::StoredChanges;
    connect(&changes, &StoredChanges::wikisUpdated, this, &SidebarWikiModel::scheduleReload);
    connect(&changes, &StoredChanges::pendingDeletionsChanged, this, &SidebarWikiModel::scheduleReload);
}

std::function<std::optional<QList<Wiki>>()> SidebarWikiModel::startRead()
{
    const QSet<QString> hidden = m_setup.hiddenIds ? m_setup.hiddenIds() : QSet<QString>();
    // The ids are captured by value, so the worker filters with the set as it was when the read
    // was asked.
    return [read = m_setup.read, hidden] {
        std::optional<QList<Wiki>> pages = read ? read() : QList<Wiki>();
        // A failed read stays nullopt; without a read function the list is empty, yet counts as a
        // successful read.
        if (pages)
            pages->removeIf([&hidden](const Wiki &page) { return hidden.contains(page.id); });
        return pages;
    };
}

void SidebarWikiModel::showRead(const QList<Wiki> &rows)
{
    // Rows first, so that listeners of readShown find wikis() already current.
    setRows(rows);
    Q_EMIT readShown();
}

void SidebarWikiModel::moveWiki(const QString &id, const std::optional<QString> &folder,
                                std::function<void(const std::optional<QString> &failure)> done)
{
    Q_ASSERT(isGuiThread());
    ++m_movesRunning;
    runInOrder<std::optional<QString>>(
        [move = m_setup.move, id, folder] { return move ? move(id, folder) : std::nullopt; },
        [this, done = std::move(done)](const std::optional<QString> &failure) {
            // Counted down before done runs, so isMoving() is already false inside it when this
            // was the last move.
            --m_movesRunning;
            if (done)
                done(failure);
        });
}

void SidebarWikiModel::setWikis(const QList<Wiki> &pages)
{
    showRead(pages);
}

} // namespace quorlin::ui::sidebar
