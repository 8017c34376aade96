#include "ui/sidebar/sidebarwikimodel.h"

#include "platform/storedchanges.h"
#include "platform/threading.h"

#include <QHash>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace quorlin::ui::sidebar {

using storage::Wiki;

SidebarWikiModel::SidebarWikiModel(Setup setup, QObject *parent)
    : RangedListModel(parent), m_setup(std::move(setup))
{
}

SidebarWikiModel::~SidebarWikiModel()
{
    // Waiting may run the read's continuation here: it must change nothing.
    m_closing = true;
    m_read.waitForFinished();
}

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

void SidebarWikiModel::scheduleReload()
{
    if (std::exchange(m_reloadQueued, true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_reloadQueued = false;
            reload();
        },
        Qt::QueuedConnection);
}

void SidebarWikiModel::reload()
{
    Q_ASSERT(isGuiThread());
    if (m_reading) {
        m_readAgain = true;
        return;
    }
    m_reading = true;
    const QSet<QString> hidden = m_setup.hiddenIds ? m_setup.hiddenIds() : QSet<QString>();
    QFuture<QList<Wiki>> read = QtConcurrent::run([read = m_setup.read, hidden] {
        QList<Wiki> pages = read ? read() : QList<Wiki>();
        pages.removeIf([&hidden](const Wiki &page) { return hidden.contains(page.id); });
        return pages;
    });
    m_read = QFuture<void>(read);
    read.then(this, [this](const QList<Wiki> &pages) {
        if (m_closing)
            return;
        m_reading = false;
        setWikis(pages);
        if (std::exchange(m_readAgain, false))
            reload();
    });
}

void SidebarWikiModel::setWikis(const QList<Wiki> &pages)
{
    const auto key = [](const Wiki &page) { return page.id; };
    QHash<QString, int> wanted;
    for (int i = 0; i < pages.size(); ++i)
        wanted.insert(pages.at(i).id, i);
    removeRowsWhere([&wanted](const Wiki &page) { return !wanted.contains(page.id); });

    // The pages that keep their place are the longest run of shown pages already in the new
    // order; the others leave now and come back where they belong, so nothing resets.
    const qsizetype count = m_rows.size();
    QList<int> target(count);
    for (qsizetype i = 0; i < count; ++i)
        target[i] = wanted.value(m_rows.at(i).id);
    QList<qsizetype> tails;          // index into m_rows of the last row of the best run per length
    QList<qsizetype> before(count, -1);
    for (qsizetype i = 0; i < count; ++i) {
        const auto at = std::lower_bound(tails.cbegin(), tails.cend(), target[i],
                                         [&target](qsizetype row, int value) { return target[row] < value; });
        const qsizetype length = at - tails.cbegin();
        before[i] = length > 0 ? tails[length - 1] : -1;
        if (length == tails.size())
            tails.append(i);
        else
            tails[length] = i;
    }
    QSet<QString> staying;
    for (qsizetype i = tails.isEmpty() ? -1 : tails.last(); i >= 0; i = before[i])
        staying.insert(m_rows.at(i).id);
    removeRowsWhere([&staying](const Wiki &page) { return !staying.contains(page.id); });

    setRowsDiffed(pages, key);
    m_loaded = true;
}

} // namespace quorlin::ui::sidebar
