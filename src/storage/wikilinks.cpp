#include "storage/wikilinks.h"

#include "platform/enumnames.h"
#include "storage/recordrow.h"

namespace quorlin::storage {

namespace {

const platform::EnumName<WikiLinkKind> wikiLinkKindNames[]{
    {WikiLinkKind::explicit_, QLatin1String("explicit")},
    {WikiLinkKind::comembership, QLatin1String("comembership")},
    {WikiLinkKind::relatedTopic, QLatin1String("relatedTopic")},
    {WikiLinkKind::similarity, QLatin1String("similarity")},
};

} // namespace

QString wikiLinkKindName(WikiLinkKind kind)
{
    return platform::enumName(wikiLinkKindNames, kind);
}

std::optional<WikiLinkKind> wikiLinkKindFromName(const QString &name)
{
    return platform::enumFromName(wikiLinkKindNames, name);
}

NoteWikiLink NoteWikiLink::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    NoteWikiLink link;
    link.sourceId = text(row, Columns::sourceId);
    link.wikiId = text(row, Columns::wikiId);
    link.addedAt = dateTime(row, Columns::addedAt);
    link.matchScore = optionalDouble(row, Columns::matchScore);
    return link;
}

QVariantMap NoteWikiLink::toRow() const
{
    return {
        {Columns::sourceId, sourceId},
        {Columns::wikiId, wikiId},
        {Columns::addedAt, recordrow::stored(addedAt)},
        {Columns::matchScore, recordrow::stored(matchScore)},
    };
}

void NoteWikiLink::save(SqlConnection &db, const QString &sourceId, const QString &wikiId,
                        std::optional<double> matchScore)
{
    const NoteWikiLink link{sourceId, wikiId, recordrow::now(), matchScore};
    recordrow::saveRow(db, tableName, {Columns::sourceId, Columns::wikiId}, link.toRow());
}

WikiWikiLink WikiWikiLink::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    WikiWikiLink link;
    link.fromWikiId = text(row, Columns::fromWikiId);
    link.toWikiId = text(row, Columns::toWikiId);
    link.weight = optionalDouble(row, Columns::weight);
    const QString kind = text(row, Columns::kind);
    const std::optional<WikiLinkKind> parsed = wikiLinkKindFromName(kind);
    if (!parsed)
        throw decodingError(Columns::kind, QStringLiteral("unknown link kind ") + kind);
    link.kind = *parsed;
    return link;
}

QVariantMap WikiWikiLink::toRow() const
{
    return {
        {Columns::fromWikiId, fromWikiId},
        {Columns::toWikiId, toWikiId},
        {Columns::weight, recordrow::stored(weight)},
        {Columns::kind, wikiLinkKindName(kind)},
    };
}

void WikiWikiLink::save(SqlConnection &db, const QString &fromWikiId, const QString &toWikiId,
                        std::optional<double> weight, WikiLinkKind kind)
{
    const WikiWikiLink link{fromWikiId, toWikiId, weight, kind};
    recordrow::saveRow(db, tableName, {Columns::fromWikiId, Columns::toWikiId}, link.toRow());
}

size_t qHash(const NoteWikiLink &link, size_t seed)
{
    seed = qHashMulti(seed, link.sourceId, link.wikiId, link.addedAt);
    return recordrow::hashOptional(link.matchScore, seed);
}

size_t qHash(const WikiWikiLink &link, size_t seed)
{
    seed = qHashMulti(seed, link.fromWikiId, link.toWikiId);
    seed = recordrow::hashOptional(link.weight, seed);
    return qHashMulti(seed, int(link.kind));
}

} // namespace quorlin::storage
