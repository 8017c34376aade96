#include "ui/palette/panefindbar.h"

#include "platform/keydisplay.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/painted/quorlinhairline.h"
#include "ui/design/controls/quorliniconbutton.h"
#include "ui/design/painted/symbolview.h"
#include "ui/palette/panefind.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

namespace quorlin::ui::palette {

using design::AppTheme;

const QString PaneFindBar::placeholderText = QStringLiteral("찾기");
const QString PaneFindBar::noMatchText = QStringLiteral("없음");
const QString PaneFindBar::closeLabel = QStringLiteral("닫기 (Esc)");

namespace {

QString keys(Qt::KeyboardModifiers modifiers)
{
    return platform::keydisplay::display(modifiers, Qt::Key_G);
}

} // namespace

PaneFindBar::PaneFindBar(PaneFind &find, QWidget *parent) : QWidget(parent), m_find(&find)
{
    setObjectName(QStringLiteral("paneFindBar"));
    setFixedWidth(barWidth);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 6, 6);
    row->setSpacing(6);
    row->addWidget(new design::SymbolView(QStringLiteral("magnifyingglass"), 12,
                                          AppTheme::textTertiary, this));
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholderText);
    m_field->setFont(design::designFont(13));
    m_field->setMinimumWidth(140);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; }"));
    m_field->installEventFilter(this);
    row->addWidget(m_field, 1);
    m_count = new QLabel(this);
    m_count->setFont(design::designFont(11.5));
    row->addWidget(m_count);
    row->addWidget(new design::QuorlinHairline(Qt::Vertical, 16));
    m_previous = new design::QuorlinIconButton(
        QStringLiteral("chevron.up"),
        QStringLiteral("이전 (%1)").arg(keys(Qt::ShiftModifier | Qt::ControlModifier)),
        design::IconButtonSize::small, design::IconButtonTint::secondary, false, std::nullopt, this);
    m_next = new design::QuorlinIconButton(QStringLiteral("chevron.down"),
                                           QStringLiteral("다음 (%1)").arg(keys(Qt::ControlModifier)),
                                           design::IconButtonSize::small,
                                           design::IconButtonTint::secondary, false, std::nullopt, this);
    m_close = new design::QuorlinIconButton(QStringLiteral("xmark"), closeLabel,
                                            design::IconButtonSize::small,
                                            design::IconButtonTint::secondary, false, std::nullopt, this);
    row->addWidget(m_previous);
    row->addWidget(m_next);
    row->addWidget(m_close);

    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 31));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);

    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (m_find)
            m_find->setQuery(text);
    });
    connect(m_previous, &QAbstractButton::clicked, this, [this] {
        if (m_find)
            m_find->step(-1);
    });
    connect(m_next, &QAbstractButton::clicked, this, [this] {
        if (m_find)
            m_find->step(1);
    });
    connect(m_close, &QAbstractButton::clicked, this, [this] {
        if (m_find)
            m_find->hide();
    });
    connect(&find, &PaneFind::changed, this, &PaneFindBar::refresh);
    m_focusRequest = find.focusRequest() - 1; // the first refresh takes the focus
    refresh();
}

QString PaneFindBar::countText(const QString &query, int current, int total)
{
    if (query.isEmpty())
        return {};
    if (total == 0)
        return noMatchText;
    return QStringLiteral("%1/%2").arg(current).arg(total);
}

void PaneFindBar::refresh()
{
    if (!m_find)
        return;
    if (m_field->text() != m_find->query())
        m_field->setText(m_find->query());
    m_count->setText(countText(m_find->query(), m_find->current(), m_find->total()));
    QPalette palette = m_count->palette();
    const bool warn = !m_find->query().isEmpty() && m_find->total() == 0;
    palette.setColor(QPalette::WindowText,
                     warn ? AppTheme::warning.toColor() : AppTheme::textTertiary.current());
    m_count->setPalette(palette);
    m_previous->setEnabled(m_find->total() > 0);
    m_next->setEnabled(m_find->total() > 0);
    if (m_find->focusRequest() != m_focusRequest && m_find->isVisible()) {
        m_focusRequest = m_find->focusRequest();
        m_field->setFocus(Qt::ShortcutFocusReason);
        m_field->selectAll();
    }
}

bool PaneFindBar::eventFilter(QObject *watched, QEvent *event)
{
    // Escape and Return belong to the field while it has the focus, not to window shortcuts.
    if (watched == m_field && event->type() == QEvent::ShortcutOverride) {
        const int pressed = static_cast<QKeyEvent *>(event)->key();
        if (pressed == Qt::Key_Escape || pressed == Qt::Key_Return || pressed == Qt::Key_Enter) {
            event->accept();
            return true;
        }
    }
    if (watched == m_field && event->type() == QEvent::KeyPress && m_find) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            m_find->step(key->modifiers() & Qt::ShiftModifier ? -1 : 1);
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            m_find->hide();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PaneFindBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, AppTheme::raisedSurface.current());
    painter.setPen(QPen(AppTheme::border.current(), 1));
    painter.drawPath(shape);
}

} // namespace quorlin::ui::palette
