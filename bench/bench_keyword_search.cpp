// Keyword search over generated Korean/English sources, beside the naive scan it replaces.
//
// KeywordSearch/<rows>/<kind>: KeywordIndex::search through the database queue, limit 40 (the
// note search asks for twice its own limit of 20); two-character terms are looked up in the
// pair table. Its counter sameAsScan is 1 when its ids equal those of KeywordSearchScan.
// KeywordSearchScan/<rows>/<kind>: the same search with the two-character terms counted by a
// LIKE over every row, as the search did before the pair table (ShortTermLookup::scan).
// LikeScan/<rows>/<kind>: the query's terms counted with one LIKE '%term%' each over every row
// of the table, no index, ranked by the count.
// Kinds: word3 (a three-syllable word, served by the trigram index), word2 (a two-syllable word,
// which the trigram index cannot serve), word2common (the corpus's most frequent word, two
// syllables: the longest list a lookup reads), question (a three-word question).
// Reindex/<rows>/scan and Reindex/<rows>/index: replacing one source's entry in its own write
// transaction, commit included: the statements used before (delete by the UNINDEXED id, which
// scans the table, and one insert) against KeywordIndex::index (id mapping, trigram row, pairs).
//
// Each row count gets one database, built once in a temporary folder with a fixed seed: the
// trigram rows first, inserted directly as the index stores them, then the pair table and the
// id mapping by the upgrade's own step (KeywordTables::fillMissing, 500 rows per transaction),
// each timed; the sizes of both (SQLite's dbstat) are printed beside each other.

#include "search/keywordindex.h"
#include "search/queryterms.h"
#include "storage/databasequeue.h"
#include "storage/keywordtables.h"
#include "storage/migrations.h"
#include "storage/sqlconnection.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

using namespace quorlin;

constexpr int searchLimit = 40;

struct Query {
    const char *kind;
    const char *text;
};
const Query queries[] = {
    {"word3", "회의록"},
    {"word2", "계약"},
    {"word2common", "오늘"},
    {"question", "마케팅 예산안 보고서는?"},
};

// Everyday words, most frequent first; the query words sit at moderate ranks so that each
// matches a realistic share of the sources (about 0.5 to 3 per cent), not nearly all of them.
const QStringList commonWords = {
    QStringLiteral("오늘"), QStringLiteral("the"), QStringLiteral("정말"), QStringLiteral("그리고"),
    QStringLiteral("and"), QStringLiteral("우리"), QStringLiteral("to"), QStringLiteral("다음"),
    QStringLiteral("of"), QStringLiteral("진행"), QStringLiteral("시간"), QStringLiteral("사람"),
    QStringLiteral("is"), QStringLiteral("문제"), QStringLiteral("방법"), QStringLiteral("for"),
    QStringLiteral("생각"), QStringLiteral("내일"), QStringLiteral("프로젝트"), QStringLiteral("with"),
    QStringLiteral("일정"), QStringLiteral("확인"), QStringLiteral("사용자"), QStringLiteral("this"),
    QStringLiteral("자료"), QStringLiteral("결과"), QStringLiteral("팀"), QStringLiteral("data"),
    QStringLiteral("서비스"), QStringLiteral("고객"), QStringLiteral("기능"), QStringLiteral("model"),
    QStringLiteral("디자인"), QStringLiteral("개발"), QStringLiteral("검토"), QStringLiteral("update"),
    QStringLiteral("서울"), QStringLiteral("주말"), QStringLiteral("회사"), QStringLiteral("search"),
    QStringLiteral("분석"), QStringLiteral("준비"), QStringLiteral("공유"), QStringLiteral("release"),
    QStringLiteral("인터뷰"), QStringLiteral("요청"), QStringLiteral("변경"), QStringLiteral("meeting"),
    QStringLiteral("논의"), QStringLiteral("발표"), QStringLiteral("피드백"), QStringLiteral("budget"),
    QStringLiteral("메일"), QStringLiteral("사진"), QStringLiteral("여행"), QStringLiteral("report"),
    QStringLiteral("운동"), QStringLiteral("책"), QStringLiteral("영화"), QStringLiteral("review"),
    QStringLiteral("정책"), QStringLiteral("교육"), QStringLiteral("학습"), QStringLiteral("design"),
    QStringLiteral("계약"), QStringLiteral("마케팅"), QStringLiteral("보고서"), QStringLiteral("draft"),
    QStringLiteral("예산안"), QStringLiteral("회의록"), QStringLiteral("일정표"), QStringLiteral("contract"),
};
const QStringList particles = {
    QString(), QString(), QString(), QStringLiteral("은"), QStringLiteral("는"), QStringLiteral("이"),
    QStringLiteral("가"), QStringLiteral("을"), QStringLiteral("를"), QStringLiteral("에서"),
    QStringLiteral("으로"), QStringLiteral("의"), QStringLiteral("와"), QStringLiteral("도"),
};
const QStringList endings = {QStringLiteral("했다."), QStringLiteral("합니다."), QStringLiteral("?"),
                             QStringLiteral("."), QStringLiteral("해요."), QStringLiteral("!")};

