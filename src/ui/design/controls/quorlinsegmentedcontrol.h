#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace quorlin::ui::design {

class FadeProgress;

// One segment: the value it stands for (its identity) and the text shown.
struct QuorlinSegment {
    QVariant value;
    QString label;
};

// A row of labelled segments on a rounded track; the segment whose value equals selection() is
// drawn selected. Pressing a segment emits selectionChosen with its value (also when it is
// already selected) and shows it selected; the caller owns the value and sets it back with
// setSelection when it changes elsewhere. The old fill fades out and the new one fades in.
//
// The control is as wide as its segments (each at its natural size, never truncated) and does
// not stretch.
//
// Threads: GUI thread only.
class QuorlinSegmentedControl : public QWidget {
    Q_OBJECT

public:
    explicit QuorlinSegmentedControl(QWidget *parent = nullptr);

    // Replaces the segments. Refused (false, a log line, the previous segments kept) when two
    // segments share a value, since segments are told apart by value.
    bool setSegments(const QList<QuorlinSegment> &segments);
    const QList<QuorlinSegment> &segments() const { return m_segments; }

    QVariant selection() const { return m_selection; }
    // A value no segment has selects none.
    void setSelection(const QVariant &value);
    // The index of the selected segment, or -1.
    int selectedIndex() const;
    // A segment's padded label, the area that takes its clicks.
    QRect segmentRect(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

Q_SIGNALS:
    void selectionChosen(const QVariant &value);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int segmentAt(const QPoint &point) const;
    void layoutSegments();
    void syncFades(bool animate);

    QList<QuorlinSegment> m_segments;
    QList<FadeProgress *> m_fades;
    QList<QRect> m_rects;
    QVariant m_selection;
    int m_pressed = -1;
};

} // namespace quorlin::ui::design
