#pragma once

#include "platform/result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace quorlin::search {

struct ModelRunnerError {
    enum class Kind {
        failed,        // the runtime failed: a corrupt file, a bad model, a failed write
        outputMissing, // the model ran but gave no numeric tensor under the asked name
    };
    Kind kind = Kind::failed;
    QString message;
};

// One named input of shape [rows, values.size() / rows], 32-bit integers, row-major.
struct ModelInput {
    QString name;
    std::vector<std::int32_t> values;
    std::int64_t rows = 1; // values.size() must be a multiple of it
};

// One named output, its values converted to float in storage (row-major) order.
struct ModelOutput {
    enum class ElementType { float16, float32, other };
    ElementType elementType = ElementType::float32;
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

// A TorchScript model on the CPU, the one place that talks to LibTorch. A package is the model
// file as downloaded; compile() turns it into the float32, frozen file that load() reads.
// Its forward(...) takes the inputs by name and returns a dict keyed by output name.
// A loaded runner is immutable: any thread may call run(), also at the same time.
class ModelRunner {
public:
    // Loads the package on the CPU, converts it to float32, freezes it in eval mode and writes
    // it to compiledPath through a temporary file in the same folder that is renamed into
    // place, so compiledPath is either the old file, the complete new one, or absent. On
    // failure no temporary file is left behind; one left by an interrupted compile is removed.
    static Result<void, ModelRunnerError> compile(const QString &packagePath,
                                                  const QString &compiledPath);

    // Loads a compiled model. The first load in the process sets the thread count from the
    // number of cores unless setThreadCount() was called before. Never returns null.
    static Result<std::unique_ptr<ModelRunner>, ModelRunnerError> load(const QString &compiledPath);

    // Threads of every model run in this process: OpenBLAS's pool when libblas.so.3 is
    // OpenBLAS (LibTorch's own pool then keeps one thread), else LibTorch's intra-op pool.
    static void setThreadCount(int count);

    ~ModelRunner();
    ModelRunner(const ModelRunner &) = delete;
    ModelRunner &operator=(const ModelRunner &) = delete;

    // Runs forward with the inputs passed by name and returns the output named outputName.
    // outputMissing when the result is not a dict or has no numeric tensor under that name.
    Result<ModelOutput, ModelRunnerError> run(const std::vector<ModelInput> &inputs,
                                              const QString &outputName) const;

private:
    struct Impl;
    explicit ModelRunner(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace quorlin::search
