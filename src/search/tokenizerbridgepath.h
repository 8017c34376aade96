#pragma once

#include <QString>

namespace quorlin::search {

// Where the tokenizer opens its bridge module (see tokenizerbridge.h).
//
// The installed program keeps the module in its private module folder, found relative to the
// program's own folder (<prefix>/bin/../lib/quorlin/libquorlin_tokenizer_bridge.so), so the
// installed tree works wherever it was installed. A program that runs from inside the build tree
// and has no such file beside it uses the module where the build left it. Any other program gets
// the installed-layout path even when nothing is there, so that the load error names the place
// where the module is missing. Never empty. Any thread.
QString tokenizerBridgePath(const QString &executableDirectory);

// The same for the running program: its folder is QCoreApplication::applicationDirPath(), or the
// folder of /proc/self/exe when no application object exists (the benchmarks).
QString tokenizerBridgePath();

} // namespace quorlin::search
