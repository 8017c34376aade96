#include "ui/palette/commandpaletteview.h"

#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/quorlinhairline.h"
#include "ui/design/symbolicons.h"
#include "ui/design/symbolview.h"
#include "ui/palette/palettemodel.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace quorlin::ui::palette {

using design::AppTheme;

const QString CommandPaletteView::placeholderText = QStringLiteral("메모·위키·대화 검색…");
const QString CommandPaletteView::emptyText = QStringLiteral("결과가 없어요");

namespace {

constexpr int sideInset = 8;      // the list's content inset at the sides
constexpr int headerAbove = 10;
constexpr int headerBelow = 4;
constexpr int rowVertical = 7;

QColor tintOf(const QModelIndex &index, const PaletteModel &model)
{
    const PaletteItem &item = model.items().at(index.row());
    switch (item.tint) {
    case PaletteTint::accent:
        return AppTheme::accent().toColor();
    case PaletteTint::sourceType:
        return AppTheme::sourceTint(item.sourceType).toColor();
    case PaletteTint::secondary:
        break;
    }
    return AppTheme::textSecondary.current();
}

// Draws one row: its group's header above it when it opens a group, then symbol, title (and
// snippet) and meta on a rounded fill while highlighted.
class PaletteRowDelegate : public QStyledItemDelegate {
public:
    PaletteRowDelegate(const PaletteModel &model, QObject *parent)
        : QStyledItemDelegate(parent), m_model(model)
    {
    }

    static QFont headerFont()
    {
        QFont font = design::designFont(10.5, AppTheme::strongWeight);
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.42);
        return font;
    }
    static int headerHeight(const QModelIndex &index)
    {
        if (!index.data(PaletteModel::GroupHeaderRole).isValid())
            return 0;
        return headerAbove + QFontMetrics(headerFont()).height() + headerBelow;
    }
    static int rowHeight(const QModelIndex &index)
    {
        int text = QFontMetrics(design::designFont(13.5)).height();
        if (index.data(PaletteModel::SnippetRole).isValid())
            text += 1 + QFontMetrics(design::designFont(11.5)).height();
        return std::max(22, text) + 2 * rowVertical;
    }

    QSize sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        return {CommandPaletteView::panelWidth - 2 * sideInset, headerHeight(index) + rowHeight(index)};
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect full = option.rect.adjusted(sideInset, 0, -sideInset, 0);
        const int header = headerHeight(index);
        if (header > 0) {
            painter->setFont(headerFont());
            painter->setPen(AppTheme::textTertiary.current());
            const QRect headerRect(full.left() + 14, full.top() + headerAbove, full.width() - 28,
                                   header - headerAbove - headerBelow);
            painter->drawText(headerRect, Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(PaletteModel::GroupHeaderRole).toString());
        }
        const QRect row(full.left(), full.top() + header, full.width(), full.height() - header);
        if (index.data(PaletteModel::HighlightedRole).toBool()) {
            QPainterPath fill;
            fill.addRoundedRect(QRectF(row), 8, 8);
            painter->fillPath(fill, AppTheme::hoverFill.current());
        }
        const QRect content = row.adjusted(8, rowVertical, -8, -rowVertical);
        const QRect symbol(content.left(), content.center().y() - 11, 22, 22);
        design::SymbolIcons::paint(*painter, symbol, 12, index.data(PaletteModel::SymbolRole).toString(),
                                   tintOf(index, m_model));
        int right = content.right();
        const QVariant meta = index.data(PaletteModel::MetaRole);
        if (meta.isValid()) {
            const QFont metaFont = design::designFont(11.5);
            const int width = QFontMetrics(metaFont).horizontalAdvance(meta.toString());
            painter->setFont(metaFont);
            painter->setPen(AppTheme::textTertiary.current());
            painter->drawText(QRect(right - width, content.top(), width, content.height()),
                              Qt::AlignRight | Qt::AlignVCenter, meta.toString());
            right -= width + 8;
        }
        const int textLeft = symbol.right() + 1 + 10;
        const QFont titleFont = design::designFont(13.5);
        const QFont snippetFont = design::designFont(11.5);
        const QVariant snippet = index.data(PaletteModel::SnippetRole);
        const int titleHeight = QFontMetrics(titleFont).height();
        const int snippetHeight = snippet.isValid() ? 1 + QFontMetrics(snippetFont).height() : 0;
        const int top = content.center().y() - (titleHeight + snippetHeight) / 2;
        const int width = std::max(0, right - textLeft);
        painter->setFont(titleFont);
        painter->setPen(AppTheme::textPrimary.current());
        painter->drawText(QRect(textLeft, top, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(titleFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                             Qt::ElideRight, width));
        if (snippet.isValid()) {
            painter->setFont(snippetFont);
            painter->setPen(AppTheme::textSecondary.current());
            painter->drawText(QRect(textLeft, top + titleHeight + 1, width, snippetHeight - 1),
                              Qt::AlignLeft | Qt::AlignVCenter,
                              QFontMetrics(snippetFont).elidedText(snippet.toString(), Qt::ElideRight, width));
        }
        painter->restore();
    }

private:
    const PaletteModel &m_model;
};

// The small outlined "esc" key label.
class KeyCap : public QLabel {
public:
    KeyCap(const QString &text, QWidget *parent) : QLabel(text, parent)
    {
        setFont(design::designFont(11, AppTheme::labelWeight));
        setContentsMargins(6, 2, 6, 2);
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, AppTheme::textTertiary.current());
        setPalette(colours);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath outline;
            outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
            painter.setPen(QPen(AppTheme::border.current(), 1));
            painter.drawPath(outline);
        }
        QLabel::paintEvent(event);
    }
};

} // namespace

