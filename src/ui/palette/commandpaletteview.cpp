#include "ui/palette/commandpaletteview.h"

#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/panelshadoweffect.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/painted/symbolicons.h"
#include "ui/design/painted/symbolview.h"
#include "ui/palette/palettekeycap.h"
#include "ui/palette/palettemodel.h"
#include "ui/palette/paletterowdelegate.h"

#include <QApplication>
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

#include <algorithm>

namespace quorlin::ui::palette {

using design::AppTheme;

namespace {

// The keys the palette acts on itself, also while Return waits.
bool isPaletteKey(int key)
{
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up
           || key == Qt::Key_Down;
}

// A key's text that types something: no control character (a line break, a tab, Ctrl+letter).
bool isTypedText(const QString &text)
{
    return !text.isEmpty()
           && std::none_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

const QString CommandPaletteView::placeholderText = QStringLiteral("메모·위키·대화 검색…");
const QString CommandPaletteView::emptyText = QStringLiteral("결과가 없어요");
const QString CommandPaletteView::searchingText = QStringLiteral("찾는 중…");
const QString CommandPaletteView::finishingText = QStringLiteral("찾는 중… 찾으면 바로 열어요");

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
    row->addWidget(new PaletteKeycap(QStringLiteral("esc"), search));
    column->addWidget(search);
    m_headerHeight = search->sizeHint().height() + 1;
    column->addWidget(new design::QuorlinHairline(this));

    // The list keeps off the rounded corners: padded at the bottom, its scroll bar inset.
    auto *listHolder = new QWidget(this);
    auto *listColumn = new QVBoxLayout(listHolder);
    listColumn->setContentsMargins(0, 0, 6, PaletteRowDelegate::sideInset);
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
    QPalette emptyColours = m_empty->palette();
    emptyColours.setColor(QPalette::WindowText, AppTheme::textTertiary.current());
    m_empty->setPalette(emptyColours);
    column->addWidget(m_empty);

    setGraphicsEffect(new design::PanelShadowEffect(14, QColor(0, 0, 0, 51), 32, QPointF(0, 8), this));

    connect(m_field, &QLineEdit::textEdited, &model, &PaletteModel::setQuery);
    connect(&model, &QAbstractItemModel::modelReset, this, &CommandPaletteView::rowsChanged);
    connect(&model, &PaletteModel::highlightChanged, this, &CommandPaletteView::highlightChanged);
    connect(&model, &PaletteModel::waitingChanged, this, &CommandPaletteView::waitEnded);
    // Before the window's own handlers, which open the choice's screen.
    connect(&model, &PaletteModel::chosen, this, &CommandPaletteView::forwardHeldKeys);
    connect(&model, &PaletteModel::dismissed, this, [this] { m_held.clear(); });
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
        int rows = PaletteRowDelegate::sideInset + 2;
        for (int i = 0; i < m_model->rowCount(); ++i)
            rows += m_list->sizeHintForIndex(m_model->index(i)).height();
        height += rows;
        if (!m_empty->isHidden())
            height += m_empty->minimumHeight();
    } else {
        height += m_empty->sizeHint().height();
    }
    return {panelWidth, std::min(height, maximumPanelHeight)};
}

void CommandPaletteView::rowsChanged()
{
    const bool hasRows = m_model && m_model->rowCount() > 0;
    const bool waits = m_model && m_model->choosesWhenIndexed();
    const bool searching = m_model && m_model->isSearching();
    m_list->parentWidget()->setVisible(hasRows);
    // Never "결과가 없어요" before the whole index was searched.
    m_empty->setText(waits ? finishingText : searching ? searchingText : emptyText);
    // 30 above and below the line in place of the rows, 10 below them.
    m_empty->setFixedHeight(QFontMetrics(m_empty->font()).height() + (hasRows ? 20 : 60));
    m_empty->setVisible(!hasRows || waits || searching);
    // The panel keeps its top edge and fits its rows.
    resize(width(), sizeHint().height());
    updateGeometry();
}

void CommandPaletteView::waitEnded()
{
    rowsChanged();
    if (!m_model || m_model->choosesWhenIndexed() || m_held.empty())
        return;
    // Nothing was chosen (else forwardHeldKeys took them): the keys were typed into the palette.
    const std::vector<std::unique_ptr<QEvent>> held = std::move(m_held);
    for (const std::unique_ptr<QEvent> &event : held)
        QCoreApplication::sendEvent(m_field, event.get());
}

void CommandPaletteView::forwardHeldKeys()
{
    if (m_held.empty())
        return;
    // Sent once the choice's screen was asked for, to whatever has the focus then: the window
    // holds keys typed until that screen is made and hands them over.
    auto held = std::make_shared<std::vector<std::unique_ptr<QEvent>>>(std::move(m_held));
    m_held.clear();
    QMetaObject::invokeMethod(window(), [held] {
        for (const std::unique_ptr<QEvent> &event : *held) {
            QWidget *target = QApplication::focusWidget();
            if (!target)
                target = QApplication::activeWindow();
            if (target)
                QCoreApplication::sendEvent(target, event.get());
        }
    }, Qt::QueuedConnection);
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
    if (watched == m_field && event->type() == QEvent::ShortcutOverride
        && isPaletteKey(static_cast<QKeyEvent *>(event)->key())) {
        event->accept();
        return true;
    }
    if (watched == m_field && m_model->choosesWhenIndexed()) {
        // Return is waiting for its row. The palette's own keys still act on it below; the text
        // typed meanwhile is for the screen it opens, and every other key is dropped: held, a
        // second Return or an arrow would reach that screen's text as a line break or a move.
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (isPaletteKey(key->key()))
                break;
            if (isTypedText(key->text()))
                m_held.emplace_back(event->clone());
            return true;
        }
        case QEvent::InputMethod:
            m_held.emplace_back(event->clone());
            return true;
        default:
            break;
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
