#pragma once

#include <QWidget>

namespace quorlin::ui::design {

class FadingShadow;

// The one transient notice: a dark capsule with an optional status symbol (a check in the
// toast green for success, a cross in the danger red for failure) and a white message that
// wraps without a line limit. It only draws: no timer, no dismissal, no animation, and it takes
// no mouse input, so clicks and hover reach what lies beneath. Where it stands and how long it
// stays belong to the host; a host fades it through its opacity, never through an opacity
// effect of its own: Qt cannot paint the toast's shadow effect inside another effect (each frame
// would begin a second painter on the same pixmap and draw nothing). It tells once when it is
// first drawn, so a host can count the toast's time from when it shows rather than from when it
// was asked for (a busy GUI thread may draw it seconds later).
//
// Threads: GUI thread only.
class QuorlinToast : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    enum class Kind { success, failure };

    QuorlinToast(const QString &message, bool showsCheck, Kind kind, QWidget *parent = nullptr);
    ~QuorlinToast() override;

    const QString &message() const { return m_message; }
    bool showsCheck() const { return m_showsCheck; }
    Kind kind() const { return m_kind; }
    // The opacity of the whole toast, shadow included: 0 … 1, 1 at first.
    qreal opacity() const;
    void setOpacity(qreal opacity);
    // The status symbol's name and colour for a kind.
    static QString symbolName(Kind kind);
    static QColor symbolColor(Kind kind);
    // Whether it has been drawn at least once (nothing is drawn while its opacity is 0).
    bool hasBeenDrawn() const { return m_drawn; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

Q_SIGNALS:
    // Once, after the first time it is drawn.
    void firstDrawn();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    qreal leadingWidth() const;

    QString m_message;
    bool m_showsCheck;
    Kind m_kind;
    FadingShadow *m_shadow;
    bool m_drawn = false;
};

} // namespace quorlin::ui::design
