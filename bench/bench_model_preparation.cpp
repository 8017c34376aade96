// Time from the installed packages to both models ready on a model of the production shape (see
// productionshape.h): the embedding model and the reranker, each in the precision this machine
// prefers, made ready and run on the inputs a first question gives (the embedding model over a
// question and a longer chunk, the reranker over two batches of 8 of different widths).
//
// ModelPreparation/launchesInTurn: in each of three repetitions, a first launch (no copies yet)
// and then a later launch (what the first left) of every path in turn, so that the load of the
// shared machine weighs on all alike. Each path has a folder of its own holding the same packages
// (hard links). <path>:
//   baseline: the path before the answer-latency work: compile (freeze and write a compiled
//     copy), read the copy and pack its products (GELUs inside, sums and layer normalisations
//     left to LibTorch), run with LibTorch's graph optimiser on, which profiles and optimises the
//     graph again at each new input width.
//   compiledCopy: the same copy read by ModelRunner::load, run with the optimiser off.
//   inMemory: the package converted, frozen and packed in memory at every launch, nothing
//     written (ModelRunner::prepare), optimiser off.
//   preparedCopy: the program's path (readyModel): at a first launch as inMemory, with the
//     prepared copy written in the background (not timed, but waited for before the launch
//     ends); at a later launch, that copy mapped and read in place.
// Each launch runs in a process of its own (launchInNewProcess): the baseline with the model
// thread policy before the machine was shared (the machine's processor count, OpenMP spinning
// while it waits), the others with the program's (see ModelRunner::setSharesMachine and
// preferPassiveThreadWaiting). Two times per launch:
//   ready: compile, load and pack, plus what the first runs take beyond the same runs once the
//     model is warm (the optimiser's profiling in the baseline, kernels made for new shapes):
//     the time until the models answer at their steady speed.
//   withRuns: compile, load, pack and the first runs, all of them.
// The counters are each launch's times (<first|later>/<path><Ready|WithRuns>Ms) and speedups
// over the baseline of the same repetition, and the machine's one-minute load before and after;
// the summary at the end gives the medians and the load lines before and after the whole run.
// ModelPreparation/launchesInTurnLoaded: the same while other programs want the processors: as
// many spinning processes as half the processors this process may use, from before its first
// launch to after its last. Goal: the first launch's preparedCopy at least 1.5 times as fast as
// the baseline.
// The fixture also compares, per model, preparing the package, reading a compiled copy and
// reading a prepared copy, interleaved.

#include "benchcorpus.h"
#include "benchload.h"
#include "benchruns.h"
#include "productionshape.h"
#include "platform/processorshare.h"
#include "search/embeddingservice.h"
#include "search/modelrunner.h"
#include "search/packedlinear.h"
#include "search/rerankerservice.h"

#include <QCoreApplication>
#include <QDirIterator>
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
#include <unistd.h>
#include <map>
#include <optional>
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

enum class Path { baseline, compiledCopy, inMemory, preparedCopy };
const Path allPaths[] = {Path::baseline, Path::compiledCopy, Path::inMemory, Path::preparedCopy};

