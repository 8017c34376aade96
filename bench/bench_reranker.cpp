// RerankerService::rerank of 48 candidates on a model of the production reranker's shape
// (24 layers, width 1024, 16 heads, feed-forward 4096, 256 positions; a small vocabulary) with
// random weights, built here and prepared in the precision this machine prefers. Candidate pairs
// are 40 to 256 ids long, a fixed-seed mix. Threads: "policy" is the runner's own thread policy
// (what the program uses).
//
// RerankPadded/<threads>: batches of 8 in candidate order, each at the full 256 columns, as first
//   designed.
// RerankTrimmed/<threads>: batches of 8 in candidate order, each as wide as its longest pair (the
//   service before it sorted by length).
// RerankSideBySide: in turn, five times: the trimmed candidate-order pass as the runner ran it when
//   this work began (sums and layer normalisations unfused), the same on today's runner, the
//   service's sorted rerank and the product floor of its work; the summary at the end gives the
//   medians of the times and of each run's ratios.
// RerankSorted/<threads>: the service: batches of similar length. Reports its matrix-product work
//   (GFLOP), the floor that work takes at the measured bf16 product rate (floorMs, gemmGFLOPS:
//   a chain of the encoder's feed-forward layers compiled and packed the same way, over 8 x 128
//   rows with the same threads, fastest of seven runs) and its time over that floor (overFloor).
// WidthsInTurn/<executor>: one batch of 8 rows at each of eight widths never run before, then the
//   same widths again (firstPassMs, repeatPassMs), on the compiled and packed model run directly
//   through LibTorch with its graph optimiser on ("optimised", as the runner did) and off
//   ("unoptimised", as it does now).
// ProfileOneBatch: one batch of 8 x 256 through the runner under LibTorch's profiler; prints each
//   operator's own time (without the operators it calls) and share, largest first, to stderr.
// Runs are long (seconds each): one iteration, three repetitions, after one untimed pass of each
// model over the candidates (its time is printed: the first run after a load pays one-time work).
// The machine's one-minute load is reported before and after each (load1_before, load1_after),
// RerankSorted reports its speedup over RerankTrimmed's median, and a summary of the medians
// and the load lines before and after the whole run is printed at the end.
#include "benchcorpus.h"
#include "benchload.h"
#include "benchruns.h"
#include "productionshape.h"
#include "search/modelrunner.h"
#include "search/packedlinear.h"
#include "search/rerankerservice.h"
#include "search/tokenizer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>
#include <ATen/Parallel.h>
#include <torch/csrc/autograd/profiler_legacy.h>
#include <torch/csrc/jit/runtime/graph_executor.h>
#include <torch/script.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <map>
#include <random>

