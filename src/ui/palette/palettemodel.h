#pragma once

#include "platform/delayedcalls.h"
#include "ui/palette/paletteindexstore.h"
#include "ui/palette/paletteitems.h"

#include <QAbstractListModel>
#include <QPoint>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quorlin::ui::palette {

// The command palette without its widgets: the query, the snapshot it searches, the rows on
// screen (the flat list of the groups, one model row per item) and the highlighted row.
//
// The rows change only when the palette appears (with the store's snapshot, its partial one, or
// no memos yet: nothing is read on the GUI thread), when a typed query settles (200 ms after
// the last change; a query that trims to nothing settles at once), when the store's partial
// snapshot or a new generation comes in (the highlight is then kept within the new rows), and
// on Return while a settle is pending (Return then takes the first row of what was typed).
// Each of these resets the model. While the rows of a typed query come from a partial index the
// search is still going (isSearching()). Return chooses the highlighted row at once: every row
// is a real item. Before the full index is in, Return on a typed query without a row waits
// instead (choosesWhenIndexed()): the first snapshot that comes in with a row chooses its first
// row at once, and the full one without a row ends the wait with nothing. So there is never a
// row while Return waits; another Return keeps waiting, and the arrow keys have nothing to move.
// Typing meanwhile drops that choice; Escape too.
// Up and Down wrap; a pointer that really moved over a row highlights it without scrolling;
// Return, a click or Escape report through chosen and dismissed.
//
// GUI thread only (asserted).
class PaletteModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds settleDelay{200};
    static constexpr int defaultPerGroupLimit = 5;

    enum Role {
        TitleRole = Qt::DisplayRole,
        IdRole = Qt::UserRole + 1,
        SnippetRole,      // QString or invalid
        MetaRole,         // QString or invalid
        SymbolRole,       // QString
        GroupRole,        // int (PaletteGroup)
        GroupHeaderRole,  // the group's title on its first row, invalid on the others
        HighlightedRole,  // bool
    };

    struct Setup {
        PaletteIndexStore *store = nullptr; // may be null: an empty snapshot
        PaletteIndexStore::Reads reads;     // handed to the store's prepare()
        platform::DelayedCalls *calls = nullptr; // null: the system's
        int perGroupLimit = defaultPerGroupLimit;
        QString initialQuery;
        // Called once when the palette appears (the usage count); may be empty.
        std::function<void()> recordOpen;
    };

    explicit PaletteModel(Setup setup, QObject *parent = nullptr);
    ~PaletteModel() override;

    // The palette was shown: counts the opening, prepares the store, takes its snapshot (or its
    // partial one, when in) and builds the rows from the initial query.
    void appear();

    const QString &query() const { return m_query; }
    void setQuery(const QString &query);
    const PaletteIndexStore::Snapshot &data() const { return m_data; }
    const QList<PaletteItemGroup> &groups() const { return m_groups; }
    const QList<PaletteItem> &items() const { return m_flat; }
    int highlighted() const { return m_highlighted; }
    bool isSettling() const { return static_cast<bool>(m_settle); }
    // The rows are those of a typed query over a partial index.
    bool isSearching() const { return m_rowsPartial && !m_rowsQuery.trimmed().isEmpty(); }
    // Return waits for more of the index to choose.
    bool choosesWhenIndexed() const { return m_chooseWhenIndexed; }

    // Up (-1) and Down (+1), wrapping; nothing on an empty list (a waiting Return keeps waiting).
    void moveHighlight(int step);
    // Return: settles a pending query first, then chooses the highlighted row, if any; over a
    // partial index with no row, waits for the first row found.
    void activateHighlighted();
    // A click on row: chosen at once (a pending settle is left alone).
    void choose(int row);
    // The pointer hovered row at location (window coordinates).
    void hover(int row, QPoint location);
    // Escape.
    void dismiss();

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

Q_SIGNALS:
    // The highlight moved to row; scroll says whether the list should bring it to the centre.
    void highlightChanged(int row, bool scroll);
    void chosen(const quorlin::ui::palette::PaletteItem &item);
    void dismissed();
    // choosesWhenIndexed() changed (after chosen or dismissed, when it ended so).
    void waitingChanged();

private:
    void rebuildRows();
    void settleNow();
    void setHighlighted(int row, bool scroll);
    void storeGenerationChanged();
    void takeData(const PaletteIndexStore::Snapshot &data);
    void setWaiting(bool waits);

    Setup m_setup;
    platform::DelayedCalls &m_calls;
    QString m_query;
    PaletteIndexStore::Snapshot m_data;
    QList<PaletteItemGroup> m_groups;
    QList<PaletteItem> m_flat;
    int m_highlighted = 0;
    bool m_scrollsToHighlight = true;
    std::optional<QPoint> m_pointer;
    std::shared_ptr<platform::DelayedCalls::Call> m_settle;
    bool m_appeared = false;
    bool m_chooseWhenIndexed = false; // Return waits for more of the index
    QString m_rowsQuery;                // the query the rows were built for
    bool m_rowsPartial = false;         // and whether over a partial index
};

} // namespace quorlin::ui::palette
