// With packedlinear.cpp the only translation units of the search module that include LibTorch:
// its headers are slow to compile and clash with Qt's keyword macros, so everything else sees
// modelrunner.h only.
#include "search/modelrunner.h"

#include "platform/log.h"
#include "platform/processorshare.h"
#include "search/modelthreads.h"
#include "search/packedlinear.h"
#include "search/packedweights.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>

#include <ATen/Parallel.h>
#include <caffe2/serialize/inline_container.h>
#include <torch/csrc/jit/api/module.h>
#include <torch/csrc/jit/runtime/graph_executor.h>
#include <torch/script.h>
#include <torch/version.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <istream>
#include <mutex>
#include <sstream>
#include <streambuf>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace quorlin::search {

namespace {

// The threads setThreadCount() fixed; 0 while the policy decides per run.
std::atomic<int> fixedThreads{0};
// Whether the policy counts the machine's other work (setSharesMachine).
std::atomic<bool> sharesMachine{true};

// The name of the record in a compiled file that holds its precision.
const std::string precisionRecord = "quorlin_precision";

const char *precisionName(ModelPrecision precision)
{
    return precision == ModelPrecision::bfloat16 ? "bf16" : "fp32";
}

void logLine(const QString &message)
{
    logWithPrefix(QStringLiteral("[ModelRunner] "), message);
}

bool processorHasBfloat16()
{
    // /proc files report no size, so they are read whole rather than line by line to an end.
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    if (!cpuinfo.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : cpuinfo.readAll().split('\n')) {
        if (!line.startsWith("flags"))
            continue;
        const QList<QByteArray> flags = line.simplified().split(' ');
        return flags.contains("avx512_bf16") || flags.contains("amx_bf16");
    }
    return false;
}

// QUORLIN_MODEL_THREADS, read once: a junk value is reported once, not on every run.
const QString &threadOverrideFromEnvironment()
{
    static const QString value = [] {
        const QString text = qEnvironmentVariable("QUORLIN_MODEL_THREADS");
        if (!text.isEmpty() && modelThreadOverride(text) == 0)
            logLine(QStringLiteral("QUORLIN_MODEL_THREADS=\"%1\" is not a positive number; ignored")
                        .arg(text));
        return text;
    }();
    return value;
}

// LibTorch's inter-op pool serves only models that fork work, which ours never do; one thread
// there keeps an idle pool from competing with the compute threads. It can be set only once.
void configurePoolsOnce()
{
    static std::once_flag once;
    std::call_once(once, [] {
        try {
            at::set_num_interop_threads(1);
        } catch (const c10::Error &) {
            // Already started by someone else: it keeps its size.
        }
    });
}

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

void convertWeights(torch::jit::Module &module, c10::ScalarType type)
{
    const auto convert = [type](at::Tensor tensor) {
        if (tensor.is_floating_point() && tensor.scalar_type() != type)
            tensor.set_data(tensor.to(type));
    };
    for (const at::Tensor &parameter : module.parameters())
        convert(parameter);
    for (const at::Tensor &buffer : module.buffers())
        convert(buffer);
}

// The threads of a run over tokens: fixed by setThreadCount() or the policy's, which looks at
// the machine as the run starts. The calling thread is one of the runnable tasks; the pool's own
// threads sleep between runs (see preferPassiveThreadWaiting), so they are not.
int threadCountFor(std::int64_t tokens)
{
    const int fixed = fixedThreads;
    if (fixed > 0)
        return fixed;
    if (!sharesMachine)
        return ModelRunner::threadsFor(tokens, QThread::idealThreadCount(), threadOverrideFromEnvironment());
    return modelThreadsFor(tokens, allowedProcessorCount(), runnableTaskCount() - 1, threadOverrideFromEnvironment());
}

// The length of an input for the thread policy: a batch of short rows is as long an input for the
// matrix products as one long row.
std::int64_t tokensOf(const std::vector<ModelInput> &inputs)
{
    std::int64_t tokens = 0;
    for (const ModelInput &input : inputs)
        tokens = std::max(tokens, static_cast<std::int64_t>(input.values.size()));
    return tokens;
}

// OMP_THREAD_LIMIT caps OpenMP's teams below what LibTorch is told; LibTorch's bfloat16 kernels
// split their work by the count they were told, and the parts meant for the missing threads would
// stay uncomputed (garbage vectors). So LibTorch never gets more than the limit.
int withinThreadLimit(int count)
{
    using GetThreadLimit = int (*)();
    static const auto getThreadLimit = reinterpret_cast<GetThreadLimit>(dlsym(RTLD_DEFAULT, "omp_get_thread_limit"));
    return getThreadLimit ? std::min(count, std::max(1, getThreadLimit())) : count;
}

// Preparing a model (converting its weights, packing them) is a long series of short
// memory-bound steps, each a parallel region of LibTorch's pool: more threads gain little there,
// and on a busy machine each step waits for its slowest thread. So it gets the threads of a short
// input, not LibTorch's default of every core. LibTorch's count belongs to the calling thread;
// runs set their own.
void useThreadsForPreparing()
{
    configurePoolsOnce();
    at::set_num_threads(withinThreadLimit(threadCountFor(0)));
}

// The package, its floating-point weights in precision, frozen in eval mode. Throws LibTorch's
// errors.
torch::jit::Module frozenPackage(const QString &packagePath, ModelPrecision precision)
{
    useThreadsForPreparing();
    torch::jit::Module module = torch::jit::load(nativePath(packagePath), torch::kCPU);
    // Packages may ship half-precision weights, which most CPU kernels lack; bfloat16 ones
    // run on oneDNN where the processor has bfloat16 arithmetic. Module::to() would cast
    // integer buffers (position and token-type ids) too, and the model would then fail on
    // every run; only floating-point tensors change.
    convertWeights(module, precision == ModelPrecision::bfloat16 ? torch::kBFloat16 : torch::kFloat);
    module.eval();
    return torch::jit::freeze(module);
}

// A frozen module in eval mode with its bfloat16 layers packed. Throws LibTorch's errors.
void readyToRun(torch::jit::Module &module, ModelPrecision precision)
{
    useThreadsForPreparing();
    module.eval();
    if (precision == ModelPrecision::bfloat16)
        packBfloat16Linears(module.get_method("forward").graph());
}

// The name pattern of the temporary files compile() writes beside target before renaming them.
QString partialPattern(const QFileInfo &target)
{
    return QStringLiteral(".%1.").arg(target.fileName());
}

// A compile cut short (the application quit during the first start) leaves its temporary file
// behind. It is never loaded, but it is as large as the model.
void removePartialFiles(const QFileInfo &target)
{
    QDir folder = target.dir();
    for (const QString &stale : folder.entryList({partialPattern(target) + QStringLiteral("??????")},
                                                 QDir::Files | QDir::Hidden))
        folder.remove(stale);
}

// A prepared copy: this header, then every packed layer's weights in the layout this processor's
// kernels read (each on a page of its own), then the TorchScript archive of the frozen, packed
// graph, which refers to the weights by offset (packedweights.h). Loading it maps the file and
// reads the weights in place, so a later start neither converts nor packs nor copies them.
struct PreparedHeader {
    char magic[8];
    std::uint32_t format;
    std::uint32_t precision; // ModelPrecision::bfloat16 only: float32 has nothing packed to keep
    // The package it was made from: a package replaced or changed in place differs in one.
    std::int64_t packageSize;
    std::int64_t packageModified; // nanoseconds since the epoch
    std::int64_t packageChanged;
    std::uint64_t packageInode;
    std::uint64_t weightsOffset;
    std::uint64_t weightsSize;
    std::uint64_t archiveOffset;
    std::uint64_t archiveSize;
    char runtime[192]; // LibTorch's and oneDNN's versions, NUL-padded
};
static_assert(std::is_trivially_copyable_v<PreparedHeader>);

constexpr char preparedMagic[8] = {'Q', 'R', 'L', 'N', 'P', 'R', 'E', 'P'};
constexpr std::uint32_t preparedFormat = 1;
constexpr std::uint64_t preparedHeaderSpace = packedWeightAlignment;

std::uint64_t alignedUp(std::uint64_t value)
{
    return (value + packedWeightAlignment - 1) / packedWeightAlignment * packedWeightAlignment;
}

std::string preparedRuntime()
{
    return "LibTorch " + std::to_string(TORCH_VERSION_MAJOR) + "." + std::to_string(TORCH_VERSION_MINOR) + "." +
           std::to_string(TORCH_VERSION_PATCH) + "; " + packedWeightsRuntime();
}

struct PackageStamp {
    std::int64_t size = 0, modified = 0, changed = 0;
    std::uint64_t inode = 0;
};

std::optional<PackageStamp> stampOf(const QString &packagePath)
{
    struct stat info {};
    if (::stat(nativePath(packagePath).c_str(), &info) != 0)
        return std::nullopt;
    const auto nanoseconds = [](const timespec &time) { return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec; };
    return PackageStamp{info.st_size, nanoseconds(info.st_mtim), nanoseconds(info.st_ctim), info.st_ino};
}

// The header of the prepared copy open at descriptor, a file of fileSize bytes, or why it is no
// copy that this runtime reads.
Result<PreparedHeader, QString> preparedHeaderOf(int descriptor, std::uint64_t fileSize)
{
    PreparedHeader header{};
    if (fileSize < preparedHeaderSpace ||
        ::pread(descriptor, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header) ||
        std::memcmp(header.magic, preparedMagic, sizeof preparedMagic) != 0)
        return fail(QStringLiteral("not a prepared copy"));
    if (header.format != preparedFormat ||
        std::string(header.runtime, strnlen(header.runtime, sizeof header.runtime)) != preparedRuntime())
        return fail(QStringLiteral("made by another version"));
    if (header.precision != static_cast<std::uint32_t>(ModelPrecision::bfloat16))
        return fail(QStringLiteral("of another precision"));
    // The archive ends the file, so a copy cut short never passes.
    if (header.weightsOffset != preparedHeaderSpace || header.weightsSize > fileSize ||
        header.archiveOffset < header.weightsOffset + header.weightsSize || header.archiveOffset > fileSize ||
        header.archiveSize != fileSize - header.archiveOffset)
        return fail(QStringLiteral("damaged or cut short"));
    return header;
}

// Whether the open file begins as a prepared copy does, whatever follows.
bool beginsAsPreparedCopy(QFile &file)
{
    return file.read(sizeof preparedMagic) == QByteArray(preparedMagic, sizeof preparedMagic);
}

// Reads an archive in place from memory.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const char *begin, std::size_t size)
    {
        char *start = const_cast<char *>(begin);
        setg(start, start, start + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override
    {
        const off_type base = direction == std::ios_base::beg   ? 0
                              : direction == std::ios_base::cur ? gptr() - eback()
                                                                : egptr() - eback();
        return seekpos(pos_type(base + offset), std::ios_base::in);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode) override
    {
        if (position < 0 || position > egptr() - eback())
            return pos_type(off_type(-1));
        setg(eback(), eback() + position, egptr());
        return position;
    }
};

// A copy made by prepare(), written in the background: its header and archive, and the weights
// of each packed layer (held alive until written) at their offsets.
struct PendingCopy {
    QString path;
    PreparedHeader header{};
    std::string archive;
    struct Weights {
        const void *bytes;
        std::size_t size;
        std::uint64_t offset;
        std::shared_ptr<const void> owner;
    };
    std::vector<Weights> weights;
};

// The copies being written. At the process's exit (this module's statics go before LibTorch's
// and Qt's), a write is cut short between two layers and waited for, so that no writer outlives
// what it uses; its temporary file is removed.
struct CopiesBeingWritten {
    std::mutex mutex;
    std::condition_variable done;
    int count = 0;
    QStringList targets; // one writer per file: a second would remove the first's temporary file
    std::atomic<bool> quitting{false};

    ~CopiesBeingWritten()
    {
        quitting = true;
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return count == 0; });
    }
};

