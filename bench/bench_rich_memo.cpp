// The rich memo editor's Markdown conversions on a generated 200 KB Korean note (about 2 500
// paragraphs of every block and inline kind).
//
// ReadMarkdown200KB: loading the note into editor paragraphs. WriteMarkdown200KB: writing it
// with an empty line cache (the first write after loading). WriteUnchanged200KB: writing it
// with the cache already filled, which is what every keystroke costs. Goals: 60 ms, 60 ms and
// 10 ms. Each runs nine times; after the runs the medians are printed beside their goals with
// the machine's load before and after.
//
// The editor on the same note, offscreen: OpenAndRender200KB loads it into a RichMemoEditor,
// restyles it and paints the first screen (Qt lays out what it paints; the rest of a long text
// is laid out in idle time). KeystrokeIn200KB types one character mid-note and pays the
// restyle, the Markdown export and the repaint. Keystroke6000Paragraphs does the same on a note
// of 6 000 paragraphs, above the 4 000 entries after which the line cache empties on every
// export. Goals: 300 ms and 16 ms; the last is set beside the same 16 ms for comparison.
//
// Peers on the same note, a plain QTextEdit of the same size: OpenAndRender200KBQTextEdit
// (setMarkdown and the first paint) and KeystrokeIn200KBQTextEdit (one character typed mid-note
// and the repaint). Goals: OpenAndRender200KB at most 0.6 times its peer, KeystrokeIn200KB at
// most 2 times its peer; the summary prints both ratios.
//
// By size, to place the length past which the memo page shows a memo read-only
// (RichMemoEditor::largestEditableLength): OpenAndRenderOfSize and KeystrokeOfSize repeat the
// note to 500, 1 000, 2 000 and 4 000 KB. ReaderOpenOfSize/120 puts 120 million characters of
// plain lines into the read-only LongTextReader: the timed part is what opening costs, the
// counters the whole fill that follows a slice per event-loop turn and its longest turn.

#include "benchload.h"
#include "markdown/richmemodocument.h"
#include "ui/editors/longtextreader.h"
#include "ui/editors/richmemoeditor.h"
#include "ui/editors/richmemotextview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextEdit>

#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace {

using quorlin::markdown::RichMemoDocument;
using quorlin::markdown::RichMemoParagraph;

// A Korean note mixing headings, nested lists, checklists, quotes, fenced code, tables and
// inline styles, grown to at least 200 KB of UTF-8.
QString generatedNote()
{
    const QStringList words = {
        QStringLiteral("오늘"),   QStringLiteral("회의에서"), QStringLiteral("정리한"),
        QStringLiteral("내용을"), QStringLiteral("바탕으로"), QStringLiteral("다음"),
        QStringLiteral("주까지"), QStringLiteral("검토할"),   QStringLiteral("항목과"),
        QStringLiteral("일정을"), QStringLiteral("메모해"),   QStringLiteral("둔다")};
    int cursor = 0;
    auto phrase = [&](int count) {
        QStringList picked;
        for (int k = 0; k < count; ++k)
            picked << words[(cursor++ * 7) % words.size()];
        return picked.join(u' ');
    };
    auto styled = [&](int n) {
        switch (n % 6) {
        case 0:
            return phrase(3) + QStringLiteral(" **") + phrase(2) + QStringLiteral("** ") + phrase(3);
        case 1:
            return phrase(2) + QStringLiteral(" *") + phrase(2) + QStringLiteral("* ") + phrase(4);
        case 2:
            return phrase(4) + QStringLiteral(" ~~") + phrase(1) + QStringLiteral("~~ ") + phrase(2);
        case 3:
            return phrase(3) + QStringLiteral(" `code_") + QString::number(n) + QStringLiteral("` ")
                + phrase(3);
        case 4:
            return phrase(3) + QStringLiteral("<br>") + phrase(3) + QStringLiteral(" ***") + phrase(1)
                + QStringLiteral("***");
        default:
            return phrase(6) + QStringLiteral(" 🇰🇷 \\*별표\\*");
        }
    };

    QStringList lines;
    qsizetype bytes = 0;
    for (int n = 0; bytes < 200 * 1024; ++n) {
        QStringList block;
        switch (n % 10) {
        case 0:
            block << QStringLiteral("## ") + phrase(3);
            break;
        case 1:
            block << QStringLiteral("- ") + styled(n) << QStringLiteral("  - ") + styled(n + 1)
                  << QStringLiteral("    - ") + phrase(5);
            break;
        case 2:
            block << QStringLiteral("1. ") + styled(n) << QStringLiteral("2. ") + phrase(6)
                  << QStringLiteral("  1. ") + styled(n + 2);
            break;
        case 3:
            block << QStringLiteral("- [x] ") + phrase(4) << QStringLiteral("- [ ] ") + styled(n);
            break;
        case 4:
            block << QStringLiteral("> ") + styled(n);
            break;
        case 5:
            block << QStringLiteral("```cpp") << QStringLiteral("int *p = **q; // ") + phrase(3)
                  << QStringLiteral("```");
            break;
        case 6:
            block << QStringLiteral("| 항목 | 상태 |") << QStringLiteral("|---|---|")
                  << QStringLiteral("| ") + phrase(2) + QStringLiteral(" | 완료 |");
            break;
        default:
            block << styled(n) << styled(n + 3) << QString();
            break;
        }
        for (const QString &line : block)
            bytes += line.toUtf8().size() + 1;
        lines << block;
    }
    return lines.join(u'\n');
}

