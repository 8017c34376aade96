// Stripping Markdown markers from one long first line, as title making does. "*a " repeated
// opens an italic that never closes; "*a* " closes every one, so half its characters go.
//
// BM_StripMarkersRegexBaseline is the way it was done before: the lazy emphasis expressions
// (each unclosed opener rescans the rest of the line) and one removal per marker. These lines
// have no heading, quote or list marker, so the inline rules are all that applies to them.

#include "markdown/markdownhighlighter.h"

#include <QRegularExpression>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>

namespace {

using quorlin::markdown::MarkdownHighlighter;

QString line(int shape, qsizetype length)
{
    const QString unit = shape == 0 ? QStringLiteral("*a ") : QStringLiteral("*a* ");
    return unit.repeated(length / unit.size() + 1).left(length);
}

const char *shapeName(int shape)
{
    return shape == 0 ? "unclosed" : "closed";
}

void BM_StripMarkers(benchmark::State &state)
{
    const QString text = line(int(state.range(0)), state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownHighlighter::stripMarkers(text));
    state.SetLabel(shapeName(int(state.range(0))));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

QString regexBaselineStrip(const QString &text)
{
    const auto options = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression code(QStringLiteral(R"((`)([^`]+)(`))"), options);
    static const QRegularExpression rules[] = {
        QRegularExpression(QStringLiteral(R"((\*\*|__)(?=\S)(.+?)(?<=\S)(\1))"), options),
        QRegularExpression(QStringLiteral(R"((~~)(?=\S)(.+?)(?<=\S)(~~))"), options),
        QRegularExpression(QStringLiteral(R"((?<!\*)(\*)(?![\s*])(.+?)(?<![\s*])(\*)(?!\*))"),
                           options),
        QRegularExpression(
            QStringLiteral(R"((?<![\w_])(_)(?![\s_])(.+?)(?<![\s_])(_)(?![\w_]))"), options),
    };
    // Every group became a span, content included, as the highlighter still does.
    using Span = MarkdownHighlighter::Span;
    using Style = MarkdownHighlighter::Style;
    using Kind = MarkdownHighlighter::StyleKind;
    QList<Span> spans;
    auto add = [&spans](const QRegularExpressionMatch &match, int group, Style style) {
        if (match.capturedLength(group) > 0)
            spans.append({match.capturedStart(group), match.capturedLength(group), style});
    };
    QList<Span> codeRanges;
    for (auto it = code.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        add(match, 1, Style::of(Kind::marker));
        add(match, 2, Style::of(Kind::code));
        add(match, 3, Style::of(Kind::marker));
        codeRanges.append({match.capturedStart(0), match.capturedLength(0), Style::of(Kind::code)});
    }
    for (const QRegularExpression &rule : rules) {
        for (auto it = rule.globalMatch(text); it.hasNext();) {
            const auto match = it.next();
            if (std::any_of(codeRanges.cbegin(), codeRanges.cend(), [&](const Span &c) {
                    return match.capturedStart(0) < c.end() && c.location < match.capturedEnd(0);
                }))
                continue;
            add(match, 1, Style::of(Kind::marker));
            add(match, 2, Style::of(Kind::italic));
            add(match, 3, Style::of(Kind::marker));
        }
    }
    QList<Span> markers;
    for (const Span &span : spans) {
        if (span.style.kind == Kind::marker)
            markers.append(span);
    }
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Span &a, const Span &b) { return a.location > b.location; });
    QString result = text;
    for (const Span &span : markers)
        result.remove(span.location, span.length);
    return result;
}

void BM_StripMarkersRegexBaseline(benchmark::State &state)
{
    const QString text = line(int(state.range(0)), state.range(1));
    if (regexBaselineStrip(text.left(3000)) != MarkdownHighlighter::stripMarkers(text.left(3000)))
        state.SkipWithError("the baseline and the current code disagree");
    for (auto _ : state)
        benchmark::DoNotOptimize(regexBaselineStrip(text));
    state.SetLabel(shapeName(int(state.range(0))));
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

} // namespace

BENCHMARK(BM_StripMarkers)
    ->ArgsProduct({{0, 1}, {10'000, 100'000}})
    ->ArgNames({"shape", "length"})
    ->Unit(benchmark::kMillisecond);
// The old code takes seconds per call on the longer lines: one iteration each.
BENCHMARK(BM_StripMarkersRegexBaseline)
    ->ArgsProduct({{0, 1}, {10'000, 100'000}})
    ->ArgNames({"shape", "length"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
