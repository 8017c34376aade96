#include "platform/settings.h"

#include <QDir>
#include <QMutex>
#include <QSettings>

#include <memory>

namespace quorlin::platform {

namespace {

QMutex folderMutex;
QString storageFolder; // guarded by folderMutex

std::unique_ptr<QSettings> open()
{
    QMutexLocker lock(&folderMutex);
    if (storageFolder.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Quorlin"), QStringLiteral("Quorlin"));
    return std::make_unique<QSettings>(QDir(storageFolder).filePath(QStringLiteral("Quorlin.ini")),
                                       QSettings::IniFormat);
}

} // namespace

QVariant Settings::value(const QString &key, const QVariant &defaultValue)
{
    return open()->value(key, defaultValue);
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    open()->setValue(key, value);
}

void Settings::remove(const QString &key)
{
    open()->remove(key);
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
