// Built only into the model runtime module (see modelruntime.h): hands out the LibTorch
// implementation of ModelRunner that modelrunner.cpp defines inside the module.
#include "search/modelruntime.h"

#include "search/packedlinear.h"

#include <string_view>
#include <type_traits>

namespace quorlin::search {

namespace {

// Puts the module's own ModelRunner behind the virtual interface the program calls. The program
// has a different class body under the same name, so a ModelRunner itself must not cross the
// boundary; this wrapper does instead.
class TorchModel final : public LoadedModel {
public:
    // Expects a runner that is not null, as run() and runEach() use it unchecked; loaded() passes
    // only the value of a successful result.
    explicit TorchModel(std::unique_ptr<ModelRunner> runner) : m_runner(std::move(runner)) {}

    Result<ModelOutput, ModelRunnerError> run(const std::vector<ModelInput> &inputs,
                                              const QString &outputName) const override
    {
        return m_runner->run(inputs, outputName);
    }

    Result<std::vector<ModelOutput>, ModelRunnerError> runEach(const std::vector<std::vector<ModelInput>> &runs,
                                                               const QString &outputName) const override
    {
        return m_runner->runEach(runs, outputName);
    }

private:
    std::unique_ptr<ModelRunner> m_runner;
};

// The counterpart of runnerOf() on the program's side: an error passes through with its kind and
// message unchanged, and a runner moves into a new TorchModel that owns it from then on.
Result<std::unique_ptr<LoadedModel>, ModelRunnerError>
loaded(Result<std::unique_ptr<ModelRunner>, ModelRunnerError> runner)
{
    if (!runner.ok())
        return fail(runner.error());
    return std::unique_ptr<LoadedModel>(std::make_unique<TorchModel>(std::move(runner).value()));
}

// Keeps no state of its own: each method forwards to the ModelRunner function of the same name,
// which inside the module is the LibTorch implementation. Linking the program's forwarding
// definitions here instead would send each call back to the loader.
class TorchRuntime final : public ModelRuntime {
public:
    Result<void, ModelRunnerError> compile(const QString &packagePath, const QString &compiledPath,
                                           ModelPrecision precision) override
    {
        return ModelRunner::compile(packagePath, compiledPath, precision);
    }

    std::optional<ModelPrecision> compiledPrecision(const QString &compiledPath) override
    {
        return ModelRunner::compiledPrecision(compiledPath);
    }

    ModelPrecision preferredPrecision() override { return ModelRunner::preferredPrecision(); }

    ModelPrecision precisionFor(const QString &override, bool processorHasBfloat16) override
    {
        return ModelRunner::precisionFor(override, processorHasBfloat16);
    }

    Result<std::unique_ptr<LoadedModel>, ModelRunnerError> load(const QString &compiledPath) override
    {
        return loaded(ModelRunner::load(compiledPath));
    }

    Result<std::unique_ptr<LoadedModel>, ModelRunnerError> prepare(const QString &packagePath,
                                                                   ModelPrecision precision,
                                                                   const QString &copyPath) override
    {
        return loaded(ModelRunner::prepare(packagePath, precision, copyPath));
    }

    Result<std::unique_ptr<LoadedModel>, ModelRunnerError> loadPreparedCopy(const QString &copyPath,
                                                                            const QString &packagePath) override
    {
        return loaded(ModelRunner::loadPreparedCopy(copyPath, packagePath));
    }

    void waitForPreparedCopies() override { ModelRunner::waitForPreparedCopies(); }

    void removeCompiled(const QString &compiledPath) override { ModelRunner::removeCompiled(compiledPath); }

    int threadsFor(std::int64_t tokens, int cores, const QString &override) override
    {
        return ModelRunner::threadsFor(tokens, cores, override);
    }

    void setThreadCount(int count) override { ModelRunner::setThreadCount(count); }

    void setSharesMachine(bool shares) override { ModelRunner::setSharesMachine(shares); }

    int packBfloat16Linears(const std::shared_ptr<torch::jit::Graph> &graph, PackedFusions fusions) override
    {
        // The search:: qualifier is needed: the bare name would find this method first, and it
        // would call itself without end.
        return search::packBfloat16Linears(graph, fusions);
    }
};

} // namespace

} // namespace quorlin::search

// extern "C" keeps the name unmangled, so that dlsym finds it by the plain string, and the default
// visibility exports it from a module whose other symbols are hidden.
extern "C" __attribute__((visibility("default"))) quorlin::search::ModelRuntime *quorlinModelRuntime6()
{
    // Built on the first call and shared by all later ones. The caller gets a plain pointer it
    // does not own; the interface's protected destructor keeps it from being deleted through that
    // pointer.
    static quorlin::search::TorchRuntime runtime;
    return &runtime;
}

// The loader casts the address from dlsym to this type, which no compiler checks across the
// boundary, so the signature is checked here.
static_assert(std::is_same_v<decltype(&quorlinModelRuntime6), quorlin::search::ModelRuntimeEntry>);
// Ties the function's name to the string the loader looks up: raising the number to 7 in only one
// of the two places stops the build here, not at the first model load.
static_assert(std::string_view(quorlin::search::modelRuntimeEntryName) == "quorlinModelRuntime6");
