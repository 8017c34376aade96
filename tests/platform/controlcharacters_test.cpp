#include "platform/controlcharacters.h"

#include <gtest/gtest.h>

#include <string_view>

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

// UTF-16 code units as written, halves of pairs alone too.
QString units(std::u16string_view text)
{
    return QString::fromUtf16(text.data(), qsizetype(text.size()));
}

// A half of a UTF-16 pair alone has no UTF-8 form: it becomes U+FFFD, whole pairs stay.
TEST(ControlCharactersTest, UnpairedSurrogatesBecomeReplacementCharacters)
{
    const struct {
        const char *name;
        std::u16string_view text;
        std::u16string_view repaired;
        std::u16string_view cleaned; // by withoutControlCharacters
    } cases[] = {
        {"pair", u"x\xD83D\xDE00z", u"x\xD83D\xDE00z", u"x\xD83D\xDE00z"},
        {"high alone", u"x\xD83Dz", u"x\xFFFDz", u"x\xFFFDz"},
        {"low alone", u"x\xDE00z", u"x\xFFFDz", u"x\xFFFDz"},
        {"high at the end", u"x\xD83D", u"x\xFFFD", u"x\xFFFD"},
        {"low at the start", u"\xDE00x", u"\xFFFDx", u"\xFFFDx"},
        {"reversed pair", u"\xDE00\xD83D", u"\xFFFD\xFFFD", u"\xFFFD\xFFFD"},
        {"two highs then a low", u"\xD83D\xD83D\xDE00", u"\xFFFD\xD83D\xDE00", u"\xFFFD\xD83D\xDE00"},
        {"with a control", u"\xD83D\x1Bx", u"\xFFFD\x1Bx", u"\xFFFDx"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(withUnpairedSurrogatesReplaced(units(c.text)), units(c.repaired)) << c.name;
        EXPECT_EQ(withoutControlCharacters(units(c.text)), units(c.cleaned)) << c.name;
        // What is left encodes to UTF-8 and back unchanged, whichever encoder writes it.
        EXPECT_EQ(QString::fromUtf8(units(c.repaired).toUtf8()), units(c.repaired)) << c.name;
    }
}

} // namespace
