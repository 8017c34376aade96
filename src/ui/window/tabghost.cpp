/*
 * Shows a floating copy of a tab's label that travels with the pointer during a drag. show()
 * builds a borderless top-level panel when there is none, otherwise updates the label if it
 * differs, then moves and raises the panel; hide() destroys it. Painting lays down shadow,
 * surface, border and elided title in that order, with the colours read from the theme at each
 * paint. The panel takes neither mouse input nor focus, so the drag beneath it goes on
 * undisturbed.
 */
#include "ui/window/tabghost.h"

#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"

#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::window {

using design::AppTheme;

namespace {

// The label in the middle of its transparent room, with a soft shadow falling into the room.
class TabGhostPanel : public QWidget {
public:
    TabGhostPanel(const QString &title, int width)
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint |
                               Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setWindowOpacity(0.95);
        setFixedSize(width + 2 * TabGhost::room, TabGhost::height + 2 * TabGhost::room);
        setLabel(title, width);
    }

    void setLabel(const QString &title, int width)
    {
        m_title = title;
        m_width = width;
        setAccessibleName(title);
        update();
    }
    QString title() const { return m_title; }
    int labelWidth() const { return m_width; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF label((width() - m_width) / 2.0, TabGhost::room, m_width, TabGhost::height);
        // Shadow: black at 22 %, about 10 of blur, 3 downwards, drawn as widening faint rings.
        painter.setPen(Qt::NoPen);
        // Each ring has alpha int(0.22 * 255 / 10) = 5 out of 255. The rings overlap, so ten
        // layers add up at the shadow's core while only the widest reaches the outer edge, which
        // makes the fade.
        for (int ring = 10; ring >= 1; --ring) {
            QColor shade(0, 0, 0, int(0.22 * 255 / 10.0));
            painter.setBrush(shade);
            painter.drawRoundedRect(label.translated(0, 3).adjusted(-ring, -ring, ring, ring),
                                    8 + ring, 8 + ring);
        }
        QPainterPath shape;
        shape.addRoundedRect(label, 8, 8);
        painter.fillPath(shape, AppTheme::surface.current());
        painter.setPen(QPen(AppTheme::border.current(), 1));
        painter.setBrush(Qt::NoBrush);
        // Half a pixel inwards keeps the 1 wide line inside the label's edge; the radius shrinks
        // from 8 to 7.5 to match.
        painter.drawRoundedRect(label.adjusted(0.5, 0.5, -0.5, -0.5), 7.5, 7.5);
        const QFont font = design::designFont(13, AppTheme::emphasisWeight);
        painter.setFont(font);
        painter.setPen(AppTheme::textPrimary.current());
        const QRectF text = label.adjusted(12, 0, -12, 0);
        painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetrics(font).elidedText(m_title, Qt::ElideRight, int(text.width())));
    }

private:
    QString m_title;
    int m_width = 0;
};

} // namespace

TabGhost::~TabGhost()
{
    hide();
}

void TabGhost::show(const QString &title, int width, const QPoint &globalPoint)
{
    if (!m_panel) {
        m_panel = new TabGhostPanel(title, width);
    } else {
        auto *panel = static_cast<TabGhostPanel *>(m_panel.data());
        if (panel->title() != title || panel->labelWidth() != width)
            panel->setLabel(title, width);
    }
    // The label sits in the middle of the panel, so centring the panel centres the label on the
    // point.
    m_panel->move(globalPoint - QPoint(m_panel->width() / 2, m_panel->height() / 2));
    m_panel->show();
    m_panel->raise();
}

void TabGhost::hide()
{
    if (m_panel) {
        m_panel->hide();
        delete m_panel.data();
    }
}

} // namespace quorlin::ui::window
