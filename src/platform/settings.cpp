#include "platform/settings.h"

#include "platform/inisettingsformat.h"
#include "platform/workpool.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutex>
#include <QSettings>

#include <memory>

namespace quorlin::platform {

namespace {

QMutex folderMutex;
QString storageFolder; // guarded by folderMutex

// One read and write at a time for the additions, so none is lost between its read and write.
QMutex additionMutex;

QString currentFolder()
{
    QMutexLocker lock(&folderMutex);
    return storageFolder;
}

// The INI file through the program's own format, which keeps the old file when a write runs out
// of room (see IniSettingsFormat).
std::unique_ptr<QSettings> openIn(const QString &folder)
{
    if (folder.isEmpty())
        return std::make_unique<QSettings>(IniSettingsFormat::format(), QSettings::UserScope,
                                           QStringLiteral("Quorlin"), QStringLiteral("Quorlin"));
    return std::make_unique<QSettings>(QDir(folder).filePath(QStringLiteral("Quorlin.ini")),
                                       IniSettingsFormat::format());
}

std::unique_ptr<QSettings> open()
{
    return openIn(currentFolder());
}

} // namespace

SettingsNotifier &SettingsNotifier::instance()
{
    static SettingsNotifier *notifier = [] {
        auto *created = new SettingsNotifier;
        // Created on first use, possibly by a worker; its receivers mostly live on the GUI thread.
        if (auto *app = QCoreApplication::instance(); app && created->thread() != app->thread())
            created->moveToThread(app->thread());
        return created;
    }();
    return *notifier;
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue)
{
    return open()->value(key, defaultValue);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    // The QSettings object is gone (and its write flushed) before observers read the key.
    open()->setValue(key, value);
    Q_EMIT notifier().changed(key);
}

void Settings::addInBackground(const QString &key, int amount)
{
    // The file is the one in use now, even when a test points the settings elsewhere before
    // the addition runs.
    workPool().start([folder = currentFolder(), key, amount] {
        {
            QMutexLocker lock(&additionMutex);
            const auto settings = openIn(folder);
            settings->setValue(key, settings->value(key, 0).toInt() + amount);
        }
        Q_EMIT notifier().changed(key);
    });
}

void Settings::remove(const QString &key)
{
    open()->remove(key);
    Q_EMIT notifier().changed(key);
}

void Settings::clear()
{
    const auto settings = open();
    settings->clear();
    settings->sync();
}

bool Settings::contains(const QString &key)
{
    return open()->contains(key);
}

QStringList Settings::keysWithPrefix(const QString &prefix)
{
    QStringList keys;
    for (const QString &key : open()->allKeys()) {
        if (key.startsWith(prefix))
            keys.append(key);
    }
    return keys;
}

void Settings::setStorageFolder(const QString &folder)
{
    QMutexLocker lock(&folderMutex);
    storageFolder = folder;
}

QString Settings::filePath()
{
    return open()->fileName();
}

} // namespace quorlin::platform
