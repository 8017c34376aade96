#include "testmodels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tokenizertrainer.h"

#include <torch/script.h>

#include <stdexcept>

namespace quorlin::search::test {

namespace {

struct TrainedTokenizer {
    QByteArray model;
    QStringList vocabulary;
};

const TrainedTokenizer &trainedTokenizer()
{
    static const TrainedTokenizer trained = [] {
        QTemporaryDir dir;
        QFile corpus(dir.filePath(QStringLiteral("corpus.txt")));
        if (!corpus.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the training corpus");
        corpus.write(trainingLines().join(QLatin1Char('\n')).toUtf8());
        corpus.close();
        const QString prefix = dir.filePath(QStringLiteral("spm"));
        const QString args = QStringLiteral("--input=%1 --model_prefix=%2 --model_type=unigram "
                                            "--vocab_size=400 --hard_vocab_limit=false "
                                            "--character_coverage=1.0 --num_threads=1")
                                 .arg(corpus.fileName(), prefix);
        const QString error = trainTokenizer(args);
        if (!error.isEmpty())
            throw std::runtime_error(error.toStdString());
        QFile model(prefix + QStringLiteral(".model"));
        QFile vocabulary(prefix + QStringLiteral(".vocab"));
        if (!model.open(QIODevice::ReadOnly) || !vocabulary.open(QIODevice::ReadOnly))
            throw std::runtime_error("the trainer wrote no model");
        TrainedTokenizer result{model.readAll(), {}};
        // One line per piece in id order: the piece, a tab, its score.
        for (const QString &line : QString::fromUtf8(vocabulary.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            result.vocabulary.append(line.section(QLatin1Char('\t'), 0, 0));
        return result;
    }();
    return trained;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        throw std::runtime_error(("cannot write " + path).toStdString());
}

} // namespace

QStringList trainingLines()
{
    static const QStringList korean = {
        QStringLiteral("오늘"), QStringLiteral("회의에서"), QStringLiteral("검색"),
        QStringLiteral("모델을"), QStringLiteral("메모를"), QStringLiteral("정리했다"),
        QStringLiteral("문서"), QStringLiteral("요약은"), QStringLiteral("내일"),
        QStringLiteral("프로젝트"), QStringLiteral("일정을"), QStringLiteral("확인했다"),
        QStringLiteral("사진"), QStringLiteral("기억"), QStringLiteral("노트에"),
        QStringLiteral("질문과"), QStringLiteral("답변"), QStringLiteral("서울의"),
        QStringLiteral("날씨가"), QStringLiteral("좋다"), QStringLiteral("책을"),
        QStringLiteral("읽었다"), QStringLiteral("지식"), QStringLiteral("저장소"),
    };
    static const QStringList english = {
        QStringLiteral("the"), QStringLiteral("note"), QStringLiteral("search"),
        QStringLiteral("model"), QStringLiteral("meeting"), QStringLiteral("today"),
        QStringLiteral("summary"), QStringLiteral("project"), QStringLiteral("memory"),
        QStringLiteral("question"), QStringLiteral("answer"), QStringLiteral("weather"),
    };
    static const QStringList endings = {QStringLiteral("."), QStringLiteral("!"),
                                        QStringLiteral("?"), QString()};
    QStringList lines;
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int i = 0; i < 300; ++i) {
        const QStringList &words = i % 3 == 2 ? english : korean;
        QStringList line;
        const int length = 4 + static_cast<int>(next(9));
        for (int w = 0; w < length; ++w)
            line.append(words.at(static_cast<qsizetype>(next(static_cast<std::uint32_t>(words.size())))));
        lines.append(line.join(QLatin1Char(' ')) + endings.at(static_cast<qsizetype>(next(4))));
    }
    return lines;
}

QStringList trainedVocabulary()
{
    return trainedTokenizer().vocabulary;
}

void writeTokenizerFiles(const QString &folder)
{
    QDir().mkpath(folder);
    writeFile(QDir(folder).filePath(QStringLiteral("sentencepiece.bpe.model")), trainedTokenizer().model);
    QJsonArray added;
    const std::pair<const char *, int> specials[] = {{"<s>", 0}, {"<pad>", 1}, {"</s>", 2},
                                                     {"<unk>", 3}, {"<mask>", 401}};
    for (const auto &[content, id] : specials)
        added.append(QJsonObject{{QStringLiteral("id"), id},
                                 {QStringLiteral("content"), QString::fromLatin1(content)},
                                 {QStringLiteral("special"), true}});
    const QJsonObject tokenizer{{QStringLiteral("version"), QStringLiteral("1.0")},
                                {QStringLiteral("added_tokens"), added}};
    writeFile(QDir(folder).filePath(QStringLiteral("tokenizer.json")), QJsonDocument(tokenizer).toJson());
}

void writeTestModel(const QString &path, const TestModelOptions &options)
{
    torch::manual_seed(options.seed);
    // Rounded through float16 so that the float16 package holds exactly the same function.
    const auto table = torch::randn({testVocabularySize, 8}).to(torch::kHalf).to(torch::kFloat);
    const auto projection = torch::randn({8, options.outputSize}).to(torch::kHalf).to(torch::kFloat);

    torch::jit::Module module("TestEmbedding");
    module.register_parameter("table", options.halfWeights ? table.to(torch::kHalf) : table, false);
    module.register_parameter("proj", options.halfWeights ? projection.to(torch::kHalf) : projection,
                              false);
    const QString result = options.halfOutput ? QStringLiteral("out.half()")
                                              : QStringLiteral("out");
    module.define(QStringLiteral(R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    h = torch.embedding(self.table, input_ids.long())
    m = attention_mask.to(h.dtype)
    scores = torch.matmul(h, h.transpose(1, 2)) * 0.5 + (1.0 - m).unsqueeze(1) * -10000.0
    h = h + torch.matmul(torch.softmax(scores, dim=-1), h)
    w = m.unsqueeze(-1)
    pooled = (h * w).sum(1) / w.sum(1).clamp(min=1.0)
    out = torch.matmul(pooled, self.proj)
    return {"%1": %2}
)")
                      .arg(options.outputName, result)
                      .toStdString());
    module.save(QFile::encodeName(path).toStdString());
}

void writeTestReranker(const QString &path, const TestRerankerOptions &options)
{
    torch::manual_seed(options.seed);
    torch::jit::Module module("TestReranker");
    module.register_parameter("table", torch::randn({testVocabularySize, 16}), false);
    module.register_parameter("positions", torch::randn({256, 16}) * 0.1, false);
    module.register_parameter("head", torch::randn({16, 1}), false);
    // An id far past the table fails inside the run, as a broken model would.
    const QString shift = options.failing ? QStringLiteral(" + 100000") : QString();
    module.define(QStringLiteral(R"(
def forward(self, ids: Tensor, mask: Tensor) -> Dict[str, Tensor]:
    width = ids.size(1)
    h = torch.embedding(self.table, ids.long()%1) + self.positions[:width].unsqueeze(0)
    m = mask.to(h.dtype)
    scores = torch.matmul(h, h.transpose(1, 2)) * 0.25 + (1.0 - m).unsqueeze(1) * -10000.0
    h = h + torch.matmul(torch.softmax(scores, dim=-1), h)
    w = m.unsqueeze(-1)
    pooled = (h * w).sum(1) / w.sum(1).clamp(min=1.0)
    return {"%2": torch.matmul(pooled, self.head)}
)")
                      .arg(shift, options.outputName)
                      .toStdString());
    module.save(QFile::encodeName(path).toStdString());
}

} // namespace quorlin::search::test