const char *nameOf(Path path)
{
    switch (path) {
    case Path::baseline:
        return "baseline";
    case Path::compiledCopy:
        return "compiledCopy";
    case Path::inMemory:
        return "inMemory";
    case Path::preparedCopy:
        break;
    }
    return "preparedCopy";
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
        for (const Path path : allPaths) {
            QDir(folder.path()).mkdir(QString::fromLatin1(nameOf(path)));
            for (const Model &model : models)
                if (::link(QFile::encodeName(model.package).constData(),
                           QFile::encodeName(packageIn(path, model)).constData()) != 0)
                    qFatal("cannot link the package");
        }
        // Whether a copy pays: preparing the package in memory against reading a compiled copy
        // (and packing it) and reading a prepared copy, interleaved, twice each.
        for (const Model &model : models) {
            if (!search::ModelRunner::compile(model.package, model.compiled).ok())
                qFatal("compile failed");
            if (!search::ModelRunner::prepare(model.package, search::ModelRunner::preferredPrecision(),
                                              preparedIn(model))
                     .ok())
                qFatal("prepare failed");
        }
        // Only bfloat16 keeps a prepared copy.
        const bool copies = search::ModelRunner::preferredPrecision() == search::ModelPrecision::bfloat16;
        search::ModelRunner::waitForPreparedCopies();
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
                const double compiled = double(timer.nsecsElapsed()) / 1e6;
                timer.start();
                const auto copy = search::ModelRunner::loadPreparedCopy(preparedIn(model), model.package);
                if (copies && !copy.ok())
                    qFatal("%s", qPrintable(copy.error().message));
                std::fprintf(stderr,
                             "%s: package prepared in memory %.0f ms, compiled copy read and packed %.0f ms, "
                             "prepared copy read %.0f ms\n",
                             qPrintable(QFileInfo(model.package).fileName()), prepared, compiled,
                             double(timer.nsecsElapsed()) / 1e6);
            }
        }
        for (const Model &model : models)
            QFile::remove(preparedIn(model));
    }

    QString folderOf(Path path) const { return QDir(folder.path()).filePath(QString::fromLatin1(nameOf(path))); }

    QString packageIn(Path path, const Model &model) const
    {
        return QDir(folderOf(path)).filePath(QFileInfo(model.package).fileName());
    }

    QString preparedIn(const Model &model) const { return model.package + QStringLiteral(".prepared"); }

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

std::string benchmarkName(bool firstLaunch, Path path, bool loaded)
{
    return std::string("ModelPreparation/") + (firstLaunch ? "firstLaunch/" : "laterLaunch/") + nameOf(path)
        + (loaded ? "/loaded" : "");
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
    double compile = 0, load = 0, firstRuns = 0, warmRuns = 0;
    double ready() const { return compile + load + std::max(0.0, firstRuns - warmRuns); }
    double withRuns() const { return compile + load + firstRuns; }
};

// One launch in this process, the runtime module already open: both models of folder made ready
// by path (compiling the copies a path needs when they are missing), run once at the first
// question's inputs, then once more.
Launch launchHere(const QString &folder, Path path)
{
    search::ModelRunner::setThreadCount(0);
    Launch times;
    for (const Model &model : modelsIn(folder)) {
        QElapsedTimer timer;
        timer.start();
        if ((path == Path::baseline || path == Path::compiledCopy) && !QFile::exists(model.compiled)) {
            if (!search::ModelRunner::compile(model.package, model.compiled).ok())
                qFatal("compile failed");
            times.compile += msSince(timer);
            timer.start();
        }
        if (path == Path::baseline) {
            torch::jit::Module module = torch::jit::load(QFile::encodeName(model.compiled).toStdString());
            module.eval();
            search::packBfloat16Linears(module.get_method("forward").graph(), search::PackedFusions::geluOnly);
            times.load += msSince(timer);
            timer.start();
            runWithOptimiser(module, model);
            times.firstRuns += msSince(timer);
            timer.start();
            runWithOptimiser(module, model);
            times.warmRuns += msSince(timer);
            continue;
        }
        auto runner = path == Path::inMemory       ? search::ModelRunner::prepare(model.package)
                      : path == Path::compiledCopy ? search::ModelRunner::load(model.compiled)
                                                   : search::readyModel(model.package, model.compiled);
        if (!runner.ok())
            qFatal("load failed: %s", qPrintable(runner.error().message));
        times.load += msSince(timer);
        timer.start();
        runRunner(**runner, model);
        times.firstRuns += msSince(timer);
        timer.start();
        runRunner(**runner, model);
        times.warmRuns += msSince(timer);
    }
    // The copies a first launch writes in the background, for the later launch.
    search::ModelRunner::waitForPreparedCopies();
    return times;
}

