#pragma once

#include "workspace/libraryitem.h"

#include <QList>
#include <QWidget>

#include <functional>

class QAbstractButton;

namespace quorlin::ui::design {
class PaddedLabel;
}

namespace quorlin::ui::library {

// The path of a folder item as the page header's eyebrow: a crumb "전체 메모", then for each
// component a chevron and a crumb that opens that ancestor, the last component as plain text.
// Crumbs are plain buttons with a hover fill and the tooltip "<name> 로 올라가기".
//
// Threads: GUI thread only.
class FolderPathBar : public QWidget {
    Q_OBJECT

public:
    using Navigate = std::function<void(const workspace::LibraryItem &)>;

    FolderPathBar(const QString &path, Navigate navigate, QWidget *parent = nullptr);

    // The crumbs in order ("전체 메모" first) and the last component's text.
    const QList<QAbstractButton *> &crumbs() const { return m_crumbs; }
    design::PaddedLabel *currentLabel() const { return m_current; }
    int chevronCount() const { return m_chevrons; }

private:
    QList<QAbstractButton *> m_crumbs;
    design::PaddedLabel *m_current = nullptr;
    int m_chevrons = 0;
};

} // namespace quorlin::ui::library
