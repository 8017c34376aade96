#pragma once

#include "workspace/apptab.h"

#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace quorlin::workspace {

// The ordered tabs of one pane and the id of its active tab.
//
// Invariant, kept by the constructor and every operation: activeId is absent exactly when tabs
// is empty, and otherwise names one of the tabs. Code that assigns the fields directly must keep
// it. Tab ids are unique within a group (every caller makes a tab with a fresh id); operations
// act on the first tab with a given id. No operation fails: an unknown id or an index out of
// range changes nothing.
//
// Any thread (a value); the window model keeps its groups on the GUI thread.
struct TabGroup {
    QList<AppTab> tabs; // left to right as the strip shows them
    std::optional<QUuid> activeId;

    // Keeps activeId when it names one of tabs; otherwise the first tab becomes active, and with
    // no tabs none is.
    explicit TabGroup(QList<AppTab> tabs = {}, std::optional<QUuid> activeId = std::nullopt);

    // A copy of the active tab; none when no tab is active.
    std::optional<AppTab> activeTab() const;
    // The index of the first tab with id; -1 when there is none.
    qsizetype indexOf(const QUuid &id) const;

    // Inserts tab right after the active tab (at the end when no tab is active) and makes it
    // active.
    void open(const AppTab &tab);
    // Removes the first tab with id and returns it; none, with nothing changed, when no tab has
    // it. When the removed tab was active, the tab that takes its index becomes active (the last
    // tab when the index is now past the end; none when no tab is left); otherwise the active
    // tab stays.
    std::optional<AppTab> close(const QUuid &id);
    // Activates the tab delta places after (negative: before) the active one, wrapping at both
    // ends for any delta. Nothing with fewer than two tabs or no active tab.
    void cycle(qint64 delta);
    // Moves the tab at from so that it ends at index to; the active tab stays active. Nothing
    // unless both are valid indices and differ.
    void move(qsizetype from, qsizetype to);
    // Sets the title of the first tab with id (written even when equal); nothing when no tab
    // has it.
    void setTitle(const QUuid &id, const QString &title);
};

} // namespace quorlin::workspace
