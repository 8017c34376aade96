/*
 * Turns an answer's text, and the lists its prompt was numbered from, into the references shown
 * under the answer and into the string stored with a message. chatReferences() puts the
 * attachments first, converts both result lists in unchanged order, and lets usedReferences() pick
 * from them by label number. That order has to stay the one formatSources() numbered, or a label
 * would name a different source.
 */
#include "chat/chatreference.h"

#include <QSet>

namespace quorlin::chat {

QString chatReferenceKindName(ChatReferenceKind kind)
{
    return kind == ChatReferenceKind::wiki ? QStringLiteral("wiki") : QStringLiteral("memo");
}

size_t qHash(const ChatReference &reference, size_t seed)
{
    // +0 and -0 compare equal, so they must hash alike.
    const float score = reference.score == 0 ? 0.0f : reference.score;
    return qHashMulti(seed, chatReferenceKindName(reference.kind), reference.id,
                      reference.title, score);
}

QList<ChatReference> usedReferences(const QString &answer,
                                    const QList<ChatReference> &wikiReferences,
                                    const QList<ChatReference> &noteReferences)
{
    const auto used = parseUsedSources(answer);
    if (!used) {
        // Wikis fill the three places first: 2 wikis and 4 notes give both wikis and the first
        // note.
        QList<ChatReference> first = wikiReferences + noteReferences;
        if (first.size() > 3)
            first.resize(3);
        return first;
    }
    QSet<QString> taken;
    QList<ChatReference> wikis;
    QList<ChatReference> memos;
    for (const UsedSource &item : *used) {
        const bool wiki = item.kind == UsedSource::Kind::wiki;
        const QList<ChatReference> &list = wiki ? wikiReferences : noteReferences;
        // Labels count from 1, so with 3 notes the numbers 1 to 3 pass, while 0 or 4 is skipped
        // before at() could run out of range.
        if (item.number <= 0 || item.number > list.size())
            continue;
        const ChatReference &reference = list.at(item.number - 1);
        // One set serves both kinds, so an id taken as a wiki also blocks a memo with the same id.
        if (taken.contains(reference.id))
            continue;
        taken.insert(reference.id);
        (wiki ? wikis : memos).append(reference);
    }
    return wikis + memos;
}

QList<ChatReference> chatReferences(const QString &answer,
                                    const QList<search::WikiSearchResult> &wikiResults,
                                    const QList<search::SearchResult> &noteResults,
                                    const QList<ChatAttachment> &attachments)
{
    QList<ChatReference> result;
    QSet<QString> attached;
    for (const ChatAttachment &attachment : attachments) {
        result.append({ChatReferenceKind::memo, attachment.sourceId, attachment.title, 1.0f});
        attached.insert(attachment.sourceId);
    }
    if (startsWithNoMemoryMarker(answer))
        return result;

    QList<ChatReference> wikis;
    for (const search::WikiSearchResult &wiki : wikiResults)
        wikis.append({ChatReferenceKind::wiki, wiki.wiki.id, wiki.wiki.title, wiki.score});
    QList<ChatReference> notes;
    for (const search::SearchResult &note : noteResults)
        notes.append({ChatReferenceKind::memo, note.source.id, note.source.displayTitle(),
                      note.score});
    // Attachments are filtered out after the choice, so an attached note among the first three is
    // dropped without a fourth moving up.
    for (const ChatReference &reference : usedReferences(answer, wikis, notes)) {
        if (!attached.contains(reference.id))
            result.append(reference);
    }
    return result;
}

std::optional<QString> storedReferenceList(const QList<ChatReference> &references)
{
    if (references.isEmpty())
        return std::nullopt;
    QStringList items;
    for (const ChatReference &reference : references)
        items.append(chatReferenceKindName(reference.kind) + u':' + reference.id);
    return items.join(u',');
}

} // namespace quorlin::chat