// A launch is a process of its own, as the program's are: what LibTorch and oneDNN keep for the
// process (kernels made for new shapes, the optimiser's work) would otherwise serve the launches
// after the first. The time from the process's start to the runtime module's opening is the same
// for every path and left out.
Launch launchInNewProcess(const QString &folder, Path path)
{
    QProcess child;
    // OpenMP reads its wait policy when it is loaded, so the launch's process gets it.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
    if (path != Path::baseline)
        environment.insert(QStringLiteral("OMP_WAIT_POLICY"), QStringLiteral("PASSIVE"));
    child.setProcessEnvironment(environment);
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

// The copies as a launch of path finds them in its folder: none at a first launch, else what
// the first launch left (nothing for the in-memory path).
void setUpFiles(const Fixture &f, bool firstLaunch, Path path)
{
    if (!firstLaunch)
        return;
    QDirIterator files(f.folderOf(path), QDir::Files | QDir::Hidden);
    while (files.hasNext()) {
        const QString file = files.next();
        if (!file.endsWith(QStringLiteral("-fp16.pt")))
            QFile::remove(file);
    }
}

const char *const measures[] = {"ready", "withRuns"};

// Each repetition launches every path at both launches in turn, so that the load of a shared
// machine, which changes within a run, weighs on all of them alike; the counters are this
// repetition's times and speedups over its own baseline.
void launchesInTurn(benchmark::State &state)
{
    Fixture &f = fixture();
    const bool loaded = state.range(0) != 0;
    std::optional<bench::CompetingLoad> competing;
    if (loaded)
        competing.emplace(allowedProcessorCount() / 2);
    const double loadBefore = bench::loadAverage();
    for (auto _ : state) {
        for (const bool first : {true, false}) {
            Launch baseline;
            for (const Path path : allPaths) {
                state.PauseTiming();
                setUpFiles(f, first, path);
                state.ResumeTiming();
                const Launch times = launchInNewProcess(f.folderOf(path), path);
                if (path == Path::baseline)
                    baseline = times;
                for (const char *measure : measures) {
                    const bool ready = std::string(measure) == "ready";
                    const double ms = ready ? times.ready() : times.withRuns();
                    const double baselineMs = ready ? baseline.ready() : baseline.withRuns();
                    const std::string name = benchmarkName(first, path, loaded) + "/" + measure;
                    bench::recordedRuns()[name].push_back(ms);
                    const std::string counter = std::string(first ? "first/" : "later/") + nameOf(path) + "/" + measure;
                    state.counters[counter + "Ms"] = ms;
                    if (path != Path::baseline) {
                        bench::recordedRuns()[name + "/speedup"].push_back(baselineMs / ms);
                        state.counters[counter + "Speedup"] = baselineMs / ms;
                    }
                }
            }
        }
    }
    state.counters["load1_before"] = loadBefore;
    const double loadAfter = bench::loadAverage();
    state.counters["load1_after"] = loadAfter;
    bench::recordedRuns()[std::string("load") + (loaded ? "/loaded" : "")].push_back(loadAfter);
}

BENCHMARK(launchesInTurn)->Name("ModelPreparation/launchesInTurn")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(launchesInTurn)->Name("ModelPreparation/launchesInTurnLoaded")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--launch") {
        // One launch (see launchInNewProcess): the runtime module is opened first, then timed.
        search::ModelRunner::preferredPrecision();
        for (const Path path : allPaths) {
            if (std::string(argv[2]) == nameOf(path)) {
                search::ModelRunner::setSharesMachine(path != Path::baseline);
                const Launch times = launchHere(QString::fromLocal8Bit(argv[3]), path);
                std::printf("%.1f %.1f %.1f %.1f\n", times.compile, times.load, times.firstRuns, times.warmRuns);
                return 0;
            }
        }
        return 1;
    }
    const QString before = bench::loadAverageLine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const bool loaded : {false, true}) {
        for (const char *measure : measures) {
            std::printf("\n%-57s %10s %18s  (goal: %s)\n",
                        (std::string("medians of 3 launches in turn, ") + measure + (loaded ? ", loaded" : "")).c_str(),
                        "ms", "speedup (per run)", loaded ? "first preparedCopy >= 1.5x" : ">= 2x");
            for (const bool first : {true, false}) {
                for (const Path path : allPaths) {
                    const std::string name = benchmarkName(first, path, loaded) + "/" + measure;
                    std::printf("%-57s %10.0f", name.c_str(), bench::median(bench::recordedRuns()[name]));
                    if (path != Path::baseline)
                        std::printf(" %17.2fx", bench::median(bench::recordedRuns()[name + "/speedup"]));
                    std::printf("\n");
                }
            }
        }
        std::printf("median load1 after the runs: %.2f\n",
                    bench::median(bench::recordedRuns()[std::string("load") + (loaded ? "/loaded" : "")]));
    }
    std::printf("load before: %s\nload after:  %s\n", qPrintable(before), qPrintable(bench::loadAverageLine()));
    return 0;
}
