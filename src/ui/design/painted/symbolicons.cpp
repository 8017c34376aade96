/*
 * Maps symbol names to theme icon names through a fixed table and renders the icons in a single
 * colour. Drawing runs from paint() to pixmap(), which gets its icon from themeIcon(); the first
 * call there also sets up the icon theme search for the process. A null icon leads to warnOnce()
 * and a drawn ring instead. The lookup map and the set of warned names are function-local statics
 * shared by all callers, while pixmaps are rendered anew on each call.
 */
#include "ui/design/painted/symbolicons.h"

#include "platform/log.h"
#include "ui/design/painted/paintshapes.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace quorlin::ui::design {

namespace {

// A row of the symbol table. The flag defaults to false, so only rows that need the disc spell it
// out.
struct SymbolEntry {
    const char *symbol;
    const char *iconName;
    // Drawn as a filled disc with the icon cut out of it, as the filled-circle symbols look;
    // tinting a multi-colour theme icon would flood its inner glyph instead.
    bool knockedOutOfDisc = false;
};

// One row per symbol a screen names; the icon names are freedesktop names that Breeze carries.
constexpr SymbolEntry symbolTable[] = {
    {"arrow.counterclockwise", "edit-undo"},
    {"arrow.down", "arrow-down"},
    {"arrow.down.circle.fill", "arrow-down", true},
    {"arrow.down.doc", "document-import"},
    {"arrow.left", "arrow-left"},
    {"arrow.right", "arrow-right"},
    {"arrow.triangle.2.circlepath", "view-refresh"},
    {"arrow.triangle.merge", "merge"},
    {"arrow.up", "arrow-up"},
    {"arrow.up.arrow.down", "view-sort"},
    {"bold", "format-text-bold"},
    {"book.closed", "help-contents"},
    {"books.vertical", "bookmarks"},
    {"bubble.left", "dialog-messages"},
    {"calendar", "view-calendar"},
    {"checklist", "view-task"},
    {"checkmark", "dialog-ok"},
    {"checkmark.circle.fill", "dialog-ok", true},
    {"chevron.down", "go-down"},
    {"chevron.left", "go-previous"},
    {"chevron.right", "go-next"},
    {"chevron.up", "go-up"},
    {"circle", "draw-circle"},
    {"clock", "clock"},
    {"command", "format-text-code"},
    {"doc", "text-x-generic"},
    {"doc.on.doc", "edit-copy"},
    {"doc.text", "document-preview"},
    {"ellipsis", "overflow-menu"},
    {"exclamationmark.circle", "emblem-important"},
    {"exclamationmark.circle.fill", "emblem-important"},
    {"exclamationmark.triangle", "dialog-warning"},
    {"externaldrive", "drive-harddisk"},
    {"folder", "folder"},
    {"folder.badge.plus", "folder-new"},
    {"folder.fill", "folder"},
    {"gearshape", "configure"},
    {"italic", "format-text-italic"},
    {"keyboard", "input-keyboard"},
    {"leaf", "games-config-background"},
    {"line.3.horizontal", "application-menu"},
    {"line.3.horizontal.decrease.circle", "view-filter"},
    {"link", "insert-link"},
    {"list.bullet", "format-list-unordered"},
    {"list.number", "format-list-ordered"},
    {"lock.shield", "security-high"},
    {"magnifyingglass", "edit-find"},
    {"mic", "audio-input-microphone"},
    {"note.text", "view-pim-notes"},
    {"paintbrush", "draw-brush"},
    {"paperclip", "mail-attachment"},
    {"pencil", "document-edit"},
    {"person.crop.circle", "user-identity"},
    {"person.crop.circle.badge.exclamationmark", "im-user-offline"},
    {"photo", "image-x-generic"},
    {"plus", "list-add"},
    {"plus.circle.fill", "list-add", true},
    {"plus.square.on.square", "tab-new"},
    {"point.3.connected.trianglepath.dotted", "network-connect"},
    {"sidebar.left", "view-left-close"},
    {"sidebar.right", "view-right-close"},
    {"sparkles", "tools-wizard"},
    {"square.and.arrow.down", "document-save"},
    {"square.and.pencil", "document-edit"},
    {"square.grid.2x2", "view-grid"},
    {"square.stack", "view-list-icons"},
    {"strikethrough", "format-text-strikethrough"},
    {"tags", "tag"},
    {"text.justify.leading", "format-justify-left"},
    {"text.quote", "format-text-blockquote"},
    {"textformat.size.ko", "format-font-size-more"},
    {"textformat.size.larger.ko", "format-font-size-more"},
    {"textformat.size.smaller.ko", "format-font-size-less"},
    {"trash", "edit-delete"},
    {"tray", "mail-folder-inbox"},
    {"waveform", "view-media-visualization"},
    {"xmark", "window-close"},
    {"xmark.circle.fill", "window-close", true},
};

// The index over symbolTable, built on first use. Its values point into the table, which lives as
// long as the process, so they never dangle. If a symbol were listed twice, the later row would
// win.
const QHash<QString, const SymbolEntry *> &symbolMap()
{
    static const QHash<QString, const SymbolEntry *> map = [] {
        QHash<QString, const SymbolEntry *> result;
        for (const SymbolEntry &entry : symbolTable)
            result.insert(QString::fromLatin1(entry.symbol), &entry);
        return result;
    }();
    return map;
}

// The names already warned about. warnOnce() fills the set and warningCount() reports its size, so
// both must use this one instance.
QSet<QString> &warnedSymbols()
{
    static QSet<QString> warned;
    return warned;
}

QIcon themeIcon(const QString &symbol)
{
    // The desktop may run no icon theme (or one without these names); Breeze fills the gaps.
    static const bool fallbackSet = [] {
        // Some platform plugins (offscreen, minimal) search only the resources; add the
        // freedesktop folders.
        QStringList paths = QIcon::themeSearchPaths();
        // The data folders are appended after the paths Qt already has, so those keep priority,
        // and a folder already listed is not added twice.
        for (const QString &data :
             QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
            const QString icons = data + QStringLiteral("/icons");
            if (!paths.contains(icons))
                paths.append(icons);
        }
        QIcon::setThemeSearchPaths(paths);
        // hicolor is the base theme that other icon themes fall back on, so it counts here as no
        // choice made. Any other name the desktop has set is kept.
        if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
            QIcon::setFallbackThemeName(QStringLiteral("breeze"));
        if (QIcon::themeName().isEmpty() || QIcon::themeName() == u"hicolor")
            QIcon::setThemeName(QStringLiteral("breeze"));
        return true;
    }();
    // The static exists only to run its lambda once, before the first icon lookup; its value is
    // never read.
    Q_UNUSED(fallbackSet);
    const QString name = SymbolIcons::themeIconName(symbol);
    // An unknown symbol gives a null icon without asking the theme, so callers handle it just like
    // an icon the theme lacks.
    return name.isEmpty() ? QIcon() : QIcon::fromTheme(name);
}

void warnOnce(const QString &symbol)
{
    if (warnedSymbols().contains(symbol))
        return;
    warnedSymbols().insert(symbol);
    logWarning(QStringLiteral("No icon for the symbol \"%1\"; drawing a placeholder").arg(symbol));
}

QPixmap fallbackPixmap(qreal side, const QColor &color, qreal dpr)
{
    // Rounded up to whole pixels, and at least 1, since a pixmap of zero size is null and cannot
    // be painted on.
    const int pixels = std::max(1, int(std::ceil(side * dpr)));
    QPixmap pixmap(pixels, pixels);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is a twelfth of the side but at least 1. At side 24 it is 2, and insetting the ring
    // by 2 puts the stroke's outer edge 1 point inside the pixmap, so it is not clipped.
    const qreal pen = std::max<qreal>(1, side / 12);
    painter.setPen(QPen(color, pen));
    painter.drawEllipse(QRectF(0, 0, side, side).adjusted(pen, pen, -pen, -pen));
    return pixmap;
}

} // namespace

