/*
 * Works out where the program keeps its data, support files and models, and builds the other paths
 * from those roots. The roots are computed on the first request, kept in one cache behind a mutex,
 * and read from there until the cache is reset. An environment variable or a test run replaces the
 * usual Documents and application data places with one base folder. Creating the folders is a
 * separate step, so asking for a path touches nothing on disk.
 */
#include "storage/appdatabase.h"
#include "storage/filenames.h"
#include "storage/markdownfiles.h"

#include "platform/testguard.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

#include <optional>

namespace quorlin::storage {

namespace {

struct Locations {
    QString base;
    QString dataRoot;
    QString support;
    QString models;
};

QMutex locationsMutex;
std::optional<Locations> cachedLocations; // guarded by locationsMutex

// An unset variable and an empty one both give an empty string, which callers read as "not set". A
// relative value is resolved against the working directory of the moment: "../q" seen from /home/a
// becomes /home/q.
QString environmentPath(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString() : QDir::cleanPath(QDir(value).absolutePath());
}

QString defaultSupportFolder()
{
    return QDir::cleanPath(
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Quorlin"));
}

Locations computeLocations()
{
    Locations locations;
    locations.base = environmentPath("QUORLIN_DATA_ROOT");
    if (locations.base.isEmpty() && isRunningTests()) {
        // A fresh sandbox per test process, so tests never touch the user's files.
        locations.base = QDir::cleanPath(
            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
            + QStringLiteral("/Quorlin-tests/") + QString::number(QCoreApplication::applicationPid()));
    }
    // With a base of /tmp/q the roots are /tmp/q/data and /tmp/q/support. Without one, data and
    // support lie in two unrelated places of the user's.
    if (locations.base.isEmpty()) {
        locations.dataRoot = QDir::cleanPath(
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Quorlin"));
        locations.support = defaultSupportFolder();
    } else {
        locations.dataRoot = locations.base + QStringLiteral("/data");
        locations.support = locations.base + QStringLiteral("/support");
    }
    // Models ignore the base: a test sandbox or a moved data root still uses the models in the
    // default support folder unless this variable names another one.
    locations.models = environmentPath("QUORLIN_MODELS_DIR");
    if (locations.models.isEmpty())
        locations.models = defaultSupportFolder() + QStringLiteral("/Models");
    return locations;
}

// Returns a copy, so a caller's paths stay valid when the cache is reset. The computation runs
// under the lock, so threads asking at the same time get the same answer.
Locations locations()
{
    QMutexLocker lock(&locationsMutex);
    if (!cachedLocations)
        cachedLocations = computeLocations();
    return *cachedLocations;
}

QString under(const QString &folder, const char *name)
{
    return folder + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

// Empty when neither the environment nor a test run sets a base.
QString AppDatabase::baseOverride() { return locations().base; }
QString AppDatabase::dataRoot() { return locations().dataRoot; }
QString AppDatabase::supportDirectory() { return locations().support; }
QString AppDatabase::modelsDirectory() { return locations().models; }
QString AppDatabase::databaseURL() { return under(supportDirectory(), "quorlin.db"); }
QString AppDatabase::reportsDirectory() { return under(supportDirectory(), "reports"); }
QString AppDatabase::rawDirectory() { return under(dataRoot(), "raw"); }
QString AppDatabase::screenshotsDirectory() { return under(rawDirectory(), "screenshots"); }
QString AppDatabase::filesDirectory() { return under(rawDirectory(), "files"); }
QString AppDatabase::notesDirectory() { return under(dataRoot(), "notes"); }
QString AppDatabase::wikiDirectory() { return under(dataRoot(), "wiki"); }
QString AppDatabase::revisionsDirectory() { return under(dataRoot(), ".revisions"); }
QString AppDatabase::noteRevisionsDirectory() { return under(revisionsDirectory(), "notes"); }
QString AppDatabase::wikiRevisionsDirectory() { return under(revisionsDirectory(), "wiki"); }
QString AppDatabase::orphansDirectory() { return under(dataRoot(), ".orphans"); }

QString AppDatabase::notesFolderURL(const QString &folder)
{
    return folder.isEmpty() ? notesDirectory() : notesDirectory() + QLatin1Char('/') + folder;
}

QString AppDatabase::wikiFolderURL(const QString &folder)
{
    const std::optional<QString> cleaned = cleanFolderName(folder);
    return cleaned ? wikiDirectory() + QLatin1Char('/') + *cleaned : wikiDirectory();
}

// An absolute path comes back unchanged; "notes/a.md" becomes that file under the data root.
QString AppDatabase::dataURL(const QString &storedPath)
{
    if (QDir::isAbsolutePath(storedPath))
        return storedPath;
    return dataRoot() + QLatin1Char('/') + storedPath;
}

// Stops at the first folder that cannot be made and leaves those already made, so a later call
// carries on from there. The reports and orphans folders are not in the list.
Result<void, QString> AppDatabase::ensureDataFolders()
{
    const QStringList folders = {
        dataRoot(), supportDirectory(), rawDirectory(), screenshotsDirectory(), filesDirectory(),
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

// The next request computes the roots again and so sees changed environment variables.
void AppDatabase::resetLocationsForTesting()
{
    QMutexLocker lock(&locationsMutex);
    cachedLocations.reset();
}

} // namespace quorlin::storage
