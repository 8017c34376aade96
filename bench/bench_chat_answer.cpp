// Time from a question to its request being ready to send: NyraChatEngine::prepareAnswer (note
// and wiki retrieval with the query embedding, the date-word parse — the question names no range,
// so no filter applies — rerank of the candidates, passages, the sources text and the messages)
// over 10 000 processed sources, then encoding the request's messages. The conversation is new, so no follow-up rewrite is asked for; nothing is sent.
//
// Sources are processed as the queue leaves them: a note file, the keyword entry of their
// searchable text and one vector per chunk of it. The models have the production shape (see
// productionshape.h) with random weights, so one source in a hundred gets vectors near the
// question's (cosine about 0.6) and the rest random ones: a few hundred candidates reach the
// reranker's cut-off, as a real library gives.
//
// QuestionToRequest: five runs of one question each, reported as mean, median and spread, with
// the machine's one-minute load average before and after (load1_before, load1_after) and the
// processors this process may use, since other work on the machine slows the models. The target
// is a median under 2500 ms.
// QuestionToRequestNoReranker: the same without a reranker (the term-coverage path), which shows
// what the rerank of the candidates costs; it runs first, and QuestionToRequest reports its time
// over this one's median (toNoReranker), with the time of its rerank (rerankMs) and its number of
// candidates.
// QuestionToRequestLoaded: QuestionToRequest while other programs want the processors: as many
// spinning processes as half the processors this process may use, started before its runs and
// stopped after them. Goal: a median at most 2.5 times QuestionToRequest's.
//
// Thread policies: run without arguments of its own, the benchmark runs all of the above once per
// model thread policy, each in a process of its own (the OpenMP runtime reads its wait policy
// when it is loaded, before main): "former", the rule before the machine was shared (threads by
// the machine's processor count, OpenMP's default of spinning while it waits, the rerank's batches
// one after the other), then "sharing", the program's (the processors this process may use,
// passive waiting, the rerank's batches spread over workers that each take the next one, fewer
// threads inside a run when others are busy). It then prints the medians of both side by side with the loads, and the ratios of
// the goals: loaded over quiet per policy, and sharing's quiet time over former's (goal: at most
// 1.1). --thread-policy=<former|sharing> runs one policy in this process.

#include "benchcorpus.h"
#include "benchload.h"
#include "benchruns.h"
#include "productionshape.h"
#include "chat/nyrachatengine.h"
#include "platform/processorshare.h"
#include "processing/sourcetext.h"
#include "search/embeddingservice.h"
#include "search/keywordindex.h"
#include "search/modelrunner.h"
#include "search/rerankerservice.h"
#include "search/vectorsearchengine.h"
#include "storage/appdatabase.h"
#include "storage/conversationrepository.h"
#include "storage/embeddingrecord.h"
#include "storage/sqlconnection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

namespace {

using namespace quorlin;

constexpr int sourceCount = 10000;
const QString question = QStringLiteral("지난 분기 회의에서 정한 프로젝트 일정을 알려줘");
const QString conversationId = QStringLiteral("BENCH-CONVERSATION");

std::vector<float> normalised(std::vector<float> v)
{
    double sum = 0;
    for (float x : v)
        sum += double(x) * x;
    const float scale = sum > 0 ? float(1.0 / std::sqrt(sum)) : 1.0f;
    for (float &x : v)
        x *= scale;
    return v;
}

// A unit vector at cosine `closeness` to the unit vector near (0 gives an unrelated one).
std::vector<float> vectorNear(const std::vector<float> &near, float closeness, std::mt19937 &random)
{
    std::normal_distribution<float> normal;
    std::vector<float> noise(near.size());
    for (float &x : noise)
        x = normal(random);
    noise = normalised(std::move(noise));
    std::vector<float> v(near.size());
    const float rest = std::sqrt(1.0f - closeness * closeness);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = closeness * near[i] + rest * noise[i];
    return normalised(std::move(v));
}

void check(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "setup failed: %s\n", what);
        std::abort();
    }
}

