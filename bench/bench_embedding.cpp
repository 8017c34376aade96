// EmbeddingService::embed on a model of the production shape (24 layers, hidden size 1024, 16
// heads, feed-forward 4096, masked attention; a small vocabulary) with random weights, built
// here: a 512-token chunk and a 16-token question, at 2 threads and at every core.

#include "benchcorpus.h"
#include "search/embeddingservice.h"
#include "search/modelrunner.h"
#include "search/tokenizer.h"

#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>
#include <torch/script.h>

#include <cstdio>

namespace {

using namespace quorlin;

constexpr int layers = 24;
constexpr int hidden = 1024;
constexpr int feedForward = 4096;
constexpr int vocabulary = 2048;

// Saves the package as the installer would: float16 weights, forward(input_ids, attention_mask)
// returning the normalised first position under "embedding".
void writeProductionShapedPackage(const QString &path)
{
    torch::manual_seed(1);
    torch::jit::Module module("ProductionShape");
    auto weight = [](std::vector<std::int64_t> shape) {
        return (torch::randn(shape) * 0.02).to(torch::kHalf);
    };
    auto stacked = [](std::int64_t size, float value) {
        return torch::full({layers, size}, value).to(torch::kHalf);
    };
    module.register_parameter("word", weight({vocabulary, hidden}), false);
    module.register_parameter("position", weight({514, hidden}), false);
    module.register_parameter("norm_w", torch::ones({hidden}).to(torch::kHalf), false);
    module.register_parameter("norm_b", torch::zeros({hidden}).to(torch::kHalf), false);
    module.register_parameter("qkv_w", weight({layers, 3 * hidden, hidden}), false);
    module.register_parameter("qkv_b", stacked(3 * hidden, 0), false);
    module.register_parameter("out_w", weight({layers, hidden, hidden}), false);
    module.register_parameter("out_b", stacked(hidden, 0), false);
    module.register_parameter("up_w", weight({layers, feedForward, hidden}), false);
    module.register_parameter("up_b", stacked(feedForward, 0), false);
    module.register_parameter("down_w", weight({layers, hidden, feedForward}), false);
    module.register_parameter("down_b", stacked(hidden, 0), false);
    module.register_parameter("ln1_w", stacked(hidden, 1), false);
    module.register_parameter("ln1_b", stacked(hidden, 0), false);
    module.register_parameter("ln2_w", stacked(hidden, 1), false);
    module.register_parameter("ln2_b", stacked(hidden, 0), false);
    module.define(R"(
def forward(self, input_ids: Tensor, attention_mask: Tensor) -> Dict[str, Tensor]:
    length = input_ids.size(1)
    positions = torch.arange(length).unsqueeze(0) + 2
    x = torch.embedding(self.word, input_ids.long()) + torch.embedding(self.position, positions)
    x = torch.layer_norm(x, [1024], self.norm_w, self.norm_b, 1e-5)
    bias = (1.0 - attention_mask.to(x.dtype)).unsqueeze(1).unsqueeze(2) * -10000.0
    for i in range(24):
        qkv = torch.linear(x, self.qkv_w[i], self.qkv_b[i]).view(1, length, 3, 16, 64).permute(2, 0, 3, 1, 4)
        scores = torch.matmul(qkv[0], qkv[1].transpose(-1, -2)) * 0.125 + bias
        context = torch.matmul(torch.softmax(scores, -1), qkv[2]).transpose(1, 2).reshape(1, length, 1024)
        x = torch.layer_norm(x + torch.linear(context, self.out_w[i], self.out_b[i]), [1024], self.ln1_w[i], self.ln1_b[i], 1e-5)
        h = torch.gelu(torch.linear(x, self.up_w[i], self.up_b[i]))
        x = torch.layer_norm(x + torch.linear(h, self.down_w[i], self.down_b[i]), [1024], self.ln2_w[i], self.ln2_b[i], 1e-5)
    first = x[:, 0]
    return {"embedding": first / torch.sqrt((first * first).sum(-1, keepdim=True))}
)");
    module.save(QFile::encodeName(path).toStdString());
}

struct Fixture {
    Fixture()
    {
        const QString corpus = bench::koreanText(100 * 1024);
        const QString error = bench::writeTokenizer(folder.path(), corpus, 2000);
        if (!error.isEmpty())
            qFatal("tokenizer training failed: %s", qPrintable(error));
        writeProductionShapedPackage(service.packagePath());

        QElapsedTimer timer;
        timer.start();
        auto loaded = service.load();
        if (!loaded.ok())
            qFatal("%s", qPrintable(loaded.error().description()));
        std::fprintf(stderr, "compile and load: %lld ms\n", static_cast<long long>(timer.elapsed()));

        auto tokenizer = search::Tokenizer::load(folder.path());
        const QStringList lines = corpus.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // The chunk: enough prose for more than 512 ids (embed keeps the first 512).
        for (const QString &line : lines) {
            chunk += line + QLatin1Char('\n');
            if ((*tokenizer)->tokenCount(chunk) > 600)
                break;
        }
        // The question: words added one at a time until the encoding holds exactly 16 ids.
        for (const QString &word : lines.join(QLatin1Char(' ')).split(QLatin1Char(' '))) {
            const QString longer = question.isEmpty() ? word : question + QLatin1Char(' ') + word;
            if ((*tokenizer)->tokenCount(longer) <= 16)
                question = longer;
            if ((*tokenizer)->tokenCount(question) == 16)
                break;
        }
        // The first runs let the TorchScript executor profile and optimise both shapes.
        for (int i = 0; i < 2; ++i) {
            (void)service.embed(chunk);
            (void)service.embed(question);
        }
    }

    QTemporaryDir folder;
    search::EmbeddingService service{folder.path()};
    QString chunk;
    QString question;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_Embed(benchmark::State &state)
{
    Fixture &f = fixture();
    const int tokens = static_cast<int>(state.range(0));
    search::ModelRunner::setThreadCount(static_cast<int>(state.range(1)));
    const QString &text = tokens == 512 ? f.chunk : f.question;
    (void)f.service.embed(text); // settles the new thread pool size
    for (auto _ : state) {
        auto vector = f.service.embed(text);
        if (!vector.ok())
            state.SkipWithError(qPrintable(vector.error().description()));
        benchmark::DoNotOptimize(vector);
    }
    state.counters["tokens/s"] =
        benchmark::Counter(static_cast<double>(tokens) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void arguments(benchmark::internal::Benchmark *b)
{
    const int cores = QThread::idealThreadCount();
    for (const int tokens : {512, 16}) {
        for (const int threads : {2, cores})
            b->Args({tokens, threads});
    }
    b->ArgNames({"tokens", "threads"});
}
BENCHMARK(BM_Embed)->Apply(arguments)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
