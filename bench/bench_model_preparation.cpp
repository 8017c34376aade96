// Time from the installed packages to both models ready on a model of the production shape (see
// productionshape.h): the embedding model and the reranker, each in the precision this machine
// prefers, made ready and run on the inputs a first question gives (the embedding model over a
// question and a longer chunk, the reranker over two batches of 8 of different widths).
//
// ModelPreparation/launchesInTurn: in each of three repetitions, a first launch (no compiled
// copies yet) and then a later launch (what the first left: compiled copies, for the paths that
// make them) of every path in turn, so that the load of the shared machine weighs on all alike.
// <path>:
//   baseline: the path before the answer-latency work: compile (freeze and write a compiled
//     copy), read the copy and pack its products (GELUs inside, sums and layer normalisations
//     left to LibTorch), run with LibTorch's graph optimiser on, which profiles and optimises the
//     graph again at each new input width.
//   compiledCopy: the same copy read by ModelRunner::load, run with the optimiser off.
//   inMemory: the program's path (ModelRunner::prepare): the package converted, frozen and packed
//     in memory at every launch, nothing written, optimiser off.
// Each launch runs in a process of its own (launchInNewProcess). The counters are each launch's
// time (<first|later>/<path>Ms: compile, load and pack, first runs) and its speedup over the
// baseline of the same repetition, and the machine's one-minute load before and after; the
// summary at the end gives the medians and the load lines before and after the whole run. The
// fixture also compares reading a compiled copy with preparing the package (both packed),
// interleaved.

#include "benchcorpus.h"
#include "benchload.h"
#include "productionshape.h"
#include "search/embeddingservice.h"
#include "search/modelrunner.h"
#include "search/packedlinear.h"
#include "search/rerankerservice.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

// The two models of a model folder, with the inputs of a first question.
std::vector<Model> modelsIn(const QString &folder)
{
    search::EmbeddingService embedding(folder);
    search::RerankerService reranker(folder);
    return {{embedding.packagePath(), embedding.compiledPath(), "input_ids", "attention_mask",
             QStringLiteral("embedding"), {{1, 16}, {1, 100}}},
            {reranker.packagePath(), reranker.compiledPath(), "ids", "mask", QStringLiteral("score"),
             {{8, 100}, {8, 200}}}};
}

struct Fixture {
    Fixture()
    {
        const QString corpus = bench::koreanText(200 * 1024);
        if (!bench::writeTokenizer(folder.path(), corpus, 2000).isEmpty())
            qFatal("tokenizer training failed");
        models = modelsIn(folder.path());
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

// Times of one launch, in milliseconds.
struct Launch {
    double compile = 0, load = 0, runs = 0, total = 0;
};

// One launch in this process, the runtime module already open: both models of folder made ready
// by path (compiling the copies a path needs when they are missing) and run once at the first
// question's inputs.
Launch launchHere(const QString &folder, Path path)
{
    search::ModelRunner::setThreadCount(0);
    Launch times;
    for (const Model &model : modelsIn(folder)) {
        QElapsedTimer timer;
        timer.start();
        if (path != Path::inMemory && !QFile::exists(model.compiled)) {
            if (!search::ModelRunner::compile(model.package, model.compiled).ok())
                qFatal("compile failed");
            times.compile += msSince(timer);
            times.total += msSince(timer);
            timer.start();
        }
        if (path == Path::baseline) {
            torch::jit::Module module = torch::jit::load(QFile::encodeName(model.compiled).toStdString());
            module.eval();
            search::packBfloat16Linears(module.get_method("forward").graph(), search::PackedFusions::geluOnly);
            times.load += msSince(timer);
            times.total += msSince(timer);
            timer.start();
            runWithOptimiser(module, model);
        } else {
            auto runner = path == Path::inMemory ? search::ModelRunner::prepare(model.package)
                                                 : search::ModelRunner::load(model.compiled);
            if (!runner.ok())
                qFatal("load failed");
            times.load += msSince(timer);
            times.total += msSince(timer);
            timer.start();
            runRunner(**runner, model);
        }
        times.runs += msSince(timer);
        times.total += msSince(timer);
    }
    return times;
}

// A launch is a process of its own, as the program's are: what LibTorch and oneDNN keep for the
// process (kernels made for new shapes, the optimiser's work) would otherwise serve the launches
// after the first. The time from the process's start to the runtime module's opening is the same
// for every path and left out.
Launch launchInNewProcess(const QString &folder, Path path)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--launch"), QString::fromLatin1(nameOf(path)), folder});
    if (!child.waitForFinished(-1) || child.exitCode() != 0)
        qFatal("a launch failed");
    const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
    if (fields.size() != 4)
        qFatal("a launch printed no times");
    return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toDouble(), fields[3].toDouble()};
}