CopiesBeingWritten &copiesBeingWritten()
{
    static CopiesBeingWritten copies;
    return copies;
}

bool writeAll(int descriptor, const void *bytes, std::size_t size, std::uint64_t offset)
{
    const char *next = static_cast<const char *>(bytes);
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, next, size, static_cast<off_t>(offset));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        size -= static_cast<std::size_t>(written);
        offset += static_cast<std::uint64_t>(written);
    }
    return true;
}

// Writes copy through a temporary file beside it, flushed to the disk before it is renamed into
// place, so that a crash leaves the old copy, the whole new one, or none; never a copy whose
// weights were not written.
void writeCopy(const PendingCopy &copy)
{
    const QFileInfo target(copy.path);
    removePartialFiles(target);
    QTemporaryFile partial(target.dir().filePath(partialPattern(target) + QStringLiteral("XXXXXX")));
    if (!partial.open()) {
        logLine(QStringLiteral("Could not write the prepared copy %1: %2").arg(copy.path, partial.errorString()));
        return;
    }
    const int descriptor = partial.handle();
    const std::atomic<bool> &quitting = copiesBeingWritten().quitting;
    bool written = writeAll(descriptor, &copy.header, sizeof copy.header, 0);
    for (const PendingCopy::Weights &weights : copy.weights) {
        if (quitting)
            return;
        written = written && writeAll(descriptor, weights.bytes, weights.size, copy.header.weightsOffset + weights.offset);
    }
    if (quitting)
        return;
    written = written && writeAll(descriptor, copy.archive.data(), copy.archive.size(), copy.header.archiveOffset);
    written = written && ::fsync(descriptor) == 0;
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    partial.close();
    if (!written || std::rename(nativePath(partial.fileName()).c_str(), nativePath(copy.path).c_str()) != 0) {
        logLine(QStringLiteral("Could not write the prepared copy %1: %2")
                    .arg(copy.path, written ? QString::fromLocal8Bit(std::strerror(errno)) : reason));
        return;
    }
    partial.setAutoRemove(false);
}

