/*
 * Converts a revision between its value form and a "source_revision" row, and its reason between
 * enum case and stored text. toRow() and fromRow() mirror each other over the same column names,
 * and insert() writes whatever toRow() yields, so a new field has to be added to both conversions
 * and to qHash().
 */
#include "storage/sourcerevision.h"

#include "platform/enumnames.h"
#include "storage/recordrow.h"

namespace quorlin::storage {

namespace {

// Both lookups below go through this one table, so what is written can be read back. Changing a
// text here makes rows already stored with the old one fail in fromRow().
const platform::EnumName<SourceRevisionReason> sourceRevisionReasonNames[]{
    {SourceRevisionReason::generation, QLatin1String("generation")},
    {SourceRevisionReason::edit, QLatin1String("edit")},
    {SourceRevisionReason::restore, QLatin1String("restore")},
};

} // namespace

QString sourceRevisionReasonName(SourceRevisionReason reason)
{
    return platform::enumName(sourceRevisionReasonNames, reason);
}

std::optional<SourceRevisionReason> sourceRevisionReasonFromName(const QString &name)
{
    return platform::enumFromName(sourceRevisionReasonNames, name);
}

SourceRevision SourceRevision::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    try {
        SourceRevision revision;
        revision.id = text(row, Columns::id);
        revision.sourceId = text(row, Columns::sourceId);
        revision.snapshotPath = text(row, Columns::snapshotPath);
        revision.version = integer(row, Columns::version);
        const QString reason = text(row, Columns::reason);
        const auto parsed = sourceRevisionReasonFromName(reason);
        // Thrown inside the try, so the handler below adds the row's id to this error as well.
        if (!parsed)
            throw decodingError(Columns::reason, QStringLiteral("unknown reason \"%1\"").arg(reason));
        revision.reason = *parsed;
        revision.title = optionalText(row, Columns::title);
        revision.createdAt = dateTime(row, Columns::createdAt);
        return revision;
    } catch (const DatabaseError &error) {
        // The id is taken from the map directly, as text() may be what threw; a missing id shows
        // as empty text.
        throw error.withContext(QStringLiteral("source_revision row %1")
                                    .arg(row.value(QString(Columns::id)).toString()));
    }
}

QVariantMap SourceRevision::toRow() const
{
    using recordrow::stored;
    return {
        {Columns::id, id},
        {Columns::sourceId, sourceId},
        {Columns::snapshotPath, snapshotPath},
        {Columns::version, version},
        {Columns::reason, sourceRevisionReasonName(reason)},
        {Columns::title, stored(title)},
        {Columns::createdAt, stored(createdAt)},
    };
}

void SourceRevision::insert(SqlConnection &db) const
{
    recordrow::insertRow(db, tableName, toRow());
}

size_t qHash(const SourceRevision &revision, size_t seed)
{
    // The seed is chained through all three steps and covers the fields operator== compares, so
    // equal revisions hash alike.
    seed = qHashMulti(seed, revision.id, revision.sourceId, revision.snapshotPath, revision.version,
                      sourceRevisionReasonName(revision.reason));
    seed = recordrow::hashOptional(revision.title, seed);
    return qHashMulti(seed, revision.createdAt);
}

} // namespace quorlin::storage
