#pragma once

#include <QPlainTextEdit>
#include <QString>

namespace quorlin::ui::editors {

// A read-only view of a text too long to lay out or edit in one go (a memo body of millions of
// characters). setText() shows the first slice at once and adds the rest a slice per event-loop
// turn, so the window keeps painting and taking input while a long text comes in; the scroll bar
// grows as it does. Reading, selecting, copying and find in pane work on what is in so far and on
// the whole text once filled() was emitted. Slices end after a line break where one lies near
// their end, and never inside a surrogate pair.
//
// Threads: GUI thread only.
class LongTextReader : public QPlainTextEdit {
    Q_OBJECT

public:
    // Characters added per event-loop turn.
    static constexpr qsizetype sliceLength = 128 * 1024;

    explicit LongTextReader(QWidget *parent = nullptr);

    // Replaces the text; the old one stops coming in.
    void setText(const QString &text);
    // The whole text being shown (also while it is still coming in).
    const QString &text() const { return m_text; }
    bool isFilled() const { return m_filledUpTo >= m_text.size(); }

    // Where the slice starting at from ends in text.
    static qsizetype sliceEnd(const QString &text, qsizetype from, qsizetype length = sliceLength);

Q_SIGNALS:
    void filled();

private:
    void addSlice();

    QString m_text;
    qsizetype m_filledUpTo = 0;
    // Bumped by setText() so a slice queued for an older text does nothing.
    quint64 m_generation = 0;
};

} // namespace quorlin::ui::editors
