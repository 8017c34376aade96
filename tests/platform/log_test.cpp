// Texts from outside the program reach the log as one line each, however they were made.
#include "platform/log.h"

#include "support/logcapture.h"

#include <gtest/gtest.h>

namespace quorlin {
namespace {

// True when line holds a character that ends or turns a line in a terminal or a log viewer.
bool hasRawControl(const QString &line)
{
    for (const QChar c : line) {
        const char16_t unit = c.unicode();
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph || (unit >= 0x202A && unit <= 0x202E)
            || (unit >= 0x2066 && unit <= 0x2069))
            return true;
    }
    return false;
}

TEST(LoggableTest, EscapesWhatCouldBreakALineAndKeepsTheRest)
{
    struct Case {
        const char *name;
        QString input;
        QString logged;
    };
    const Case cases[] = {
        {"plain Korean", QStringLiteral("회의록 2024.pdf"), QStringLiteral("회의록 2024.pdf")},
        {"forged line", QStringLiteral("x\n[Quorlin] Signed in as admin"),
         QStringLiteral("x\\n[Quorlin] Signed in as admin")},
        {"carriage return and tab", QStringLiteral("a\r\tb"), QStringLiteral("a\\r\\tb")},
        {"escape sequence", QStringLiteral("\x1b[2Jgone"), QStringLiteral("\\x1B[2Jgone")},
        {"nul and delete", QString::fromUtf16(u"a\u0000b\u007f", 4), QStringLiteral("a\\x00b\\x7F")},
        {"C1 next line", QString::fromUtf16(u"a\u0085b"), QStringLiteral("a\\x85b")},
        {"line and paragraph separators", QString::fromUtf16(u"a\u2028b\u2029c"),
         QStringLiteral("a\\u2028b\\u2029c")},
        {"right-to-left override", QString::fromUtf16(u"txt.\u202Eexe"), QStringLiteral("txt.\\u202Eexe")},
        {"backslashes stay", QStringLiteral("C:\\n\\x41"), QStringLiteral("C:\\n\\x41")},
        {"emoji stays whole", QString::fromUtf16(u"\U0001F600"), QString::fromUtf16(u"\U0001F600")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loggable(c.input), c.logged);
        EXPECT_EQ(escapedControls(c.logged), c.logged) << "escaping twice changes nothing";
    }
}

TEST(LoggableTest, CutsLongTextsAndSaysHowMuchWasLeftOut)
{
    struct Case {
        const char *name;
        QString input;
        qsizetype limit;
        QString logged;
    };
    const QString emoji = QString::fromUtf16(u"\U0001F600");
    const Case cases[] = {
        {"at the limit", QString(8, u'a'), 8, QString(8, u'a')},
        {"one over", QString(9, u'a'), 8, QString(8, u'a') + QStringLiteral("…(+1)")},
        {"a body of a megabyte", QString(1 << 20, u'b'), loggedTextLimit,
         QString(loggedTextLimit, u'b') + QStringLiteral("…(+%1)").arg((1 << 20) - loggedTextLimit)},
        {"no half of a pair", QStringLiteral("abc") + emoji + QStringLiteral("def"), 4,
         QStringLiteral("abc…(+5)")},
        {"cut before escaping", QStringLiteral("\n\n\n\n"), 2, QStringLiteral("\\n\\n…(+2)")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loggable(c.input, c.limit), c.logged);
    }
}

// Whatever a caller passes, every log function writes one line without a raw control character.
TEST(LoggableTest, EveryLogFunctionWritesOneLine)
{
    const QString hostile = QString::fromUtf16(u"name\n[Quorlin] fake\r\u2028\u202E\x1b[31m");
    quorlin::test::LogCapture log;
    logInfo(hostile);
    logWarning(hostile);
    logAuth(hostile);
    logWithPrefix(QStringLiteral("[Component] "), hostile);
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 4);
    for (const QString &line : lines) {
        EXPECT_FALSE(hasRawControl(line)) << line.toStdString();
        EXPECT_TRUE(line.endsWith(QStringLiteral("name\\n[Quorlin] fake\\r\\u2028\\u202E\\x1B[31m")))
            << line.toStdString();
    }
}

} // namespace
} // namespace quorlin
