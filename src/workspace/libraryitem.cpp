#include "workspace/libraryitem.h"

#include "storage/notefolders.h"

#include <QStringList>

namespace quorlin::workspace {

namespace {
constexpr QLatin1String folderPrefix{"folder:"};
}

QString LibraryItem::id() const
{
    switch (kind) {
    case Kind::all:
        return QStringLiteral("all");
    case Kind::today:
        return QStringLiteral("today");
    case Kind::inbox:
        return QStringLiteral("inbox");
    case Kind::folder:
        return folderPrefix + path;
    }
    return QString();
}

std::optional<LibraryItem> LibraryItem::fromId(const QString &id)
{
    if (id == QLatin1String("all"))
        return all();
    if (id == QLatin1String("today"))
        return today();
    if (id == QLatin1String("inbox"))
        return inbox();
    if (id.startsWith(folderPrefix))
        return folder(id.mid(folderPrefix.size()));
    return std::nullopt;
}

bool LibraryItem::isSafeFolderPath(const QString &path)
{
    return !path.contains(u'\\') && storage::NoteFolders::isPlainFolderPath(path);
}

} // namespace quorlin::workspace
