// Time from the installed packages to both models ready on a model of the production shape (see
// productionshape.h): the embedding model and the reranker, each compiled in the precision this
// machine prefers, loaded and packed, then run on the inputs a first question gives (the
// embedding model over a question and a longer chunk, the reranker over two batches of 8 of
// different widths).
//
// ModelPreparation/firstLaunch/<path>: no compiled copies yet.
// ModelPreparation/laterLaunch/<path>: the compiled copies are there.
// <path> "runner" is the program's (ModelRunner); "optimised" is the same files loaded and packed
// as the runner does but run with LibTorch's graph optimiser on, as the runner did before, which
// profiles and optimises the graph again at each new input width.
// Each reports compileMs, loadMs (load and pack) and firstRunsMs, and the machine's one-minute load
// before and after. One iteration, three repetitions.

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

#include <cstdio>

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
        // Whether the compiled copy pays: preparing from the package in memory (load, convert,
        // freeze) against loading the copy, both before packing, twice each.
        for (int round = 0; round < 2; ++round) {
            for (const Model &model : models) {
                QElapsedTimer timer;
                timer.start();
                torch::jit::Module module = torch::jit::load(QFile::encodeName(model.package).toStdString());
                for (const at::Tensor &parameter : module.parameters())
                    if (parameter.is_floating_point())
                        parameter.set_data(parameter.to(torch::kBFloat16));
                module.eval();
                torch::jit::Module frozen = torch::jit::freeze(module);
                const double fromPackage = double(timer.nsecsElapsed()) / 1e6;
                if (!QFile::exists(model.compiled) && !search::ModelRunner::compile(model.package, model.compiled).ok())
                    qFatal("compile failed");
                timer.start();
                torch::jit::Module loaded = torch::jit::load(QFile::encodeName(model.compiled).toStdString());
                std::fprintf(stderr, "%s: package loaded and frozen in memory %.0f ms, compiled copy loaded %.0f ms\n",
                             qPrintable(QFileInfo(model.package).fileName()), fromPackage,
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

void prepare(benchmark::State &state, bool firstLaunch, bool optimised)
{
    Fixture &f = fixture();
    search::ModelRunner::setThreadCount(0);
    double compileMs = 0, loadMs = 0, runsMs = 0;
    const double loadBefore = bench::loadAverage();
    for (auto _ : state) {
        for (const Model &model : f.models) {
            QElapsedTimer timer;
            if (firstLaunch) {
                state.PauseTiming();
                QFile::remove(model.compiled);
                state.ResumeTiming();
                timer.start();
                if (!search::ModelRunner::compile(model.package, model.compiled).ok())
                    qFatal("compile failed");
                compileMs += msSince(timer);
            }
            timer.start();
            if (optimised) {
                // The runner's load, then runs with the optimiser on, at the threads its policy gives.
                torch::jit::Module module = torch::jit::load(QFile::encodeName(model.compiled).toStdString());
                module.eval();
                search::packBfloat16Linears(module.get_method("forward").graph());
                loadMs += msSince(timer);
                timer.start();
                c10::InferenceMode inference;
                torch::jit::GraphOptimizerEnabledGuard optimiser(true);
                for (const auto &[rows, width] : model.firstRuns) {
                    at::set_num_threads(search::ModelRunner::threadsFor(width, QThread::idealThreadCount(), QString()));
                    torch::jit::Kwargs kwargs;
                    kwargs.emplace(model.ids, torch::full({rows, width}, 5, torch::kInt32));
                    kwargs.emplace(model.mask, torch::ones({rows, width}, torch::kInt32));
                    benchmark::DoNotOptimize(module.forward({}, kwargs));
                }
                runsMs += msSince(timer);
            } else {
                auto runner = search::ModelRunner::load(model.compiled);
                if (!runner.ok())
                    qFatal("load failed");
                loadMs += msSince(timer);
                timer.start();
                for (const auto &[rows, width] : model.firstRuns) {
                    const std::vector<std::int32_t> ids(std::size_t(rows * width), 5);
                    if (!(*runner)->run({{QString::fromLatin1(model.ids), ids, rows},
                                         {QString::fromLatin1(model.mask), std::vector<std::int32_t>(ids.size(), 1), rows}},
                                        model.output).ok())
                        qFatal("run failed");
                }
                runsMs += msSince(timer);
            }
        }
    }
    const double n = double(state.iterations());
    state.counters["compileMs"] = compileMs / n;
    state.counters["loadMs"] = loadMs / n;
    state.counters["firstRunsMs"] = runsMs / n;
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

void threeRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}

BENCHMARK_CAPTURE(prepare, firstOptimised, true, true)->Name("ModelPreparation/firstLaunch/optimised")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, firstRunner, true, false)->Name("ModelPreparation/firstLaunch/runner")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, laterOptimised, false, true)->Name("ModelPreparation/laterLaunch/optimised")->Apply(threeRuns);
BENCHMARK_CAPTURE(prepare, laterRunner, false, false)->Name("ModelPreparation/laterLaunch/runner")->Apply(threeRuns);

} // namespace

BENCHMARK_MAIN();
