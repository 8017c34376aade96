// Cutting 200 KB of Korean prose into chunks, counting tokens with a tokenizer trained on it.

#include "benchcorpus.h"
#include "search/textchunker.h"
#include "search/tokenizer.h"


#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace quorlin;

struct Fixture {
    Fixture()
    {
        // An empty string means success. Training must come first because the load below reads the
        // tokenizer from this same folder.
        const QString error = bench::writeTokenizer(folder.path(), text, 2000);
        if (!error.isEmpty())
            qFatal("tokenizer training failed: %s", qPrintable(error));
        auto loaded = search::Tokenizer::load(folder.path());
        if (!loaded.ok())
            qFatal("%s", qPrintable(loaded.error().message));
        tokenizer = std::move(loaded).value();
    }

    QTemporaryDir folder;
    // Initialised before the constructor body runs, which trains the tokenizer on it.
    QString text = bench::koreanText(200 * 1024);
    std::unique_ptr<search::Tokenizer> tokenizer;
};

Fixture &fixture()
{
    // Built once, on the first call, so training and loading stay outside the timed loop as long
    // as the caller fetches the fixture before it.
    static Fixture f;
    return f;
}

void BM_Chunk200KBKorean(benchmark::State &state)
{
    Fixture &f = fixture();
    const search::TokenCounter count = [&f](const QString &piece) { return f.tokenizer->tokenCount(piece); };
    qsizetype chunks = 0;
    for (auto _ : state) {
        const QStringList result = search::chunkText(f.text, count);
        chunks = result.size();
        benchmark::DoNotOptimize(chunks);
    }
    state.counters["chunks"] = static_cast<double>(chunks);
    // Counted in UTF-8, where a Hangul syllable takes three bytes; QString's own size would count
    // it as one UTF-16 unit.
    state.counters["bytes"] = static_cast<double>(f.text.toUtf8().size());
}
BENCHMARK(BM_Chunk200KBKorean)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
