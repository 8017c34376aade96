// Work the GUI thread does over a whole library of 100 000 memos (~250 Korean characters each,
// 60 % of them filed in 24 folders, some nested; one in 100 holds "회의"), each step of which
// takes the window away while it runs: the palette's search of a settled query, and the memo
// list's content (visible memos and the folder tree) at each refresh of the library.
//
// BM_PaletteSearchSubstringBaseline is the search as it was: QString::contains on each key.

#include "benchload.h"
#include "storage/packedsource.h"
#include "storage/source.h"
#include "ui/library/libraryfilters.h"
#include "ui/library/memolistcontent.h"
#include "ui/palette/palettesearch.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

using quorlin::ui::palette::PaletteSearch;

constexpr int memoCount = 100'000;

QString bodyText(std::uint32_t &state, int memo)
{
    static const QStringList words = {
        QStringLiteral("오늘"),   QStringLiteral("검색"),   QStringLiteral("모델을"), QStringLiteral("메모를"),
        QStringLiteral("정리했다"), QStringLiteral("문서의"), QStringLiteral("요약은"), QStringLiteral("내일"),
        QStringLiteral("프로젝트"), QStringLiteral("일정을"), QStringLiteral("확인했다"), QStringLiteral("고객"),
        QStringLiteral("의견을"), QStringLiteral("다음"),   QStringLiteral("분기"),   QStringLiteral("계획을"),
    };
    QString text;
    while (text.size() < 250) {
        state = state * 1664525u + 1013904223u;
        text += words.at(static_cast<qsizetype>((state >> 8) % words.size())) + QLatin1Char(' ');
    }
    if (memo % 100 == 7)
        text.insert(120, QStringLiteral("회의 "));
    return text;
}

QStringList folderNames()
{
    QStringList folders;
    for (int i = 0; i < 24; ++i)
        folders.append(i % 4 == 3 ? QStringLiteral("프로젝트 %1/하위 %2").arg(i - 1).arg(i)
                                  : QStringLiteral("프로젝트 %1").arg(i));
    return folders;
}

struct Library {
    QList<PaletteSearch::Entry> entries;
    QList<quorlin::storage::PackedSource> rows;
    QStringList folders;
};

const Library &library()
{
    static const Library made = [] {
        Library lib;
        lib.folders = folderNames();
        QSet<QString> names;
        std::uint32_t state = 2024;
        const QDateTime start(QDate(2024, 1, 1), QTime(9, 0), QTimeZone::utc());
        for (int i = 0; i < memoCount; ++i) {
            quorlin::storage::Source source;
            source.id = QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
            source.type = quorlin::storage::SourceType::note;
            source.title = QStringLiteral("캐시 정책 %1").arg(i);
            source.content = bodyText(state, i);
            source.capturedAt = start.addSecs(qint64(memoCount - i) * 60);
            source.createdAt = source.capturedAt;
            if (i % 10 < 6)
                source.folder = lib.folders.at(i % lib.folders.size());
            lib.entries.append(PaletteSearch::entry(*source.title, *source.content));
            quorlin::storage::PackedSource::shareFolderName(source, names);
            lib.rows.append(quorlin::storage::PackedSource(source));
        }
        return lib;
    }();
    return made;
}

const QString &query(int which)
{
    static const QString queries[] = {QStringLiteral("회의"), QStringLiteral("캐시 정책 999"),
                                      QStringLiteral("캐시 정책 99999"), QStringLiteral("zqx")};
    return queries[which];
}

const char *queryName(int which)
{
    static const char *names[] = {"회의 (bodies, 1 in 100)", "titles (111)", "a title (1)", "zqx (none)"};
    return names[which];
}

void BM_PaletteSearch(benchmark::State &state)
{
    const Library &lib = library();
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteSearch::search(query(int(state.range(0))), lib.entries, 5));
    state.SetLabel(queryName(int(state.range(0))));
}

// The loop of the search as it was, keys tested with QString::contains.
void BM_PaletteSearchSubstringBaseline(benchmark::State &state)
{
    const Library &lib = library();
    const QString needle = PaletteSearch::key(query(int(state.range(0))));
    for (auto _ : state) {
        int titleHits = 0;
        int bodyHits = 0;
        for (const PaletteSearch::Entry &entry : lib.entries) {
            if (entry.titleKey.contains(needle)) {
                if (++titleHits >= 5)
                    break;
            } else if (bodyHits < 5 && entry.bodyKey.contains(needle)) {
                ++bodyHits;
            }
        }
        benchmark::DoNotOptimize(titleHits + bodyHits);
    }
    state.SetLabel(queryName(int(state.range(0))));
}

// The library's first page of the folder view, as MemoryListView::refresh makes it.
void BM_MemoListContent(benchmark::State &state)
{
    const Library &lib = library();
    const quorlin::ui::library::LibraryState libraryState;
    for (auto _ : state)
        benchmark::DoNotOptimize(quorlin::ui::library::memoListContent(lib.rows, libraryState, {}, false,
                                                                        lib.folders, {}, 200));
}

// Keeps the medians of the repetitions, in the order the runs came, for the table at the end.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median")
                continue;
            const std::string name = run.run_name.str();
            if (!medians.count(name))
                order.push_back(name);
            medians[name] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> medians;
    std::vector<std::string> order;
};

std::string loadLine()
{
    const QString line = quorlin::bench::loadAverageLine();
    return line.isEmpty() ? std::string("unknown") : line.toStdString();
}

} // namespace

BENCHMARK(BM_PaletteSearch)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_PaletteSearchSubstringBaseline)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_MemoListContent)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);

// The table: each median, against the 100 ms the window may be away at most, and the search
// against the substring baseline of the same query.
int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string before = loadLine();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string after = loadLine();
    std::printf("\n%-46s %10s %12s %14s\n", "median (ms)", "real", "× 100 ms", "× baseline");
    for (const std::string &name : reporter.order) {
        const double ms = reporter.medians[name];
        std::string baseline = name;
        const std::string searchName = "BM_PaletteSearch/";
        double ratio = -1;
        if (name.rfind(searchName, 0) == 0) {
            baseline.replace(0, searchName.size(), "BM_PaletteSearchSubstringBaseline/");
            if (reporter.medians.count(baseline))
                ratio = ms / reporter.medians[baseline];
        }
        if (ratio >= 0)
            std::printf("%-46s %10.2f %12.2f %14.2f\n", name.c_str(), ms, ms / 100.0, ratio);
        else
            std::printf("%-46s %10.2f %12.2f %14s\n", name.c_str(), ms, ms / 100.0, "");
    }
    std::printf("load before: %s\nload after:  %s\n", before.c_str(), after.c_str());
    return 0;
}