// The compiled copies as a launch of path finds them: none at a first launch or for the
// in-memory path (it leaves none), else the ones the first launch wrote.
void setUpFiles(const Fixture &f, bool firstLaunch, Path path)
{
    for (const Model &model : f.models) {
        if (firstLaunch || path == Path::inMemory)
            QFile::remove(model.compiled);
        else if (!QFile::exists(model.compiled) && !search::ModelRunner::compile(model.package, model.compiled).ok())
            qFatal("compile failed");
    }
}

// Each repetition launches every path at both launches in turn, so that the load of a shared
// machine, which changes within a run, weighs on all of them alike; the counters are this
// repetition's times (launchMs of each) and speedups over its own baseline.
void launchesInTurn(benchmark::State &state)
{
    Fixture &f = fixture();
    const double loadBefore = bench::loadAverage();
    for (auto _ : state) {
        for (const bool first : {true, false}) {
            double baseline = 0;
            for (const Path path : {Path::baseline, Path::compiledCopy, Path::inMemory}) {
                state.PauseTiming();
                setUpFiles(f, first, path);
                state.ResumeTiming();
                const Launch times = launchInNewProcess(f.folder.path(), path);
                const std::string name = benchmarkName(first, path);
                runs()[name].push_back(times.total);
                const std::string shortName = std::string(first ? "first" : "later") + "/" + nameOf(path);
                state.counters[shortName + "Ms"] = times.total;
                if (path == Path::baseline) {
                    baseline = times.total;
                } else {
                    runs()[name + "/speedup"].push_back(baseline / times.total);
                    state.counters[shortName + "Speedup"] = baseline / times.total;
                }
            }
        }
    }
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

BENCHMARK(launchesInTurn)->Name("ModelPreparation/launchesInTurn")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--launch") {
        // One launch (see launchInNewProcess): the runtime module is opened first, then timed.
        search::ModelRunner::preferredPrecision();
        for (const Path path : {Path::baseline, Path::compiledCopy, Path::inMemory}) {
            if (std::string(argv[2]) == nameOf(path)) {
                const Launch times = launchHere(QString::fromLocal8Bit(argv[3]), path);
                std::printf("%.1f %.1f %.1f %.1f\n", times.compile, times.load, times.runs, times.total);
                return 0;
            }
        }
        return 1;
    }
    const QString before = bench::loadAverageLine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n%-45s %12s %18s  (goal: >= 2x)\n", "medians of 3 launches in turn", "ms", "speedup (per run)");
    for (const bool first : {true, false}) {
        for (const Path path : {Path::baseline, Path::compiledCopy, Path::inMemory}) {
            const std::string name = benchmarkName(first, path);
            std::printf("%-45s %12.0f", name.c_str(), median(runs()[name]));
            if (path != Path::baseline)
                std::printf(" %17.2fx", median(runs()[name + "/speedup"]));
            std::printf("\n");
        }
    }
    std::printf("load before: %s\nload after:  %s\n", qPrintable(before), qPrintable(bench::loadAverageLine()));
    return 0;
}
