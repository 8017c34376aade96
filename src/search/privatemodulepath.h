#pragma once

#include <QString>

namespace quorlin::search {

// Where a program finds one of its private run-time modules (the tokenizer bridge, the model
// runtime), given the module's place relative to the installed program's folder
// (fromExecutableDirectory, e.g. "../lib/quorlin/libquorlin_x.so") and where the build left it
// (builtPath).
//
// The installed place is used whenever the file exists there, so an installed tree works wherever
// it was installed. A program that runs from inside the build tree and has no such file beside it
// uses builtPath. Any other program gets the installed place even when nothing is there, so that
// the load error names the place where the module is missing. Never empty. Any thread.
QString privateModulePath(const QString &executableDirectory, const QString &fromExecutableDirectory,
                          const QString &builtPath);

// The running program's folder: QCoreApplication::applicationDirPath(), or the folder of
// /proc/self/exe when no application object exists (the benchmarks). Any thread.
QString runningProgramDirectory();

} // namespace quorlin::search
