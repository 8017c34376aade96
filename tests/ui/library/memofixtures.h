/*
 * Makes memo rows in memory for the library tests and reduces lists of rows to their ids, so that
 * a test can compare them with a plain string list. The conversions keep order and repeats: three
 * rows in give three ids or rows out, in the same places. Packing and unpacking go row by row
 * through PackedSource, the form in which the library model hands out its rows.
 */
#pragma once

#include "storage/packedsource.h"
#include "storage/source.h"

#include <QDateTime>
#include <QTimeZone>

#include <optional>

namespace quorlin::test {

// A memo captured minutesAgo minutes before a fixed noon in Seoul, with only the fields a case
// sets; the id is the given one.
inline storage::Source memo(const QString &id, int minutesAgo = 0,
                            std::optional<QString> folder = std::nullopt,
                            storage::SourceType type = storage::SourceType::note)
{
    storage::Source source;
    source.id = id;
    source.type = type;
    // A larger minutesAgo means an older memo: 10 gives 11:50 on the same day, 3000 gives 10:00 on
    // 30 May. Tests set order and day by this number alone.
    source.capturedAt = QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone("Asia/Seoul"))
                            .addSecs(-60 * minutesAgo);
    source.createdAt = source.capturedAt;
    source.folder = std::move(folder);
    return source;
}

inline QStringList idsOf(const QList<storage::Source> &memos)
{
    QStringList ids;
    for (const storage::Source &source : memos)
        ids.append(source.id);
    return ids;
}

inline QStringList idsOf(const QList<const storage::Source *> &memos)
{
    QStringList ids;
    for (const storage::Source *source : memos)
        ids.append(source->id);
    return ids;
}

inline QStringList idsOf(const QList<storage::PackedSource> &memos)
{
    QStringList ids;
    for (const storage::PackedSource &source : memos)
        ids.append(source.id);
    return ids;
}

inline QList<storage::Source> unpackedMemos(const QList<storage::PackedSource> &memos)
{
    QList<storage::Source> rows;
    for (const storage::PackedSource &source : memos)
        rows.append(source.source());
    return rows;
}

// The rows as the library model keeps them.
inline QList<storage::PackedSource> packedMemos(const QList<storage::Source> &memos)
{
    QList<storage::PackedSource> packed;
    for (const storage::Source &source : memos)
        packed.append(storage::PackedSource(source));
    return packed;
}

} // namespace quorlin::test
