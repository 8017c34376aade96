/*
 * Lays out the card of one page, once, in the constructor, and hands clicks on to its owner. The
 * close, neighbour and open buttons each run a callback, and an empty callback does nothing. The
 * card never switches to another page: the view compares wikiId() with its selection and builds a
 * new panel when they differ. paintEvent draws just the shadow and the card's face, and the child
 * widgets draw the rest over it.
 */
#include "ui/wiki/wikigraphpanel.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/dotview.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/paintshapes.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/theme/themedwidgets.h"
#include "ui/wiki/wikigraphneighbourbutton.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace quorlin::ui::wiki {

using design::AppTheme;
using design::PaddedLabel;
using quorlin::wiki::WikiGraphScene;

WikiGraphPanel::WikiGraphPanel(const storage::Wiki &wiki, QColor dotColor,
                               const QList<WikiGraphScene::Neighbour> &neighbours,
                               Callbacks callbacks, QWidget *parent)
    : QWidget(parent), m_wikiId(wiki.id)
{
    setFixedWidth(panelWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 16); // 2 below for the shadow
    column->setSpacing(8);

    auto *header = new QHBoxLayout;
    header->setSpacing(6);
    header->addWidget(new design::DotView([dotColor] { return dotColor; }, 9), 0, Qt::AlignTop);
    auto *title = new QLabel(wiki.title);
    title->setFont(design::designFont(13.5, AppTheme::sectionWeight));
    title->setWordWrap(true);
    // Room for two lines and 2 spare: with a line spacing of 18 the title gets at most 38, and
    // further wrapped lines are cut off.
    title->setMaximumHeight(QFontMetrics(title->font()).lineSpacing() * 2 + 2);
    QPalette palette = title->palette();
    palette.setColor(QPalette::WindowText, AppTheme::textPrimary.current());
    title->setPalette(palette);
    header->addWidget(title, 1);
    auto *close = new QToolButton;
    close->setAutoRaise(true);
    close->setFixedSize(18, 18);
    close->setIcon(QIcon(design::SymbolIcons::pixmap(QStringLiteral("xmark"), 10,
                                                     AppTheme::textTertiary.current(), devicePixelRatioF())));
    close->setAccessibleName(QStringLiteral("닫기"));
    close->setCursor(Qt::PointingHandCursor);
    m_close = close;
    header->addWidget(close, 0, Qt::AlignTop);
    column->addLayout(header);

    // The summary is optional, so it is tested before it is dereferenced, and one of blanks alone
    // adds no row.
    if (wiki.summary && !wiki.summary->trimmed().isEmpty()) {
        auto *summary = new QLabel(*wiki.summary);
        summary->setFont(design::designFont(12.5));
        summary->setWordWrap(true);
        summary->setMaximumHeight(60); // three lines of 20 points
        QPalette secondary = summary->palette();
        secondary.setColor(QPalette::WindowText, AppTheme::textSecondary.current());
        summary->setPalette(secondary);
        column->addWidget(summary);
    }
    m_count = new PaddedLabel(WikiGraphScene::panelCountLine(wiki.memberCount, neighbours.size()),
                              PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
    column->addWidget(m_count);

    if (!neighbours.isEmpty()) {
        auto *list = new QVBoxLayout;
        list->setSpacing(0);
        // The order of the list is kept, so the caller decides which five appear. For 8 neighbours
        // i runs from 0 to 4 and the line after the buttons counts 3; for 2 it stops at 1 and that
        // line is not made.
        for (qsizetype i = 0; i < std::min<qsizetype>(neighbours.size(), shownNeighbours); ++i) {
            const WikiGraphScene::Neighbour &n = neighbours.at(i);
            auto *button = new WikiGraphNeighbourButton(n.wiki.title, WikiGraphScene::percentText(n.strength));
            // The callback and the id are copied into the handler because the list is only
            // borrowed, while clicks come after the constructor has returned.
            connect(button, &QAbstractButton::clicked, this, [select = callbacks.select, id = n.wiki.id] {
                if (select)
                    select(id);
            });
            list->addWidget(button);
            m_neighbours.append(button);
        }
        if (neighbours.size() > shownNeighbours) {
            m_more = new PaddedLabel(QStringLiteral("외 ") + QString::number(neighbours.size() - shownNeighbours)
                                         + QStringLiteral("개"),
                                     PaddedLabel::oneLine(11.5, QFont::Normal, AppTheme::textTertiary));
            list->addWidget(m_more);
        }
        column->addLayout(list);
    }
    m_open = new design::QuorlinButton(QStringLiteral("위키 열기"), design::QuorlinButtonStyle::solid(12.5));
    column->addWidget(m_open, 0, Qt::AlignLeft);

    connect(close, &QToolButton::clicked, this, [close = callbacks.close] {
        if (close)
            close();
    });
    // The whole page is copied, since the reference passed in need not live as long as the button.
    connect(m_open, &QAbstractButton::clicked, this, [open = callbacks.open, wiki] {
        if (open)
            open(wiki);
    });
    design::followTheme(this);
}

void WikiGraphPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // A soft shadow below the card.
    design::fillRoundedRect(painter, box.translated(0, 2), 12, QColor(0, 0, 0, 10));
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.setBrush(AppTheme::raisedSurface.current());
    // The bottom edge is drawn 2 higher than the box, which leaves a strip where the shadow shows.
    painter.drawRoundedRect(box.adjusted(0, 0, 0, -2), 12, 12);
}

} // namespace quorlin::ui::wiki
