#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace quorlin::ui::design {

// The symbols the screens name (magnifyingglass, xmark.circle.fill, note.text, …) drawn from the
// freedesktop icon theme (Breeze), tinted to one colour. A symbol "at N points" is drawn in an
// N × N square.
//
// An unknown name, or a name whose icon the theme lacks, draws a fallback (a small ring in the
// colour) and logs one warning per name for the process.
//
// Threads: GUI thread only.
class SymbolIcons {
public:
    // The freedesktop icon name for a symbol name; empty when the symbol is unknown.
    static QString themeIconName(const QString &symbol);
    // Every known symbol name, sorted.
    static QStringList symbolNames();
    // Whether the theme has an icon for the symbol (false for unknown names).
    static bool isAvailable(const QString &symbol);

    // The symbol as a side × side pixmap (logical pixels) at the device pixel ratio, every
    // visible pixel in `color` (its alpha included). The fallback when unavailable.
    static QPixmap pixmap(const QString &symbol, qreal side, const QColor &color,
                          qreal devicePixelRatio = 1.0);
    // Draws the symbol centred in `rect` at the side `side`.
    static void paint(QPainter &painter, const QRectF &rect, qreal side, const QString &symbol,
                      const QColor &color);

    // How many warnings have been logged for missing symbols (tests).
    static int warningCount();
};

} // namespace quorlin::ui::design
