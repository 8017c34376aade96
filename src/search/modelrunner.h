#pragma once

#include "platform/result.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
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

// One named output, its values converted to float in storage (row-major) order; elementType is
// the type the model returned them in.
struct ModelOutput {
    enum class ElementType { float16, bfloat16, float32, other };
    ElementType elementType = ElementType::float32;
    std::vector<std::int64_t> shape;
    std::vector<float> values;
};

// The arithmetic a compiled model runs in.
enum class ModelPrecision { float32, bfloat16 };

// A TorchScript model on the CPU, the one place that talks to LibTorch. A package is the model
// file as downloaded; prepare() makes a runner of it in memory: its weights converted to the
// precision, frozen and, in bfloat16, packed into the layout this processor's kernels read.
// That takes about half a second per model at every start, so in bfloat16 prepare() also writes
// what it made to a prepared copy in the background, which loadPreparedCopy() maps at later
// starts, reading the packed weights in place: they are neither converted, packed nor copied
// again (the other weights, such as embedding tables, are read from the copy as from a
// package). A copy is used only when made from the same package file by this build's runtime
// on a processor that picks the same layouts; any other is ignored and written anew. compile()
// writes the older compiled form, a frozen TorchScript file of one precision, which load() reads
// (as it reads a prepared copy) when a compiled file stands without its package.
// Its forward(...) takes the inputs by name and returns a dict keyed by output name.
// A loaded runner is immutable: any thread may call run(), also at the same time.
//
// LibTorch lives in the model runtime module (modelruntime.h), which the first call that needs it
// opens. When it cannot be opened (logged once, naming the file), compile() and load() fail with
// that reason, compiledPrecision() is nullopt, both precision functions give float32,
// threadsFor() gives 1 and setThreadCount() and setSharesMachine() do nothing; prepare() fails
// like load() and removeCompiled() removes nothing.
class ModelRunner {
public:
    // Loads the package on the CPU, converts its floating-point weights to precision, freezes
    // it in eval mode and writes it, with the precision recorded inside, to compiledPath through
    // a temporary file in the same folder that is renamed into place, so compiledPath is either
    // the old file, the complete new one, or absent. On failure no temporary file is left
    // behind; one left by an interrupted compile is removed.
    static Result<void, ModelRunnerError> compile(const QString &packagePath,
                                                  const QString &compiledPath,
                                                  ModelPrecision precision = preferredPrecision());

    // Loads the package on the CPU, converts its floating-point weights to precision and freezes
    // it in eval mode, as compile() does, then readies it as load() does, all in memory. With a
    // copyPath and in bfloat16, a prepared copy of the result is then written there in the
    // background, through a temporary file renamed into place once it is on the disk (see
    // waitForPreparedCopies); a failed write leaves no file and is logged. Otherwise no file is
    // written.
    static Result<std::unique_ptr<ModelRunner>, ModelRunnerError> prepare(const QString &packagePath,
                                                                          ModelPrecision precision = preferredPrecision(),
                                                                          const QString &copyPath = QString());

    // Reads the prepared copy at copyPath in place. Fails, reading no weights, when the file is
    // missing, is no prepared copy, was made by another runtime or cut short, or (with a
    // packagePath) was not made from that package file as it is now (size, modification and
    // status-change times, inode); fails too when the processor picks other layouts than the
    // copy holds. Never returns null.
    static Result<std::unique_ptr<ModelRunner>, ModelRunnerError> loadPreparedCopy(const QString &copyPath,
                                                                                   const QString &packagePath);

    // Blocks until every prepared copy being written is written or has failed.
    static void waitForPreparedCopies();

    // Removes the compiled file at compiledPath, if any, and the temporary files an interrupted
    // compile left beside it.
    static void removeCompiled(const QString &compiledPath);

    // The precision recorded in a compiled file; nullopt when the file is missing, unreadable or
    // was written by a runner that recorded none. Reads only the record, not the model.
    static std::optional<ModelPrecision> compiledPrecision(const QString &compiledPath);

    // bfloat16 when the processor has bfloat16 arithmetic (avx512_bf16 or amx_bf16), else
    // float32. QUORLIN_MODEL_PRECISION set to "fp32" or "bf16" overrides it; bf16 on a processor
    // without it falls back to float32, and any other value is ignored, each with one log line.
    static ModelPrecision preferredPrecision();

    // The rule behind preferredPrecision(), with the override and the processor given.
    static ModelPrecision precisionFor(const QString &override, bool processorHasBfloat16);

    // Loads a compiled model or a prepared copy (without looking for its package). Never
    // returns null.
    static Result<std::unique_ptr<ModelRunner>, ModelRunnerError> load(const QString &compiledPath);

    // Threads for one run over the given number of tokens on an idle machine of the given cores:
    // modelThreadsFor (modelthreads.h) with no other task running. A run takes the cores the
    // process may use and the tasks running on the machine as it starts into account (see
    // setSharesMachine).
    static int threadsFor(std::int64_t tokens, int cores, const QString &override);

    // true (the default): each run counts the processors the process may use and leaves those
    // that other tasks are running on (modelThreadsFor). false: the former rule, threadsFor()
    // over QThread::idealThreadCount() whatever else runs (the benchmarks compare the two).
    static void setSharesMachine(bool shares);

    // Fixes the threads of every later run in this process, whatever the input's length (the
    // benchmarks compare thread counts with it). count <= 0 returns to the policy.
    static void setThreadCount(int count);

    ~ModelRunner();
    ModelRunner(const ModelRunner &) = delete;
    ModelRunner &operator=(const ModelRunner &) = delete;

    // Runs forward with the inputs passed by name and returns the output named outputName.
    // outputMissing when the result is not a dict or has no numeric tensor under that name.
    Result<ModelOutput, ModelRunnerError> run(const std::vector<ModelInput> &inputs,
                                              const QString &outputName) const;

    // Runs forward once per element of runs, each as run() would, and returns their outputs in
    // the order of runs, or the failure of the first run (in that order) that failed; runs after
    // a failure may be left out. The runs are a burst the user waits for (a question's rerank):
    // when the process shares the machine (setSharesMachine), they get every allowed core idle at
    // that moment (burstThreadsFor in modelthreads.h), spread over worker threads
    // (modelRunSplitFor), each taking the next run as it finishes one, the last round's runs with
    // the threads of the workers that find nothing left; otherwise, and with a
    // fixed thread count, they run one after the other on the calling thread.
    Result<std::vector<ModelOutput>, ModelRunnerError> runEach(const std::vector<std::vector<ModelInput>> &runs,
                                                               const QString &outputName) const;

private:
    struct Impl;
    explicit ModelRunner(std::unique_ptr<Impl> impl);
    Result<ModelOutput, ModelRunnerError> runOn(const std::vector<ModelInput> &inputs, const QString &outputName,
                                                int threads) const;
    void useThreads(int count) const;
    std::unique_ptr<Impl> d;
};

// The runner of a model folder's model, as the services make it. With the package there: the
// prepared copy at compiledPath when it was made from that package in the preferred precision
// (ModelRunner::loadPreparedCopy), else the package prepared in memory with a new copy written
// there (ModelRunner::prepare; one log line says why a file there was not used). In float32,
// which keeps no copy, a file at compiledPath is removed with its leftovers (one log line).
// Without the package, the compiled file is loaded as it is. A failure removes nothing.
Result<std::unique_ptr<ModelRunner>, ModelRunnerError> readyModel(const QString &packagePath,
                                                                  const QString &compiledPath);

} // namespace quorlin::search
