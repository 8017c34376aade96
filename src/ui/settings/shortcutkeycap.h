#pragma once

#include <QStringList>
#include <QWidget>

namespace quorlin::ui::settings {

// A key combination drawn as keycaps: one cap per leading modifier word and one for the rest
// (ShortcutCatalogue::keycaps), 3 points apart on one line, each in the 11.5-point medium
// fixed-pitch font on the raised surface with a hairline outline and radius 6. "단축키 없음" or
// "esc" is one cap; an empty text draws nothing.
//
// Threads: GUI thread only.
class ShortcutKeycap : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 3;

    explicit ShortcutKeycap(const QString &text, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    const QStringList &caps() const { return m_caps; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<QRect> capRects() const;

    QString m_text;
    QStringList m_caps;
};

} // namespace quorlin::ui::settings