QString SymbolIcons::themeIconName(const QString &symbol)
{
    // value() gives a null pointer for a name that is not in the map, which becomes the empty
    // string.
    const SymbolEntry *entry = symbolMap().value(symbol);
    return entry ? QString::fromLatin1(entry->iconName) : QString();
}

QStringList SymbolIcons::symbolNames()
{
    QStringList names = symbolMap().keys();
    // QHash keeps its keys in no particular order, so the sort is what makes the list stable.
    std::sort(names.begin(), names.end());
    return names;
}

bool SymbolIcons::isAvailable(const QString &symbol)
{
    // Only asks the theme; a missing icon is neither logged nor counted here.
    return !themeIcon(symbol).isNull();
}

QPixmap SymbolIcons::pixmap(const QString &symbol, qreal side, const QColor &color,
                            qreal devicePixelRatio)
{
    // A ratio of zero or below is taken as 1, so the pixel count below stays meaningful.
    const qreal dpr = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
    const QIcon icon = themeIcon(symbol);
    if (icon.isNull()) {
        warnOnce(symbol);
        return fallbackPixmap(side, color, dpr);
    }
    const int pixels = std::max(1, int(std::ceil(side * dpr)));
    QPixmap pixmap(pixels, pixels);
    // Set before the painter opens, so that all drawing below is in logical points: side 16 at
    // ratio 1.5 is 24 pixels across but is still painted as 16.
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    const SymbolEntry *entry = symbolMap().value(symbol);
    if (entry && entry->knockedOutOfDisc) {
        fillEllipse(painter, QRectF(0, 0, side, side), color);
        // The glyph at 60 % of the disc, cut out so the background shows through.
        const qreal inner = side * 0.6;
        // At side 20 the glyph is 12 wide and starts at 4, leaving an equal rim all round.
        const qreal offset = (side - inner) / 2;
        const int innerPixels = std::max(1, int(std::ceil(inner * dpr)));
        QPixmap glyph = icon.pixmap(QSize(innerPixels, innerPixels));
        // DestinationOut erases the disc where the glyph is opaque, so only the glyph's alpha
        // matters, not its colours. The disc has to be painted first.
        painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // The whole glyph is stretched to the inner square, because a QIcon may return a smaller
        // pixmap than the one asked for.
        painter.drawPixmap(QRectF(offset, offset, inner, inner), glyph, QRectF(glyph.rect()));
        return pixmap;
    }
    icon.paint(&painter, QRect(0, 0, int(std::ceil(side)), int(std::ceil(side))));
    // Keep the icon's shape (its alpha) and replace every colour with the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // This must follow the icon: SourceIn keeps colour only where something is already painted, so
    // on an empty pixmap it would leave nothing.
    painter.fillRect(QRectF(0, 0, side, side), color);
    return pixmap;
}

void SymbolIcons::paint(QPainter &painter, const QRectF &rect, qreal side, const QString &symbol,
                        const QColor &color)
{
    // Rendering at the device's own ratio keeps the symbol sharp on scaled screens.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap image = pixmap(symbol, side, color, dpr);
    // Only the centre of rect counts: a side of 16 in a 30 by 20 rect at the origin lands at 7, 2,
    // and a side larger than rect spills over its edges.
    const QRectF target(rect.center().x() - side / 2, rect.center().y() - side / 2, side, side);
    painter.drawPixmap(target, image, QRectF(image.rect()));
}

int SymbolIcons::warningCount()
{
    return int(warnedSymbols().size());
}

} // namespace quorlin::ui::design
