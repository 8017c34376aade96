#pragma once

#include "platform/shortcutnames.h"

#include <QKeySequence>
#include <QString>

#include <functional>

namespace quorlin::chat {

// What a question needs of the application guide, from the least to the most.
enum class AppGuideDecision {
    none,          // no guide; the answer pipeline runs as usual
    besideSources, // may be about using a feature: the guide is given and retrieval still runs
    guideOnly,     // about the application itself: the guide is given and nothing is retrieved
};

// The display texts of the three global shortcuts as the guide writes them.
struct AppGuideShortcutTexts {
    QString screenCapture; // rememberContext
    QString quickMemo;     // quickMemory
    QString openWindow;    // openMemory
};

// The key combination a global shortcut has right now (the user's own or its default), or an
// empty sequence when it has none. Supplied by the global-shortcut service.
using AssignedShortcutKeys = std::function<QKeySequence(const platform::GlobalShortcutName &)>;

// The fixed guide the chat assistant carries to answer questions about Quorlin itself, and the
// decision of when a question needs it.
//
// Threads: decision() and text() are pure and may run on any thread (the patterns are compiled
// once, thread-safely, and shared). shortcutTexts() runs on the GUI thread only, because the
// shortcut service it reads lives there.
class AppGuide {
public:
    // Reads the lower-cased, trimmed question: who-are-you and what-is-this-app questions are
    // guideOnly, and so is a short (at most 12 characters) how-to question; a question that
    // names a feature and asks how to use it is besideSources; anything else, a blank question
    // included, is none. Never fails.
    static AppGuideDecision decision(const QString &question);

    // The texts of rememberContext, quickMemory and openMemory, in that order, as
    // assignedKeys reports them now: "Alt+Shift+C" style, or "단축키 없음" when a shortcut has
    // no key combination. Read anew on every call.
    static AppGuideShortcutTexts shortcutTexts(const AssignedShortcutKeys &assignedKeys);

    // One shortcut's text: its keys in the Linux notation (Ctrl, Alt, Shift), or "단축키 없음"
    // for an empty sequence.
    static QString shortcutText(const QKeySequence &keys);

    // The "ABOUT QUORLIN" guide with the three shortcut texts written into its saving section.
    static QString text(const QString &screenCaptureText, const QString &quickMemoText,
                        const QString &openWindowText);
};

} // namespace quorlin::chat
