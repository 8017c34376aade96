#include "platform/controlcharacters.h"

#include <gtest/gtest.h>

using namespace quorlin::platform;

namespace {

QString between(char16_t c)
{
    return QStringLiteral("a") + QChar(c) + QStringLiteral("b");
}

// Every control character leaves the text; the white-space ones leave a space behind so that
// the words they parted stay apart. Nothing else is touched.
TEST(ControlCharactersTest, DropsControlsAndTurnsWhiteSpaceControlsIntoSpaces)
{
    const struct {
        char16_t character;
        const char *expected;
    } cases[] = {
        {0x0000, "ab"},  {0x0001, "ab"},  {0x0007, "ab"},  {0x0008, "ab"},  {0x001B, "ab"},
        {0x001F, "ab"},  {0x007F, "ab"},  {0x0080, "ab"},  {0x009B, "ab"},  {0x009F, "ab"},
        {0x0009, "a b"}, {0x000A, "a b"}, {0x000B, "a b"}, {0x000C, "a b"}, {0x000D, "a b"},
        {0x0085, "a b"},
        // The line and paragraph separators break a line too.
        {0x2028, "a b"}, {0x2029, "a b"},
        // Bidirectional controls turn a name around; zero-width marks make look-alike names.
        {0x202E, "ab"},  {0x202A, "ab"},  {0x202D, "ab"},  {0x2066, "ab"},  {0x2069, "ab"},
        {0x200E, "ab"},  {0x200F, "ab"},  {0x061C, "ab"},  {0x200B, "ab"},  {0x2060, "ab"},
        {0xFEFF, "ab"},
        // Not controls: the no-break space, U+00A0 right after C1, the soft hyphen, the zero-width
        // joiner and non-joiner (emoji sequences need them) and a Hangul syllable stay.
        {0x0020, "a b"}, {0x007E, "a~b"}, {0x00A0, "a\u00A0b"}, {0x00AD, "a\u00ADb"},
        {0x200C, "a\u200Cb"}, {0x200D, "a\u200Db"}, {0x2027, "a\u2027b"}, {0x202F, "a\u202Fb"},
        {0xAC00, "a가b"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(withoutControlCharacters(between(c.character)), QString::fromUtf8(c.expected))
            << "U+" << std::hex << int(c.character);
}

TEST(ControlCharactersTest, CleansAWholeTitle)
{
    EXPECT_EQ(withoutControlCharacters(QStringLiteral("\x1b[31mred\x07 회의\r\n정리")),
              QStringLiteral("[31mred 회의  정리"));
    EXPECT_EQ(withoutControlCharacters(QStringLiteral("👨‍👩‍👧 e\u0301")), QStringLiteral("👨‍👩‍👧 e\u0301"));
    EXPECT_EQ(withoutControlCharacters(QString(3, QChar(0))), QString());
    EXPECT_TRUE(withoutControlCharacters(QString()).isEmpty());
}

} // namespace
