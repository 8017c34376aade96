#include "ui/palette/palettemodel.h"

#include "platform/threading.h"

#include <utility>

namespace quorlin::ui::palette {

PaletteModel::PaletteModel(Setup setup, QObject *parent)
    : QAbstractListModel(parent),
      m_setup(std::move(setup)),
      m_calls(m_setup.calls ? *m_setup.calls : platform::DelayedCalls::system()),
      m_query(m_setup.initialQuery)
{
    Q_ASSERT(isGuiThread());
    if (m_setup.store) {
        connect(m_setup.store, &PaletteIndexStore::generationChanged, this,
                &PaletteModel::storeGenerationChanged);
        connect(m_setup.store, &PaletteIndexStore::partialReady, this, [this] {
            if (m_appeared && !m_setup.store->snapshot() && m_setup.store->partial())
                takeData(*m_setup.store->partial());
        });
    }
}

PaletteModel::~PaletteModel()
{
    // A settle still pending has no effect once the palette is gone.
    if (m_settle)
        m_settle->cancel();
}

void PaletteModel::appear()
{
    Q_ASSERT(isGuiThread());
    if (m_appeared)
        return;
    m_appeared = true;
    if (m_setup.recordOpen)
        m_setup.recordOpen();
    // Shown at once with what the store has: the partial snapshot, or nothing but the commands
    // until it is in. Reading here would wait behind whatever the database does.
    m_data = PaletteIndexStore::Snapshot();
    m_data.isPartial = m_setup.store != nullptr;
    if (PaletteIndexStore *store = m_setup.store) {
        store->prepare(m_setup.reads);
        if (store->snapshot())
            m_data = *store->snapshot();
        else if (store->partial())
            m_data = *store->partial();
    }
    rebuildRows();
}

void PaletteModel::setQuery(const QString &query)
{
    Q_ASSERT(isGuiThread());
    if (query == m_query)
        return;
    m_query = query;
    // Return was for the text as it was.
    setWaiting(false);
    if (m_settle)
        m_settle->cancel();
    m_settle.reset();
    if (query.trimmed().isEmpty()) {
        settleNow();
        return;
    }
    m_settle = m_calls.callLater(settleDelay, this, [this] {
        m_settle.reset();
        settleNow();
    });
}

void PaletteModel::settleNow()
{
    rebuildRows();
    setHighlighted(0, true);
}

void PaletteModel::rebuildRows()
{
    beginResetModel();
    m_rowsQuery = m_query;
    m_rowsPartial = m_data.isPartial;
    m_groups = buildPaletteGroups(m_query, m_data, m_setup.perGroupLimit);
    m_flat.clear();
    for (const PaletteItemGroup &group : std::as_const(m_groups))
        m_flat.append(group.items);
    endResetModel();
}

void PaletteModel::storeGenerationChanged()
{
    if (!m_appeared || !m_setup.store || !m_setup.store->snapshot())
        return;
    takeData(*m_setup.store->snapshot());
}

void PaletteModel::takeData(const PaletteIndexStore::Snapshot &data)
{
    m_data = data;
    if (m_chooseWhenIndexed) {
        // Return was pressed before anything was found (no settle is pending since): the first
        // row found opens as soon as it is there, which is what the palette said it would do.
        // The whole index without a row ends the wait with nothing.
        settleNow();
        if (m_flat.isEmpty() && m_data.isPartial)
            return;
        m_chooseWhenIndexed = false;
        if (!m_flat.isEmpty())
            Q_EMIT chosen(m_flat.first());
        Q_EMIT waitingChanged();
        return;
    }
    // A typed query waiting to settle searches the new index then: each search of 100 000 memos
    // holds the GUI thread for tens of milliseconds, and the index comes in while the user types.
    if (m_settle)
        return;
    const int kept = m_highlighted;
    rebuildRows();
    m_highlighted = std::min(kept, std::max(static_cast<int>(m_flat.size()) - 1, 0));
    // The rows were reset: tell the view where the highlight is without moving the list.
    Q_EMIT highlightChanged(m_highlighted, false);
}

void PaletteModel::setHighlighted(int row, bool scroll)
{
    const int previous = m_highlighted;
    m_scrollsToHighlight = scroll;
    m_highlighted = row;
    if (previous >= 0 && previous < m_flat.size() && previous != row)
        Q_EMIT dataChanged(index(previous), index(previous), {HighlightedRole});
    if (row >= 0 && row < m_flat.size())
        Q_EMIT dataChanged(index(row), index(row), {HighlightedRole});
    Q_EMIT highlightChanged(row, scroll && row >= 0 && row < m_flat.size());
}

void PaletteModel::setWaiting(bool waits)
{
    if (waits == m_chooseWhenIndexed)
        return;
    m_chooseWhenIndexed = waits;
    Q_EMIT waitingChanged();
}

void PaletteModel::moveHighlight(int step)
{
    const int count = static_cast<int>(m_flat.size());
    // Nothing to move to: a Return waiting for a row keeps waiting.
    if (count == 0)
        return;
    setWaiting(false);
    setHighlighted(((m_highlighted + step) % count + count) % count, true);
}

void PaletteModel::activateHighlighted()
{
    if (m_settle) {
        m_settle->cancel();
        m_settle.reset();
        settleNow();
    }
    if (m_highlighted >= 0 && m_highlighted < m_flat.size()) {
        choose(m_highlighted);
        return;
    }
    // No row may mean none found yet: the first one found opens once it is in.
    if (m_data.isPartial && !m_query.trimmed().isEmpty())
        setWaiting(true);
}

void PaletteModel::choose(int row)
{
    const bool waited = std::exchange(m_chooseWhenIndexed, false);
    if (row >= 0 && row < m_flat.size())
        Q_EMIT chosen(m_flat.at(row));
    if (waited)
        Q_EMIT waitingChanged();
}

void PaletteModel::hover(int row, QPoint location)
{
    // The first event after showing, and events from the list scrolling under a resting
    // pointer, carry no movement: they never move the highlight.
    const bool moved = m_pointer && *m_pointer != location;
    m_pointer = location;
    if (moved && row >= 0 && row < m_flat.size() && row != m_highlighted)
        setHighlighted(row, false);
}

void PaletteModel::dismiss()
{
    const bool waited = std::exchange(m_chooseWhenIndexed, false);
    Q_EMIT dismissed();
    if (waited)
        Q_EMIT waitingChanged();
}

int PaletteModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_flat.size());
}

QVariant PaletteModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const PaletteItem &item = m_flat.at(index.row());
    const auto optionalText = [](const std::optional<QString> &text) {
        return text ? QVariant(*text) : QVariant();
    };
    switch (role) {
    case TitleRole:
        return item.title;
    case IdRole:
        return item.id;
    case SnippetRole:
        return optionalText(item.snippet);
    case MetaRole:
        return optionalText(item.meta);
    case SymbolRole:
        return item.systemImage;
    case GroupRole:
        return static_cast<int>(item.group);
    case GroupHeaderRole:
        if (index.row() == 0 || m_flat.at(index.row() - 1).group != item.group)
            return paletteGroupTitle(item.group);
        return {};
    case HighlightedRole:
        return index.row() == m_highlighted;
    default:
        return {};
    }
}

} // namespace quorlin::ui::palette
