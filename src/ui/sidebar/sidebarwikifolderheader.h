#pragma once

#include "ui/sidebar/sidebarrow.h"

#include <QStringList>

#include <chrono>
#include <functional>

namespace quorlin::platform {
class DelayedCalls;
}

namespace quorlin::ui::sidebar {

class SidebarChevron;

// The header of one wiki folder in the sidebar's wiki tree: a chevron (expands or collapses, and
// nothing else), "folder" or "folder.fill", the folder name and its page count. A click elsewhere
// opens the folder; wiki drags (and only those) are taken and highlighted while over it, and a
// drag resting 0.7 s on a collapsed header asks to expand it.
//
// GUI thread only. calls must outlive the header.
class SidebarWikiFolderHeader : public SidebarRow {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds springDelay{700};

    SidebarWikiFolderHeader(const QString &name, qsizetype count, bool expanded,
                            platform::DelayedCalls &calls, QWidget *parent = nullptr);

    const QString &name() const { return m_name; }
    qsizetype count() const { return m_count; }
    bool isExpanded() const { return m_expanded; }
    SidebarChevron *chevron() const { return m_chevron; }

    std::function<void()> onToggle;
    // The drop of wiki payloads onto this folder; whether the drop is taken.
    std::function<bool(const QStringList &texts)> onDropWikis;

protected:
    void paintEvent(QPaintEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    QString m_name;
    qsizetype m_count;
    bool m_expanded;
    platform::DelayedCalls &m_calls;
    SidebarChevron *m_chevron;
};

// Whether any of texts is a wiki payload ("quorlin-wiki:" + id).
bool carriesWiki(const QStringList &texts);

} // namespace quorlin::ui::sidebar
