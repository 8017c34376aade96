/*
 * Opens the module with dlopen, looks up its entry function by a name that carries the interface's
 * number, and calls it to get the runtime. The shared variant does this once for the default path
 * and keeps the outcome, good or bad, for the life of the process.
 */
#include "search/modelruntimeloader.h"

#include "platform/log.h"
#include "search/modelruntime.h"
#include "search/privatemodulepath.h"

#include <QFile>

#include <dlfcn.h>

namespace quorlin::search {

Result<ModelRuntime *, QString> openModelRuntime(const QString &path)
{
    // Local, so that LibTorch's symbols serve only the module. Never closed: LibTorch does not
    // support being unloaded.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's functions while opening, so a missing one is reported here
    // and not in the middle of a later call.
    if (!handle)
        return fail(QStringLiteral("cannot open the model runtime %1: %2")
                        .arg(path, QString::fromLocal8Bit(dlerror())));
    const auto entry = reinterpret_cast<ModelRuntimeEntry>(dlsym(handle, modelRuntimeEntryName));
    if (!entry)
        return fail(QStringLiteral("the model runtime %1 is of another build: it has no %2")
                        .arg(path, QLatin1String(modelRuntimeEntryName)));
    return entry();
}

Result<ModelRuntime *, QString> sharedModelRuntime()
{
    // A function's static is initialised once even when threads race here: the others wait, so a
    // failure gives one log line.
    static const Result<ModelRuntime *, QString> opened = [] {
        auto runtime = openModelRuntime(modelRuntimePath());
        if (!runtime.ok())
            logWithPrefix(QStringLiteral("[ModelRunner] "), runtime.error());
        return runtime;
    }();
    return opened;
}

QString modelRuntimePath(const QString &executableDirectory)
{
    return privateModulePath(executableDirectory, QStringLiteral(QUORLIN_MODEL_RUNTIME_FROM_BINDIR),
                             QStringLiteral(QUORLIN_MODEL_RUNTIME_IN_BUILD_TREE));
}

QString modelRuntimePath()
{
    return modelRuntimePath(runningProgramDirectory());
}

} // namespace quorlin::search
