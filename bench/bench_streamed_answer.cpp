// A streamed chat answer drawn piece by piece, against one drawing of the whole answer: a
// generated Korean Markdown answer of at least 20 KB of UTF-8 (paragraphs with inline styles,
// lists, fenced code, tables; one_paragraph:0) or the same words in one paragraph
// (one_paragraph:1), cut into 2 000 pieces of equal length, cuts falling anywhere.
//
// Streamed2000Pieces/…/pace_ms:N: the chat's streaming answer view, offscreen, in a column of a
// scroll area 640 points wide as the chat screen holds it, is given the cleaned text after every
// piece (what the chat screen does for each piece), the pieces N ms apart on the view's clock (a
// manual one: the run does not wait), and the events it posted are delivered after each piece
// (what the event loop does next: the layouts place the view at its height for its width). The
// view draws at most once per frame (16 ms): at a pace of 16 ms or more every piece is drawn, at
// 4 ms about one in four. After the last piece the clock moves on a frame, so the whole answer is
// drawn. OneRenderOfFinal: a fresh view given the whole cleaned answer once, measured the same
// way. OldPath2000Pieces: the reading view that drew the stream before (the whole text rendered
// again and measured on a copy each piece), run once since it takes about a minute. Painting is
// left out (the views' updates are off): it covers the visible rows only. The stream has no
// pauses, so a table row being written is drawn only when its line ends.
// Goal: Streamed2000Pieces of the Markdown answer ≤ 3 × its OneRenderOfFinal in CPU time. The
// one-paragraph rows show the cost staying linear in a paragraph's length. The medians (real and
// CPU time), their ratios to one render of the same answer and the machine's load before and
// after are printed after the runs.

#include "benchload.h"
#include "support/manualdelayedcalls.h"
#include "ui/chat/chatscreenmodel.h"
#include "ui/chat/streaminganswerview.h"
#include "ui/chat/streamingtextview.h"
#include "ui/editors/markdowntextview.h"

#include <QApplication>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using quorlin::ui::chat::ChatScreenModel;
using quorlin::ui::chat::StreamingAnswerView;

constexpr int pieceCount = 2000;
constexpr int viewWidth = 640;

enum class Shape { mixed, oneParagraph };

// A Korean answer of at least 20 KB of UTF-8 in the shapes a chat answer takes, or in one
// paragraph.
QString generatedAnswer(Shape shape)
{
    const QStringList words = {
        QStringLiteral("회의에서"), QStringLiteral("정한"),   QStringLiteral("일정은"),
        QStringLiteral("다음"),     QStringLiteral("주"),     QStringLiteral("화요일"),
        QStringLiteral("오후"),     QStringLiteral("세"),     QStringLiteral("시이고"),
        QStringLiteral("담당자는"), QStringLiteral("기획팀"), QStringLiteral("민지"),
        QStringLiteral("님이에요")};
    int cursor = 0;
    auto phrase = [&](int count) {
        QStringList picked;
        for (int k = 0; k < count; ++k)
            picked << words[(cursor++ * 5) % words.size()];
        return picked.join(u' ');
    };
    QStringList lines;
    qsizetype bytes = 0;
    if (shape == Shape::oneParagraph) {
        QStringList sentences;
        while (bytes < 20 * 1024) {
            sentences << phrase(9) + QStringLiteral(".");
            bytes += sentences.last().toUtf8().size() + 1;
        }
        lines << sentences.join(u' ');
    }
    for (int n = 0; bytes < 20 * 1024; ++n) {
        QStringList block;
        switch (n % 6) {
        case 0:
            block << QStringLiteral("## ") + phrase(3) << QString();
            break;
        case 1:
            block << phrase(8) + QStringLiteral(" **") + phrase(2) + QStringLiteral("** ") + phrase(9)
                         + QStringLiteral(" [1]. ") + phrase(7) + QStringLiteral(" `기록` ") + phrase(6)
                  << QString();
            break;
        case 2:
            block << QStringLiteral("- ") + phrase(6) << QStringLiteral("- *") + phrase(3) + QStringLiteral("* ") + phrase(4)
                  << QStringLiteral("  - ") + phrase(5) << QStringLiteral("1. ") + phrase(7) << QString();
            break;
        case 3:
            block << QStringLiteral("```python") << QStringLiteral("schedule = ['화요일', '오후 3시']  # ") + phrase(2)
                  << QStringLiteral("print(schedule[0])") << QStringLiteral("```") << QString();
            break;
        case 4:
            block << QStringLiteral("| 항목 | 담당 | 기한 |") << QStringLiteral("|---|---|---|")
                  << QStringLiteral("| ") + phrase(2) + QStringLiteral(" | 민지 | 화요일 |")
                  << QStringLiteral("| ") + phrase(2) + QStringLiteral(" | 준호 | 수요일 |") << QString();
            break;
        default:
            block << QStringLiteral("> ") + phrase(10) << QString() << phrase(12) + QStringLiteral(" 🙂") << QString();
            break;
        }
        for (const QString &line : block)
            bytes += line.toUtf8().size() + 1;
        lines << block;
    }
    return lines.join(u'\n') + QStringLiteral("\n<<used: MEMO 1, WIKI 2>>");
}

