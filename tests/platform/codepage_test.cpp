#include "platform/codepage.h"

#include <gtest/gtest.h>

using namespace quorlin::platform;

namespace {

TEST(CodePageTest, DecodesWindowsCodePages)
{
    const struct {
        const char *bytes;
        int codePage;
        const char16_t *text;
    } cases[] = {
        {"\xC7\xD1\xB1\xDB", 949, u"한글"},
        // Outside EUC-KR, inside Windows' Unified Hangul Code.
        {"\x8C\x63", 949, u"똠"},
        {"caf\xE9 \x93q\x94 \x80", 1252, u"café “q” €"},
        {"\x82\xA0", 932, u"あ"},
        {"\xED\x95\x9C", 65001, u"한"},
        // A code page nobody knows reads as 1252.
        {"\xE9", 99999, u"é"},
        {"", 949, u""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(decodeCodePage(QByteArray(c.bytes), c.codePage), QString::fromUtf16(c.text))
            << c.codePage << " " << c.bytes;
}

TEST(CodePageTest, UnmappedBytesBecomeReplacementCharacters)
{
    // A lead byte without its trail byte.
    const QString text = decodeCodePage(QByteArray("a\xC7"), 949);
    EXPECT_TRUE(text.startsWith(u'a'));
    EXPECT_TRUE(text.contains(QChar::ReplacementCharacter)) << text.toStdString();
}

TEST(CodePageTest, FontCharacterSets)
{
    EXPECT_EQ(codePageOfCharset(129), 949);
    EXPECT_EQ(codePageOfCharset(128), 932);
    EXPECT_EQ(codePageOfCharset(238), 1250);
    EXPECT_EQ(codePageOfCharset(0), 0);
    EXPECT_EQ(codePageOfCharset(1), 0);
    EXPECT_EQ(codePageOfCharset(-5), 0);
}

} // namespace
