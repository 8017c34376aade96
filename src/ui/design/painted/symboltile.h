#pragma once

#include <QString>
#include <QWidget>

#include <functional>

namespace quorlin::ui::design {

// A symbol on a rounded, tinted square of its own: the head of the home page, an answer's mark,
// an empty screen's symbol, a lint suggestion's kind, a wiki row's books. The colours are asked
// at paint time (a colour made from the live accent follows it); repainted when the colour
// scheme or the accent changes.
//
// Threads: GUI thread only.
class SymbolTile : public QWidget {
    Q_OBJECT

public:
    struct Look {
        int side = 0; // the tile is side × side
        qreal radius = 0;
        std::function<QColor()> fill;
        QString symbol;
        qreal symbolSize = 0;
        std::function<QColor()> symbolColor;
    };

    // The symbol in the live accent on the accent's soft fill.
    static Look accentLook(int side, qreal radius, const QString &symbol, qreal symbolSize);

    explicit SymbolTile(Look look, QWidget *parent = nullptr);

    const QString &symbol() const { return m_look.symbol; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
};

} // namespace quorlin::ui::design
