#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::capture {

// The one text format of drags that start and end inside the program: a prefix naming the kind,
// then the value, nothing escaped. "quorlin-memos:" carries ids joined by ","; "quorlin-folder:"
// a folder path relative to the notes folder, written raw; "quorlin-chat:" and "quorlin-wiki:"
// one id. Prefixes are compared case-sensitively and the text is never trimmed.
//
// A parsed payload is only well-formed, not trusted: drop targets that act on a folder first pass
// it through acceptedFolder(), and the memos of a drop are looked up (existingMemoIds(), off the
// GUI thread) before they are moved, since any program can put such a text on a drag.
//
// Threads: the payload functions are pure and run on any thread; the drag-in-flight record is
// GUI thread only.
class NoteDrag {
public:
    NoteDrag() = delete;

    struct Payload {
        enum class Kind { memos, folder, conversation, wiki };

        Kind kind = Kind::memos;
        // The memo ids of memos (at least one); the single value of the other kinds.
        QStringList values;

        static Payload memos(const QStringList &ids) { return {Kind::memos, ids}; }
        static Payload folder(const QString &path) { return {Kind::folder, {path}}; }
        static Payload conversation(const QString &id) { return {Kind::conversation, {id}}; }
        static Payload wiki(const QString &id) { return {Kind::wiki, {id}}; }

        // The parsed payload; none for a text of no kind, "quorlin-memos:" with only empty ids,
        // or another kind with an empty value.
        static std::optional<Payload> fromString(const QString &text);
        // The text form that drag sources offer as plain UTF-8 text.
        QString dragString() const;
        // The single value of folder, conversation and wiki; the first id of memos.
        QString value() const { return values.value(0); }

        bool operator==(const Payload &other) const = default;
    };

    // Whether text begins with one of the four prefixes ("quorlin-promo:" is not one).
    static bool isOwnDragText(const QString &text);

    // The drag in progress inside the program: drag sources record their text when the drag
    // starts and clear it when it ends, so that file-drop zones can tell the program's own
    // drags from files while the drag hovers. GUI thread only.
    static void setDragInFlight(const QString &text);
    static void clearDragInFlight();
    // True while a recorded drag's text begins with one of the four prefixes.
    static bool isOwnDragInFlight();

    // The folder path of a folder payload, when it names one of knownFolders (the store's
    // current list) and has no empty, "." or ".." component; none otherwise (also for other
    // kinds), so a crafted text cannot point a folder operation outside the notes folder.
    static std::optional<QString> acceptedFolder(const Payload &payload,
                                                 const QStringList &knownFolders);
    // The ids of a memos payload that name stored memos, in order, each once; empty for other
    // kinds or when none exists. A failed read counts as not existing. It reads the database:
    // never on the GUI thread.
    static QStringList existingMemoIds(const Payload &payload,
                                       const storage::SourceRepository &repository);
};

} // namespace quorlin::capture
