#include "ui/editors/longtextreader.h"

#include "platform/threading.h"

#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

namespace quorlin::ui::editors {

LongTextReader::LongTextReader(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Nothing is typed, and an undo history would hold a second copy of the text.
    document()->setUndoRedoEnabled(false);
}

qsizetype LongTextReader::sliceEnd(const QString &text, qsizetype from, qsizetype length)
{
    const qsizetype size = text.size();
    if (size - from <= length)
        return size;
    qsizetype end = from + length;
    // Prefer the end of a line within the last quarter of the slice (looking no further back).
    const qsizetype quarter = length - length / 4;
    const qsizetype lineBreak = QStringView(text).sliced(from + quarter, length - quarter).lastIndexOf(u'\n');
    if (lineBreak >= 0)
        return from + quarter + lineBreak + 1;
    if (text.at(end - 1).isHighSurrogate())
        --end;
    return end;
}

void LongTextReader::setText(const QString &text)
{
    Q_ASSERT(quorlin::isGuiThread());
    ++m_generation;
    m_text = text;
    m_filledUpTo = 0;
    clear();
    addSlice();
}

void LongTextReader::addSlice()
{
    const qsizetype end = sliceEnd(m_text, m_filledUpTo);
    if (end > m_filledUpTo) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringView(m_text).sliced(m_filledUpTo, end - m_filledUpTo).toString());
        m_filledUpTo = end;
    }
    if (isFilled()) {
        Q_EMIT filled();
        return;
    }
    QTimer::singleShot(0, this, [this, generation = m_generation] {
        if (generation == m_generation)
            addSlice();
    });
}

} // namespace quorlin::ui::editors
