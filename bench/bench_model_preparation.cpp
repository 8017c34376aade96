// Time from the installed packages to both models ready on a model of the production shape (see
// productionshape.h): the embedding model and the reranker, each in the precision this machine
// prefers, made ready and run on the inputs a first question gives (the embedding model over a
// question and a longer chunk, the reranker over two batches of 8 of different widths).
//
// ModelPreparation/firstLaunch/<path>: no compiled copies yet.
// ModelPreparation/laterLaunch/<path>: what the first launch left (compiled copies, for the paths
// that make them).
// <path>:
//   baseline: the path before the answer-latency work: compile (freeze and write a compiled
//     copy), read the copy and pack its products (GELUs inside, sums and layer normalisations
//     left to LibTorch), run with LibTorch's graph optimiser on, which profiles and optimises the
//     graph again at each new input width.
//   compiledCopy: the same copy read by ModelRunner::load, run with the optimiser off.
//   inMemory: the program's path (ModelRunner::prepare): the package converted, frozen and packed
//     in memory at every launch, nothing written, optimiser off.
// Each reports compileMs, loadMs (load and pack) and firstRunsMs, the machine's one-minute load
// before and after, and (except the baseline) speedup: the baseline's median of the same launch
// over this run. One iteration, three repetitions; the baselines run first. The fixture also
// compares reading a compiled copy with preparing the package (both packed), interleaved, and a
// summary of medians and load lines is printed at the end.

#include "benchcorpus.h"
#include "benchload.h"
#include "productionshape.h"
#include "search/embeddingservice.h"
#include "search/modelrunner.h"
#include "search/packedlinear.h"
#include "search/rerankerservice.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <ATen/Parallel.h>
#include <benchmark/benchmark.h>
#include <torch/csrc/jit/runtime/graph_executor.h>
#include <torch/script.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace {

using namespace quorlin;

struct Model {
    QString package;
    QString compiled;
    const char *ids;
    const char *mask;
    QString output;
    std::vector<std::pair<int, int>> firstRuns; // rows x width
};

enum class Path { baseline, compiledCopy, inMemory };

const char *nameOf(Path path)
{
    return path == Path::baseline ? "baseline" : path == Path::compiledCopy ? "compiledCopy" : "inMemory";
}

struct Fixture {
    Fixture()
    {
        const QString corpus = bench::koreanText(200 * 1024);
        if (!bench::writeTokenizer(folder.path(), corpus, 2000).isEmpty())
            qFatal("tokenizer training failed");
        search::EmbeddingService embedding(folder.path());
        search::RerankerService reranker(folder.path());
        models = {{embedding.packagePath(), embedding.compiledPath(), "input_ids", "attention_mask",
                   QStringLiteral("embedding"), {{1, 16}, {1, 100}}},
                  {reranker.packagePath(), reranker.compiledPath(), "ids", "mask", QStringLiteral("score"),
                   {{8, 100}, {8, 200}}}};
        bench::writeProductionShapedEmbeddingModel(models[0].package);
        bench::writeProductionShapedReranker(models[1].package);
        // Whether a compiled copy pays: reading it against preparing the package in memory, both
        // packed, interleaved, twice each.
        for (const Model &model : models)
            if (!search::ModelRunner::compile(model.package, model.compiled).ok())
                qFatal("compile failed");
        for (int round = 0; round < 2; ++round) {
            for (const Model &model : models) {
                QElapsedTimer timer;
                timer.start();
                if (!search::ModelRunner::prepare(model.package).ok())
                    qFatal("prepare failed");
                const double prepared = double(timer.nsecsElapsed()) / 1e6;
                timer.start();
                if (!search::ModelRunner::load(model.compiled).ok())
                    qFatal("load failed");
                std::fprintf(stderr, "%s: package prepared in memory %.0f ms, compiled copy read and packed %.0f ms\n",
                             qPrintable(QFileInfo(model.package).fileName()), prepared,
                             double(timer.nsecsElapsed()) / 1e6);
            }
        }
    }

