#pragma once

#include <QStyledItemDelegate>

namespace quorlin::ui::palette {

class PaletteModel;

// Draws one row: its group's header above it when it opens a group, then symbol, title (and
// snippet) and meta on a rounded fill while highlighted.
//
// Threads: GUI thread only.
class PaletteRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int sideInset = 8; // the list's content inset at the sides

    PaletteRowDelegate(const PaletteModel &model, QObject *parent);

    static QFont headerFont();
    static int headerHeight(const QModelIndex &index);
    static int rowHeight(const QModelIndex &index);

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    const PaletteModel &m_model;
};

} // namespace quorlin::ui::palette