// The service, timed: what the rerank of the last question took and how many candidates it had.
class TimedReranker : public search::Reranker {
public:
    explicit TimedReranker(search::Reranker &reranker) : m_reranker(reranker) {}
    std::optional<std::vector<float>> rerank(const QString &query,
                                             const QList<search::RerankCandidate> &candidates) override
    {
        QElapsedTimer timer;
        timer.start();
        auto scores = m_reranker.rerank(query, candidates);
        lastMs = double(timer.nsecsElapsed()) / 1e6;
        lastCandidates = candidates.size();
        return scores;
    }
    double lastMs = 0;
    qsizetype lastCandidates = 0;

private:
    search::Reranker &m_reranker;
};

struct Fixture {
    Fixture()
    {
        const QString base = folder.path();
        locations = std::make_unique<storage::DataLocations>(
            storage::DataLocations::underBase(base, base + QStringLiteral("/models")));
        check(QDir().mkpath(locations->supportDirectory()) && QDir().mkpath(locations->notesDirectory())
                  && QDir().mkpath(locations->modelsDirectory()),
              "folders");
        auto opened = storage::AppDatabase::open(locations->databaseFile());
        check(opened.ok(), "database");
        database = std::move(opened).value();

        const QString corpus = bench::koreanText(3 * 1024 * 1024);
        check(bench::writeTokenizer(locations->modelsDirectory(), corpus, 2000).isEmpty(), "tokenizer");
        embedding = std::make_unique<search::EmbeddingService>(locations->modelsDirectory());
        bench::writeProductionShapedEmbeddingModel(embedding->packagePath());
        reranker = std::make_unique<search::RerankerService>(locations->modelsDirectory());
        bench::writeProductionShapedReranker(reranker->packagePath());
        check(embedding->load().ok(), "embedding model");

        fill(corpus);

        search = std::make_unique<search::VectorSearchEngine>(*embedding, database->dbQueue(), *locations,
                                                              processing::sourcePromptText);
        services::AIRoute route;
        route.endpoint = QUrl(QStringLiteral("http://127.0.0.1:9/v1/chat/completions"));
        route.authorize = services::AIRoute::ownKeyAuthorization(QStringLiteral("sk-bench"));
        const auto makeEngine = [&](search::Reranker *used) {
            return std::make_unique<chat::NyraChatEngine>(
                *search, database->dbQueue(), *locations,
                services::ChatCompletionsClient(route, locations->reportsDirectory()), used,
                processing::sourcePromptText, [] { return chat::AppGuideShortcutTexts{}; });
        };
        timedReranker = std::make_unique<TimedReranker>(*reranker);
        engine = makeEngine(timedReranker.get());
        engineWithoutReranker = makeEngine(nullptr);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        check(storage::ConversationRepository(database->dbQueue()).save({conversationId, QStringLiteral("벤치"), now, now}).ok(),
              "conversation");

        // The first question loads the reranker and reads every vector into memory.
        QElapsedTimer timer;
        timer.start();
        auto warm = engine->prepareAnswer(question, conversationId, {});
        check(warm.ok(), "first question");
        std::fprintf(stderr, "first question (loads): %lld ms, %lld notes in the sources\n",
                     static_cast<long long>(timer.elapsed()), static_cast<long long>(warm->noteResults.size()));
    }

