#include "services/aiusage.h"

#include "storage/appdatabase.h"
#include "support/datarootfixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace quorlin::services {
namespace {

QJsonObject object(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

TEST(AIUsageTest, ParseReadsEitherSetOfNames)
{
    const std::pair<QByteArray, std::optional<AIUsage>> cases[] = {
        {R"({"choices":[]})", std::nullopt},
        {R"({"usage":null})", std::nullopt},
        {R"({"usage":[1,2]})", std::nullopt},
        {R"({"usage":{}})", AIUsage{0, 0, 0}},
        {R"({"usage":{"prompt_tokens":1200,"completion_tokens":300,)"
         R"("completion_tokens_details":{"reasoning_tokens":128}}})",
         AIUsage{1200, 300, 128}},
        {R"({"usage":{"input_tokens":10,"output_tokens":4,)"
         R"("output_tokens_details":{"reasoning_tokens":2}}})",
         AIUsage{10, 4, 2}},
        // A present key decides, even when its value is unusable.
        {R"({"usage":{"prompt_tokens":null,"input_tokens":10,"completion_tokens":"7",)"
         R"("output_tokens":4,"completion_tokens_details":null,)"
         R"("output_tokens_details":{"reasoning_tokens":2}}})",
         AIUsage{0, 0, 0}},
        {R"({"usage":{"prompt_tokens":1.5,"completion_tokens":3,)"
         R"("completion_tokens_details":{"reasoning_tokens":"x"}}})",
         AIUsage{0, 3, 0}},
    };
    for (const auto &[json, expected] : cases) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_EQ(parseAIUsage(object(json)), expected);
    }
}

TEST(AIUsageTest, LineGivesTheTruncatedReasoningShare)
{
    const std::pair<AIUsage, QString> cases[] = {
        {{1200, 300, 128},
         "usage chat.stream effort=high prompt=1200 completion=300 reasoning=128 (42%)"},
        {{5, 100, 29}, "usage chat.stream effort=high prompt=5 completion=100 reasoning=29 (28%)"},
        {{10, 4, 2}, "usage chat.stream effort=high prompt=10 completion=4 reasoning=2 (50%)"},
        {{10, 0, 3}, "usage chat.stream effort=high prompt=10 completion=0 reasoning=3 (0%)"},
    };
    for (const auto &[usage, expected] : cases)
        EXPECT_EQ(formatAIUsageLine("chat.stream", "high", usage), expected);
    // Labels and efforts are written as they are, blanks included.
    EXPECT_EQ(formatAIUsageLine("my label", "very low", {1, 1, 1}),
              QStringLiteral("usage my label effort=very low prompt=1 completion=1 reasoning=1 (100%)"));
}

class AIUsageTraceTest : public test::DataRootFixture {
protected:
    QString reports() const { return locations().reportsDirectory(); }
    QString tracePath() const { return QDir(reports()).filePath("usage.log"); }
    QByteArray trace() const
    {
        QFile file(tracePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(AIUsageTraceTest, FirstRecordCreatesTheFolderAndTheFile)
{
    ASSERT_FALSE(QDir(reports()).exists());
    logAIUsage("markdown", "low", {10, 4, 2}, reports());
    const QString text = QString::fromUtf8(trace());
    const QRegularExpression record(
        "^\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\tusage markdown effort=low prompt=10 completion=4 "
        "reasoning=2 \\(50%\\)\\n$");
    EXPECT_TRUE(record.match(text).hasMatch()) << text.toStdString();
}

TEST_F(AIUsageTraceTest, RecordsAreAppendedNeverReplacingTheFile)
{
    QDir().mkpath(reports());
    QFile existing(tracePath());
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("earlier\n");
    existing.close();

    appendAIUsageTrace("one\n", reports());
    appendAIUsageTrace("zwei 둘\n", reports());
    EXPECT_EQ(QString::fromUtf8(trace()), QStringLiteral("earlier\none\nzwei 둘\n"));
}

TEST_F(AIUsageTraceTest, ConcurrentWritersNeverLoseOrSplitALine)
{
    constexpr int writers = 8;
    constexpr int linesEach = 200;
    std::vector<std::thread> threads;
    for (int w = 0; w < writers; ++w) {
        threads.emplace_back([w, folder = reports()] {
            for (int i = 0; i < linesEach; ++i)
                appendAIUsageTrace(QStringLiteral("writer %1 line %2 %3\n")
                                       .arg(w)
                                       .arg(i)
                                       .arg(QString(200, QLatin1Char('x'))),
                                   folder);
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    const QList<QByteArray> lines = trace().split('\n');
    ASSERT_EQ(lines.size(), writers * linesEach + 1);
    EXPECT_TRUE(lines.last().isEmpty());
    const QRegularExpression whole("^writer \\d line \\d+ x{200}$");
    for (int i = 0; i < writers * linesEach; ++i)
        ASSERT_TRUE(whole.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].toStdString();
}

TEST_F(AIUsageTraceTest, UnwritablePlacesAreIgnoredAndKeepWhatIsThere)
{
    // The reports folder is a plain file: nothing can be created below it.
    QDir().mkpath(QFileInfo(reports()).path());
    QFile blocker(reports());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("keep");
    blocker.close();
    logAIUsage("chat", "low", {1, 1, 0}, reports());
    QFile check(reports());
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), "keep");
    check.close();

    // "usage.log" is a folder: it cannot be opened and must not be replaced.
    ASSERT_TRUE(QFile::remove(reports()));
    ASSERT_TRUE(QDir().mkpath(tracePath()));
    appendAIUsageTrace("lost\n", reports());
    EXPECT_TRUE(QFileInfo(tracePath()).isDir());
}

} // namespace
} // namespace quorlin::services
