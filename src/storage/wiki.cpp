#include "storage/wiki.h"

#include "platform/enumnames.h"
#include "storage/markdownfiles.h"
#include "storage/recordrow.h"

namespace quorlin::storage {

namespace {

const platform::EnumName<WikiRevisionReason> wikiRevisionReasonNames[]{
    {WikiRevisionReason::resynthesis, QLatin1String("resynthesis")},
    {WikiRevisionReason::edit, QLatin1String("edit")},
    {WikiRevisionReason::promotion, QLatin1String("promotion")},
};

} // namespace

QString wikiRevisionReasonName(WikiRevisionReason reason)
{
    return platform::enumName(wikiRevisionReasonNames, reason);
}

std::optional<WikiRevisionReason> wikiRevisionReasonFromName(const QString &name)
{
    return platform::enumFromName(wikiRevisionReasonNames, name);
}

Wiki Wiki::fromRow(const QVariantMap &row)
{
    using namespace recordrow;
    Wiki wiki;
    wiki.id = text(row, Columns::id);
    wiki.title = text(row, Columns::title);
    wiki.topicSlug = text(row, Columns::topicSlug);
    wiki.summary = optionalText(row, Columns::summary);
    wiki.markdownPath = optionalText(row, Columns::markdownPath);
    const QString status = text(row, Columns::markdownStatus);
    const std::optional<MarkdownStatus> parsedStatus = markdownStatusFromName(status);
    if (!parsedStatus)
        throw decodingError(Columns::markdownStatus, QStringLiteral("unknown status ") + status);
    wiki.markdownStatus = *parsedStatus;
    wiki.markdownError = optionalText(row, Columns::markdownError);
    wiki.markdownUpdatedAt = optionalDateTime(row, Columns::markdownUpdatedAt);
    wiki.markdownEdited = boolean(row, Columns::markdownEdited);
    const QString reason = text(row, Columns::markdownReason);
    const std::optional<WikiRevisionReason> parsedReason = wikiRevisionReasonFromName(reason);
    if (!parsedReason)
        throw decodingError(Columns::markdownReason, QStringLiteral("unknown reason ") + reason);
    wiki.markdownReason = *parsedReason;
    wiki.markdownVersion = integer(row, Columns::markdownVersion);
    wiki.memberCount = integer(row, Columns::memberCount);
    wiki.folder = optionalText(row, Columns::folder);
    wiki.createdAt = dateTime(row, Columns::createdAt);
    wiki.updatedAt = dateTime(row, Columns::updatedAt);
    return wiki;
}

QVariantMap Wiki::toRow() const
{
    using recordrow::stored;
    return {
        {Columns::id, id},
        {Columns::title, title},
        {Columns::topicSlug, topicSlug},
        {Columns::summary, stored(summary)},
        {Columns::markdownPath, stored(markdownPath)},
        {Columns::markdownStatus, markdownStatusName(markdownStatus)},
        {Columns::markdownError, stored(markdownError)},
        {Columns::markdownUpdatedAt, stored(markdownUpdatedAt)},
        {Columns::markdownEdited, markdownEdited},
        {Columns::markdownReason, wikiRevisionReasonName(markdownReason)},
        {Columns::markdownVersion, markdownVersion},
        {Columns::memberCount, memberCount},
        {Columns::folder, stored(folder)},
        {Columns::createdAt, stored(createdAt)},
        {Columns::updatedAt, stored(updatedAt)},
    };
}

void Wiki::save(SqlConnection &db) const
{
    recordrow::saveRow(db, tableName, {Columns::id}, toRow());
}

std::optional<QString> Wiki::loadMarkdown(const DataLocations &locations) const
{
    if (!markdownPath)
        return std::nullopt;
    return readUtf8File(locations.resolve(*markdownPath));
}

size_t qHash(const Wiki &wiki, size_t seed)
{
    using recordrow::hashOptional;
    seed = qHashMulti(seed, wiki.id, wiki.title, wiki.topicSlug);
    seed = hashOptional(wiki.summary, seed);
    seed = hashOptional(wiki.markdownPath, seed);
    seed = qHashMulti(seed, int(wiki.markdownStatus));
    seed = hashOptional(wiki.markdownError, seed);
    seed = hashOptional(wiki.markdownUpdatedAt, seed);
    seed = qHashMulti(seed, wiki.markdownEdited, int(wiki.markdownReason), wiki.markdownVersion,
                      wiki.memberCount);
    seed = hashOptional(wiki.folder, seed);
    return qHashMulti(seed, wiki.createdAt, wiki.updatedAt);
}

} // namespace quorlin::storage
