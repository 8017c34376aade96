#pragma once

#include <QByteArray>
#include <QSettings>

class QIODevice;

namespace quorlin::platform {

// The settings file's form: the INI text of Qt's IniFormat, read and written by the program's own
// functions behind a registered QSettings format. Qt 6.4 swaps a cut file in place of the old one
// when the disk runs out while its INI writer's last bytes are flushed (QSaveFile::commit reports
// success); write() flushes the bytes itself and fails instead, so QSettings keeps the old file.
//
// The text is the one IniFormat writes for the same keys (sections, escapes, "@" forms of typed
// values), so files of either read the same in the other: values come back as IniFormat gives
// them (numbers and booleans as text, lists of texts as string lists).
//
// Threads: any thread; the functions keep no state.
class IniSettingsFormat {
public:
    // The registered format (once per process), with the file extension "ini".
    static QSettings::Format format();

    // QSettings' read function: every key of the file into map; false when the device cannot be
    // read (map is then left as it was).
    static bool read(QIODevice &device, QSettings::SettingsMap &map);
    // QSettings' write function: the text of map, flushed to the device; false when any of it
    // could not be written (the device's file is then not to be used).
    static bool write(QIODevice &device, const QSettings::SettingsMap &map);

    // The file's text for map, and the keys a text holds; what read() and write() use.
    static QByteArray text(const QSettings::SettingsMap &map);
    static QSettings::SettingsMap parse(const QByteArray &text);
};

} // namespace quorlin::platform
