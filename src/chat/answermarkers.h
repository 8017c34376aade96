#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <optional>

namespace quorlin::chat {

// The two lines the answer prompt asks the model to write, read back here: a first line that
// says no saved memory was relevant, and a last line "<<used: WIKI 1, MEMO 3>>" naming the
// sources the answer used. Every function here is pure; any thread. The two classes at the end
// clean an answer while it is streamed.

// "💡 기억에 관련 정보가 없어", 15 characters: the no-memory line begins with it.
QString noMemoryMarker();

// True when text, after leading white space and line breaks, begins with the marker.
bool startsWithNoMemoryMarker(const QString &text);

// Without the no-memory line: everything after its line feed, trimmed at both ends; the empty
// text when the answer was that line alone. Text without the marker comes back unchanged.
QString stripNoMemoryMarker(const QString &text);

// One source named by the used-source line: a wiki or a memo and its 1-based label number.
struct UsedSource {
    enum class Kind { wiki, memo };
    Kind kind = Kind::memo;
    qint64 number = 0;

    bool operator==(const UsedSource &other) const = default;
};

// The items of the last used-source line of answer, in order ("WIKI 2", "w2", "memo 1", "M1"
// in any case); items whose number does not fit 64 bits are left out. None when the answer has
// no such line; an empty list when the line names nothing readable.
std::optional<QList<UsedSource>> parseUsedSources(const QString &answer);

// The text to show and store: every used-source line removed, an unfinished one at the end cut
// off (a stream stopped in the middle of "<<used: …"), a lone trailing "<" dropped, then
// removeBracketNumbers.
QString stripUsedMarkers(const QString &text);

// Removes source numbers such as " [1]" (with one white-space character before them) from
// prose, then trims white space and line breaks at both ends. Code is left alone: nothing
// inside fenced blocks or inline code spans (which end on their line, as each line is drawn as
// a block of its own) changes, and a bracket right after an identifier
// character (ASCII letter, digit or underscore, as in arr[0]) is an index, not a source number.
QString removeBracketNumbers(const QString &text);

// stripUsedMarkers of a text that grows (an answer being streamed), costing what the text added:
// the lines before the one being written are cleaned once when nothing later can change them
// (no "<<" in them, no code fence left open), and so is most of a long line being written. A
// text that does not extend the last one is cleaned whole. Not thread-safe; one per streamed
// answer.
class StreamedMarkerStripper {
public:
    // The line being written is settled in steps once this much of it is not.
    static constexpr qsizetype settleStep = 256;
    // …up to this far from the text's end at most, where markers may still be unfinished.
    static constexpr qsizetype settleMargin = 32;

    QString strip(const QString &text);
    // The cleaning of the settled beginning of the text, which the last strip() result begins
    // with unless that result was cleaned whole or is shorter (trimmed).
    const QString &settled() const { return m_shown; }
    bool cleanedWhole() const { return m_cleanedWhole; }

private:
    void settle(const QString &text);
    // Settles the text up to end when nothing after it can change its cleaning; whether it did.
    bool settleTo(const QString &text, qsizetype end);

    QString m_source; // the settled beginning of the text, ending before a line feed or a letter
    QString m_shown;  // its cleaning, trimmed at the start only
    qsizetype m_codeLine = -1; // where the line that has a backtick or tilde starts
    bool m_cleanedWhole = true;
};

// Holds back the start of a streamed answer until it is settled whether the answer opens with
// the no-memory line, so that line never reaches the screen: held text is released as soon as
// it can no longer become the marker, and a complete marker line is replaced by what follows
// it. Decided once; never reset or reused. One gate per streamed answer.
//
// Threads: filter(), forward() and finish() may be called from different threads (the stream's
// callback and the finishing step); each takes the gate's lock for its whole work, and
// forward() calls its handler outside the lock.
class NoMemoryStreamGate {
public:
    // The text to show now for one streamed delta (possibly empty).
    QString filter(const QString &delta);

    // filter(delta), handed to onText only when it is not empty.
    void forward(const QString &delta, const std::function<void(const QString &)> &onText);

    // The text still to show once the stream has ended: the held text, unless it begins with
    // the marker (an answer that never got past its marker line shows nothing). Empty once
    // decided.
    QString finish();

private:
    std::mutex m_lock;
    QString m_head;         // held back so far
    bool m_decided = false; // whether the opening is settled
};

} // namespace quorlin::chat
