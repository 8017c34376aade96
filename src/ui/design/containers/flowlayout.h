#pragma once

#include <QLayout>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <optional>

namespace quorlin::ui::design {

// Places its items left to right in rows, starting a new row when the next item would pass the
// width, like words in a paragraph (the tag and attachment chips). Items take their size hints;
// rows are top-aligned and as high as their highest item. An item that starts a row is never
// wrapped, even when it is wider than the width: it overflows and the parent clips it.
//
// The layout's contents margins go around the arrangement. Hidden widgets take no place.
//
// Threads: GUI thread only.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    // Where the items go for one width.
    struct Arrangement {
        QList<QPointF> origins; // top-left of each size, relative to the arrangement
        qreal width = 0;        // min(maxWidth, right edge of the widest row)
        qreal height = 0;       // bottom of the last row
    };

    // The one computation behind sizing and placing. An item wraps when it does not start its
    // row (x > 0, x counting the gap after the previous item) and x + its width > maxWidth; no
    // maxWidth keeps everything in one row.
    static Arrangement arrange(const QList<QSizeF> &sizes, std::optional<qreal> maxWidth,
                               qreal spacing, qreal lineSpacing);

    FlowLayout(qreal spacing, qreal lineSpacing, QWidget *parent = nullptr);
    ~FlowLayout() override;

    qreal horizontalGap() const { return m_spacing; }
    qreal lineGap() const { return m_lineSpacing; }

    void addItem(QLayoutItem *item) override;
    int count() const override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;

    // One row at its natural width.
    QSize sizeHint() const override;
    // The height of one row and no width: the width is the parent's to give.
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect &rect) override;

private:
    // The visible items and their size hints, in order.
    QList<QLayoutItem *> shownItems() const;
    Arrangement arrangeShown(const QList<QLayoutItem *> &shown,
                             std::optional<qreal> maxWidth) const;
    QSize withMargins(QSizeF content) const;

    QList<QLayoutItem *> m_items;
    qreal m_spacing;
    qreal m_lineSpacing;
};

} // namespace quorlin::ui::design
