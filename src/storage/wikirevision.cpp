/*
 * Converts a page revision between the struct and its database row, and hashes it. Both directions
 * go through the recordrow helpers and share the column constants, so a field added to the struct
 * needs a line in fromRow(), toRow() and qHash() alike.
 */
#include "storage/wikirevision.h"

#include "storage/recordrow.h"

namespace quorlin::storage {

WikiRevision WikiRevision::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    WikiRevision revision;
    revision.id = text(row, Columns::id);
    revision.wikiId = text(row, Columns::wikiId);
    revision.snapshotPath = text(row, Columns::snapshotPath);
    revision.version = integer(row, Columns::version);
    revision.summary = optionalText(row, Columns::summary);
    const QString reason = text(row, Columns::reason);
    const std::optional<WikiRevisionReason> parsed = wikiRevisionReasonFromName(reason);
    // Reasons are stored by name. A name that maps to no enum value fails the whole read instead
    // of falling back to the struct's default, resynthesis.
    if (!parsed)
        throw decodingError(Columns::reason, QStringLiteral("unknown reason ") + reason);
    revision.reason = *parsed;
    revision.addedSourceIds = optionalText(row, Columns::addedSourceIds);
    revision.createdAt = dateTime(row, Columns::createdAt);
    return revision;
}

QVariantMap WikiRevision::toRow() const
{
    using recordrow::stored;
    return {
        {Columns::id, id},
        {Columns::wikiId, wikiId},
        {Columns::snapshotPath, snapshotPath},
        {Columns::version, version},
        {Columns::summary, stored(summary)},
        {Columns::reason, wikiRevisionReasonName(reason)},
        {Columns::addedSourceIds, stored(addedSourceIds)},
        {Columns::createdAt, stored(createdAt)},
    };
}

size_t qHash(const WikiRevision &revision, size_t seed)
{
    using recordrow::hashOptional;
    // Covers the same eight fields as the defaulted operator==. Each step's result seeds the next,
    // so the order of the steps is part of the hash.
    seed = qHashMulti(seed, revision.id, revision.wikiId, revision.snapshotPath, revision.version);
    seed = hashOptional(revision.summary, seed);
    seed = qHashMulti(seed, int(revision.reason));
    seed = hashOptional(revision.addedSourceIds, seed);
    return qHashMulti(seed, revision.createdAt);
}

} // namespace quorlin::storage
