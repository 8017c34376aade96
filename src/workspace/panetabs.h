#pragma once

#include "workspace/tabgroup.h"

#include <QObject>

#include <functional>

namespace quorlin::workspace {

// The observable holder of one pane's tabs. Every write of the group (a whole new group, or a
// change in place such as opening, closing or selecting a tab) is one write: the group is stored,
// groupChanged() is emitted, then onChange runs when set. The window that owns the pane installs
// onChange so that a change of any pane's tabs counts as a change of the window.
//
// GUI thread only.
class PaneTabs : public QObject {
    Q_OBJECT
public:
    using Callback = std::function<void()>;

    // A pane holding group, with no callback.
    explicit PaneTabs(TabGroup group, QObject *parent = nullptr);

    const TabGroup &group() const { return m_group; }
    // One write with group as the new value, also when it equals the stored one.
    void setGroup(TabGroup group);
    // One write that changes the group in place through change (which must not write this pane
    // again). Runs the write steps even when change leaves the group as it was.
    void changeGroup(const std::function<void(TabGroup &)> &change);

    // Setting the callback calls nothing.
    const Callback &onChange() const { return m_onChange; }
    void setOnChange(Callback onChange) { m_onChange = std::move(onChange); }

Q_SIGNALS:
    // After every write of the group, before onChange.
    void groupChanged();

private:
    void written();

    TabGroup m_group;
    Callback m_onChange;
};

} // namespace quorlin::workspace
