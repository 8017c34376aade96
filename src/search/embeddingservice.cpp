#include "search/embeddingservice.h"

#include "platform/log.h"
#include "platform/unwaitedwork.h"
#include "search/modelrunner.h"
#include "search/textchunker.h"
#include "search/tokenizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace quorlin::search {

namespace {

const QString packageFileName = QStringLiteral("bge-m3-seq512-fp16.pt");
const QString compiledFileName = QStringLiteral("bge-m3-seq512-fp16.compiled.pt");
const QString embeddingOutput = QStringLiteral("embedding");

void logLine(const QString &message)
{
    logWithPrefix(QStringLiteral("[EmbeddingService] "), message);
}

} // namespace

struct EmbeddingService::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<const ModelRunner> model;   // guarded by mutex
    std::shared_ptr<const Tokenizer> tokenizer; // guarded by mutex
    bool loaded = false;                        // guarded by mutex
    bool loading = false;                       // a load's thread runs; guarded by mutex
    bool abandoned = false;                     // guarded by mutex
};

namespace {

// The runner of the package, or of the compiled form alone; see readyModel().
Result<std::shared_ptr<const ModelRunner>, EmbeddingError> readyRunner(const QString &packagePath,
                                                                      const QString &compiledPath)
{
    if (!QFileInfo::exists(packagePath) && !QFileInfo::exists(compiledPath))
        return fail(EmbeddingError::modelNotFound(packagePath));
    auto runner = readyModel(packagePath, compiledPath);
    if (!runner.ok())
        return fail(EmbeddingError::modelFailed(runner.error().message));
    return std::shared_ptr<const ModelRunner>(std::move(runner).value());
}

} // namespace

EmbeddingService::EmbeddingService(QString modelDirectory)
    : m_modelDirectory(std::move(modelDirectory)), m_state(std::make_shared<State>())
{
}

EmbeddingService::~EmbeddingService()
{
    // The model goes here, not with the state on a preparation's thread that may run on at exit.
    std::shared_ptr<const ModelRunner> model;
    std::shared_ptr<const Tokenizer> tokenizer;
    std::lock_guard lock(m_state->mutex);
    m_state->abandoned = true;
    m_state->changed.notify_all();
    model = std::move(m_state->model);
    tokenizer = std::move(m_state->tokenizer);
}

QString EmbeddingService::packagePath() const
{
    return QDir(m_modelDirectory).filePath(packageFileName);
}

QString EmbeddingService::compiledPath() const
{
    return QDir(m_modelDirectory).filePath(compiledFileName);
}

bool EmbeddingService::isLoaded() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->loaded;
}

void EmbeddingService::abandonLoads()
{
    std::lock_guard lock(m_state->mutex);
    m_state->abandoned = true;
    m_state->changed.notify_all();
}

Result<void, EmbeddingError> EmbeddingService::load()
{
    // Held here: a waiter still returns when the service goes meanwhile.
    const std::shared_ptr<State> state = m_state;
    std::unique_lock lock(state->mutex);
    // A load that ended without success is tried again by the next waiter, as before.
    state->changed.wait(lock, [&state] { return state->loaded || state->abandoned || !state->loading; });
    if (state->loaded)
        return {};
    if (state->abandoned)
        return fail(EmbeddingError::notLoaded());

    state->loading = true;
    auto outcome = std::make_shared<std::optional<Result<void, EmbeddingError>>>();
    std::thread([state = state, outcome, directory = m_modelDirectory, package = packagePath(), compiled = compiledPath(),
                 work = std::make_unique<platform::UnwaitedWork>()]() mutable {
        Result<void, EmbeddingError> result;
        std::shared_ptr<const ModelRunner> model;
        std::shared_ptr<const Tokenizer> tokenizer;
        if (auto runner = readyRunner(package, compiled); !runner.ok()) {
            result = fail(runner.error());
        } else {
            model = std::move(runner).value();
            if (auto read = Tokenizer::load(directory); read.ok())
                tokenizer = std::move(read).value();
            else
                result = fail(EmbeddingError::tokenizerFailed(read.error().message));
        }
        {
            std::lock_guard lock(state->mutex);
            // Moved into the state, so that only an abandoned load drops its model on this thread.
            if (!state->abandoned) {
                if (model)
                    state->model = std::move(model);
                if (result.ok()) {
                    state->tokenizer = std::move(tokenizer);
                    state->loaded = true;
                    logLine(QStringLiteral("Model loaded successfully"));
                }
            }
            state->loading = false;
            *outcome = result;
            state->changed.notify_all();
        }
        // LibTorch's objects go before the work counts as ended: the process may end right then.
        model.reset();
        tokenizer.reset();
        state.reset();
        work.reset();
    }).detach();
    state->changed.wait(lock, [&] { return outcome->has_value() || state->abandoned; });
    if (!outcome->has_value())
        return fail(EmbeddingError::notLoaded());
    return **outcome;
}

Result<QStringList, EmbeddingError> EmbeddingService::chunks(const QString &text) const
{
    std::shared_ptr<const Tokenizer> tokenizer;
    {
        std::lock_guard lock(m_state->mutex);
        tokenizer = m_state->tokenizer;
    }
    if (!tokenizer)
        return fail(EmbeddingError::notLoaded());
    return chunkText(text, [&tokenizer](const QString &piece) { return tokenizer->tokenCount(piece); });
}

Result<std::vector<float>, EmbeddingError> EmbeddingService::embed(const QString &text) const
{
    std::shared_ptr<const ModelRunner> model;
    std::shared_ptr<const Tokenizer> tokenizer;
    {
        std::lock_guard lock(m_state->mutex);
        model = m_state->model;
        tokenizer = m_state->tokenizer;
    }
    if (!model || !tokenizer)
        return fail(EmbeddingError::notLoaded());

    // Only the text's own positions run: padding to the full window costs more than the text
    // on a CPU, and with every position unmasked the vector equals the padded, masked run.
    std::vector<std::int32_t> ids = tokenizer->encode(text);
    if (ids.size() > static_cast<std::size_t>(maxPositions))
        ids.resize(maxPositions);
    std::vector<std::int32_t> mask(ids.size(), 1);

    auto output = model->run({{QStringLiteral("input_ids"), std::move(ids)},
                              {QStringLiteral("attention_mask"), std::move(mask)}},
                             embeddingOutput);
    if (!output.ok()) {
        if (output.error().kind == ModelRunnerError::Kind::outputMissing) {
            logLine(output.error().message);
            return fail(EmbeddingError::outputMissing());
        }
        return fail(EmbeddingError::modelFailed(output.error().message));
    }
    const std::vector<float> &values = output->values;
    // Zeros in place of missing values would be stored as if they were a real vector.
    if (values.size() < static_cast<std::size_t>(embeddingDimensions)) {
        logLine(QStringLiteral("The \"embedding\" output has %1 values, fewer than %2")
                    .arg(values.size())
                    .arg(embeddingDimensions));
        return fail(EmbeddingError::outputMissing());
    }
    return std::vector<float>(values.begin(), values.begin() + embeddingDimensions);
}

} // namespace quorlin::search
