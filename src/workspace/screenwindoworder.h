#pragma once

#include "workspace/screenwindow.h"

#include <QList>

#include <memory>

namespace quorlin::workspace {

// The application's screen windows front to back, taken as most recently activated first: the
// list the workspace ranks its windows by (hand frontToBack() to Workspace::setScreenWindowList).
// The window views report each activation and each close; the list holds the windows weakly, so
// one whose last owner let it go simply drops out.
//
// GUI thread only.
class ScreenWindowOrder {
public:
    // Brings window to the front, adding it when it is new. A null window changes nothing.
    void activated(const std::shared_ptr<ScreenWindow> &window);
    // Removes window; nothing when it is not listed.
    void closed(const ScreenWindow *window);
    // The listed windows that still exist, front-most first. The pointers are valid while the
    // windows' owners keep them.
    QList<const ScreenWindow *> frontToBack() const;

private:
    void remove(const ScreenWindow *window);

    QList<std::weak_ptr<ScreenWindow>> m_windows; // front-most first
};

} // namespace quorlin::workspace