// Builds the sources' texts: a Zipf-like choice among the common words and a long tail of rare
// generated words (syllable combinations and English-like letter runs), in sentences of 4 to 14
// words. Lengths follow a skewed mix: half short captures (80-300 characters), two in five notes
// (300-1000) and one in ten long documents (1000-2500), about 530 characters on average.
class Corpus {
public:
    explicit Corpus(std::uint32_t seed) : m_random(seed)
    {
        // Zipf weights for the common words, then a tail of 6 000 rare words sharing the rest.
        double total = 0;
        for (int rank = 1; rank <= commonWords.size(); ++rank) {
            total += 1.0 / rank;
            m_cumulative.push_back(total);
        }
        m_commonShare = 0.55;
        for (double &c : m_cumulative)
            c /= total;
        std::uniform_int_distribution<int> syllable(0xAC00, 0xD7A3);
        std::uniform_int_distribution<int> letter('a', 'z');
        std::uniform_int_distribution<int> length(2, 4);
        for (int i = 0; i < 6000; ++i) {
            QString word;
            if (i % 4 == 3) {
                for (int k = 0, n = length(m_random) + 2; k < n; ++k)
                    word += QChar(letter(m_random));
            } else {
                for (int k = 0, n = length(m_random); k < n; ++k)
                    word += QChar(char16_t(syllable(m_random)));
            }
            m_rare.append(word);
        }
    }

    QString text()
    {
        std::uniform_real_distribution<double> unit(0, 1);
        const double kind = unit(m_random);
        const int low = kind < 0.5 ? 80 : kind < 0.9 ? 300 : 1000;
        const int high = kind < 0.5 ? 300 : kind < 0.9 ? 1000 : 2500;
        const int target = std::uniform_int_distribution<int>(low, high)(m_random);
        QString text;
        while (text.size() < target) {
            const int words = std::uniform_int_distribution<int>(4, 14)(m_random);
            for (int i = 0; i < words; ++i) {
                text += word();
                text += i + 1 < words ? QStringLiteral(" ") : QString();
            }
            text += endings.at(std::uniform_int_distribution<int>(0, int(endings.size()) - 1)(m_random));
            text += unit(m_random) < 0.2 ? QStringLiteral("\n") : QStringLiteral(" ");
        }
        return text;
    }

private:
    QString word()
    {
        std::uniform_real_distribution<double> unit(0, 1);
        QString base;
        if (unit(m_random) < m_commonShare) {
            const double u = unit(m_random);
            const auto it = std::lower_bound(m_cumulative.begin(), m_cumulative.end(), u);
            base = commonWords.at(std::min<qsizetype>(it - m_cumulative.begin(), commonWords.size() - 1));
        } else {
            base = m_rare.at(std::uniform_int_distribution<int>(0, int(m_rare.size()) - 1)(m_random));
        }
        if (base.at(0).unicode() >= 0xAC00)
            base += particles.at(std::uniform_int_distribution<int>(0, int(particles.size()) - 1)(m_random));
        return base;
    }

    std::mt19937 m_random;
    std::vector<double> m_cumulative;
    double m_commonShare;
    QStringList m_rare;
};

