// The only translation unit of the search module that includes LibTorch: its headers are slow
// to compile and clash with Qt's keyword macros, so everything else sees modelrunner.h only.
#include "search/modelrunner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <ATen/Parallel.h>
#include <torch/csrc/jit/api/module.h>
#include <torch/script.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>

namespace quorlin::search {

namespace {

std::atomic<bool> threadsConfigured{false};

ModelRunnerError failure(const QString &message)
{
    return ModelRunnerError{ModelRunnerError::Kind::failed, message};
}

ModelRunnerError missing(const QString &message)
{
    return ModelRunnerError{ModelRunnerError::Kind::outputMissing, message};
}

// LibTorch's messages carry a C++ backtrace that only hides the reason.
QString messageOf(const c10::Error &error)
{
    return QString::fromUtf8(error.what_without_backtrace());
}

std::string nativePath(const QString &path)
{
    return QFile::encodeName(path).toStdString();
}

void toFloat32(torch::jit::Module &module)
{
    const auto convert = [](at::Tensor tensor) {
        if (tensor.is_floating_point() && tensor.scalar_type() != torch::kFloat)
            tensor.set_data(tensor.to(torch::kFloat));
    };
    for (const at::Tensor &parameter : module.parameters())
        convert(parameter);
    for (const at::Tensor &buffer : module.buffers())
        convert(buffer);
}

} // namespace

struct ModelRunner::Impl {
    torch::jit::Module module;
};

ModelRunner::ModelRunner(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

ModelRunner::~ModelRunner() = default;

void ModelRunner::setThreadCount(int count)
{
    threadsConfigured = true;
    // LibTorch hands its matrix products, nearly all of a run, to libblas.so.3. OpenBLAS keeps a
    // pool of its own beside LibTorch's OpenMP pool, and both spin while they wait: with both at
    // full size they fight over the cores and a run takes many times longer (bench_embedding
    // shows it). So OpenBLAS gets the threads and LibTorch's pool one; the reference BLAS has no
    // threads, and then LibTorch's pool gets them.
    using SetBlasThreads = void (*)(int);
    if (auto setBlasThreads = reinterpret_cast<SetBlasThreads>(
            dlsym(RTLD_DEFAULT, "openblas_set_num_threads"))) {
        setBlasThreads(count);
        at::set_num_threads(1);
    } else {
        at::set_num_threads(count);
    }
}

Result<void, ModelRunnerError> ModelRunner::compile(const QString &packagePath,
                                                    const QString &compiledPath)
{
    const QFileInfo target(compiledPath);
    const QString partialPattern = QStringLiteral(".%1.").arg(target.fileName());
    // A compile cut short (the application quit during the first start) leaves its temporary
    // file behind. It is never loaded, but it is as large as the model.
    QDir folder = target.dir();
    for (const QString &stale : folder.entryList({partialPattern + QStringLiteral("??????")},
                                                 QDir::Files | QDir::Hidden))
        folder.remove(stale);

    QTemporaryFile partial(folder.filePath(partialPattern + QStringLiteral("XXXXXX")));
    if (!partial.open())
        return fail(failure(QStringLiteral("cannot create a temporary file beside %1: %2")
                                .arg(compiledPath, partial.errorString())));
    partial.close();

    try {
        torch::jit::Module module = torch::jit::load(nativePath(packagePath), torch::kCPU);
        // Packages may ship half-precision weights, which most CPU kernels lack. Module::to()
        // would cast integer buffers (position and token-type ids) too, and the model would then
        // fail on every run; only floating-point tensors change.
        toFloat32(module);
        module.eval();
        torch::jit::Module frozen = torch::jit::freeze(module);
        frozen.save(nativePath(partial.fileName()));
    } catch (const c10::Error &error) {
        return fail(failure(messageOf(error)));
    } catch (const std::exception &error) {
        return fail(failure(QString::fromLocal8Bit(error.what())));
    }

    // rename() replaces an existing compiled file in one step.
    if (std::rename(nativePath(partial.fileName()).c_str(), nativePath(compiledPath).c_str()) != 0)
        return fail(failure(QStringLiteral("cannot move the compiled model to %1: %2")
                                .arg(compiledPath, QString::fromLocal8Bit(std::strerror(errno)))));
    partial.setAutoRemove(false);
    return {};
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::load(const QString &compiledPath)
{
    if (!threadsConfigured)
        setThreadCount(QThread::idealThreadCount());
    auto impl = std::make_unique<Impl>();
    try {
        impl->module = torch::jit::load(nativePath(compiledPath), torch::kCPU);
        impl->module.eval();
    } catch (const c10::Error &error) {
        return fail(failure(messageOf(error)));
    } catch (const std::exception &error) {
        return fail(failure(QString::fromLocal8Bit(error.what())));
    }
    return std::unique_ptr<ModelRunner>(new ModelRunner(std::move(impl)));
}

Result<ModelOutput, ModelRunnerError> ModelRunner::run(const std::vector<ModelInput> &inputs,
                                                       const QString &outputName) const
{
    try {
        c10::InferenceMode inference;
        torch::jit::Kwargs kwargs;
        for (const ModelInput &input : inputs) {
            const auto length = static_cast<std::int64_t>(input.values.size());
            const std::int64_t rows = std::max<std::int64_t>(input.rows, 1);
            if (length % rows != 0)
                return fail(failure(QStringLiteral("the input \"%1\" has %2 values, not %3 equal rows")
                                        .arg(input.name).arg(length).arg(rows)));
            kwargs.emplace(input.name.toStdString(),
                           torch::tensor(c10::ArrayRef<std::int32_t>(input.values), torch::kInt32)
                               .reshape({rows, length / rows}));
        }
        const c10::IValue result = d->module.forward({}, kwargs);
        if (!result.isGenericDict())
            return fail(missing(QStringLiteral("the model returned no dict of outputs")));
        const auto dict = result.toGenericDict();
        const auto found = dict.find(c10::IValue(outputName.toStdString()));
        if (found == dict.end() || !found->value().isTensor())
            return fail(missing(QStringLiteral("the model has no output \"%1\"").arg(outputName)));
        const torch::Tensor tensor = found->value().toTensor();
        if (tensor.is_complex())
            return fail(missing(QStringLiteral("the output \"%1\" is not real-valued").arg(outputName)));

        ModelOutput output;
        switch (tensor.scalar_type()) {
        case torch::kHalf:
            output.elementType = ModelOutput::ElementType::float16;
            break;
        case torch::kFloat:
            output.elementType = ModelOutput::ElementType::float32;
            break;
        default:
            output.elementType = ModelOutput::ElementType::other;
            break;
        }
        output.shape = tensor.sizes().vec();
        // Half to float is exact, so converting in bulk loses nothing.
        const torch::Tensor floats = tensor.to(torch::kFloat).contiguous();
        const float *begin = floats.data_ptr<float>();
        output.values.assign(begin, begin + floats.numel());
        return output;
    } catch (const c10::Error &error) {
        return fail(failure(messageOf(error)));
    } catch (const std::exception &error) {
        return fail(failure(QString::fromLocal8Bit(error.what())));
    }
}

} // namespace quorlin::search
