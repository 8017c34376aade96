#pragma once

// The interface between the program and the model runtime module.
//
// Why a module: LibTorch and oneDNN take about two seconds and 150 MB to start in every process
// that links them, before main() runs. Only a process that loads a model needs them, so they live
// in a module (libquorlin_model_runtime.so) that the first model load opens; everything else,
// the program's start-up and most test programs, never maps them.
//
// The module is built from modelrunner.cpp and packedlinear.cpp, whose definitions of
// ModelRunner and packBfloat16Linears stay private to it (hidden symbols), and
// modelruntimemodule.cpp, which hands them out through ModelRuntime. In the program, the same
// declarations (modelrunner.h, packedlinear.h) are defined by modelrunnerproxy.cpp, which
// forwards to the runtime that modelruntimeloader.h opens.
//
// Both sides are built from the same sources in one build, so C++ types cross the boundary.
// A change to this interface changes modelRuntimeEntryName, so that a module left from another
// build lacks the entry point and is refused instead of called.

#include "platform/result.h"
#include "search/modelrunner.h"
#include "search/packedlinear.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace torch::jit {
struct Graph;
} // namespace torch::jit

namespace quorlin::search {

// One loaded model inside the module; see ModelRunner::run. Any thread, also at the same time.
class LoadedModel {
public:
    virtual ~LoadedModel() = default;
    virtual Result<ModelOutput, ModelRunnerError> run(const std::vector<ModelInput> &inputs,
                                                      const QString &outputName) const = 0;
    // See ModelRunner::runEach.
    virtual Result<std::vector<ModelOutput>, ModelRunnerError>
    runEach(const std::vector<std::vector<ModelInput>> &runs, const QString &outputName) const = 0;
};

// ModelRunner's static functions as the module implements them; see modelrunner.h for each.
// The one object lives as long as the process. Any thread.
class ModelRuntime {
public:
    virtual Result<void, ModelRunnerError> compile(const QString &packagePath, const QString &compiledPath,
                                                   ModelPrecision precision) = 0;
    virtual std::optional<ModelPrecision> compiledPrecision(const QString &compiledPath) = 0;
    virtual ModelPrecision preferredPrecision() = 0;
    virtual ModelPrecision precisionFor(const QString &override, bool processorHasBfloat16) = 0;
    // Never returns null on success.
    virtual Result<std::unique_ptr<LoadedModel>, ModelRunnerError> load(const QString &compiledPath) = 0;
    // Never returns null on success.
    virtual Result<std::unique_ptr<LoadedModel>, ModelRunnerError> prepare(const QString &packagePath,
                                                                           ModelPrecision precision,
                                                                           const QString &copyPath) = 0;
    // Never returns null on success.
    virtual Result<std::unique_ptr<LoadedModel>, ModelRunnerError> loadPreparedCopy(const QString &copyPath,
                                                                                    const QString &packagePath) = 0;
    virtual void waitForPreparedCopies() = 0;
    virtual void removeCompiled(const QString &compiledPath) = 0;
    virtual int threadsFor(std::int64_t tokens, int cores, const QString &override) = 0;
    virtual void setThreadCount(int count) = 0;
    virtual void setSharesMachine(bool shares) = 0;
    // See packedlinear.h; the tests compare a packed graph with a plain one through it.
    virtual int packBfloat16Linears(const std::shared_ptr<torch::jit::Graph> &graph, PackedFusions fusions) = 0;

protected:
    ~ModelRuntime() = default;
};

// The module's one exported function: returns its runtime, never null.
using ModelRuntimeEntry = ModelRuntime *(*)();
// Numbered after the interface's revision: change the number with any change above.
inline constexpr const char *modelRuntimeEntryName = "quorlinModelRuntime6";

} // namespace quorlin::search