const QString &answer(Shape shape)
{
    static const QString mixed = generatedAnswer(Shape::mixed);
    static const QString oneParagraph = generatedAnswer(Shape::oneParagraph);
    return shape == Shape::mixed ? mixed : oneParagraph;
}

// The answer as streamed: the text after each of the pieces.
QStringList prefixes(Shape shape)
{
    QStringList made;
    const qsizetype size = answer(shape).size();
    for (int k = 1; k <= pieceCount; ++k)
        made << answer(shape).left(size * k / pieceCount);
    return made;
}

// A scroll area whose column holds the view, as the chat screen's list holds it: as wide as the
// area, as tall as its text at that width.
struct HostedAnswerView {
    quorlin::test::ManualDelayedCalls clock;
    QScrollArea area;
    StreamingAnswerView *view = nullptr;
};

std::unique_ptr<HostedAnswerView> shownAnswerView()
{
    auto hosted = std::make_unique<HostedAnswerView>();
    hosted->area.setFrameShape(QFrame::NoFrame);
    hosted->area.setWidgetResizable(true);
    hosted->area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *column = new QWidget;
    auto *list = new QVBoxLayout(column);
    list->setContentsMargins(0, 0, 0, 0);
    hosted->view = new StreamingAnswerView(QString(), nullptr, &hosted->clock);
    list->addWidget(hosted->view);
    list->addStretch(1);
    hosted->area.setWidget(column);
    hosted->area.resize(viewWidth, 400);
    hosted->area.setUpdatesEnabled(false);
    hosted->area.show();
    QCoreApplication::processEvents();
    return hosted;
}

// Delivers the events the change posted, as the event loop would (the layouts place the view),
// and answers the height the list gave it. Events left waiting would pile up over the pieces,
// which the program's event loop never lets happen.
int settledHeight(HostedAnswerView &hosted)
{
    QCoreApplication::sendPostedEvents();
    return hosted.view->height();
}

Shape shapeOf(const benchmark::State &state)
{
    return state.range(0) == 1 ? Shape::oneParagraph : Shape::mixed;
}

void describe(benchmark::State &state)
{
    state.counters["pieces"] = pieceCount;
    state.counters["utf8_bytes"] = double(answer(shapeOf(state)).toUtf8().size());
}

void Streamed2000Pieces(benchmark::State &state)
{
    const Shape shape = shapeOf(state);
    const QStringList streamedTexts = prefixes(shape);
    const std::chrono::milliseconds pace(state.range(1));
    int height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = shownAnswerView();
        state.ResumeTiming();
        quorlin::ui::chat::StreamingDisplayText display;
        for (const QString &streamed : streamedTexts) {
            view->clock.advance(pace);
            view->view->setDisplayText(display.of(streamed));
            height = settledHeight(*view);
        }
        view->clock.advance(StreamingAnswerView::frameInterval);
        height = settledHeight(*view);
        state.PauseTiming();
        if (view->view->textView()->markdown() != ChatScreenModel::streamingDisplayText(answer(shape)))
            state.SkipWithError("the streamed view does not show the whole answer");
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(height);
    describe(state);
}