    QTemporaryDir folder;
    std::vector<Model> models;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Milliseconds of every run, by benchmark name, for the speedups and the summary.
std::map<std::string, std::vector<double>> &runs()
{
    static std::map<std::string, std::vector<double>> all;
    return all;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string benchmarkName(bool firstLaunch, Path path)
{
    return std::string("ModelPreparation/") + (firstLaunch ? "firstLaunch/" : "laterLaunch/") + nameOf(path);
}

void runWithOptimiser(torch::jit::Module &module, const Model &model)
{
    c10::InferenceMode inference;
    torch::jit::GraphOptimizerEnabledGuard optimiser(true);
    for (const auto &[rows, width] : model.firstRuns) {
        at::set_num_threads(search::ModelRunner::threadsFor(std::int64_t(rows) * width, QThread::idealThreadCount(), QString()));
        torch::jit::Kwargs kwargs;
        kwargs.emplace(model.ids, torch::full({rows, width}, 5, torch::kInt32));
        kwargs.emplace(model.mask, torch::ones({rows, width}, torch::kInt32));
        benchmark::DoNotOptimize(module.forward({}, kwargs));
    }
}

void runRunner(const search::ModelRunner &runner, const Model &model)
{
    for (const auto &[rows, width] : model.firstRuns) {
        const std::vector<std::int32_t> ids(std::size_t(rows * width), 5);
        if (!runner.run({{QString::fromLatin1(model.ids), ids, rows},
                         {QString::fromLatin1(model.mask), std::vector<std::int32_t>(ids.size(), 1), rows}},
                        model.output)
                 .ok())
            qFatal("run failed");
    }
}

void prepare(benchmark::State &state, bool firstLaunch, Path path)
{
    Fixture &f = fixture();
    search::ModelRunner::setThreadCount(0);
    double compileMs = 0, loadMs = 0, runsMs = 0, totalMs = 0;
    const double loadBefore = bench::loadAverage();
    for (auto _ : state) {
        for (const Model &model : f.models) {
            state.PauseTiming();
            if (firstLaunch || path == Path::inMemory)
                QFile::remove(model.compiled);
            else if (!QFile::exists(model.compiled) && !search::ModelRunner::compile(model.package, model.compiled).ok())
                qFatal("compile failed");
            state.ResumeTiming();
            QElapsedTimer timer;
            timer.start();
            if (firstLaunch && path != Path::inMemory) {
                if (!search::ModelRunner::compile(model.package, model.compiled).ok())
                    qFatal("compile failed");
                compileMs += msSince(timer);
                totalMs += msSince(timer);
                timer.start();
            }
            if (path == Path::baseline) {
                torch::jit::Module module = torch::jit::load(QFile::encodeName(model.compiled).toStdString());
                module.eval();
                search::packBfloat16Linears(module.get_method("forward").graph(), search::PackedFusions::geluOnly);
                loadMs += msSince(timer);
                totalMs += msSince(timer);
                timer.start();
                runWithOptimiser(module, model);
            } else {
                auto runner = path == Path::inMemory ? search::ModelRunner::prepare(model.package)
                                                     : search::ModelRunner::load(model.compiled);
                if (!runner.ok())
                    qFatal("load failed");
                loadMs += msSince(timer);
                totalMs += msSince(timer);
                timer.start();
                runRunner(**runner, model);
            }
            runsMs += msSince(timer);
            totalMs += msSince(timer);
        }
    }
    const double n = double(state.iterations());
    const std::string name = benchmarkName(firstLaunch, path);
    runs()[name].push_back(totalMs / n);
    state.counters["compileMs"] = compileMs / n;
    state.counters["loadMs"] = loadMs / n;
    state.counters["firstRunsMs"] = runsMs / n;
    if (path != Path::baseline) {
        const double baseline = median(runs()[benchmarkName(firstLaunch, Path::baseline)]);
        if (baseline > 0)
            state.counters["speedup"] = baseline / (totalMs / n);
    }
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

void threeRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}

BENCHMARK_CAPTURE(prepare, firstBaseline, true, Path::baseline)->Name("ModelPreparation/firstLaunch/baseline")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, firstCopy, true, Path::compiledCopy)->Name("ModelPreparation/firstLaunch/compiledCopy")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, firstInMemory, true, Path::inMemory)->Name("ModelPreparation/firstLaunch/inMemory")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, laterBaseline, false, Path::baseline)->Name("ModelPreparation/laterLaunch/baseline")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, laterCopy, false, Path::compiledCopy)->Name("ModelPreparation/laterLaunch/compiledCopy")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, laterInMemory, false, Path::inMemory)->Name("ModelPreparation/laterLaunch/inMemory")->Apply(threeRuns);

} // namespace

int main(int argc, char **argv)
{
    const QString before = bench::loadAverageLine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-45s %12s %12s  (goal: >= 2x)\n", "median of 3 runs", "ms", "speedup");
    for (const bool first : {true, false}) {
        const double baseline = median(runs()[benchmarkName(first, Path::baseline)]);
        for (const Path path : {Path::baseline, Path::compiledCopy, Path::inMemory}) {
            const double ms = median(runs()[benchmarkName(first, path)]);
            std::printf("%-45s %12.0f %11.2fx\n", benchmarkName(first, path).c_str(), ms, ms > 0 ? baseline / ms : 0.0);
        }
    }
    std::printf("load before: %s\nload after:  %s\n", qPrintable(before), qPrintable(bench::loadAverageLine()));
    return 0;
}
