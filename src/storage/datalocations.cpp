#include "storage/datalocations.h"

#include "storage/filenames.h"
#include "storage/markdownfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

namespace quorlin::storage {

namespace {

QString under(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

QString defaultSupportFolder()
{
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                           + QStringLiteral("/Quorlin"));
}

// The variable's path, cleaned; empty when unset or empty. A relative path would depend on the
// folder the program happened to be started from, so it is refused.
Result<QString, QString> environmentPath(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty())
        return QString();
    if (QDir::isRelativePath(value))
        return fail(QStringLiteral("%1 must be an absolute path, not \"%2\"")
                        .arg(QLatin1String(name), value));
    return QDir::cleanPath(value);
}

// The first of path and its parents that exists as something other than a folder; empty when
// there is none.
QString blockingNonFolder(const QString &path)
{
    for (QString current = path; !current.isEmpty();) {
        const QFileInfo info(current);
        if (info.exists() || info.isSymLink())
            return info.isDir() ? QString() : current;
        const QString parent = info.path();
        if (parent == current)
            break;
        current = parent;
    }
    return QString();
}

// The first of path and its parents that exists; empty when none does.
QString nearestExisting(const QString &path)
{
    for (QString current = path; !current.isEmpty();) {
        const QFileInfo info(current);
        if (info.exists())
            return current;
        const QString parent = info.path();
        if (parent == current)
            break;
        current = parent;
    }
    return QString();
}

// Why this user cannot create folders where path is or will be made: the system's error number,
// 0 when a folder can be made. Tried for real with an empty folder that is removed at once: file
// modes do not bind the super-user, and a pseudo file system such as /proc refuses whatever its
// modes say.
int folderRefusal(const QString &path)
{
    const QString folder = nearestExisting(path);
    if (folder.isEmpty())
        return ENOENT;
    QByteArray probe = QFile::encodeName(folder + QStringLiteral("/.quorlin-write-check-XXXXXX"));
    if (char *made = ::mkdtemp(probe.data())) {
        ::rmdir(made);
        return 0;
    }
    return errno;
}

} // namespace

DataLocations::DataLocations(const QString &dataRoot, const QString &support, const QString &models)
    : m_dataRoot(QDir::cleanPath(dataRoot)),
      m_support(QDir::cleanPath(support)),
      m_models(QDir::cleanPath(models))
{
}

DataLocations DataLocations::underBase(const QString &base, const QString &models)
{
    const QString cleaned = QDir::cleanPath(base);
    return DataLocations(under(cleaned, "data"), under(cleaned, "support"), models);
}

Result<DataLocations, QString> DataLocations::fromEnvironment()
{
    auto base = environmentPath("QUORLIN_DATA_ROOT");
    if (!base)
        return fail(base.error());
    auto models = environmentPath("QUORLIN_MODELS_DIR");
    if (!models)
        return fail(models.error());
    const QString modelFolder =
        models->isEmpty() ? defaultSupportFolder() + QStringLiteral("/Models") : models.value();

    const DataLocations locations =
        base->isEmpty()
            ? DataLocations(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                                + QStringLiteral("/Quorlin"),
                            defaultSupportFolder(), modelFolder)
            : underBase(base.value(), modelFolder);
    if (auto checked = locations.check(); !checked)
        return fail(checked.error());
    return locations;
}