const QString &note()
{
    static const QString text = generatedNote();
    return text;
}

const QList<RichMemoParagraph> &paragraphs()
{
    static const QList<RichMemoParagraph> read = RichMemoDocument::fromMarkdown(note());
    return read;
}

void describe(benchmark::State &state)
{
    state.counters["paragraphs"] = double(paragraphs().size());
    state.counters["utf8_bytes"] = double(note().toUtf8().size());
}

void ReadMarkdown200KB(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RichMemoDocument::fromMarkdown(note()));
    describe(state);
}

void WriteMarkdown200KB(benchmark::State &state)
{
    std::optional<RichMemoDocument::LineCache> cache;
    for (auto _ : state) {
        state.PauseTiming();
        cache.emplace();
        state.ResumeTiming();
        benchmark::DoNotOptimize(RichMemoDocument::toMarkdown(paragraphs(), &*cache));
    }
    describe(state);
}

void WriteUnchanged200KB(benchmark::State &state)
{
    RichMemoDocument::LineCache cache;
    const QString first = RichMemoDocument::toMarkdown(paragraphs(), &cache);
    if (first != note())
        state.SkipWithError("the generated note is not written back unchanged");
    for (auto _ : state)
        benchmark::DoNotOptimize(RichMemoDocument::toMarkdown(paragraphs(), &cache));
    describe(state);
}

QString sixThousandParagraphs()
{
    QStringList lines = note().split(u'\n');
    QStringList grown;
    while (grown.size() < 6000)
        grown << lines;
    return grown.mid(0, 6000).join(u'\n');
}

// The generated note repeated until it holds at least kilobytes KB of UTF-8.
QString noteOfKilobytes(int kilobytes)
{
    const qsizetype unit = note().toUtf8().size();
    QStringList copies;
    for (qsizetype bytes = 0; bytes < qsizetype(kilobytes) * 1024; bytes += unit + 1)
        copies << note();
    return copies.join(u'\n');
}

void openAndRender(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<quorlin::ui::editors::RichMemoEditor>();
        editor->resize(720, 900);
        editor->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor->setMarkdown(text);
        editor->textView()->viewport()->repaint();
        state.PauseTiming();
        editor.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["utf8_bytes"] = double(text.toUtf8().size());
    state.counters["characters"] = double(text.size());
}

void OpenAndRender200KB(benchmark::State &state)
{
    openAndRender(state, note());
    describe(state);
}

void OpenAndRender200KBQTextEdit(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto editor = std::make_unique<QTextEdit>();
        editor->resize(720, 900);
        editor->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        editor->setMarkdown(note());
        editor->viewport()->repaint();
        state.PauseTiming();
        editor.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    describe(state);
}

// Types characters into the middle of the view's text, each one a keystroke of its own, with
// the repaint it asks for.
void typeMidText(benchmark::State &state, QTextEdit *view)
{
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(view->document()->characterCount() / 2);
    view->setTextCursor(cursor);
    view->ensureCursorVisible();
    view->setFocus();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("가"));
        QCoreApplication::sendEvent(view, &press);
        view->viewport()->repaint();
    }
    state.counters["paragraphs"] = double(view->document()->blockCount());
}

// Types into the rich memo editor, which exports the Markdown at every keystroke.
void typeMidNote(benchmark::State &state, const QString &text)
{
    quorlin::ui::editors::RichMemoEditor editor;
    editor.resize(720, 900);
    editor.show();
    editor.setMarkdown(text);
    qsizetype exported = 0;
    QObject::connect(&editor, &quorlin::ui::editors::RichMemoEditor::markdownChanged, &editor,
                     [&](const QString &markdown) { exported = markdown.size(); });
    typeMidText(state, editor.textView());
    benchmark::DoNotOptimize(exported);
}

void KeystrokeIn200KBQTextEdit(benchmark::State &state)
{
    QTextEdit editor;
    editor.resize(720, 900);
    editor.show();
    editor.setMarkdown(note());
    typeMidText(state, &editor);
}

void KeystrokeIn200KB(benchmark::State &state)
{
    typeMidNote(state, note());
}