namespace {

using namespace quorlin;

constexpr int layers = bench::encoderLayers;
constexpr int hidden = bench::encoderWidth;
constexpr int feedForward = bench::encoderFeedForward;
constexpr int candidateCount = 48;

// Multiply-adds count twice: the projections and feed-forward per token, attention per pair of
// positions in a row.
double batchFlops(int width, int rows = search::RerankerService::batchSize)
{
    return double(rows) * bench::encoderFlops(width);
}

struct Fixture {
    Fixture()
    {
        const QString corpus = bench::koreanText(200 * 1024);
        const QString error = bench::writeTokenizer(folder.path(), corpus, 2000);
        if (!error.isEmpty())
            qFatal("tokenizer training failed: %s", qPrintable(error));
        bench::writeProductionShapedReranker(service.packagePath());
        QElapsedTimer timer;
        timer.start();
        service.load();
        if (!service.isLoaded())
            qFatal("the reranker did not load");
        std::fprintf(stderr, "service load (package prepared in memory): %lld ms\n",
                     static_cast<long long>(timer.elapsed()));
        runner = std::move(search::ModelRunner::prepare(service.packagePath())).value();
        // WidthsInTurn runs a module of its own through LibTorch, read from a compiled copy.
        if (!search::ModelRunner::compile(service.packagePath(), compiledCopy).ok())
            qFatal("the reranker did not compile");

        auto tokenizer = std::move(search::Tokenizer::load(folder.path())).value();
        const QStringList words = corpus.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        question = words.mid(0, 8).join(QLatin1Char(' '));
        const auto questionIds = tokenizer->encode(question);
        // Pair lengths: mostly short and middling notes, a quarter cut at 256.
        std::mt19937 random(48);
        std::uniform_int_distribution<int> pick(0, 99);
        qsizetype at = 8;
        for (int i = 0; i < candidateCount; ++i) {
            const int roll = pick(random);
            const int target = roll < 25 ? 40 + roll * 2 : roll < 75 ? 100 + (roll - 25) * 2 : 256;
            QString text;
            while (true) {
                const QString longer = text.isEmpty() ? words.at(at % words.size())
                                                      : text + QLatin1Char(' ') + words.at(at % words.size());
                ++at;
                if (search::rerankPair(questionIds, tokenizer->encode(longer)).size() > std::size_t(target) ||
                    longer.size() > 4000)
                    break;
                text = longer;
            }
            candidates.append({QString::number(i), text});
            pairs.push_back(search::rerankPair(questionIds, tokenizer->encode(text)));
        }
        double flops = 0;
        for (std::size_t first = 0; first < pairs.size(); first += 8) {
            std::size_t width = 1;
            for (std::size_t r = first; r < std::min(pairs.size(), first + 8); ++r)
                width = std::max(width, pairs[r].size());
            std::fprintf(stderr, "batch %zu: width %zu\n", first / 8, width);
            flops += batchFlops(static_cast<int>(width));
        }
        trimmedFlops = flops;
        std::vector<std::size_t> lengths;
        for (const auto &pair : pairs)
            lengths.push_back(pair.size());
        for (const auto &batch : search::rerankBatchOrder(lengths, search::RerankerService::runIds)) {
            std::size_t width = 1;
            for (const std::size_t index : batch)
                width = std::max(width, pairs[index].size());
            std::fprintf(stderr, "sorted batch: width %zu\n", width);
            sortedFlops += batchFlops(static_cast<int>(width), static_cast<int>(batch.size()));
        }
        std::fprintf(stderr, "sorted FLOPs: %.3g, trimmed FLOPs: %.3g, padded FLOPs: %.3g\n", sortedFlops,
                     trimmedFlops, batchFlops(256) * double((pairs.size() + 7) / 8));
        // The first run of each freshly loaded model at widths it has not seen pays one-time work
        // (memory the process maps for the first time, oneDNN's kernels for new shapes); it is
        // reported here and kept out of the timed runs, which compare steady states.
        timer.start();
        if (!service.rerank(question, candidates))
            qFatal("the first rerank failed");
        std::fprintf(stderr, "first rerank after the load (service, sorted): %lld ms\n",
                     static_cast<long long>(timer.elapsed()));
        timer.start();
        if (!candidateOrderPass(false) || !candidateOrderPass(true) || !unfusedCandidateOrderPass())
            qFatal("a first batch failed");
        std::fprintf(stderr, "first trimmed, padded and unfused trimmed passes after the load: %lld ms\n",
                     static_cast<long long>(timer.elapsed()));
    }

    // One pass over the candidates in batches of 8 in candidate order, each at its own width or
    // at 256; false when a batch fails.
    bool candidateOrderPass(bool padded) const
    {
        for (std::size_t first = 0; first < pairs.size(); first += 8) {
            const std::vector<std::vector<std::int32_t>> batch(pairs.begin() + first,
                                                               pairs.begin() + std::min(pairs.size(), first + 8));
            std::size_t width = 1;
            for (const auto &pair : batch)
                width = std::max(width, pair.size());
            auto output = runner->run(search::rerankBatchInputs(batch, padded ? 256 : static_cast<int>(width)),
                                      QStringLiteral("score"));
            if (!output.ok())
                return false;
            benchmark::DoNotOptimize(output);
        }
        return true;
    }