// Starts writing a prepared copy of module, made from the package with stamp, at path, unless
// one is being written there already. The archive is made here, before the runner is handed out,
// so that only immutable weights are read once other threads may run the model. Throws
// LibTorch's and the standard library's errors.
void startWritingCopy(const torch::jit::Module &module, const PackageStamp &stamp, const QString &path)
{
    CopiesBeingWritten &copies = copiesBeingWritten();
    {
        std::lock_guard lock(copies.mutex);
        if (copies.targets.contains(path))
            return;
    }
    auto copy = std::make_shared<PendingCopy>();
    copy->path = path;
    {
        std::uint64_t end = 0;
        PackedWeightsWriting writing([&](const void *bytes, std::size_t size, std::shared_ptr<const void> owner) {
            const std::uint64_t offset = end;
            copy->weights.push_back({bytes, size, offset, std::move(owner)});
            end = alignedUp(offset + size);
            return offset;
        });
        std::ostringstream archive;
        module.save(archive);
        copy->archive = std::move(archive).str();
        PreparedHeader &header = copy->header;
        std::memcpy(header.magic, preparedMagic, sizeof preparedMagic);
        header.format = preparedFormat;
        header.precision = static_cast<std::uint32_t>(ModelPrecision::bfloat16);
        header.packageSize = stamp.size;
        header.packageModified = stamp.modified;
        header.packageChanged = stamp.changed;
        header.packageInode = stamp.inode;
        header.weightsOffset = preparedHeaderSpace;
        header.weightsSize = end;
        header.archiveOffset = preparedHeaderSpace + end;
        header.archiveSize = copy->archive.size();
        const std::string runtime = preparedRuntime();
        std::memcpy(header.runtime, runtime.data(), std::min(runtime.size(), sizeof header.runtime - 1));
    }
    std::lock_guard lock(copies.mutex);
    if (copies.targets.contains(path))
        return;
    std::thread([copy = std::move(copy), &copies]() mutable {
        writeCopy(*copy);
        const QString target = copy->path;
        // The layers' weights are let go before the exit may go on.
        copy.reset();
        std::lock_guard lock(copies.mutex);
        copies.targets.removeOne(target);
        --copies.count;
        copies.done.notify_all();
    }).detach();
    // Counted once the thread exists; it cannot finish before the lock is let go.
    copies.targets.append(path);
    ++copies.count;
}

} // namespace