    // Every source processed: its note file, keyword entry and chunk vectors.
    void fill(const QString &corpus)
    {
        const QStringList paragraphs = corpus.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts);
        const std::vector<float> query = normalised(embedding->embed(question).value());
        std::mt19937 random(30);
        QElapsedTimer timer;
        timer.start();
        const QDateTime first(QDate(2025, 1, 1), QTime(9, 0), QTimeZone::utc());
        auto written = database->dbQueue().write([&](storage::SqlConnection &db) {
            for (int i = 0; i < sourceCount; ++i) {
                storage::Source source;
                source.id = QStringLiteral("SRC-%1").arg(i, 6, 10, QLatin1Char('0'));
                source.type = storage::SourceType::selectedText;
                source.content = paragraphs.at(i % paragraphs.size());
                source.title = QStringLiteral("메모 %1").arg(i);
                source.capturedAt = first.addSecs(qint64(i) * 3600);
                source.createdAt = source.capturedAt;
                source.processingStatus = storage::ProcessingStatus::completed;
                source.markdownStatus = storage::MarkdownStatus::completed;
                source.markdownPath = QStringLiteral("notes/%1.md").arg(source.id);
                const QString note = QStringLiteral("# ") + *source.title + QStringLiteral("\n\n") + *source.content;
                QFile file(locations->resolve(*source.markdownPath));
                check(file.open(QIODevice::WriteOnly), "note file");
                file.write(note.toUtf8());
                source.save(db);
                const QString text = processing::sourcePromptText(source, note);
                search::KeywordIndex::index(db, source.id, text);
                const QStringList chunks = embedding->chunks(text).value();
                const bool related = i % 100 == 0;
                for (qsizetype c = 0; c < chunks.size(); ++c) {
                    const std::vector<float> v = related ? vectorNear(query, 0.6f, random) : vectorNear(query, 0.0f, random);
                    storage::EmbeddingRecord::make(source.id, QList<float>(v.begin(), v.end()),
                                                   QStringLiteral("bge-m3"), QStringLiteral("v3"), c)
                        .save(db);
                }
            }
        });
        check(written.ok(), "sources");
        std::fprintf(stderr, "%d sources processed in %lld ms\n", sourceCount, static_cast<long long>(timer.elapsed()));
    }

    QTemporaryDir folder;
    std::unique_ptr<storage::DataLocations> locations;
    std::unique_ptr<storage::AppDatabase> database;
    std::unique_ptr<search::EmbeddingService> embedding;
    std::unique_ptr<search::RerankerService> reranker;
    std::unique_ptr<TimedReranker> timedReranker;
    std::unique_ptr<search::VectorSearchEngine> search;
    std::unique_ptr<chat::NyraChatEngine> engine;
    std::unique_ptr<chat::NyraChatEngine> engineWithoutReranker;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

enum class Mode { noReranker, quiet, loaded };

const char *nameOf(Mode mode)
{
    switch (mode) {
    case Mode::noReranker:
        return "QuestionToRequestNoReranker";
    case Mode::quiet:
        return "QuestionToRequest";
    case Mode::loaded:
        break;
    }
    return "QuestionToRequestLoaded";
}

void questionToRequest(benchmark::State &state, Mode mode)
{
    Fixture &f = fixture();
    const bool rerank = mode != Mode::noReranker;
    chat::NyraChatEngine &engine = rerank ? *f.engine : *f.engineWithoutReranker;
    std::optional<bench::CompetingLoad> load;
    if (mode == Mode::loaded)
        load.emplace(allowedProcessorCount() / 2);
    const double loadBefore = bench::loadAverage();
    qsizetype notes = 0;
    double milliseconds = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        auto context = engine.prepareAnswer(question, conversationId, {});
        if (!context.ok()) {
            state.SkipWithError("prepareAnswer failed");
            break;
        }
        const QByteArray body = QJsonDocument(context->messages).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(body.data());
        notes = context->noteResults.size();
        milliseconds += double(timer.nsecsElapsed()) / 1e6;
    }
    milliseconds /= double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    bench::recordedRuns()[nameOf(mode)].push_back(milliseconds);
    std::vector<double> &without = bench::recordedRuns()[nameOf(Mode::noReranker)];
    if (rerank && !without.empty()) {
        state.counters["toNoReranker"] = milliseconds / bench::median(without);
        state.counters["rerankMs"] = f.timedReranker->lastMs;
        state.counters["candidates"] = double(f.timedReranker->lastCandidates);
    }
    if (load)
        state.counters["competing"] = load->processes();
    state.counters["notes"] = double(notes);
    state.counters["cores"] = allowedProcessorCount();
    state.counters["load1_before"] = loadBefore;
    const double loadAfter = bench::loadAverage();
    state.counters["load1_after"] = loadAfter;
    bench::recordedRuns()[std::string(nameOf(mode)) + "/load"].push_back(loadAfter);
}

void fiveRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true);
}

BENCHMARK_CAPTURE(questionToRequest, coverage, Mode::noReranker)->Name(nameOf(Mode::noReranker))->Apply(fiveRuns);
BENCHMARK_CAPTURE(questionToRequest, reranked, Mode::quiet)->Name(nameOf(Mode::quiet))->Apply(fiveRuns);
BENCHMARK_CAPTURE(questionToRequest, loaded, Mode::loaded)->Name(nameOf(Mode::loaded))->Apply(fiveRuns);

const char *const policies[] = {"former", "sharing"};
const Mode modes[] = {Mode::noReranker, Mode::quiet, Mode::loaded};
const char summaryTag[] = "policy-medians";

// One policy in this process: the benchmarks, then one line of medians for the parent.
int runPolicy(const std::string &policy, int argc, char **argv)
{
    search::ModelRunner::setSharesMachine(policy == "sharing");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("%s %s", summaryTag, policy.c_str());
    for (const Mode mode : modes)
        std::printf(" %.1f %.2f", bench::median(bench::recordedRuns()[nameOf(mode)]),
                    bench::median(bench::recordedRuns()[std::string(nameOf(mode)) + "/load"]));
    std::printf("\n");
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--thread-policy=", 0) == 0) {
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            return runPolicy(argument.substr(std::string("--thread-policy=").size()), argc - 1, argv);
        }
    }
    const QString before = bench::loadAverageLine();
    std::map<std::string, std::vector<double>> medians;
    for (const char *policy : policies) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (std::string(policy) == "sharing") {
            preferPassiveThreadWaiting(); // as the program's main() does
            environment = QProcessEnvironment::systemEnvironment();
        } else {
            environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
        }
        QProcess child;
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{QStringLiteral("--thread-policy=") + QLatin1String(policy)};
        for (int i = 1; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForFinished(-1) || child.exitCode() != 0)
            qFatal("the run of the %s policy failed", policy);
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (!line.startsWith(summaryTag)) {
                std::printf("%s\n", line.constData());
                continue;
            }
            const QList<QByteArray> fields = line.split(' ');
            std::vector<double> values;
            for (qsizetype k = 2; k < fields.size(); ++k)
                values.push_back(fields[k].toDouble());
            medians[policy] = values;
        }
    }
    std::printf("\nmedians of 5 runs, ms (load1 after the runs)   %-22s %-22s\n", "former", "sharing");
    for (std::size_t m = 0; m < std::size(modes); ++m) {
        std::printf("%-44s", nameOf(modes[m]));
        for (const char *policy : policies) {
            const std::vector<double> &values = medians[policy];
            const bool have = values.size() == 2 * std::size(modes);
            std::printf(" %10.0f (%6.2f)     ", have ? values[2 * m] : 0.0, have ? values[2 * m + 1] : 0.0);
        }
        std::printf("\n");
    }
    const auto value = [&medians](const char *policy, Mode mode) {
        const std::vector<double> &values = medians[policy];
        return values.size() == 2 * std::size(modes) ? values[2 * std::size_t(mode)] : 0.0;
    };
    for (const char *policy : policies)
        std::printf("%s: loaded / quiet = %.2f (goal: <= 2.5)\n", policy,
                    value(policy, Mode::loaded) / std::max(value(policy, Mode::quiet), 1e-9));
    std::printf("sharing quiet / former quiet = %.2f (goal: <= 1.1)\n",
                value("sharing", Mode::quiet) / std::max(value("former", Mode::quiet), 1e-9));
    std::printf("load before: %s\nload after:  %s\n", qPrintable(before), qPrintable(bench::loadAverageLine()));
    return 0;
}