    // FLOPs per second of the feed-forward chain over 8 x 128 ids with the threads in force, from
    // the fastest of seven runs (the rate the machine reaches, less what other work takes from
    // it); measured once per thread setting.
    double productRate(int threads)
    {
        if (const auto known = rates.find(threads); known != rates.end())
            return known->second;
        const double rate = measuredProductRate(7);
        std::fprintf(stderr, "bf16 product rate at %d threads: %.0f GFLOPS\n", threads, rate / 1e9);
        return rates[threads] = rate;
    }

    // The rate from the fastest of runs runs of the chain (after one more that warms it), with
    // the threads in force.
    double measuredProductRate(int runs)
    {
        if (!chain) {
            const QString package = QDir(folder.path()).filePath(QStringLiteral("chain.pt"));
            const QString compiled = QDir(folder.path()).filePath(QStringLiteral("chain.compiled.pt"));
            bench::writeGemmChain(package);
            if (!search::ModelRunner::compile(package, compiled).ok())
                qFatal("the matrix-product chain did not compile");
            chain = std::move(search::ModelRunner::load(compiled)).value();
        }
        const std::vector<std::int32_t> ids(8 * 128, 5);
        const std::vector<search::ModelInput> inputs = {{QStringLiteral("input_ids"), ids, 8},
                                                        {QStringLiteral("attention_mask"), std::vector<std::int32_t>(ids.size(), 1), 8}};
        std::vector<double> seconds;
        for (int i = 0; i <= runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            if (!chain->run(inputs, QStringLiteral("embedding")).ok())
                qFatal("the matrix-product chain failed");
            if (i >= 1)
                seconds.push_back(double(timer.nsecsElapsed()) / 1e9);
        }
        return 8 * bench::gemmChainFlops(128) / *std::min_element(seconds.begin(), seconds.end());
    }

    // The trimmed candidate-order pass as the runner ran it when this work began: products and
    // GELUs packed, sums and layer normalisations left to LibTorch (its optimiser was already
    // off), at the runner's thread policy; false when a batch fails.
    bool unfusedCandidateOrderPass()
    {
        if (!unfused) {
            unfused = std::make_unique<torch::jit::Module>(torch::jit::load(QFile::encodeName(compiledCopy).toStdString()));
            unfused->eval();
            search::packBfloat16Linears(unfused->get_method("forward").graph(), search::PackedFusions::geluOnly);
        }
        c10::InferenceMode inference;
        torch::jit::GraphOptimizerEnabledGuard optimiser(false);
        for (std::size_t first = 0; first < pairs.size(); first += 8) {
            const std::vector<std::vector<std::int32_t>> batch(pairs.begin() + first,
                                                               pairs.begin() + std::min(pairs.size(), first + 8));
            std::size_t width = 1;
            for (const auto &pair : batch)
                width = std::max(width, pair.size());
            const auto inputs = search::rerankBatchInputs(batch, static_cast<int>(width));
            at::set_num_threads(search::ModelRunner::threadsFor(std::int64_t(inputs[0].values.size()),
                                                                QThread::idealThreadCount(), QString()));
            torch::jit::Kwargs kwargs;
            for (const search::ModelInput &input : inputs)
                kwargs.emplace(input.name.toStdString(),
                               torch::tensor(c10::ArrayRef<std::int32_t>(input.values), torch::kInt32)
                                   .reshape({input.rows, std::int64_t(input.values.size()) / input.rows}));
            try {
                benchmark::DoNotOptimize(unfused->forward({}, kwargs));
            } catch (const c10::Error &) {
                return false;
            }
        }
        return true;
    }