CommandPaletteView::CommandPaletteView(PaletteModel &model, QWidget *parent)
    : QWidget(parent), m_model(&model)
{
    setObjectName(QStringLiteral("commandPalette"));
    setMaximumWidth(panelWidth);
    resize(panelWidth, 0);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *search = new QWidget(this);
    auto *row = new QHBoxLayout(search);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(10);
    row->addWidget(new design::SymbolView(QStringLiteral("magnifyingglass"), 14, AppTheme::textTertiary, search));
    m_field = new QLineEdit(model.query(), search);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholderText);
    m_field->setFont(design::designFont(15));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    // Whoever gives the panel the focus gives it to the field, where the keys are handled.
    setFocusProxy(m_field);
    row->addWidget(new KeyCap(QStringLiteral("esc"), search));
    column->addWidget(search);
    m_headerHeight = search->sizeHint().height() + 1;
    column->addWidget(new design::QuorlinHairline(this));

    // The list keeps off the rounded corners: padded at the bottom, its scroll bar inset.
    auto *listHolder = new QWidget(this);
    auto *listColumn = new QVBoxLayout(listHolder);
    listColumn->setContentsMargins(0, 0, 6, sideInset);
    m_list = new QListView(listHolder);
    m_list->setModel(&model);
    m_list->setItemDelegate(new PaletteRowDelegate(model, m_list));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setUniformItemSizes(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    m_list->viewport()->installEventFilter(this);
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setAutoFillBackground(false);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    listColumn->addWidget(m_list);
    column->addWidget(listHolder, 1);
    m_empty = new QLabel(emptyText, this);
    m_empty->setFont(design::designFont(13));
    m_empty->setAlignment(Qt::AlignCenter);
    // 30 above and below the line.
    m_empty->setFixedHeight(QFontMetrics(m_empty->font()).height() + 60);
    QPalette emptyColours = m_empty->palette();
    emptyColours.setColor(QPalette::WindowText, AppTheme::textTertiary.current());
    m_empty->setPalette(emptyColours);
    column->addWidget(m_empty);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 51));
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 8);
    setGraphicsEffect(shadow);

    connect(m_field, &QLineEdit::textEdited, &model, &PaletteModel::setQuery);
    connect(&model, &QAbstractItemModel::modelReset, this, &CommandPaletteView::rowsChanged);
    connect(&model, &PaletteModel::highlightChanged, this, &CommandPaletteView::highlightChanged);
    connect(m_list, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        if (m_model)
            m_model->choose(index.row());
    });
    rowsChanged();
}

QSize CommandPaletteView::sizeHint() const
{
    int height = m_headerHeight;
    if (m_model && m_model->rowCount() > 0) {
        int rows = sideInset + 2;
        for (int i = 0; i < m_model->rowCount(); ++i)
            rows += m_list->sizeHintForIndex(m_model->index(i)).height();
        height += rows;
    } else {
        height += m_empty->sizeHint().height();
    }
    return {panelWidth, std::min(height, maximumPanelHeight)};
}

void CommandPaletteView::rowsChanged()
{
    const bool hasRows = m_model && m_model->rowCount() > 0;
    m_list->parentWidget()->setVisible(hasRows);
    m_empty->setVisible(!hasRows);
    // The panel keeps its top edge and fits its rows.
    resize(width(), sizeHint().height());
    updateGeometry();
}

void CommandPaletteView::highlightChanged(int row, bool scroll)
{
    m_list->viewport()->update();
    if (!scroll || !m_model || row < 0 || row >= m_model->rowCount())
        return;
    // Where the list would centre the row, reached over the quick animation.
    QScrollBar *bar = m_list->verticalScrollBar();
    const int from = bar->value();
    m_list->scrollTo(m_model->index(row), QAbstractItemView::PositionAtCenter);
    const int to = bar->value();
    const int duration = AppTheme::durationMs(AppTheme::quickAnimation);
    if (m_scroll)
        m_scroll->stop();
    if (from == to || duration <= 0)
        return;
    bar->setValue(from);
    m_scroll = new QPropertyAnimation(bar, "value", this);
    m_scroll->setDuration(duration);
    m_scroll->setStartValue(from);
    m_scroll->setEndValue(to);
    m_scroll->setEasingCurve(QEasingCurve::InOutQuad);
    m_scroll->start(QAbstractAnimation::DeleteWhenStopped);
}

void CommandPaletteView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::PopupFocusReason);
}

bool CommandPaletteView::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_model)
        return QWidget::eventFilter(watched, event);
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter
            || key == Qt::Key_Up || key == Qt::Key_Down) {
            event->accept();
            return true;
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
        case Qt::Key_Up:
            m_model->moveHighlight(-1);
            return true;
        case Qt::Key_Down:
            m_model->moveHighlight(1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            m_model->activateHighlighted();
            return true;
        case Qt::Key_Escape:
            m_model->dismiss();
            return true;
        default:
            break;
        }
    }
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseMove) {
        const QPoint at = static_cast<QMouseEvent *>(event)->position().toPoint();
        const QModelIndex index = m_list->indexAt(at);
        if (index.isValid())
            m_model->hover(index.row(), m_list->viewport()->mapTo(window(), at));
    }
    return QWidget::eventFilter(watched, event);
}

void CommandPaletteView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 14, 14);
    painter.fillPath(shape, AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::dialogBorder.current(), 0.5));
    painter.drawPath(shape);
}

// A click on the panel stays with it instead of reaching the dimming behind.
void CommandPaletteView::mousePressEvent(QMouseEvent *event) { event->accept(); }

} // namespace quorlin::ui::palette
