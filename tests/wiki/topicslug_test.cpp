#include "wiki/topicslug.h"

#include <gtest/gtest.h>

using quorlin::wiki::topicSlug;

TEST(TopicSlug, LowerCasesTrimsAndJoinsWhiteSpaceRuns)
{
    const struct {
        QString text;
        QString slug;
    } cases[] = {
        {QStringLiteral("  Machine   Learning\n"), QStringLiteral("machine-learning")},
        {QStringLiteral("Machine Learning"), QStringLiteral("machine-learning")},
        {QString(), QString()},
        {QStringLiteral(" \t\n "), QString()},
        // Ideographic space and no-break space are white space too.
        {QStringLiteral("기계\u3000학습\u00a0노트"), QStringLiteral("기계-학습-노트")},
        // Lower-casing ignores the locale (no Turkish dotless i).
        {QStringLiteral("INDEX"), QStringLiteral("index")},
        {QStringLiteral("a-b"), QStringLiteral("a-b")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(topicSlug(c.text), c.slug) << c.text.toStdString();
}