    QTemporaryDir folder;
    search::RerankerService service{folder.path()};
    const QString compiledCopy = QDir(folder.path()).filePath(QStringLiteral("reranker.compiled.pt"));
    std::unique_ptr<search::ModelRunner> runner;
    QString question;
    QList<search::RerankCandidate> candidates;
    std::vector<std::vector<std::int32_t>> pairs;
    double trimmedFlops = 0;
    double sortedFlops = 0;
    std::unique_ptr<search::ModelRunner> chain;
    std::unique_ptr<torch::jit::Module> unfused;
    std::map<int, double> rates;
    double floorMs = 0; // of the last sorted run's thread count
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Candidate-order batches of 8, each at its own width or at 256.
void rerankInCandidateOrder(benchmark::State &state, bool padded)
{
    Fixture &f = fixture();
    search::ModelRunner::setThreadCount(static_cast<int>(state.range(0)));
    const double loadBefore = bench::loadAverage();
    QElapsedTimer timer;
    timer.start();
    for (auto _ : state)
        if (!f.candidateOrderPass(padded))
            state.SkipWithError("a batch failed");
    bench::recordedRuns()[padded ? "RerankPadded" : "RerankTrimmed"].push_back(double(timer.nsecsElapsed()) / 1e6 /
                                                                 double(state.iterations()));
    state.counters["GFLOP"] = (padded ? batchFlops(256) * double((f.pairs.size() + 7) / 8) : f.trimmedFlops) / 1e9;
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

void rerankSorted(benchmark::State &state)
{
    Fixture &f = fixture();
    const int threads = static_cast<int>(state.range(0));
    // The policy gives a batch of at least 64 ids per row this many threads.
    const int rateThreads =
        threads > 0 ? threads : search::ModelRunner::threadsFor(128, QThread::idealThreadCount(), QString());
    search::ModelRunner::setThreadCount(rateThreads);
    const double rate = f.productRate(rateThreads);
    search::ModelRunner::setThreadCount(threads);
    const double loadBefore = bench::loadAverage();
    double seconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto scores = f.service.rerank(f.question, f.candidates);
        seconds += double(timer.nsecsElapsed()) / 1e9;
        if (!scores || scores->size() != static_cast<std::size_t>(f.candidates.size()))
            state.SkipWithError("the rerank failed");
        benchmark::DoNotOptimize(scores);
    }
    const double floor = f.sortedFlops / rate;
    const double ms = seconds / double(state.iterations()) * 1e3;
    bench::recordedRuns()["RerankSorted"].push_back(ms);
    f.floorMs = floor * 1e3;
    if (const double trimmed = bench::median(bench::recordedRuns()["RerankTrimmed"]); trimmed > 0)
        state.counters["speedup"] = trimmed / ms;
    state.counters["GFLOP"] = f.sortedFlops / 1e9;
    state.counters["gemmGFLOPS"] = rate / 1e9;
    state.counters["floorMs"] = floor * 1e3;
    state.counters["overFloor"] = seconds / double(state.iterations()) / floor;
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

// In each repetition, in turn: the trimmed candidate-order pass as the runner ran it when this work
// began (unfusedCandidateOrderPass), the same pass on today's runner (sums and layer
// normalisations fused), the service's sorted rerank, and the product rate (fastest of two chain
// runs) for its floor. A shared machine's load changes within a run; passes side by side meet
// the same. The summary's figures come from here.
void rerankSideBySide(benchmark::State &state)
{
    Fixture &f = fixture();
    const int threads = search::ModelRunner::threadsFor(128, QThread::idealThreadCount(), QString());
    const double loadBefore = bench::loadAverage();
    double beforeMs = 0, trimmedMs = 0, sortedMs = 0, floorMs = 0;
    const auto msOf = [](const std::function<bool()> &pass, double &sum) {
        QElapsedTimer timer;
        timer.start();
        const bool ok = pass();
        sum += double(timer.nsecsElapsed()) / 1e6;
        return ok;
    };
    for (auto _ : state) {
        search::ModelRunner::setThreadCount(0);
        if (!msOf([&] { return f.unfusedCandidateOrderPass(); }, beforeMs) ||
            !msOf([&] { return f.candidateOrderPass(false); }, trimmedMs) ||
            !msOf([&] { return f.service.rerank(f.question, f.candidates).has_value(); }, sortedMs))
            state.SkipWithError("a pass failed");
        search::ModelRunner::setThreadCount(threads);
        floorMs += f.sortedFlops / f.measuredProductRate(2) * 1e3;
    }
    search::ModelRunner::setThreadCount(0);
    const double n = double(state.iterations());
    bench::recordedRuns()["SideBySide/before"].push_back(beforeMs / n);
    bench::recordedRuns()["SideBySide/trimmed"].push_back(trimmedMs / n);
    bench::recordedRuns()["SideBySide/sorted"].push_back(sortedMs / n);
    bench::recordedRuns()["SideBySide/floor"].push_back(floorMs / n);
    bench::recordedRuns()["SideBySide/speedup"].push_back(beforeMs / sortedMs);
    bench::recordedRuns()["SideBySide/batching"].push_back(trimmedMs / sortedMs);
    bench::recordedRuns()["SideBySide/overFloor"].push_back(sortedMs / floorMs);
    state.counters["beforeMs"] = beforeMs / n;
    state.counters["trimmedMs"] = trimmedMs / n;
    state.counters["sortedMs"] = sortedMs / n;
    state.counters["floorMs"] = floorMs / n;
    state.counters["speedup"] = beforeMs / sortedMs;
    state.counters["overFloor"] = sortedMs / floorMs;
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

// A batch of 8 rows at width through the module itself, with LibTorch's optimiser as given.
double runDirectly(torch::jit::Module &module, int width, bool optimise)
{
    c10::InferenceMode inference;
    torch::jit::GraphOptimizerEnabledGuard optimiser(optimise);
    QElapsedTimer timer;
    timer.start();
    torch::jit::Kwargs kwargs;
    kwargs.emplace("ids", torch::full({8, width}, 5, torch::kInt32));
    kwargs.emplace("mask", torch::ones({8, width}, torch::kInt32));
    benchmark::DoNotOptimize(module.forward({}, kwargs));
    return double(timer.nsecsElapsed()) / 1e6;
}

void widthsInTurn(benchmark::State &state, bool optimise)
{
    Fixture &f = fixture();
    // A module of its own, so the runner's executor and the other case's start fresh.
    torch::jit::Module module = torch::jit::load(QFile::encodeName(f.compiledCopy).toStdString());
    module.eval();
    search::packBfloat16Linears(module.get_method("forward").graph());
    at::set_num_threads(search::ModelRunner::threadsFor(128, QThread::idealThreadCount(), QString()));
    const double loadBefore = bench::loadAverage();
    double first = 0;
    double repeat = 0;
    for (auto _ : state) {
        // Two runs at a width it will not see again let the executor settle first.
        runDirectly(module, 60, optimise);
        runDirectly(module, 60, optimise);
        for (int width = 70; width <= 210; width += 20)
            first += runDirectly(module, width, optimise);
        for (int width = 70; width <= 210; width += 20)
            repeat += runDirectly(module, width, optimise);
    }
    state.counters["firstPassMs"] = first / double(state.iterations());
    state.counters["repeatPassMs"] = repeat / double(state.iterations());
    state.counters["load1_before"] = loadBefore;
    state.counters["load1_after"] = bench::loadAverage();
}

void threads(benchmark::internal::Benchmark *b)
{
    b->Arg(0)->ArgName("threads");
}

// Own time per operator name of a profiler trace (Chrome's format: complete events with ts and
// dur in microseconds), largest first.
std::vector<std::pair<double, QString>> ownTimes(const QString &tracePath)
{
    QFile file(tracePath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    struct Event {
        double start, end;
        QString name;
        double children = 0;
    };
    std::map<QString, std::vector<Event>> byThread;
    for (const QJsonValue &value : QJsonDocument::fromJson(file.readAll()).array()) {
        const QJsonObject event = value.toObject();
        if (event.value(QStringLiteral("ph")).toString() != QLatin1String("X"))
            continue;
        const double start = event.value(QStringLiteral("ts")).toDouble();
        byThread[event.value(QStringLiteral("tid")).toVariant().toString()].push_back(
            {start, start + event.value(QStringLiteral("dur")).toDouble(), event.value(QStringLiteral("name")).toString()});
    }
    std::map<QString, double> own;
    for (auto &[thread, events] : byThread) {
        std::sort(events.begin(), events.end(), [](const Event &a, const Event &b) {
            return a.start < b.start || (a.start == b.start && a.end > b.end);
        });
        std::vector<Event *> open;
        const auto close = [&own, &open] {
            Event *done = open.back();
            open.pop_back();
            own[done->name] += done->end - done->start - done->children;
            if (!open.empty())
                open.back()->children += done->end - done->start;
        };
        for (Event &event : events) {
            while (!open.empty() && open.back()->end <= event.start)
                close();
            open.push_back(&event);
        }
        while (!open.empty())
            close();
    }
    std::vector<std::pair<double, QString>> sorted;
    for (const auto &[name, microseconds] : own)
        sorted.emplace_back(microseconds, name);
    std::sort(sorted.rbegin(), sorted.rend());
    return sorted;
}

void profileOneBatch(benchmark::State &state)
{
    Fixture &f = fixture();
    search::ModelRunner::setThreadCount(0);
    const std::vector<std::vector<std::int32_t>> batch(f.pairs.begin(), f.pairs.begin() + 8);
    const auto inputs = search::rerankBatchInputs(batch, 256);
    (void)f.runner->run(inputs, QStringLiteral("score"));
    const QString trace = QDir(f.folder.path()).filePath(QStringLiteral("trace.json"));
    for (auto _ : state) {
        torch::autograd::profiler::RecordProfile profile(QFile::encodeName(trace).toStdString());
        benchmark::DoNotOptimize(f.runner->run(inputs, QStringLiteral("score")));
    }
    const auto times = ownTimes(trace);
    double total = 0;
    for (const auto &[microseconds, name] : times)
        total += microseconds;
    std::fprintf(stderr, "own time per operator, one 8 x 256 batch (%.0f ms in operators):\n", total / 1e3);
    for (const auto &[microseconds, name] : times)
        if (microseconds >= total * 0.002)
            std::fprintf(stderr, "  %-40s %9.1f ms %5.1f %%\n", qPrintable(name), microseconds / 1e3,
                         100.0 * microseconds / total);
}

void longRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
}

BENCHMARK_CAPTURE(rerankInCandidateOrder, padded, true)->Name("RerankPadded")->Arg(0)->ArgName("threads")->Apply(longRuns);
BENCHMARK_CAPTURE(rerankInCandidateOrder, trimmed, false)->Name("RerankTrimmed")->Apply(threads)->Apply(longRuns);
BENCHMARK(rerankSorted)->Name("RerankSorted")->Apply(threads)->Apply(longRuns);
BENCHMARK(rerankSideBySide)->Name("RerankSideBySide")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(profileOneBatch)->Name("ProfileOneBatch")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(widthsInTurn, optimised, true)->Name("WidthsInTurn/optimised")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK_CAPTURE(widthsInTurn, unoptimised, false)->Name("WidthsInTurn/unoptimised")->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    const QString before = bench::loadAverageLine();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!bench::recordedRuns()["SideBySide/sorted"].empty()) {
        auto &r = bench::recordedRuns();
        std::printf("\nRerankSideBySide, medians of 5 runs in turn, 48 candidates, the runner's thread policy:\n");
        std::printf("  trimmed, candidate order, unfused (before)  %8.0f ms\n", bench::median(r["SideBySide/before"]));
        std::printf("  trimmed, candidate order, fused             %8.0f ms\n", bench::median(r["SideBySide/trimmed"]));
        std::printf("  sorted, fused (now)                         %8.0f ms\n", bench::median(r["SideBySide/sorted"]));
        std::printf("  speedup now over before                     %8.2fx  (goal >= 1.5x)\n", bench::median(r["SideBySide/speedup"]));
        std::printf("  of it, sorted over trimmed (both fused)     %8.2fx\n", bench::median(r["SideBySide/batching"]));
        std::printf("  bf16 product floor of the sorted work       %8.0f ms\n", bench::median(r["SideBySide/floor"]));
        std::printf("  sorted over the floor                       %8.2f   (goal <= 1.6)\n", bench::median(r["SideBySide/overFloor"]));
    }
    std::printf("load before: %s\nload after:  %s\n", qPrintable(before), qPrintable(bench::loadAverageLine()));
    return 0;
}
