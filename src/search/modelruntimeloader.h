#pragma once

#include "platform/result.h"

#include <QString>

namespace quorlin::search {

class ModelRuntime;

// Opens the model runtime module at path (see modelruntime.h) and returns its runtime. The module
// stays open for the rest of the process: loaded models and LibTorch's own state point into it.
// A missing, empty, damaged or unreadable file, or a module of another build (one without this
// build's entry point), returns the reason, which names path; nothing is logged. Never returns
// null on success. Any thread.
Result<ModelRuntime *, QString> openModelRuntime(const QString &path);

// The runtime at modelRuntimePath(), opened on the first call; every later call returns the same
// result without trying again. A failure is logged once, as one line naming the file. Any thread.
Result<ModelRuntime *, QString> sharedModelRuntime();

// Where the program opens the model runtime module: its private module folder relative to the
// program's folder (<prefix>/bin/../lib/quorlin/libquorlin_model_runtime.so), else, for a program
// of the build tree, where the build left it (see privatemodulepath.h). Never empty. Any thread.
QString modelRuntimePath(const QString &executableDirectory);
// The same for the running program.
QString modelRuntimePath();

} // namespace quorlin::search
