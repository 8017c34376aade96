#pragma once

#include "ui/design/theme/themecolor.h"

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// A display-only text in a padded rounded rectangle with an optional fill and border: the
// common shape of the badge, tag chip and keycap. An empty text keeps one line's height, so the
// shape is still drawn. It takes no clicks or hover of its own.
//
// Threads: GUI thread only.
class PaddedLabel : public QWidget {
    Q_OBJECT

public:
    struct Look {
        qreal fontSize = 12;
        QFont::Weight weight = QFont::Normal;
        QSizeF padding;
        qreal radius = 0;
        bool singleLine = false; // elided on one line, else wrapping
        std::function<QColor()> textColor;
        std::function<QColor()> fill;   // empty: none
        std::function<QColor()> border; // empty: none; a 1-point stroke centred on the edge
        qreal tracking = 0;             // extra space after each character, in points
        // Set in the system's fixed-pitch font, so changing figures (a percentage) do not shift.
        bool monospacedDigits = false;
    };

    PaddedLabel(const QString &text, Look look, QWidget *parent = nullptr);

    // The look of plain one-line text: no padding, fill or border, elided when too narrow.
    static Look oneLine(qreal fontSize, QFont::Weight weight, AdaptiveColor color,
                        qreal tracking = 0);

    const QString &text() const { return m_text; }
    void setText(const QString &text);
    const Look &look() const { return m_look; }
    // Replaces the look (a footer hint turning into an error, for example).
    void setLook(Look look);
    // The text as drawn in the current width (elided for a one-line label).
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return !m_look.singleLine; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont font() const;

    QString m_text;
    Look m_look;
};

} // namespace quorlin::ui::design
