#include "search/tokenizerbridgepath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quorlin::search {

namespace {

bool isInside(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    if (canonicalFolder.isEmpty() || canonicalPath.isEmpty())
        return false;
    return canonicalPath == canonicalFolder || canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

QString tokenizerBridgePath(const QString &executableDirectory)
{
    const QString installed = QDir::cleanPath(
        QDir(executableDirectory).filePath(QStringLiteral(QUORLIN_TOKENIZER_BRIDGE_FROM_BINDIR)));
    if (QFileInfo::exists(installed))
        return installed;
    // The build-tree location is used only by programs of that build tree (the tests, the
    // benchmarks, scripts/run): an installed program never reaches back into a build folder.
    if (isInside(executableDirectory, QStringLiteral(QUORLIN_BUILD_TREE)))
        return QStringLiteral(QUORLIN_TOKENIZER_BRIDGE_IN_BUILD_TREE);
    return installed;
}

QString tokenizerBridgePath()
{
    const QString folder = QCoreApplication::instance()
                               ? QCoreApplication::applicationDirPath()
                               : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    return tokenizerBridgePath(folder);
}

} // namespace quorlin::search
