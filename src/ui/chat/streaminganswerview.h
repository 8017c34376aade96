#pragma once

#include "ui/chat/clockphasedwidget.h"

#include <QWidget>

namespace quorlin::ui::chat {

class StreamingCursor;
class StreamingTextView;
class ThinkingIndicator;

// The answer being generated, under the stored messages: the header (the accent "sparkles" tile
// and "Quorlin"), then the thinking dots while the display text is empty, else the rendered
// text (14.5 points, lines ×1.72) followed by the blinking cursor. A text that extends the last
// one adds to what is drawn.
//
// Threads: GUI thread only.
class StreamingAnswerView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal bodySize = 14.5;
    static constexpr qreal lineHeightMultiple = 1.72;

    StreamingAnswerView(QString dataRoot, ClockPhasedWidget::Clock clock, platform::DelayedCalls *calls,
                        QWidget *parent = nullptr);

    // The display text (already cleaned); empty shows the dots.
    void setDisplayText(const QString &text);

    ThinkingIndicator *thinkingIndicator() const { return m_thinking; }
    StreamingTextView *textView() const { return m_text; }
    StreamingCursor *cursor() const { return m_cursor; }

private:
    ThinkingIndicator *m_thinking;
    QWidget *m_body;
    StreamingTextView *m_text;
    StreamingCursor *m_cursor;
};

// The header of an answer: the 20-point accent tile with "sparkles" and "Quorlin".
QWidget *makeAnswerHeader(QWidget *parent = nullptr);

} // namespace quorlin::ui::chat
