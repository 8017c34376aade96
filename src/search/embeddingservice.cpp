#include "search/embeddingservice.h"

#include "platform/log.h"
#include "search/modelrunner.h"
#include "search/textchunker.h"
#include "search/tokenizer.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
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

EmbeddingService::EmbeddingService(QString modelDirectory) : m_modelDirectory(std::move(modelDirectory)) {}

EmbeddingService::~EmbeddingService() = default;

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
    std::lock_guard lock(m_stateMutex);
    return m_isLoaded;
}

Result<void, EmbeddingError> EmbeddingService::load()
{
    std::lock_guard loadLock(m_loadMutex);
    if (isLoaded())
        return {};

    auto model = loadModel();
    if (!model.ok())
        return model;

    auto tokenizer = Tokenizer::load(m_modelDirectory);
    if (!tokenizer.ok())
        return fail(EmbeddingError::tokenizerFailed(tokenizer.error().message));
    {
        std::lock_guard lock(m_stateMutex);
        m_tokenizer = std::move(tokenizer).value();
        m_isLoaded = true;
    }
    logLine(QStringLiteral("Model loaded successfully"));
    return {};
}

Result<void, EmbeddingError> EmbeddingService::loadModel()
{
    const QFileInfo package(packagePath());
    if (!package.exists() && !QFileInfo::exists(compiledPath()))
        return fail(EmbeddingError::modelNotFound(package.filePath()));
    auto runner = readyModel(package.filePath(), compiledPath());
    if (!runner.ok())
        return fail(EmbeddingError::modelFailed(runner.error().message));

    std::lock_guard lock(m_stateMutex);
    m_model = std::move(runner).value();
    return {};
}

Result<QStringList, EmbeddingError> EmbeddingService::chunks(const QString &text) const
{
    std::shared_ptr<const Tokenizer> tokenizer;
    {
        std::lock_guard lock(m_stateMutex);
        tokenizer = m_tokenizer;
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
        std::lock_guard lock(m_stateMutex);
        model = m_model;
        tokenizer = m_tokenizer;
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
