/*
 * Builds in-memory rows and snapshots for the palette tests, with no database involved. The row
 * helpers set just the fields passed in, and snapshotOf feeds such rows through the store's own
 * entry builder, so its search keys match real ones. memoRowsOf goes the other way, for a fake
 * memo read.
 */
#pragma once

#include "storage/conversation.h"
#include "storage/source.h"
#include "storage/wiki.h"
#include "ui/palette/paletteindexstore.h"

#include <QList>
#include <QString>

namespace quorlin::ui::palette::test {

inline storage::Wiki wiki(const QString &id, const QString &title, std::optional<QString> summary = {},
                          qint64 members = 0)
{
    storage::Wiki made;
    made.id = id;
    made.title = title;
    made.summary = std::move(summary);
    made.memberCount = members;
    return made;
}

// The title is set even when the string is empty; a test that needs an absent title must reset it
// afterwards. Content left out stays absent, which adds no line to the searched body.
inline storage::Source memo(const QString &id, const QString &title, std::optional<QString> content = {})
{
    storage::Source made;
    made.id = id;
    made.title = title;
    made.content = std::move(content);
    return made;
}

inline storage::Conversation conversation(const QString &id, const QString &title)
{
    storage::Conversation made;
    made.id = id;
    made.title = title;
    return made;
}

// A snapshot of n pages, m memos and k conversations titled "위키 i", "메모 i", "대화 i".
inline PaletteIndexStore::Snapshot snapshotOf(int pages, int memos, int conversations)
{
    // Numbering starts at 0: snapshotOf(2, 2, 1) holds w0, w1, m0, m1 and c0.
    QList<storage::Wiki> wikis;
    for (int i = 0; i < pages; ++i)
        wikis.append(wiki(QStringLiteral("w%1").arg(i), QStringLiteral("위키 %1").arg(i)));
    QList<storage::Source> sources;
    for (int i = 0; i < memos; ++i)
        sources.append(memo(QStringLiteral("m%1").arg(i), QStringLiteral("메모 %1").arg(i)));
    QList<storage::Conversation> chats;
    for (int i = 0; i < conversations; ++i)
        chats.append(conversation(QStringLiteral("c%1").arg(i), QStringLiteral("대화 %1").arg(i)));
    return PaletteIndexStore::buildEntries(wikis, sources, chats);
}

// The memos of data as the rows a read hands the store.
inline QList<storage::Source> memoRowsOf(const PaletteIndexStore::Snapshot &data)
{
    QList<storage::Source> rows;
    // Unpacked rows carry no bodies, so content given to memo() would be lost here, while titles
    // survive.
    for (const storage::PackedSource &memo : data.sources)
        rows.append(memo.source());
    return rows;
}

} // namespace quorlin::ui::palette::test
