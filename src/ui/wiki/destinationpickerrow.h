#pragma once

#include <QAbstractButton>

namespace quorlin::ui::design {
class QuorlinHoverHighlight;
}

namespace quorlin::ui::wiki {

// One row of a destination picker, clickable over its whole rectangle: an existing page (book
// symbol, title, an optional hit caption; tinted when selected, with the hover highlight) or a
// page to create ("‘title’ 새 위키로", always accent-tinted, outlined when selected, an optional
// caption such as "추천 이름"). The title stays on one line, elided when the row is narrower.
//
// Threads: GUI thread only.
class DestinationPickerRow : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { existing, newPage };

    static constexpr qreal titleSize = 12.5;
    static constexpr qreal captionSize = 11.5;

    DestinationPickerRow(Kind kind, const QString &label, const QString &caption, bool selected,
                         QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    const QString &label() const { return m_label; }
    const QString &caption() const { return m_caption; }
    bool isSelected() const { return m_selected; }
    // The symbol drawn at the leading edge.
    QString symbol() const;
    // The label as drawn in the current width.
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont labelFont() const;
    QFont captionFont() const;
    QRectF labelRect() const;

    Kind m_kind;
    QString m_label;
    QString m_caption;
    bool m_selected;
    design::QuorlinHoverHighlight *m_highlight = nullptr;
};

} // namespace quorlin::ui::wiki
