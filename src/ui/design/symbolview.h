#pragma once

#include "ui/design/themecolor.h"

#include <QWidget>

namespace quorlin::ui::design {

// A symbol drawn at a point size in an adaptive colour, centred in its own square.
//
// Threads: GUI thread only.
class SymbolView : public QWidget {
    Q_OBJECT

public:
    SymbolView(const QString &symbol, qreal size, AdaptiveColor color, QWidget *parent = nullptr);

    const QString &symbol() const { return m_symbol; }
    void setSymbol(const QString &symbol);
    void setColor(AdaptiveColor color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_symbol;
    qreal m_size;
    AdaptiveColor m_color;
};

} // namespace quorlin::ui::design
