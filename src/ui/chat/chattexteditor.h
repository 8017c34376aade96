#pragma once

#include "ui/editors/dropignoringtextview.h"

namespace quorlin::ui::chat {

// The growing question field of the chat box: plain text at 14 points, one to ten lines high
// (each line the font's line spacing rounded up), then it scrolls and follows the caret.
//
// Enter asks to send (submitRequested) and never inserts a line; Shift+Enter inserts one. Enter
// during an input-method composition commits the syllable first and asks on the next turn, so
// the owner reads the text with the syllable in it. What sending means, and whether it happens,
// is the owner's to decide when it hears the request: it always reads its state of that moment.
//
// The text is the owner's: setText() replaces the shown text only when it differs (the caret
// survives an update that typing caused), and every change the user makes, each preedit step
// included, is reported through textEdited(). Raising the focus token focuses the field once.
//
// Threads: GUI thread only.
class ChatTextEditor : public editors::DropIgnoringTextView {
    Q_OBJECT

public:
    static constexpr int maximumLines = 10;

    explicit ChatTextEditor(QWidget *parent = nullptr);

    // The system font at 14 points.
    static QFont editorFont();
    // One line: the editor font's line spacing rounded up to a whole pixel.
    static int lineHeight();

    QString text() const { return composedText(); }
    void setText(const QString &text);
    // Focuses the field on the next turn when token differs from the last one acted on (0 at
    // first, so a new field does not take the focus by itself).
    void setFocusToken(int token);
    // The height the text wants, between one and ten lines.
    int contentHeight() const { return m_contentHeight; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void textEdited(const QString &text);
    void submitRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void recalculateHeight();

    int m_contentHeight;
    int m_lastFocusToken = 0;
    bool m_settingText = false;
};

} // namespace quorlin::ui::chat
