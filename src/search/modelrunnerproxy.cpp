// ModelRunner as the program sees it: every call goes to the model runtime module, opened on the
// first call that needs it (see modelruntime.h). LibTorch's implementation is modelrunner.cpp,
// built into the module only.
#include "search/modelrunner.h"

#include "search/modelruntime.h"
#include "search/modelruntimeloader.h"
#include "search/packedlinear.h"

#include "platform/log.h"

#include <QFileInfo>

namespace quorlin::search {

namespace {

// Wraps the loader's plain text reason as Kind::failed, so a caller never takes a module that did
// not open for a model that lacks the asked output.
ModelRunnerError unavailable(const QString &reason)
{
    return ModelRunnerError{ModelRunnerError::Kind::failed, reason};
}

// The runtime, or null when it cannot be opened (logged once by sharedModelRuntime()).
ModelRuntime *runtime()
{
    // Drops the reason, so it suits only the calls that have no error to return; those that do ask
    // sharedModelRuntime() themselves. Asking on each call is cheap, since the loader keeps its
    // first result, success or failure.
    const auto opened = sharedModelRuntime();
    return opened.ok() ? opened.value() : nullptr;
}

} // namespace

// Holds a model the module created, behind the LoadedModel interface. Deleting it goes through the
// virtual destructor into the module's code, which is still mapped then because the module is
// never closed.
struct ModelRunner::Impl {
    std::unique_ptr<LoadedModel> model;

