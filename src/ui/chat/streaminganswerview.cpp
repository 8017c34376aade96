/*
 * Builds the answer's column and limits how often its text is drawn. A text enters through
 * setDisplayText, which switches between the dots and the body, then either draws at once or marks
 * the text as held while m_frame is set. drawText sets m_frame again after each drawing, and the
 * delayed call it starts clears m_frame and draws the latest held text.
 */
#include "ui/chat/streaminganswerview.h"

#include "ui/chat/streamingcursor.h"
#include "ui/chat/streamingtextview.h"
#include "ui/chat/thinkingindicator.h"
#include "ui/design/theme/appearance.h"
#include "ui/design/theme/apptheme.h"
#include "ui/design/labels/paddedlabel.h"
#include "ui/design/painted/symboltile.h"
#include "ui/design/theme/themedwidgets.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include <utility>

namespace quorlin::ui::chat {

using design::AppTheme;

QWidget *makeAnswerHeader(QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The accent at 9 % (light) or 14 % (dark) behind the sparkles.
    const auto accent = [] { return AppTheme::accent().toColor(); };
    // Passed on as a function, so each call reads the accent and scheme of that moment.
    const auto tint = [accent] {
        QColor fill = accent();
        fill.setAlphaF(design::Appearance::shared().scheme() == design::ColorScheme::dark ? 0.14 : 0.09);
        return fill;
    };
    row->addWidget(new design::SymbolTile({.side = 20, .radius = 6, .fill = tint,
                                           .symbol = QStringLiteral("sparkles"), .symbolSize = 12,
                                           .symbolColor = accent}),
                   0, Qt::AlignVCenter);
    auto *name = new design::PaddedLabel(
        QStringLiteral("Quorlin"), design::PaddedLabel::oneLine(12, AppTheme::emphasisWeight, AppTheme::textSecondary));
    name->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return header;
}

// The child widgets start without a parent; adding them to the layouts of this view and of m_body
// gives them their owners.
StreamingAnswerView::StreamingAnswerView(QString dataRoot, ClockPhasedWidget::Clock clock,
                                         platform::DelayedCalls *calls, QWidget *parent)
    : QWidget(parent),
      m_calls(calls ? calls : &platform::DelayedCalls::system()),
      m_thinking(new ThinkingIndicator(clock, calls)),
      m_body(new QWidget),
      m_text(new StreamingTextView(std::move(dataRoot), bodySize, lineHeightMultiple)),
      m_cursor(new StreamingCursor(clock, calls))
{
    setObjectName(QStringLiteral("streamingAnswer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(makeAnswerHeader());
    column->addWidget(m_thinking, 0, Qt::AlignLeft);
    auto *body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(4);
    body->addWidget(m_text);
    body->addWidget(m_cursor, 0, Qt::AlignLeft);
    column->addWidget(m_body);
    setDisplayText(QString());
}

// Only the newest text is kept: with texts at 0, 5 and 12 ms, the first is drawn at once, the
// third when the frame ends, and the second never. An empty text also clears m_held, so a text
// still waiting is not drawn behind the dots.
void StreamingAnswerView::setDisplayText(const QString &text)
{
    const bool thinking = text.isEmpty();
    m_thinking->setVisible(thinking);
    m_body->setVisible(!thinking);
    m_displayText = text;
    m_held = !thinking && m_frame != nullptr;
    if (!thinking && !m_frame)
        drawText();
}

void StreamingAnswerView::drawText()
{
    // A change of the text's height reaches the layouts through its chunks.
    m_text->setMarkdown(m_displayText);
    m_frame = m_calls->callLater(frameInterval, this, [this] {
        // Cleared even when nothing is held; otherwise every later text would be held with no call
        // left to draw it.
        m_frame.reset();
        if (std::exchange(m_held, false))
            drawText();
    });
}

} // namespace quorlin::ui::chat
