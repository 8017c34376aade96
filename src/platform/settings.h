#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace quorlin::platform {

// The change notification of the user defaults: changed(key) follows every Settings::setValue
// and Settings::remove, also when the value stays the same. Observers that care about one key
// compare it; observers that derive state from several keys re-read them.
//
// Threads: the notifier lives on the GUI thread (it is moved there when first used elsewhere)
// and emits on the writing thread, so a receiver on another thread than the writer's gets the
// signal queued, on its own thread.
class SettingsNotifier : public QObject {
    Q_OBJECT

public:
    static SettingsNotifier &instance();

Q_SIGNALS:
    void changed(const QString &key);

private:
    SettingsNotifier() = default;
};

// The user defaults: small preferences under fixed camelCase keys, kept in an INI file by
// QSettings. Secrets never go here (see credentialstore.h).
//
// Threads: any thread; each call opens its own QSettings over Qt's shared, locked cache.
class Settings {
public:
    // The notifier of every change made through setValue() and remove().
    static SettingsNotifier &notifier() { return SettingsNotifier::instance(); }

    static QVariant value(const QString &key, const QVariant &defaultValue = {});
    // Both write at once and then emit notifier().changed(key).
    static void setValue(const QString &key, const QVariant &value);
    static void remove(const QString &key);
    // Adds amount to the whole number under key (none counts as 0) on a worker, then emits
    // notifier().changed(key) there. For counts kept on a user's action: the file is written
    // (and synced) while the GUI thread goes on, and another program holding the file's lock
    // keeps only the worker waiting. Concurrent additions are made one at a time; none is lost.
    static void addInBackground(const QString &key, int amount = 1);
    static bool contains(const QString &key);
    // Removes every key and writes the file at once. For erasing all local data, after which the
    // program quits: no change is announced.
    static void clear();
    // Every key that starts with prefix (for example "dialogSize.").
    static QStringList keysWithPrefix(const QString &prefix);

    // Keeps the INI file in folder instead of the user's configuration folder; tests point it
    // at a temporary folder. An empty folder restores the default.
    static void setStorageFolder(const QString &folder);
    static QString filePath();
};

} // namespace quorlin::platform
