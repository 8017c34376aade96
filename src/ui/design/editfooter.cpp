#include "ui/design/editfooter.h"

#include "ui/design/apptheme.h"
#include "ui/design/designfont.h"
#include "ui/design/paddedlabel.h"
#include "ui/design/quorlinbutton.h"
#include "ui/design/quorlinhairline.h"
#include "ui/design/symbolview.h"
#include "ui/design/themedwidgets.h"

#include <QAbstractScrollArea>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace quorlin::ui::design {


EditFooter::EditFooter(const QString &hint, const QKeySequence &saveKey, QWidget *shortcutScope, QWidget *parent)
    : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 28, 0, 0);
    column->setSpacing(18);
    column->addWidget(new QuorlinHairline);
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *hintLabel = new PaddedLabel(hint, PaddedLabel::oneLine(12, QFont::Normal, AppTheme::textTertiary));
    hintLabel->setObjectName(QStringLiteral("footerHint"));
    row->addWidget(hintLabel, 1);
    m_cancel = new QuorlinButton(QStringLiteral("취소"), QuorlinButtonStyle::outline(12.5));
    m_save = new QuorlinButton(QStringLiteral("저장"), QuorlinButtonStyle::solid(12.5));
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    column->addLayout(row);
    connect(m_cancel, &QAbstractButton::clicked, this, &EditFooter::cancelRequested);
    connect(m_save, &QAbstractButton::clicked, this, &EditFooter::saveRequested);

    m_shortcut = new QShortcut(saveKey, shortcutScope ? shortcutScope : this);
    m_shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(m_shortcut, &QShortcut::activated, this, [this] {
        if (m_save->isEnabled())
            Q_EMIT saveRequested();
    });
}

void EditFooter::setSaveEnabled(bool enabled)
{
    m_save->setEnabled(enabled);
    m_shortcut->setEnabled(enabled);
}

ErrorLine::ErrorLine(qreal fontSize, QWidget *parent) : QWidget(parent)
{
    const AdaptiveColor red{AppTheme::danger, AppTheme::danger};
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    row->addWidget(new SymbolView(QStringLiteral("exclamationmark.triangle"), fontSize, red), 0,
                   Qt::AlignTop);
    // The red is the same in both schemes, so a fixed colour follows every theme change.
    m_label = new QLabel;
    m_label->setFont(designFont(fontSize));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::danger.toColor().name()));
    row->addWidget(m_label, 1);
    hide();
}

void ErrorLine::setError(const std::optional<QString> &text)
{
    m_label->setText(text.value_or(QString()));
    setVisible(text.has_value());
}

QString ErrorLine::text() const
{
    return m_label->text();
}

EditorFrame::EditorFrame(QWidget *child, int minimumHeight, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(child);
    if (auto *frame = qobject_cast<QFrame *>(child))
        frame->setFrameShape(QFrame::NoFrame);
    // The frame draws the background; the editor's own stays clear. No style sheet for that: it
    // would reach the editor's scroll bar too and draw it in the style sheets' plain look, with
    // arrow buttons, instead of the one every other list and page has.
    child->setAutoFillBackground(false);
    if (auto *area = qobject_cast<QAbstractScrollArea *>(child))
        area->viewport()->setAutoFillBackground(false);
    setMinimumHeight(minimumHeight);
    followTheme(this);
}

void EditorFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCard(painter, QRectF(rect()), 8, AppTheme::hairline.current());
}

} // namespace quorlin::ui::design
