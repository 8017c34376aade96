#pragma once

#include "ui/design/theme/themecolor.h"
#include "ui/sidebar/sidebarrow.h"

#include <QString>

namespace quorlin::ui::sidebar {

// A row of one line of text (13 points), with an optional symbol before it: the root memos'
// "더 보기" toggle, the folder hits of the tree's search and the empty tree's new-memo link.
//
// GUI thread only.
class SidebarTextRow : public SidebarRow {
    Q_OBJECT

public:
    SidebarTextRow(const QString &symbol, const QString &text, Qt::TextElideMode elide,
                   QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    // The text's colour (secondary unless set).
    void setColor(design::AdaptiveColor color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    QString m_text;
    Qt::TextElideMode m_elide;
    design::AdaptiveColor m_color;
};

} // namespace quorlin::ui::sidebar
