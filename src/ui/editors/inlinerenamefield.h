#pragma once

#include <QFont>
#include <QLineEdit>

namespace quorlin::ui::editors {

// The one-line field a memo title turns into for renaming in place (sidebar rows, the memo
// page's title): plain (no frame or background), placeholder "제목", starting with the initial
// title and taking the keyboard focus on the next turn of the event loop.
//
// It reports once in its life: Return or focus loss emit committed(text as typed, not trimmed),
// Escape emits cancelled(); afterwards it ignores further keys and focus changes until its owner
// removes it. A context menu or another window taking the focus is no focus loss here: the user
// has not left the field.
//
// Threads: GUI thread only.
class InlineRenameField : public QLineEdit {
    Q_OBJECT

public:
    InlineRenameField(const QString &initial, qreal fontSize, QFont::Weight weight,
                      QWidget *parent = nullptr);

    // Whether the field has reported.
    bool isFinished() const { return m_finished; }

Q_SIGNALS:
    void committed(const QString &text);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void commit();

    bool m_finished = false;
};

} // namespace quorlin::ui::editors
