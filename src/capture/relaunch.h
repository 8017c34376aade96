#pragma once

#include <QString>

namespace quorlin::capture {

// Starts, detached, a shell that waits a second and then runs program again: the new instance
// starts after this one has gone. program reaches the script as $0, never as part of its text,
// so no character of a path can change what the shell runs. False with the reason in error
// when the shell could not be started.
bool startRelaunch(const QString &program, QString *error,
                   const QString &shell = QStringLiteral("/bin/sh"));

// Relaunches this program: startRelaunch with its own executable, then quits. A failure is
// logged ("[Quorlin] Relaunch failed: " + the reason) and the program keeps running.
void relaunchApp();

} // namespace quorlin::capture
