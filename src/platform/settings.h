#pragma once

#include <QString>
#include <QVariant>

namespace quorlin::platform {

// The user defaults: small preferences under fixed camelCase keys, kept in an INI file by
// QSettings. Secrets never go here (see credentialstore.h).
//
// Threads: any thread; each call opens its own QSettings over Qt's shared, locked cache.
class Settings {
public:
    static QVariant value(const QString &key, const QVariant &defaultValue = {});
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    static bool contains(const QString &key);
    // Every key that starts with prefix (for example "dialogSize.").
    static QStringList keysWithPrefix(const QString &prefix);

    // Keeps the INI file in folder instead of the user's configuration folder; tests point it
    // at a temporary folder. An empty folder restores the default.
    static void setStorageFolder(const QString &folder);
    static QString filePath();
};

} // namespace quorlin::platform
