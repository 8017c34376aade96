#include "search/privatemodulepath.h"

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

QString privateModulePath(const QString &executableDirectory, const QString &fromExecutableDirectory,
                          const QString &builtPath)
{
    const QString installed = QDir::cleanPath(QDir(executableDirectory).filePath(fromExecutableDirectory));
    if (QFileInfo::exists(installed))
        return installed;
    // The build-tree location is used only by programs of that build tree (the tests, the
    // benchmarks, scripts/run): an installed program never reaches back into a build folder.
    if (isInside(executableDirectory, QStringLiteral(QUORLIN_BUILD_TREE)))
        return builtPath;
    return installed;
}

QString runningProgramDirectory()
{
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath()
                                        : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

} // namespace quorlin::search
