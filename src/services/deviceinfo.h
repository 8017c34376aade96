#pragma once

#include <QString>

// What the report uploads say about this installation. Linux has no application bundle and no
// "hw.model" value, so each piece has a Linux source, and "?" stands for what is not known.
//
// Threads: any thread.
namespace quorlin::services::deviceinfo {

// The application's version (QCoreApplication::applicationVersion), "?" when unset.
QString appVersion();
// The build's version, fixed when the program is compiled, "?" when the build set none.
QString buildVersion();
// The kernel's version as three decimal numbers joined by "." ("6.1.0" from "6.1.0-18-amd64"),
// missing numbers as 0.
QString osVersion();
// The machine's model from the firmware tables (DMI product name), up to its first zero byte and
// trimmed, with invalid UTF-8 replaced; "?" when the system reports none.
QString deviceModel();
// The model from a file of that kind; exposed for tests.
QString deviceModelFromFile(const QString &path);

} // namespace quorlin::services::deviceinfo
