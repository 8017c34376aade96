#pragma once

#include "ui/design/theme/themecolor.h"

#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// A symbol drawn at a point size, centred in its own square (or in the size it is given). Its
// colour is an adaptive one, or one asked at paint time (a colour made from the live accent
// follows it); repainted when the colour scheme or the accent changes.
//
// Threads: GUI thread only.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString &symbol, qreal size, AdaptiveColor color, QWidget *parent = nullptr);
    SymbolView(const QString &symbol, qreal size, std::function<QColor()> color,
               QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColor(AdaptiveColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    std::function<QColor()> m_color;
};

} // namespace quorlin::ui::design