struct ModelRunner::Impl {
    torch::jit::Module module;
    ModelPrecision precision = ModelPrecision::float32;
};

ModelRunner::ModelRunner(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

ModelRunner::~ModelRunner() = default;

void ModelRunner::setThreadCount(int count)
{
    fixedThreads = std::max(count, 0);
}

void ModelRunner::setSharesMachine(bool shares)
{
    sharesMachine = shares;
}

int ModelRunner::threadsFor(std::int64_t tokens, int cores, const QString &override)
{
    return modelThreadsFor(tokens, cores, 0, override);
}

void ModelRunner::useThreads(int count) const
{
    configurePoolsOnce();
    // float32 products go to libblas.so.3. OpenBLAS keeps a pool of its own beside LibTorch's
    // OpenMP pool and both spin while they wait, so only one of them may have the threads:
    // OpenBLAS for float32, LibTorch's pool (which drives oneDNN) for bfloat16 and when the
    // BLAS is the single-threaded reference one. Both are changed only when they differ, and
    // LibTorch's count belongs to the calling thread.
    using SetBlasThreads = void (*)(int);
    using GetBlasThreads = int (*)();
    static const auto setBlasThreads =
        reinterpret_cast<SetBlasThreads>(dlsym(RTLD_DEFAULT, "openblas_set_num_threads"));
    static const auto getBlasThreads =
        reinterpret_cast<GetBlasThreads>(dlsym(RTLD_DEFAULT, "openblas_get_num_threads"));
    const bool blasComputes = setBlasThreads && d->precision == ModelPrecision::float32;
    const int blasThreads = blasComputes ? count : 1;
    const int torchThreads = blasComputes ? 1 : withinThreadLimit(count);
    if (setBlasThreads && (!getBlasThreads || getBlasThreads() != blasThreads))
        setBlasThreads(blasThreads);
    if (at::get_num_threads() != torchThreads)
        at::set_num_threads(torchThreads);
}

ModelPrecision ModelRunner::precisionFor(const QString &override, bool processorHasBfloat16)
{
    const ModelPrecision native = processorHasBfloat16 ? ModelPrecision::bfloat16 : ModelPrecision::float32;
    const QString wanted = override.trimmed().toLower();
    if (wanted.isEmpty())
        return native;
    if (wanted == QLatin1String("fp32"))
        return ModelPrecision::float32;
    if (wanted == QLatin1String("bf16")) {
        if (processorHasBfloat16)
            return ModelPrecision::bfloat16;
        logLine(QStringLiteral("QUORLIN_MODEL_PRECISION=bf16, but the processor has no bfloat16 "
                               "arithmetic; using fp32"));
        return ModelPrecision::float32;
    }
    logLine(QStringLiteral("QUORLIN_MODEL_PRECISION=\"%1\" is neither fp32 nor bf16; ignored").arg(override));
    return native;
}

ModelPrecision ModelRunner::preferredPrecision()
{
    static const ModelPrecision precision =
        precisionFor(qEnvironmentVariable("QUORLIN_MODEL_PRECISION"), processorHasBfloat16());
    return precision;
}

std::optional<ModelPrecision> ModelRunner::compiledPrecision(const QString &compiledPath)
{
    {
        QFile file(compiledPath);
        if (file.open(QIODevice::ReadOnly) && beginsAsPreparedCopy(file)) {
            const auto header = preparedHeaderOf(file.handle(), static_cast<std::uint64_t>(file.size()));
            return header.ok() ? std::optional(ModelPrecision::bfloat16) : std::nullopt;
        }
    }
    try {
        caffe2::serialize::PyTorchStreamReader reader(nativePath(compiledPath));
        const std::string record = "extra/" + precisionRecord;
        if (!reader.hasRecord(record))
            return std::nullopt;
        const auto [data, size] = reader.getRecord(record);
        const std::string name(static_cast<const char *>(data.get()), size);
        if (name == precisionName(ModelPrecision::float32))
            return ModelPrecision::float32;
        if (name == precisionName(ModelPrecision::bfloat16))
            return ModelPrecision::bfloat16;
        return std::nullopt;
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

Result<void, ModelRunnerError> ModelRunner::compile(const QString &packagePath,
                                                    const QString &compiledPath,
                                                    ModelPrecision precision)
{
    const QFileInfo target(compiledPath);
    removePartialFiles(target);
    QTemporaryFile partial(target.dir().filePath(partialPattern(target) + QStringLiteral("XXXXXX")));
    if (!partial.open())
        return fail(failure(QStringLiteral("cannot create a temporary file beside %1: %2")
                                .arg(compiledPath, partial.errorString())));
    partial.close();

    try {
        frozenPackage(packagePath, precision).save(nativePath(partial.fileName()), {{precisionRecord, precisionName(precision)}});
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

void ModelRunner::removeCompiled(const QString &compiledPath)
{
    const QFileInfo target(compiledPath);
    removePartialFiles(target);
    if (target.exists())
        QFile::remove(compiledPath);
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::prepare(const QString &packagePath,
                                                                            ModelPrecision precision,
                                                                            const QString &copyPath)
{
    auto impl = std::make_unique<Impl>();
    const auto stamp = stampOf(packagePath);
    try {
        impl->module = frozenPackage(packagePath, precision);
        impl->precision = precision;
        readyToRun(impl->module, precision);
    } catch (const c10::Error &error) {
        return fail(failure(messageOf(error)));
    } catch (const std::exception &error) {
        return fail(failure(QString::fromLocal8Bit(error.what())));
    }
    if (!copyPath.isEmpty() && precision == ModelPrecision::bfloat16 && stamp) {
        // The runner is ready whether or not its copy can be kept.
        try {
            startWritingCopy(impl->module, *stamp, copyPath);
        } catch (const c10::Error &error) {
            logLine(QStringLiteral("Could not write the prepared copy %1: %2").arg(copyPath, messageOf(error)));
        } catch (const std::exception &error) {
            logLine(QStringLiteral("Could not write the prepared copy %1: %2")
                        .arg(copyPath, QString::fromLocal8Bit(error.what())));
        }
    }
    return std::unique_ptr<ModelRunner>(new ModelRunner(std::move(impl)));
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::loadPreparedCopy(const QString &copyPath,
                                                                                     const QString &packagePath)
{
    const int descriptor = ::open(nativePath(copyPath).c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
        return fail(failure(QStringLiteral("no prepared copy at %1").arg(copyPath)));
    struct stat info {};
    const bool sized = ::fstat(descriptor, &info) == 0;
    const std::uint64_t fileSize = sized ? static_cast<std::uint64_t>(info.st_size) : 0;
    auto header = preparedHeaderOf(descriptor, fileSize);
    if (header.ok() && !packagePath.isEmpty()) {
        const auto stamp = stampOf(packagePath);
        if (!stamp || stamp->size != header->packageSize || stamp->modified != header->packageModified ||
            stamp->changed != header->packageChanged || stamp->inode != header->packageInode)
            header = fail(QStringLiteral("made from another package"));
    }
    if (!header.ok()) {
        ::close(descriptor);
        return fail(failure(QStringLiteral("the prepared copy %1 is %2").arg(copyPath, header.error())));
    }
    // Private and writable, though nothing is meant to write: should oneDNN ever fill a padded
    // layout's padding in place, the pages it touches are copied, never the file changed.
    void *mapped = ::mmap(nullptr, fileSize, PROT_READ | PROT_WRITE, MAP_PRIVATE, descriptor, 0);
    ::close(descriptor);
    if (mapped == MAP_FAILED)
        return fail(failure(QStringLiteral("cannot map %1: %2").arg(copyPath, QString::fromLocal8Bit(std::strerror(errno)))));
    const auto *bytes = static_cast<const std::byte *>(mapped);
    // The first runs read every weight: the kernel reads them ahead meanwhile.
    ::madvise(mapped, fileSize, MADV_WILLNEED);
    const std::shared_ptr<const void> mapping(mapped, [fileSize](const void *start) {
        ::munmap(const_cast<void *>(start), fileSize);
    });

    auto impl = std::make_unique<Impl>();
    try {
        useThreadsForPreparing();
        PackedWeightsReading reading({bytes + header->weightsOffset, header->weightsSize, mapping});
        MemoryBuffer buffer(reinterpret_cast<const char *>(bytes + header->archiveOffset), header->archiveSize);
        std::istream archive(&buffer);
        impl->module = torch::jit::load(archive, torch::kCPU);
        impl->module.eval();
        impl->precision = ModelPrecision::bfloat16;
    } catch (const c10::Error &error) {
        return fail(failure(QStringLiteral("the prepared copy %1 cannot be read: %2").arg(copyPath, messageOf(error))));
    } catch (const std::exception &error) {
        return fail(failure(QStringLiteral("the prepared copy %1 cannot be read: %2")
                                .arg(copyPath, QString::fromLocal8Bit(error.what()))));
    }
    return std::unique_ptr<ModelRunner>(new ModelRunner(std::move(impl)));
}

void ModelRunner::waitForPreparedCopies()
{
    CopiesBeingWritten &copies = copiesBeingWritten();
    std::unique_lock lock(copies.mutex);
    copies.done.wait(lock, [&copies] { return copies.count == 0; });
}

Result<std::unique_ptr<ModelRunner>, ModelRunnerError> ModelRunner::load(const QString &compiledPath)
{
    {
        QFile file(compiledPath);
        if (file.open(QIODevice::ReadOnly) && beginsAsPreparedCopy(file))
            return loadPreparedCopy(compiledPath, QString());
    }
    auto impl = std::make_unique<Impl>();
    try {
        torch::jit::ExtraFilesMap extra{{precisionRecord, std::string()}};
        impl->module = torch::jit::load(nativePath(compiledPath), torch::kCPU, extra);
        if (extra[precisionRecord] == precisionName(ModelPrecision::bfloat16))
            impl->precision = ModelPrecision::bfloat16;
        readyToRun(impl->module, impl->precision);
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
    return runOn(inputs, outputName, threadCountFor(tokensOf(inputs)));
}

Result<std::vector<ModelOutput>, ModelRunnerError> ModelRunner::runEach(const std::vector<std::vector<ModelInput>> &runs,
                                                                        const QString &outputName) const
{
    std::vector<std::optional<Result<ModelOutput, ModelRunnerError>>> results(runs.size());
    if (fixedThreads > 0 || !sharesMachine) {
        for (std::size_t i = 0; i < runs.size(); ++i) {
            results[i] = run(runs[i], outputName);
            if (!results[i]->ok())
                return fail(results[i]->error());
        }
    } else {
        const int allowed = allowedProcessorCount();
        const QString &override = threadOverrideFromEnvironment();
        const ModelRunSplit split =
            modelRunSplitFor(runs.size(), burstThreadsFor(allowed, 0, override),
                             burstThreadsFor(allowed, runnableTaskCount() - 1, override));
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        // Each worker takes the next run as it finishes one, so a worker that waits for a
        // processor holds back no other run. Each result has one writer; join() publishes them.
        const auto work = [&] {
            while (!failed) {
                const std::size_t i = next++;
                if (i >= runs.size())
                    return;
                results[i] = runOn(runs[i], outputName, split.threadsFor(i));
                if (!results[i]->ok())
                    failed = true;
            }
        };
        std::vector<std::thread> helpers;
        for (int w = 1; w < split.workers; ++w)
            helpers.emplace_back(work);
        work();
        for (std::thread &helper : helpers)
            helper.join();
    }
    std::vector<ModelOutput> outputs;
    outputs.reserve(runs.size());
    for (std::optional<Result<ModelOutput, ModelRunnerError>> &result : results) {
        // Runs after a failure may not have been taken; the first failure in order is reported.
        if (!result)
            continue;
        if (!result->ok())
            return fail(result->error());
        outputs.push_back(std::move(*result).value());
    }
    return outputs;
}

Result<ModelOutput, ModelRunnerError> ModelRunner::runOn(const std::vector<ModelInput> &inputs,
                                                         const QString &outputName, int threads) const
{
    try {
        c10::InferenceMode inference;
        // With the optimiser on, LibTorch's executor specialises the graph to the shapes it has
        // seen and, at every new width, profiles and optimises it again (seconds for a large
        // model), which batches as wide as their pairs and questions of any length would pay
        // often. The graph is frozen and packed already, so the optimiser has little to add.
        // The setting belongs to the calling thread.
        torch::jit::GraphOptimizerEnabledGuard unoptimised(false);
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
        useThreads(threads);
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
        case torch::kBFloat16:
            output.elementType = ModelOutput::ElementType::bfloat16;
            break;
        case torch::kFloat:
            output.elementType = ModelOutput::ElementType::float32;
            break;
        default:
            output.elementType = ModelOutput::ElementType::other;
            break;
        }
        output.shape = tensor.sizes().vec();
        // float16 and bfloat16 to float are exact, so converting in bulk loses nothing.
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
