#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>

namespace quorlin::platform {

// The start-up probe's watch of vertical scroll bars (markScrollEnds in startupprobe.h): a bar
// is taken on when it is first shown or painted inside a scroll area, and from then on each move
// of the user's (the wheel, a drag) and each change of its value or range that brings it to the
// end of its range, or away from it, writes its mark at once. A move is noted as it starts,
// before the value follows: a list that builds rows as it nears its end grows within that
// change, before this watch (connected last) hears of it, so the new value would never be seen
// at the end. Widgets are read
// through the meta-object (QAbstractSlider's properties and signals), so this layer needs none.
// GUI thread only.
class ScrollEndProbe : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The program's list a bar scrolls: the scroll area's class when it is the program's own,
    // else the class of the widget it scrolls; empty for a slider outside any scroll area.
    static QByteArray ownerOf(const QObject *bar);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private Q_SLOTS:
    void barMoving();
    void barChanged();

private:
    // Marks the bar's stand when it differs from the last one noted.
    void note(QObject *bar, bool atEnd);

    struct Bar {
        QByteArray owner;
        bool atEnd = false;
    };
    QHash<QObject *, Bar> m_bars;
};

} // namespace quorlin::platform
