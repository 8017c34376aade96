#pragma once

#include "chat/answermarkers.h"
#include "chat/chatattachment.h"
#include "search/searchresult.h"

#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::chat {

// What a reference points at, stored as its case name.
enum class ChatReferenceKind { wiki, memo };

// "wiki", "memo".
QString chatReferenceKindName(ChatReferenceKind kind);

// One source shown under an answer: a wiki page or a memo (by its id), its title and score.
// Identified in lists by id; equal only when all four fields are (+0 and -0 scores equal).
// A value; any thread.
struct ChatReference {
    ChatReferenceKind kind = ChatReferenceKind::memo;
    QString id;
    QString title;
    float score = 0;

    bool operator==(const ChatReference &other) const = default;
};

size_t qHash(const ChatReference &reference, size_t seed = 0);

// The references the answer's used-source line names, by label number in each kind's list:
// wikis in the order named, then memos in the order named; numbers out of range and ids named
// twice are skipped. Without a used-source line: the first three of the wikis followed by the
// notes. Pure; any thread.
QList<ChatReference> usedReferences(const QString &answer,
                                    const QList<ChatReference> &wikiReferences,
                                    const QList<ChatReference> &noteReferences);

// The references of one answer: every attachment first (a memo with score 1.0), then, unless the
// answer opened with the no-memory line, the used wiki and note references not already among
// the attachments. wikiResults and noteResults are the lists the prompt was numbered from.
// Pure; any thread.
QList<ChatReference> chatReferences(const QString &answer,
                                    const QList<search::WikiSearchResult> &wikiResults,
                                    const QList<search::SearchResult> &noteResults,
                                    const QList<ChatAttachment> &attachments);

// The reference list stored with a message: "memo:<id>" / "wiki:<id>" joined with ","; none for
// no reference.
std::optional<QString> storedReferenceList(const QList<ChatReference> &references);

} // namespace quorlin::chat
