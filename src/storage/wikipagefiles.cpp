#include "storage/wikipagefiles.h"

#include "platform/fileattributes.h"
#include "storage/filenames.h"
#include "storage/sqlconnection.h"

#include <QDir>

namespace quorlin::storage {

QString wikiRevisionFolder(const DataLocations &locations, const QString &wikiId)
{
    // The id becomes a folder name: one that is not a plain name could reach outside.
    if (wikiId.isEmpty() || wikiId.contains(QLatin1Char('/')) || wikiId == QLatin1String(".")
        || wikiId == QLatin1String(".."))
        return QString();
    return QDir(locations.wikiRevisionsDirectory()).filePath(wikiId);
}

QString wikiPageFileBaseName(const Wiki &wiki)
{
    if (const auto name = cleanFolderName(wiki.title))
        return *name;
    return cleanFolderName(wiki.id).value_or(QStringLiteral("wiki"));
}

void setWikiIdAttribute(const QString &wikiId, const QString &path)
{
    platform::FileAttributes::set(path, wikiIdAttributeName, wikiId.toUtf8());
}

std::optional<QString> wikiIdAttribute(const QString &path)
{
    const auto value = platform::FileAttributes::get(path, wikiIdAttributeName);
    if (!value)
        return std::nullopt;
    return QString::fromUtf8(*value);
}

bool isAnotherPagesFile(SqlConnection &db, const QString &wikiId, const QString &storedPath)
{
    return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM wiki WHERE markdown_path = ? AND id <> ?"),
                         {storedPath, wikiId})
               .toLongLong()
           > 0;
}

} // namespace quorlin::storage
