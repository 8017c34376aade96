#include "chat/termcoverage.h"

#include "support/datarootfixture.h"

#include <QDir>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::chat {
namespace {

using search::SearchResult;

class TermCoverageTest : public test::DataRootFixture {
protected:
    // A note whose source holds content; with markdown, its note file holds that.
    SearchResult note(const QString &id, const QString &content,
                      const std::optional<QString> &markdown = std::nullopt)
    {
        SearchResult result;
        result.source.id = id;
        result.source.content = content;
        result.source.capturedAt = QDateTime(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc());
        result.score = 0.5f;
        if (markdown) {
            const QString relative = QStringLiteral("notes/%1.md").arg(id);
            result.source.markdownPath = relative;
            const QString path = QDir(locations().dataRoot()).filePath(relative);
            QDir().mkpath(QFileInfo(path).path());
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(markdown->toUtf8());
        }
        return result;
    }

    QStringList filtered(const QList<SearchResult> &notes, const QString &searchText)
    {
        QStringList ids;
        for (const SearchResult &kept : filterByTermCoverage(notes, searchText, locations(), joined))
            ids.append(kept.source.id);
        return ids;
    }

    // Source content and note text, as the real source text joins them.
    static QString joined(const storage::Source &source, const std::optional<QString> &markdown)
    {
        return source.content.value_or(QString()) + QLatin1Char('\n') + markdown.value_or(QString());
    }
};

TEST_F(TermCoverageTest, RareTermsWeighMoreThanCommonOnes)
{
    // "apple" in one of three (weight 6), "banana" in all three (weight 2): coverages 8, 2, 2,
    // threshold 4.
    const QList<SearchResult> notes = {note("A", "Apple and banana pie"), note("B", "banana bread"),
                                       note("C", "BANANA split")};
    EXPECT_EQ(filtered(notes, QStringLiteral("apple banana")), QStringList{"A"});
    // Order is kept among the survivors: "bread" (6) and "split" (6) against banana's 2.
    EXPECT_EQ(filtered(notes, QStringLiteral("bread split")), (QStringList{"B", "C"}));
}

TEST_F(TermCoverageTest, NoteFileTextCountsAndAMissingFileLeavesTheSourceText)
{
    SearchResult inFile = note("A", "회의", QStringLiteral("# 예산 회의\n예산 초안을 검토했다"));
    SearchResult gone = note("B", "예산 메모", QStringLiteral("예산"));
    QFile::remove(QDir(locations().dataRoot()).filePath(*gone.source.markdownPath));
    const QList<SearchResult> notes = {inFile, gone, note("C", "점심 약속")};
    // "예산" in A (file) and B (content): weight 3 each; "초안" only in A: weight 6.
    EXPECT_EQ(filtered(notes, QStringLiteral("예산 초안")), QStringList{"A"});
    EXPECT_EQ(filtered(notes, QStringLiteral("예산")), (QStringList{"A", "B"}));
}

TEST_F(TermCoverageTest, DecomposedHangulInANoteMatchesAComposedQuestion)
{
    const QString decomposed = QStringLiteral("제주 숙소").normalized(QString::NormalizationForm_D);
    const QList<SearchResult> notes = {note("A", "점심"), note("B", decomposed)};
    EXPECT_EQ(filtered(notes, QStringLiteral("제주 숙소")), QStringList{"B"});
}

TEST_F(TermCoverageTest, CasesThatLeaveTheNotesUnchanged)
{
    const QList<SearchResult> two = {note("A", "apple"), note("B", "banana")};
    struct Case {
        const char *name;
        QList<SearchResult> notes;
        QString searchText;
        QStringList ids;
    };
    const Case cases[] = {
        {"no term", two, QStringLiteral("뭐?"), {"A", "B"}},
        {"single note", {note("A", "banana")}, QStringLiteral("apple"), {"A"}},
        {"no note", {}, QStringLiteral("apple"), {}},
        {"nothing matches", two, QStringLiteral("cherry"), {"A", "B"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(filtered(c.notes, c.searchText), c.ids) << c.name;
}

} // namespace
} // namespace quorlin::chat