    // A runner of what the runtime loaded or prepared.
    static Result<std::unique_ptr<ModelRunner>, ModelRunnerError>
    runnerOf(Result<std::unique_ptr<LoadedModel>, ModelRunnerError> loaded)
    {
        if (!loaded.ok())
            return fail(loaded.error());
        auto impl = std::make_unique<Impl>();
        impl->model = std::move(loaded).value();
        // The constructor is private, so std::make_unique cannot reach it; Impl can, as a nested
        // type of ModelRunner.
        return std::unique_ptr<ModelRunner>(new ModelRunner(std::move(impl)));
    }
};

ModelRunner::ModelRunner(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

// Defaulted here and not in the header, where Impl is only declared: unique_ptr needs the complete
// type to delete it.
ModelRunner::~ModelRunner() = default;

Result<void, ModelRunnerError> ModelRunner::compile(const QString &packagePath, const QString &compiledPath,
                                                    ModelPrecision precision)
{
    const auto opened = sharedModelRuntime();
    if (!opened.ok())
        return fail(unavailable(opened.error()));
    return opened.value()->compile(packagePath, compiledPath, precision);
}

std::optional<ModelPrecision> ModelRunner::compiledPrecision(const QString &compiledPath)
{
    ModelRuntime *models = runtime();
    // nullopt therefore also stands for a runtime that did not open, not just for a file without a
    // record.
    return models ? models->compiledPrecision(compiledPath) : std::nullopt;
}

ModelPrecision ModelRunner::preferredPrecision()
{
    ModelRuntime *models = runtime();
    // With a package present, this fallback takes readyModel() on to prepare(), which then returns
    // the reason the module did not open.
    return models ? models->preferredPrecision() : ModelPrecision::float32;
}

ModelPrecision ModelRunner::precisionFor(const QString &override, bool processorHasBfloat16)
{
    ModelRuntime *models = runtime();
    return models ? models->precisionFor(override, processorHasBfloat16) : ModelPrecision::float32;
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::load(const QString &compiledPath)
{
    const auto opened = sharedModelRuntime();
    if (!opened.ok())
        return fail(unavailable(opened.error()));
    return Impl::runnerOf(opened.value()->load(compiledPath));
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::prepare(const QString &packagePath,
                                                                            ModelPrecision precision,
                                                                            const QString &copyPath)
{
    const auto opened = sharedModelRuntime();
    if (!opened.ok())
        return fail(unavailable(opened.error()));
    return Impl::runnerOf(opened.value()->prepare(packagePath, precision, copyPath));
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::loadPreparedCopy(const QString &copyPath,
                                                                                     const QString &packagePath)
{
    const auto opened = sharedModelRuntime();
    if (!opened.ok())
        return fail(unavailable(opened.error()));
    return Impl::runnerOf(opened.value()->loadPreparedCopy(copyPath, packagePath));
}

void ModelRunner::waitForPreparedCopies()
{
    if (ModelRuntime *models = runtime())
        models->waitForPreparedCopies();
}

void ModelRunner::removeCompiled(const QString &compiledPath)
{
    if (ModelRuntime *models = runtime())
        models->removeCompiled(compiledPath);
}

int ModelRunner::threadsFor(std::int64_t tokens, int cores, const QString &override)
{
    ModelRuntime *models = runtime();
    return models ? models->threadsFor(tokens, cores, override) : 1;
}

void ModelRunner::setThreadCount(int count)
{
    if (ModelRuntime *models = runtime())
        models->setThreadCount(count);
}

void ModelRunner::setSharesMachine(bool shares)
{
    if (ModelRuntime *models = runtime())
        models->setSharesMachine(shares);
}

Result<ModelOutput, ModelRunnerError> ModelRunner::run(const std::vector<ModelInput> &inputs,
                                                       const QString &outputName) const
{
    // d->model needs no null check: runnerOf() is what makes the runners here, and the runtime
    // never gives null on success.
    return d->model->run(inputs, outputName);
}

Result<std::vector<ModelOutput>, ModelRunnerError> ModelRunner::runEach(const std::vector<std::vector<ModelInput>> &runs,
                                                                        const QString &outputName) const
{
    return d->model->runEach(runs, outputName);
}

// Goes from the cheapest source to the dearest. A prepared copy that cannot be used costs a log
// line, not the call: control falls through to prepare(), whose result the caller then gets.
Result<std::unique_ptr<ModelRunner>, ModelRunnerError> readyModel(const QString &packagePath,
                                                                  const QString &compiledPath)
{
    if (!QFileInfo::exists(packagePath))
        return ModelRunner::load(compiledPath);
    const ModelPrecision precision = ModelRunner::preferredPrecision();
    const bool keepsCopy = precision == ModelPrecision::bfloat16;
    // A missing copy, as on a first start, goes straight to prepare() without the log line about
    // an unused file.
    if (keepsCopy && QFileInfo::exists(compiledPath)) {
        auto copy = ModelRunner::loadPreparedCopy(compiledPath, packagePath);
        if (copy.ok())
            return copy;
        logInfo(QStringLiteral("Preparing the package again: %1").arg(copy.error().message));
    }
    // Up to a minute on a busy machine, which a quit does not wait for: the line tells a quit
    // that came meanwhile from one that waited.
    logInfo(QStringLiteral("Preparing the model package %1").arg(loggable(packagePath)));
    // The empty path in float32 asks for no copy. In bfloat16 the copy goes to the same path that
    // was tried above, so a later start can find it there.
    auto runner = ModelRunner::prepare(packagePath, precision, keepsCopy ? compiledPath : QString());
    // Removal waits for a runner in hand, so a failed prepare() leaves the old file. When the
    // module did not open, precision is float32 and keepsCopy false, but runner.ok() is false too
    // and nothing is deleted.
    if (runner.ok() && !keepsCopy && QFileInfo::exists(compiledPath)) {
        ModelRunner::removeCompiled(compiledPath);
        logInfo(QStringLiteral("Removed the compiled copy %1: the package is prepared at each start").arg(compiledPath));
    }
    return runner;
}

int packBfloat16Linears(const std::shared_ptr<torch::jit::Graph> &graph, PackedFusions fusions)
{
    ModelRuntime *models = runtime();
    // 0 without a runtime: the graph is then left as it was.
    return models ? models->packBfloat16Linears(graph, fusions) : 0;
}

} // namespace quorlin::search