// Pages of the tables whose names match pattern, in MiB.
double mebibytes(storage::DatabaseQueue &queue, const QString &pattern)
{
    return queue.read([&](storage::SqlConnection &db) {
               return db.queryValue(QStringLiteral("SELECT sum(pgsize) FROM dbstat WHERE name LIKE ?"),
                                    {pattern}).toDouble();
           }).valueOr(0) / (1024.0 * 1024.0);
}

struct Database {
    explicit Database(int rows)
    {
        auto opened = storage::openMigratedDatabaseQueue(
            QDir(folder.path()).filePath(QStringLiteral("quorlin.db")));
        if (!opened.ok())
            qFatal("cannot open the benchmark database: %s", qPrintable(opened.error().message()));
        queue = std::move(opened).value();
        Corpus corpus(20260315u + std::uint32_t(rows));
        qint64 characters = 0;
        constexpr int batch = 5000;
        QElapsedTimer timer;
        timer.start();
        for (int start = 0; start < rows; start += batch) {
            // The trigram rows as the index stores them, inserted directly as an older version
            // left them; the pair table and the mapping come next, by the upgrade's step.
            const auto written = queue->write([&](storage::SqlConnection &db) {
                storage::SqlStatement insert = db.prepare(
                    QStringLiteral("INSERT INTO source_fts (source_id, text) VALUES (?, ?)"));
                for (int i = start; i < std::min(rows, start + batch); ++i) {
                    const QString text = corpus.text().normalized(QString::NormalizationForm_C);
                    characters += text.size();
                    insert.bind(1, QStringLiteral("S%1").arg(i, 6, 10, QLatin1Char('0')));
                    insert.bind(2, text);
                    insert.run();
                    insert.reset();
                }
            });
            if (!written.ok())
                qFatal("cannot fill the benchmark database: %s", qPrintable(written.error().message()));
        }
        const double trigramSeconds = timer.restart() / 1000.0;
        for (bool finished = false; !finished;) {
            const auto filled = queue->write(
                [&](storage::SqlConnection &db) { finished = storage::KeywordTables::fillMissing(db, 500); });
            if (!filled.ok())
                qFatal("cannot build the pair table: %s", qPrintable(filled.error().message()));
        }
        const double pairSeconds = timer.elapsed() / 1000.0;
        const double trigram = mebibytes(*queue, QStringLiteral("source_fts%"));
        const double pairs = mebibytes(*queue, QStringLiteral("source_bigram%"));
        const double mapping = mebibytes(*queue, QStringLiteral("%source_keyword_row%"));
        std::fprintf(stderr,
                     "[%d rows, %.0f characters per source]\n"
                     "[  trigram table (before): %.1f MiB, written in %.1f s = %.0f us per source]\n"
                     "[  added pair table: %.1f MiB, id mapping: %.1f MiB = +%.0f%% of the trigram "
                     "table; upgrade step built both in %.1f s = %.0f us per source]\n",
                     rows, double(characters) / rows, trigram, trigramSeconds,
                     trigramSeconds * 1e6 / rows, pairs, mapping, (pairs + mapping) * 100 / trigram,
                     pairSeconds, pairSeconds * 1e6 / rows);
    }

    QTemporaryDir folder;
    std::unique_ptr<storage::DatabaseQueue> queue;
};

Database &database(int rows)
{
    static std::map<int, std::unique_ptr<Database>> databases;
    auto &slot = databases[rows];
    if (!slot)
        slot = std::make_unique<Database>(rows);
    return *slot;
}

QStringList searchOnce(storage::DatabaseQueue &queue, const QString &query,
                       search::KeywordIndex::ShortTermLookup lookup)
{
    const search::KeywordIndex::SearchTerms terms = search::KeywordIndex::searchTerms(query);
    return queue.read([&](storage::SqlConnection &db) {
        return search::KeywordIndex::keywordSearch(db, terms.longTerms, searchLimit, terms.shortTerms, lookup);
    }).valueOr({});
}

void keywordSearch(benchmark::State &state, int rows, const QString &query)
{
    storage::DatabaseQueue &queue = *database(rows).queue;
    search::KeywordIndex index(queue);
    QStringList found;
    for (auto _ : state) {
        auto result = index.search(query, searchLimit);
        if (!result.ok())
            state.SkipWithError(qPrintable(result.error().message()));
        found = result.valueOr({});
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found.size());
    state.counters["sameAsScan"] =
        found == searchOnce(queue, query, search::KeywordIndex::ShortTermLookup::scan) ? 1 : 0;
}

