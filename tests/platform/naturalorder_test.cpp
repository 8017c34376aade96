#include "platform/naturalorder.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

using quorlin::platform::NaturalOrder;

namespace {

QStringList sorted(QStringList names, const QLocale &locale)
{
    std::sort(names.begin(), names.end(), NaturalOrder(locale));
    return names;
}

TEST(NaturalOrderTest, SortsLikeAFileManager)
{
    const QStringList expected = {
        QStringLiteral("/d/a.txt"),      QStringLiteral("/d/B.pdf"),
        QStringLiteral("/d/img2.png"),   QStringLiteral("/d/img10.png"),
        QStringLiteral("/d/IMG11.png"),  QStringLiteral("/d/sub/c.md"),
        QStringLiteral("/d/Sub2/a.md"),  QStringLiteral("/d/z.txt"),
    };
    QStringList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    // The C locale has no collation of its own; numbers and case are still handled.
    for (const QLocale &locale : {QLocale::c(), QLocale(QLocale::English), QLocale(QLocale::Korean)})
        EXPECT_EQ(sorted(shuffled, locale), expected) << locale.name().toStdString();
}

TEST(NaturalOrderTest, OrderIsTotal)
{
    const NaturalOrder order(QLocale::c());
    // Names that differ only in case are not equal, and their order does not depend on the
    // order they came in.
    EXPECT_NE(order.compare(u"a.txt", u"A.txt"), 0);
    EXPECT_EQ(order.compare(u"a.txt", u"A.txt") < 0, !(order.compare(u"A.txt", u"a.txt") < 0));
    EXPECT_EQ(order.compare(u"same", u"same"), 0);
    EXPECT_LT(order.compare(u"file2", u"file010"), 0);
    EXPECT_LT(order.compare(u"", u"a"), 0);
    EXPECT_EQ(sorted({QStringLiteral("x"), QStringLiteral("X"), QStringLiteral("x")}, QLocale::c()),
              sorted({QStringLiteral("X"), QStringLiteral("x"), QStringLiteral("x")}, QLocale::c()));
}

TEST(NaturalOrderTest, KoreanNamesInDictionaryOrder)
{
    EXPECT_EQ(sorted({QStringLiteral("하늘 2"), QStringLiteral("가방"), QStringLiteral("하늘 10"),
                      QStringLiteral("나무")},
                     QLocale(QLocale::Korean)),
              QStringList({QStringLiteral("가방"), QStringLiteral("나무"), QStringLiteral("하늘 2"),
                           QStringLiteral("하늘 10")}));
}

} // namespace
