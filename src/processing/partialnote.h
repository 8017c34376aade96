#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::processing {

// The finished parts of a note written in parts, kept on disk as "<source id>.partial.json" in
// the notes folder so that a failed or interrupted run resumes at its first unfinished part.
// The file is one compact JSON object {"fingerprint", "bodies", "summaries"}; the fingerprint
// ties it to the exact input it was made from.
//
// Threads: a plain value; the file functions may run on any thread, but one source's file is
// only touched by the run that converts it.
struct PartialNote {
    QString fingerprint;
    QStringList bodies;    // the Markdown section of each finished part, in part order
    QStringList summaries; // their summaries, "" where a part gave none

    friend bool operator==(const PartialNote &, const PartialNote &) = default;
};

// notesFolder + "/" + sourceId + ".partial.json"; none for an id that could leave the folder
// or name a hidden file (empty, containing a slash or backslash, or starting with a dot).
std::optional<QString> partialNotePath(const QString &notesFolder, const QString &sourceId);

// SHA-256 over the header's UTF-8 bytes followed by each part's UTF-8 bytes and one zero byte,
// as 64 lowercase hexadecimal digits.
QString partialNoteFingerprint(const QString &header, const QStringList &parts);

// The compact JSON of note and back. Reading needs all three keys with the right types (lists
// of strings only); anything else gives none.
QByteArray encodePartialNote(const PartialNote &note);
std::optional<PartialNote> decodePartialNote(const QByteArray &json);

// The stored note of a source; none, silently, when the file is missing, unreadable or not a
// partial note.
std::optional<PartialNote> loadPartialNote(const QString &notesFolder, const QString &sourceId);

// Creates the notes folder when needed and replaces the file atomically. A failure is logged
// ("중간 결과를 저장하지 못했습니다 <id>: <reason>") and otherwise ignored: the run goes on.
void savePartialNote(const PartialNote &note, const QString &notesFolder, const QString &sourceId);

// Deletes the file; a failure (for example no file) is ignored.
void removePartialNote(const QString &notesFolder, const QString &sourceId);

} // namespace quorlin::processing