void keywordSearchScan(benchmark::State &state, int rows, const QString &query)
{
    storage::DatabaseQueue &queue = *database(rows).queue;
    qsizetype found = 0;
    for (auto _ : state) {
        found = searchOnce(queue, query, search::KeywordIndex::ShortTermLookup::scan).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

// Replaces one source's entry per iteration, each in a write transaction of its own. The scan
// variant works on a row of its own that only the trigram table holds, as before the pair table;
// the index variant on a source of the corpus (given its own text back), so neither disturbs
// what the other reads.
void reindex(benchmark::State &state, int rows, search::KeywordIndex::ShortTermLookup lookup)
{
    storage::DatabaseQueue &queue = *database(rows).queue;
    const bool scan = lookup == search::KeywordIndex::ShortTermLookup::scan;
    const QString id = scan ? QStringLiteral("REINDEX") : QStringLiteral("S%1").arg(rows / 2, 6, 10, QLatin1Char('0'));
    const QString text = queue.read([&](storage::SqlConnection &db) {
        return db.queryValue(QStringLiteral("SELECT text FROM source_fts WHERE source_id = ?"),
                             {QStringLiteral("S%1").arg(rows / 2, 6, 10, QLatin1Char('0'))}).toString();
    }).valueOr({});
    for (auto _ : state) {
        const auto written = queue.write([&](storage::SqlConnection &db) {
            if (scan) {
                db.execute(QStringLiteral("DELETE FROM source_fts WHERE source_id = ?"), {id});
                db.execute(QStringLiteral("INSERT INTO source_fts (source_id, text) VALUES (?, ?)"), {id, text});
            } else {
                search::KeywordIndex::index(db, id, text);
            }
        });
        if (!written.ok())
            state.SkipWithError(qPrintable(written.error().message()));
    }
}

void likeScan(benchmark::State &state, int rows, const QString &query)
{
    storage::DatabaseQueue &queue = *database(rows).queue;
    const QStringList terms = search::queryTerms(query);
    QStringList hits;
    QVariantList args;
    for (const QString &term : terms) {
        hits.append(QStringLiteral("(text LIKE ?)"));
        args.append(QLatin1Char('%') + term + QLatin1Char('%'));
    }
    args.append(searchLimit);
    const QString sql = QStringLiteral("SELECT source_id, %1 AS hits FROM source_fts WHERE hits > 0 "
                                       "ORDER BY hits DESC LIMIT ?")
                            .arg(hits.join(QStringLiteral(" + ")));
    qsizetype found = 0;
    for (auto _ : state) {
        auto result = queue.read([&](storage::SqlConnection &db) { return db.queryAll(sql, args); });
        if (!result.ok())
            state.SkipWithError(qPrintable(result.error().message()));
        found = result.ok() ? result->size() : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}

void registerAll()
{
    using Lookup = search::KeywordIndex::ShortTermLookup;
    for (int rows : {10000, 100000}) {
        auto name = [&](const char *family, const QString &kind) {
            return QStringLiteral("%1/%2/%3").arg(QLatin1String(family)).arg(rows).arg(kind).toStdString();
        };
        for (const Query &query : queries) {
            const QString text = QString::fromUtf8(query.text);
            const QString kind = QLatin1String(query.kind);
            benchmark::RegisterBenchmark(name("KeywordSearch", kind).c_str(),
                                         [rows, text](benchmark::State &state) {
                                             keywordSearch(state, rows, text);
                                         })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(name("KeywordSearchScan", kind).c_str(),
                                         [rows, text](benchmark::State &state) {
                                             keywordSearchScan(state, rows, text);
                                         })
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark(name("LikeScan", kind).c_str(),
                                         [rows, text](benchmark::State &state) {
                                             likeScan(state, rows, text);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
        // After the searches of this row count: the replacements change the database.
        for (const auto &[kind, lookup] : {std::pair{"scan", Lookup::scan}, std::pair{"index", Lookup::index}}) {
            benchmark::RegisterBenchmark(name("Reindex", QLatin1String(kind)).c_str(),
                                         [rows, lookup](benchmark::State &state) {
                                             reindex(state, rows, lookup);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