void OneRenderOfFinal(benchmark::State &state)
{
    int height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = shownAnswerView();
        state.ResumeTiming();
        view->view->setDisplayText(ChatScreenModel::streamingDisplayText(answer(shapeOf(state))));
        height = settledHeight(*view);
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(height);
    describe(state);
}

void OldPath2000Pieces(benchmark::State &state)
{
    const QStringList streamedTexts = prefixes(shapeOf(state));
    int height = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<quorlin::ui::editors::MarkdownTextView>();
        view->resize(viewWidth, 400);
        view->setUpdatesEnabled(false);
        view->show();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        for (const QString &streamed : streamedTexts) {
            quorlin::ui::editors::MarkdownTextView::Content content;
            content.text = ChatScreenModel::streamingDisplayText(streamed);
            content.bodySize = StreamingAnswerView::bodySize;
            content.lineHeightMultiple = StreamingAnswerView::lineHeightMultiple;
            view->setContent(content);
            QCoreApplication::sendPostedEvents();
            height = view->heightForWidth(viewWidth);
        }
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(height);
    describe(state);
}

// Keeps the medians of the aggregate rows (or the single run's time) for the summary.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            const std::string name = run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
            if ((run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                || (run.run_type == Run::RT_Iteration && !medians.count(name))) {
                if (!medians.count(name))
                    order.push_back(name);
                medians[name] = run.GetAdjustedRealTime();
                cpuMedians[name] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> medians;
    std::map<std::string, double> cpuMedians;
    std::vector<std::string> order; // as the runs came
};

std::string loadAverage()
{
    const QString line = quorlin::bench::loadAverageLine();
    return line.isEmpty() ? std::string("unknown") : line.toStdString();
}

} // namespace

BENCHMARK(OneRenderOfFinal)
    ->ArgName("one_paragraph")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(Streamed2000Pieces)
    ->ArgNames({"one_paragraph", "pace_ms"})
    ->Args({0, 2})
    ->Args({0, 4})
    ->Args({0, 8})
    ->Args({0, 16})
    ->Args({1, 4})
    ->Args({1, 16})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(OldPath2000Pieces)->ArgName("one_paragraph")->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(1);

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    const std::string before = loadAverage();
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string after = loadAverage();

    const auto median = [](const std::map<std::string, double> &of, const char *name) {
        const auto found = of.find(name);
        return found == of.end() ? -1.0 : found->second;
    };
    std::printf("\n%-46s %10s %14s %10s %14s %8s\n", "median (ms)", "real", "× one render", "CPU",
                "× one render", "goal");
    for (const std::string &name : reporter.order) {
        const double measured = median(reporter.medians, name.c_str());
        const double cpu = median(reporter.cpuMedians, name.c_str());
        // Against one render of the same answer; the goal is the Markdown answer's.
        const bool oneParagraph = name.find("one_paragraph:1") != std::string::npos;
        const std::string render = std::string("OneRenderOfFinal/one_paragraph:") + (oneParagraph ? "1" : "0");
        const double once = median(reporter.medians, render.c_str());
        const double onceCpu = median(reporter.cpuMedians, render.c_str());
        const bool goal = name.starts_with("Streamed2000Pieces") && !oneParagraph;
        std::printf("%-46s %10.2f %14.2f %10.2f %14.2f %8s\n", name.c_str(), measured,
                    once > 0 ? measured / once : 0.0, cpu, onceCpu > 0 ? cpu / onceCpu : 0.0,
                    goal ? "≤ 3 CPU" : "");
    }
    std::printf("load before: %s\nload after:  %s\n", before.c_str(), after.c_str());
    benchmark::Shutdown();
    return 0;
}
