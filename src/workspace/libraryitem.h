#pragma once

#include <QString>

#include <optional>

namespace quorlin::workspace {

// Which memo list the library shows: all memos, today's, the memos outside every folder, or one
// note folder. A folder's path is relative to the notes folder, "/"-separated, and empty for the
// notes folder itself.
//
// Any thread (a value).
struct LibraryItem {
    enum class Kind { all, today, inbox, folder };

    Kind kind = Kind::all;
    QString path; // only meaningful for folder; empty otherwise

    static LibraryItem all() { return {Kind::all, {}}; }
    static LibraryItem today() { return {Kind::today, {}}; }
    static LibraryItem inbox() { return {Kind::inbox, {}}; }
    static LibraryItem folder(const QString &path) { return {Kind::folder, path}; }

    // "all", "today", "inbox", or "folder:" followed by the path.
    QString id() const;
    // The item of an id, compared exactly (case-sensitive): "all", "today", "inbox", or any text
    // starting with "folder:" (the rest, possibly empty, is the path). None for any other text.
    static std::optional<LibraryItem> fromId(const QString &id);
    // Whether a non-empty folder path names a place inside the notes folder: relative, no
    // backslash, and made of real names (no empty, "." or ".." component). Anything else is
    // treated as a vanished folder rather than handed to the disk.
    static bool isSafeFolderPath(const QString &path);

    // Same case and, for folder, the same path.
    friend bool operator==(const LibraryItem &a, const LibraryItem &b)
    {
        return a.kind == b.kind && (a.kind != Kind::folder || a.path == b.path);
    }
};

} // namespace quorlin::workspace
