/*
 * Lays out a failure message beside a warning symbol, with a retry button below, on a painted
 * card. The owner fills and reveals the row in one call to show(), and a press on the button comes
 * back as retryRequested(); the row neither retries nor hides itself. The message colour sits in
 * the label's palette and is renewed by applyColours() on each scheme change.
 */
#include "ui/chat/chatfailurerow.h"

#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/theme/designfont.h"
#include "ui/design/controls/quorlinbutton.h"
#include "ui/design/painted/symbolview.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quorlin::ui::chat {

using design::AppTheme;

const QString ChatFailureRow::retryTitle = QStringLiteral("다시 시도");

ChatFailureRow::ChatFailureRow(QWidget *parent)
    : QWidget(parent), m_message(new QLabel),
      m_retry(new design::QuorlinButton(retryTitle, design::QuorlinButtonStyle::solid(12.5)))
{
    setObjectName(QStringLiteral("chatFailureRow"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto *line = new QHBoxLayout;
    line->setSpacing(8);
    // The warning is a colour of its own in both schemes.
    line->addWidget(new design::SymbolView(QStringLiteral("exclamationmark.triangle"), 12,
                                           design::AdaptiveColor{AppTheme::warning, AppTheme::warning}),
                    0, Qt::AlignTop);
    m_message->setWordWrap(true);
    // Markup characters in a failure text appear as they are instead of being read as rich text.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_message->setFont(design::designFont(13));
    line->addWidget(m_message, 1, Qt::AlignTop);
    // The symbol and message get their parent here, when the line joins a layout that is installed
    // on this widget.
    column->addLayout(line);
    m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_retry->setCursor(Qt::PointingHandCursor);
    column->addWidget(m_retry, 0, Qt::AlignLeft);
    connect(m_retry, &QAbstractButton::clicked, this, &ChatFailureRow::retryRequested);
    design::followTheme(this);
    connect(&design::Appearance::shared(), &design::Appearance::schemeChanged, this, &ChatFailureRow::applyColours);
    // The signal only reports later changes, so the first colour is set by hand.
    applyColours();
}

void ChatFailureRow::applyColours()
{
    // A palette holds a plain colour, not a link to the theme; the rest of the label's palette is
    // kept.
    QPalette palette = m_message->palette();
    palette.setColor(QPalette::WindowText, AppTheme::textSecondary.current());
    m_message->setPalette(palette);
}

// Everything is set before the row becomes visible, so an earlier failure's text never flashes up.
// The retry button can be absent, or present but disabled.
void ChatFailureRow::show(const QString &text, bool offersRetry, bool retryEnabled)
{
    m_message->setText(text);
    m_retry->setVisible(offersRetry);
    m_retry->setEnabled(retryEnabled);
    // The qualified name picks the base version, which takes no arguments.
    QWidget::show();
}

void ChatFailureRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    design::paintCard(painter, QRectF(rect()), 11, AppTheme::border.current());
}

} // namespace quorlin::ui::chat
