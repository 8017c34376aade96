/*
 * Supplies the search tests with real model files: a small SentencePiece model trained in the
 * running process, and TorchScript models written through a module opened on demand. The tokenizer
 * is trained once behind trainedTokenizer(), and both writeTokenizerFiles and trainedVocabulary
 * read that one result, so the file on disk and the list of pieces agree. The model writers go
 * from writeModel through builder to a C function looked up by name. Failures on the way come out
 * as std::runtime_error, so a test stops where its input could not be made.
 */
#include "testmodels.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "tokenizertrainer.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace quorlin::search::test {

namespace {

// The index of a piece in vocabulary is its SentencePiece id, so the list must keep the order of
// the trainer's .vocab file.
struct TrainedTokenizer {
    QByteArray model;
    QStringList vocabulary;
};

const TrainedTokenizer &trainedTokenizer()
{
    // A function-local static is initialised once even with several threads calling. When the
    // lambda throws, nothing is stored and the next call trains again.
    static const TrainedTokenizer trained = [] {
        QTemporaryDir dir;
        QFile corpus(dir.filePath(QStringLiteral("corpus.txt")));
        if (!corpus.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the training corpus");
        corpus.write(trainingLines().join(QLatin1Char('\n')).toUtf8());
        // Closing flushes the buffered lines, since the trainer opens the corpus by its path and
        // would otherwise read a short or empty file.
        corpus.close();
        const QString prefix = dir.filePath(QStringLiteral("spm"));
        // With the hard limit off, 400 is an upper bound: a corpus this small may yield fewer
        // pieces without failing the training. Full character coverage keeps rare characters of
        // the corpus from turning into "<unk>".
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
        // Both files are read into memory here because the temporary folder is deleted when the
        // lambda returns.
        TrainedTokenizer result{model.readAll(), {}};
        // One line per piece in id order: the piece, a tab, its score.
        for (const QString &line : QString::fromUtf8(vocabulary.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            result.vocabulary.append(line.section(QLatin1Char('\t'), 0, 0));
        return result;
    }();
    return trained;
}

// The model builders need LibTorch, which takes a while to start in every process that links it,
// so they live in a module of their own (testmodelsmodule.cpp) that the first model written opens:
// the many tests that write no model start without LibTorch.
void *builder(const char *name)
{
    // Unlike the tokenizer, a failed open is remembered: the pair keeps the null handle and its
    // message, and later calls throw the same error without trying again. The handle is never
    // closed, so entry points stay valid for the whole process.
    static const std::pair<void *, std::string> opened = [] {
        void *handle = dlopen(QUORLIN_TEST_MODELS_MODULE, RTLD_NOW | RTLD_LOCAL);
        // dlerror() is asked only after a failure, as it returns null when there is none and
        // std::string must not be built from null.
        return std::pair<void *, std::string>(handle, handle ? std::string() : std::string(dlerror()));
    }();
    if (!opened.first)
        throw std::runtime_error("cannot open the test model builders: " + opened.second);
    void *entry = dlsym(opened.first, name);
    if (!entry)
        throw std::runtime_error(std::string("the test model builders lack ") + name);
    return entry;
}

// The cast to Write is unchecked, so builderName has to name a function that takes exactly this
// Options type; a mismatched pair would compile and then read the wrong struct.
template <typename Options>
void writeModel(const char *builderName, const QString &path, const Options &options)
{
    using Write = bool (*)(const char *, const Options *, std::string *);
    std::string error;
    if (!reinterpret_cast<Write>(builder(builderName))(QFile::encodeName(path).constData(), &options, &error))
        throw std::runtime_error(error);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    // A short write counts as a failure just like a file that does not open. Existing content is
    // replaced, as WriteOnly truncates.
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
    // A fixed start value makes the corpus, and with it the training input, the same in every run.
    // The unsigned arithmetic wraps at 32 bits by design, and the shift drops the low bits, which
    // repeat with short periods in such a generator. The first draw is 342300, so next(9) gives 3
    // and the first line has 4 + 3 = 7 words.
    std::uint32_t state = 12345;
    auto next = [&state](std::uint32_t bound) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % bound;
    };
    for (int i = 0; i < 300; ++i) {
        // Two Korean lines, then an English one: 200 and 100 of the 300.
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
    // These ids differ on purpose from the trained model's own order, where "<unk>" is 0 and "<s>"
    // is 1, so a tokenizer that ignored tokenizer.json would give wrong ids.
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
    // The name must match the extern "C" function in testmodelsmodule.cpp letter for letter, since
    // dlsym finds it only at run time.
    writeModel("quorlinWriteTestModel", path, options);
}

void writeTestReranker(const QString &path, const TestRerankerOptions &options)
{
    writeModel("quorlinWriteTestReranker", path, options);
}

} // namespace quorlin::search::test