void Keystroke6000Paragraphs(benchmark::State &state)
{
    typeMidNote(state, sixThousandParagraphs());
}

// Plain Korean lines, at least millions million characters of them.
QString plainLinesOfMillions(int millions)
{
    QString text;
    text.reserve(qsizetype(millions) * 1'000'000 + 64);
    for (int n = 0; text.size() < qsizetype(millions) * 1'000'000; ++n)
        text += QStringLiteral("%1. 오늘 회의에서 정리한 내용을 바탕으로 다음 주까지 검토할 항목\n").arg(n);
    return text;
}

// The same open and keystroke on longer memos, to find the size above which the memo page
// stops offering the rich editor (RichMemoEditor::largestEditableLength).
void OpenAndRenderOfSize(benchmark::State &state)
{
    openAndRender(state, noteOfKilobytes(int(state.range(0))));
}

void KeystrokeOfSize(benchmark::State &state)
{
    typeMidNote(state, noteOfKilobytes(int(state.range(0))));
}

// A memo past that size in the read-only LongTextReader: the timed part is setText() and the
// first paint (what the page pays as it opens); the counters give the whole fill after it, the
// longest event-loop turn it took and the number of turns.
void ReaderOpenOfSize(benchmark::State &state)
{
    const QString text = plainLinesOfMillions(int(state.range(0)));
    double fillMs = 0;
    double longestTurnMs = 0;
    int turns = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto reader = std::make_unique<quorlin::ui::editors::LongTextReader>();
        reader->resize(720, 900);
        reader->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        reader->setText(text);
        reader->viewport()->repaint();
        state.PauseTiming();
        QElapsedTimer fill;
        fill.start();
        turns = 0;
        longestTurnMs = 0;
        while (!reader->isFilled()) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longestTurnMs = std::max(longestTurnMs, turn.nsecsElapsed() / 1e6);
            ++turns;
        }
        reader->viewport()->repaint();
        fillMs = fill.nsecsElapsed() / 1e6;
        reader.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(text.size());
    state.counters["fill_ms"] = fillMs;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["turns"] = turns;
}

void nineRuns(benchmark::internal::Benchmark *b)
{
    b->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
}

// Keeps the medians of the aggregate rows for the summary after the runs.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> medians;
};

std::string loadAverage()
{
    const QString line = quorlin::bench::loadAverageLine();
    return line.isEmpty() ? std::string("unknown") : line.toStdString();
}

} // namespace

BENCHMARK(ReadMarkdown200KB)->Apply(nineRuns);
BENCHMARK(WriteMarkdown200KB)->Apply(nineRuns);
BENCHMARK(WriteUnchanged200KB)->Apply(nineRuns);
BENCHMARK(OpenAndRender200KB)->Apply(nineRuns);
BENCHMARK(OpenAndRender200KBQTextEdit)->Apply(nineRuns);
BENCHMARK(KeystrokeIn200KB)->Apply(nineRuns);
BENCHMARK(KeystrokeIn200KBQTextEdit)->Apply(nineRuns);
BENCHMARK(Keystroke6000Paragraphs)->Apply(nineRuns);
BENCHMARK(OpenAndRenderOfSize)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ReaderOpenOfSize)->Arg(120)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(KeystrokeOfSize)->Arg(500)->Arg(1000)->Arg(2000)->Arg(4000)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string before = loadAverage();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string after = loadAverage();

    const std::map<std::string, double> goals = {
        {"ReadMarkdown200KB", 60}, {"WriteMarkdown200KB", 60}, {"WriteUnchanged200KB", 10},
        {"OpenAndRender200KB", 300}, {"KeystrokeIn200KB", 16}, {"Keystroke6000Paragraphs", 16}};
    std::printf("\n%-22s %12s %10s %12s\n", "median (ms)", "measured", "goal", "of goal");
    for (const auto &[name, goal] : goals) {
        const auto found = reporter.medians.find(name);
        if (found == reporter.medians.end())
            continue;
        std::printf("%-22s %12.2f %10.0f %11.0f%%\n", name.c_str(), found->second, goal,
                    100 * found->second / goal);
    }
    const auto ratio = [&reporter](const char *name, const char *peer, const char *goal) {
        const auto found = reporter.medians.find(name);
        const auto against = reporter.medians.find(peer);
        if (found != reporter.medians.end() && against != reporter.medians.end() && against->second > 0)
            std::printf("%s / %s = %.2f (goal: %s)\n", name, peer, found->second / against->second, goal);
    };
    ratio("OpenAndRender200KB", "OpenAndRender200KBQTextEdit", "<= 0.6");
    ratio("KeystrokeIn200KB", "KeystrokeIn200KBQTextEdit", "<= 2");
    std::printf("load before: %s\nload after:  %s\n", before.c_str(), after.c_str());
    benchmark::Shutdown();
    return 0;
}
