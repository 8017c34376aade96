/*
 * Buffers streamed text until its opening can be judged against the no-memory marker. filter
 * collects deltas in m_head and, once it decides, releases what may be shown and lets later deltas
 * through unchanged; finish settles whatever is still held when the stream ends. Both share m_head
 * and m_decided under one lock.
 */
#include "chat/nomemorystreamgate.h"

#include "chat/answermarkers.h"
#include "platform/graphemes.h"

#include <utility>

namespace quorlin::chat {

namespace {

QStringView restOf(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return QStringView(text).mid(start);
}

} // namespace

QString NoMemoryStreamGate::filter(const QString &delta)
{
    const std::lock_guard lock(m_lock);
    if (m_decided)
        return delta;
    m_head += delta;
    const QStringView rest = restOf(m_head);
    const QString marker = noMemoryMarker();
    const auto release = [this](QString text) {
        m_decided = true;
        m_head.clear();
        return text;
    };
    // Too short to judge: a matching prefix is held, and the first mismatch releases it. An empty
    // rest is a prefix too, so leading whitespace is held back.
    if (platform::graphemeCount(rest) < platform::graphemeCount(marker)) {
        if (QStringView(marker).startsWith(rest))
            return QString(); // may still become the marker
        return release(std::exchange(m_head, QString()));
    }
    if (!startsWithNoMemoryMarker(m_head))
        return release(std::exchange(m_head, QString()));
    if (!rest.contains(u'\n'))
        return QString(); // the marker line is not complete yet
    // The argument is computed before release clears m_head, on which it depends.
    return release(stripNoMemoryMarker(m_head));
}

void NoMemoryStreamGate::forward(const QString &delta,
                                 const std::function<void(const QString &)> &onText)
{
    const QString text = filter(delta);
    if (!text.isEmpty())
        onText(text);
}

QString NoMemoryStreamGate::finish()
{
    const std::lock_guard lock(m_lock);
    if (m_decided)
        return QString();
    m_decided = true;
    const QString head = std::exchange(m_head, QString());
    return startsWithNoMemoryMarker(head) ? QString() : head;
}

} // namespace quorlin::chat
