#pragma once

#include "platform/delayedcalls.h"
#include "ui/chat/clockphasedwidget.h"

#include <QWidget>

#include <chrono>
#include <memory>

namespace quorlin::ui::chat {

class StreamingCursor;
class StreamingTextView;
class ThinkingIndicator;

// The answer being generated, under the stored messages: the header (the accent "sparkles" tile
// and "Quorlin"), then the thinking dots while the display text is empty, else the rendered
// text (14.5 points, lines ×1.72) followed by the blinking cursor. A text that extends the last
// one adds to what is drawn. Texts are drawn at most once per screen frame: the first at once,
// those given within a frame of a drawing together when that frame ends, since no screen shows
// the states in between. Pieces come that fast in bursts, and when the GUI thread, on a busy
// machine, finds several queued at once.
//
// Threads: GUI thread only.
class StreamingAnswerView : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal bodySize = 14.5;
    static constexpr qreal lineHeightMultiple = 1.72;
    static constexpr std::chrono::milliseconds frameInterval{16};

    StreamingAnswerView(QString dataRoot, ClockPhasedWidget::Clock clock, platform::DelayedCalls *calls,
                        QWidget *parent = nullptr);

    // The display text (already cleaned); empty shows the dots.
    void setDisplayText(const QString &text);

    ThinkingIndicator *thinkingIndicator() const { return m_thinking; }
    StreamingTextView *textView() const { return m_text; }
    StreamingCursor *cursor() const { return m_cursor; }

private:
    void drawText();

    platform::DelayedCalls *m_calls;
    ThinkingIndicator *m_thinking;
    QWidget *m_body;
    StreamingTextView *m_text;
    StreamingCursor *m_cursor;
    QString m_displayText; // the display text given last
    bool m_held = false; // given since the last drawing, within its frame
    std::shared_ptr<platform::DelayedCalls::Call> m_frame; // the frame of the last drawing
};

// The header of an answer: the 20-point accent tile with "sparkles" and "Quorlin".
QWidget *makeAnswerHeader(QWidget *parent = nullptr);

} // namespace quorlin::ui::chat