Result<void, QString> DataLocations::check() const
{
    const std::pair<const char *, QString> folders[] = {
        {"data root", m_dataRoot}, {"support folder", m_support}, {"model folder", m_models}};
    for (const auto &[role, folder] : folders) {
        if (QDir::isRelativePath(folder))
            return fail(QStringLiteral("The %1 must be an absolute path, not \"%2\"")
                            .arg(QLatin1String(role), folder));
        if (const QString blocker = blockingNonFolder(folder); !blocker.isEmpty())
            return fail(QStringLiteral("The %1 %2 cannot be used: %3 is not a folder")
                            .arg(QLatin1String(role), folder, blocker));
    }
    const QFileInfo models(m_models);
    if (models.isDir() && (!models.isReadable() || !models.isExecutable()))
        return fail(QStringLiteral("The model folder %1 cannot be read").arg(m_models));
    // Every start writes both; refused here, such a folder would only fail later, as a
    // database that cannot be opened.
    const std::pair<const char *, QString> written[] = {{"data root", m_dataRoot},
                                                        {"support folder", m_support}};
    for (const auto &[role, folder] : written) {
        const int refusal = folderRefusal(folder);
        // A disk without room takes no new folder, yet a library already there can be read: its
        // opening tells that saving waits for space.
        const bool fullButThere = (refusal == ENOSPC || refusal == EDQUOT) && QFileInfo(folder).isDir();
        if (refusal != 0 && !fullButThere)
            return fail(QStringLiteral("The %1 %2 cannot be written: %3 lets no folder be made")
                            .arg(QLatin1String(role), folder, nearestExisting(folder)));
    }
    return {};
}

QString DataLocations::databaseFile() const { return under(m_support, "quorlin.db"); }
QString DataLocations::reportsDirectory() const { return under(m_support, "reports"); }
QString DataLocations::rawDirectory() const { return under(m_dataRoot, "raw"); }
QString DataLocations::screenshotsDirectory() const { return under(rawDirectory(), "screenshots"); }
QString DataLocations::filesDirectory() const { return under(rawDirectory(), "files"); }
QString DataLocations::notesDirectory() const { return under(m_dataRoot, "notes"); }
QString DataLocations::wikiDirectory() const { return under(m_dataRoot, "wiki"); }
QString DataLocations::revisionsDirectory() const { return under(m_dataRoot, ".revisions"); }
QString DataLocations::noteRevisionsDirectory() const { return under(revisionsDirectory(), "notes"); }
QString DataLocations::wikiRevisionsDirectory() const { return under(revisionsDirectory(), "wiki"); }
QString DataLocations::orphansDirectory() const { return under(m_dataRoot, ".orphans"); }

QString DataLocations::notesFolder(const QString &folder) const
{
    return folder.isEmpty() ? notesDirectory() : notesDirectory() + QLatin1Char('/') + folder;
}

QString DataLocations::wikiFolder(const QString &folder) const
{
    const std::optional<QString> cleaned = cleanFolderName(folder);
    return cleaned ? wikiDirectory() + QLatin1Char('/') + *cleaned : wikiDirectory();
}

QString DataLocations::resolve(const QString &storedPath) const
{
    if (QDir::isAbsolutePath(storedPath))
        return storedPath;
    return m_dataRoot + QLatin1Char('/') + storedPath;
}

std::optional<QString> DataLocations::resolveInside(const QString &storedPath) const
{
    if (storedPath.isEmpty() || QDir::isAbsolutePath(storedPath)
        || storedPath.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return std::nullopt;
    const QString root = QFileInfo(m_dataRoot).canonicalFilePath();
    if (root.isEmpty())
        return std::nullopt;
    const QString file = resolve(storedPath);
    // The nearest part of the path that is there decides: below it nothing exists to lead away.
    for (QString at = file;; at = QFileInfo(at).path()) {
        const QFileInfo info(at);
        if (info.exists() || info.isSymLink()) {
            const QString real = info.canonicalFilePath(); // empty for a dangling link
            if (real.isEmpty() || (real != root && !real.startsWith(root + QLatin1Char('/'))))
                return std::nullopt;
            return file;
        }
        if (QFileInfo(at).path() == at)
            return std::nullopt;
    }
}

QString DataLocations::storedPath(const QString &file) const
{
    return relativeDataPath(file, m_dataRoot);
}

Result<void, QString> DataLocations::ensureFolders() const
{
    const QStringList folders = {
        m_dataRoot, m_support, rawDirectory(), screenshotsDirectory(), filesDirectory(),
        notesDirectory(), wikiDirectory(), revisionsDirectory(), noteRevisionsDirectory(),
        wikiRevisionsDirectory(),
    };
    for (const QString &folder : folders) {
        if (somethingExistsAt(folder))
            continue;
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("Could not create %1").arg(folder));
    }
    return {};
}

} // namespace quorlin::storage
