// Started from an installed bin folder by installtest.cmake: trains a tiny tokenizer, loads it
// through the tokenizer bridge the program finds beside itself, and prints the bridge's path
// and the encoded ids; then compiles, loads and runs a tiny model through the model runtime
// module found the same way, and prints the module's path and the output's size. Exits
// non-zero, with the reason on stderr, when any step fails.

#include "search/modelrunner.h"
#include "search/modelruntimeloader.h"
#include "search/testmodels.h"
#include "search/tokenizerbridgepath.h"
#include "search/tokenizer.h"
#include "tokenizertrainer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <exception>
#include <vector>

using namespace quorlin::search;

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int failWith(const QString &reason)
{
    std::fprintf(stderr, "install probe: %s\n", qPrintable(reason));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    if (!folder.isValid())
        return failWith(QStringLiteral("no temporary folder"));
    const QDir dir(folder.path());

    QByteArray corpus;
    for (int i = 0; i < 50; ++i)
        corpus += "오늘 회의에서 새 계획을 정했다\nthe notes keep every captured page\n";
    if (!writeFile(dir.filePath(QStringLiteral("corpus.txt")), corpus))
        return failWith(QStringLiteral("cannot write the corpus"));
    const QString error = test::trainTokenizer(
        QStringLiteral("--input=%1 --model_prefix=%2 --model_type=unigram --vocab_size=40 "
                       "--hard_vocab_limit=false --character_coverage=1.0 --num_threads=1 "
                       "--minloglevel=1")
            .arg(dir.filePath(QStringLiteral("corpus.txt")), dir.filePath(QStringLiteral("spm"))));
    if (!error.isEmpty())
        return failWith(QStringLiteral("training failed: ") + error);
    if (!QFile::rename(dir.filePath(QStringLiteral("spm.model")),
                       dir.filePath(QStringLiteral("sentencepiece.bpe.model"))))
        return failWith(QStringLiteral("the trainer wrote no model"));
    if (!writeFile(dir.filePath(QStringLiteral("tokenizer.json")),
                   R"({"added_tokens":[{"id":0,"content":"<s>"},{"id":1,"content":"<pad>"},)"
                   R"({"id":2,"content":"</s>"},{"id":3,"content":"<unk>"}]})"))
        return failWith(QStringLiteral("cannot write tokenizer.json"));

    std::printf("bridge: %s\n", qPrintable(tokenizerBridgePath()));
    auto tokenizer = Tokenizer::load(folder.path());
    if (!tokenizer.ok())
        return failWith(tokenizer.error().message);
    const std::vector<std::int32_t> encoded = tokenizer.value()->encode(QStringLiteral("오늘 회의 notes"));
    QString ids;
    for (const std::int32_t id : encoded)
        ids += QString::number(id) + QLatin1Char(' ');
    std::printf("ids: %s\n", qPrintable(ids.trimmed()));

    const QString package = dir.filePath(QStringLiteral("model.pt"));
    const QString compiled = dir.filePath(QStringLiteral("model.compiled.pt"));
    try {
        test::writeTestModel(package);
    } catch (const std::exception &error) {
        return failWith(QStringLiteral("cannot write the model: ") + QString::fromLocal8Bit(error.what()));
    }
    std::printf("runtime: %s\n", qPrintable(modelRuntimePath()));
    if (auto result = ModelRunner::compile(package, compiled); !result.ok())
        return failWith(QStringLiteral("compiling failed: ") + result.error().message);
    auto runner = ModelRunner::load(compiled);
    if (!runner.ok())
        return failWith(QStringLiteral("loading failed: ") + runner.error().message);
    const std::vector<ModelInput> inputs{{QStringLiteral("input_ids"), encoded},
                                         {QStringLiteral("attention_mask"), std::vector<std::int32_t>(encoded.size(), 1)}};
    auto output = runner.value()->run(inputs, QStringLiteral("embedding"));
    if (!output.ok())
        return failWith(QStringLiteral("running failed: ") + output.error().message);
    std::printf("embedding: %zu values\n", output->values.size());
    return 0;
}
