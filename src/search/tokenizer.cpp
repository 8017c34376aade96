/*
 * Turns text into the embedding model's ids: piece numbers come from SentencePiece in a separately
 * opened module, are shifted to the model's numbering and framed by the start and end ids read
 * from "tokenizer.json". load() checks the files first, then opens the bridge, and builds a
 * tokenizer only once the model has loaded. The bridge is shared by the whole process, while each
 * tokenizer owns one processor in it. encode() and the destructor go through the same bridge, so
 * it must outlive them.
 */
#include "search/tokenizer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/privatemodule.h"
#include "search/tokenizerbridgepath.h"
#include "search/tokenizerbridge.h"

#include <cstdint>
#include <dlfcn.h>
#include <string>

namespace quorlin::search {

namespace {

const QString modelFileName = QStringLiteral("sentencepiece.bpe.model");
const QString tokenizerFileName = QStringLiteral("tokenizer.json");

// Ordinary SentencePiece ids sit one place higher in the model's vocabulary, behind
// "<s>", "<pad>", "</s>" and "<unk>" (fairseq's dictionary order).
constexpr std::int32_t pieceIdOffset = 1;

// Maps each added token's text to its id. One malformed entry fails the whole file, even if the
// entry is not one of the three required tokens; when a text occurs twice, the later id wins.
Result<QHash<QString, std::int32_t>, TokenizerError> readAddedTokens(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(TokenizerError{QStringLiteral("cannot read %1: %2").arg(path, file.errorString())});
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (parseError.error != QJsonParseError::NoError)
        return fail(TokenizerError{
            QStringLiteral("%1 is not valid JSON: %2").arg(path, parseError.errorString())});
    const QJsonValue added = document.object().value(QStringLiteral("added_tokens"));
    if (!document.isObject() || !added.isArray())
        return fail(TokenizerError{QStringLiteral("%1 has no \"added_tokens\" list").arg(path)});

    QHash<QString, std::int32_t> ids;
    for (const QJsonValue &entry : added.toArray()) {
        const QJsonObject token = entry.toObject();
        const QJsonValue content = token.value(QStringLiteral("content"));
        const QJsonValue id = token.value(QStringLiteral("id"));
        // Anything but a number becomes -1 and is refused below. The range is tested before the
        // cast because converting a double that does not fit into int32 is undefined; the last
        // comparison refuses fractions, as 2.5 casts to 2.
        const double number = id.toDouble(-1);
        if (!content.isString() || !id.isDouble() || number < 0 || number > INT32_MAX
            || number != static_cast<std::int32_t>(number))
            return fail(TokenizerError{
                QStringLiteral("%1 has an added token without a text or a valid id").arg(path)});
        ids.insert(content.toString(), static_cast<std::int32_t>(number));
    }
    // load() reads these with value(), which gives 0 for a missing key, and 0 would pass for a
    // real id.
    for (const char *required : {"<s>", "</s>", "<unk>"}) {
        if (!ids.contains(QLatin1String(required)))
            return fail(TokenizerError{
                QStringLiteral("%1 lacks the special token %2").arg(path, QLatin1String(required))});
    }
    return ids;
}

// The functions looked up in the module. Check error first: only when it is empty are all three
// pointers known to be set.
struct Bridge {
    QuorlinSentencePieceLoad load = nullptr;
    QuorlinSentencePieceEncode encode = nullptr;
    QuorlinSentencePieceFree free = nullptr;
    QString error; // why the bridge is unusable; empty when it is
};

// Opened once per process and never closed: loaded tokenizers point into it.
const Bridge &bridge()
{
    // Initialised once, even when several threads arrive together. A failure is kept as well, so
    // later loads report the same error without trying to open the module again.
    static const Bridge opened = [] {
        Bridge b;
        const QString path = tokenizerBridgePath();
        void *handle = platform::openPrivateModule(QFile::encodeName(path).constData());
        if (!handle) {
            b.error = QStringLiteral("cannot open the tokenizer bridge %1: %2")
                          .arg(path, QString::fromLocal8Bit(dlerror()));
            return b;
        }
        // dlsym returns an untyped address, so the casts rest on the static_asserts in
        // tokenizerbridge.cc, which tie each function to its pointer type.
        b.load = reinterpret_cast<QuorlinSentencePieceLoad>(dlsym(handle, quorlinSentencePieceLoadName));
        b.encode = reinterpret_cast<QuorlinSentencePieceEncode>(dlsym(handle, quorlinSentencePieceEncodeName));
        b.free = reinterpret_cast<QuorlinSentencePieceFree>(dlsym(handle, quorlinSentencePieceFreeName));
        if (!b.load || !b.encode || !b.free)
            b.error = QStringLiteral("the tokenizer bridge lacks its entry points");
        return b;
    }();
    return opened;
}

} // namespace

struct Tokenizer::Impl {
    ~Impl()
    {
        // The processor is null when load() gives up after a failed model load. Otherwise it has
        // to go back to the module, since its type is unknown here.
        if (processor)
            bridge().free(processor);
    }
    void *processor = nullptr; // owned; made and freed by the bridge
    std::int32_t beginId = 0;
    std::int32_t endId = 0;
    std::int32_t unknownId = 0;
};

Tokenizer::Tokenizer(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Tokenizer::~Tokenizer() = default;

QStringList Tokenizer::fileNames()
{
    return {modelFileName, tokenizerFileName};
}

Result<std::unique_ptr<Tokenizer>, TokenizerError> Tokenizer::load(const QString &folder)
{
    const QDir dir(folder);
    const QString modelPath = dir.filePath(modelFileName);
    // Tested before anything else, so a folder without the model is reported by its path and the
    // bridge is not opened for it.
    if (!QFileInfo(modelPath).isFile())
        return fail(TokenizerError{QStringLiteral("tokenizer model missing: %1").arg(modelPath)});

    auto added = readAddedTokens(dir.filePath(tokenizerFileName));
    if (!added.ok())
        return fail(added.error());

    const Bridge &sentencePiece = bridge();
    if (!sentencePiece.error.isEmpty())
        return fail(TokenizerError{sentencePiece.error});
    auto impl = std::make_unique<Impl>();
    std::string error;
    impl->processor = sentencePiece.load(QFile::encodeName(modelPath).constData(), &error);
    if (!impl->processor)
        return fail(TokenizerError{
            QStringLiteral("cannot load %1: %2").arg(modelPath, QString::fromStdString(error))});
    impl->beginId = added->value(QStringLiteral("<s>"));
    impl->endId = added->value(QStringLiteral("</s>"));
    impl->unknownId = added->value(QStringLiteral("<unk>"));
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<Tokenizer>(new Tokenizer(std::move(impl)));
}

// With start id 0, end id 2 and unknown id 3, pieces 9, -1, 41 become 0, 10, 3, 42, 2. A failed
// encoding leaves just the start and end ids.
std::vector<std::int32_t> Tokenizer::encode(const QString &text) const
{
    std::vector<int> pieces;
    const QByteArray utf8 = text.toUtf8();
    // Encoding valid UTF-8 does not fail; should it, the text counts as holding no pieces.
    if (!bridge().encode(d->processor, utf8.constData(), static_cast<std::size_t>(utf8.size()), &pieces))
        pieces.clear();

    std::vector<std::int32_t> ids;
    ids.reserve(pieces.size() + 2);
    ids.push_back(d->beginId);
    // The sign is tested before the shift; otherwise the bridge's -1 for an unknown piece would
    // turn into id 0.
    for (const int piece : pieces)
        ids.push_back(piece < 0 ? d->unknownId : piece + pieceIdOffset);
    ids.push_back(d->endId);
    return ids;
}

int Tokenizer::tokenCount(const QString &text) const
{
    // Runs a full encoding, so it costs as much as encode(). Ten ordinary pieces count as 12.
    return static_cast<int>(encode(text).size());
}

std::int32_t Tokenizer::beginId() const { return d->beginId; }
std::int32_t Tokenizer::endId() const { return d->endId; }
std::int32_t Tokenizer::unknownId() const { return d->unknownId; }

} // namespace quorlin::search
