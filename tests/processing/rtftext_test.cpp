/*
 * Pins down the text that rtfText() extracts from RTF bytes, from single control words to whole
 * documents as word processors write them. Most tests walk a table of named inputs through read()
 * and compare the result with UTF-16 text. The result is optional, and the difference matters:
 * nullopt means the input was refused, while an empty string is a valid document without text. The
 * last tests cover that refusal and damaged input, where the text read so far is usually kept.
 */
#include "processing/rtftext.h"

#include <gtest/gtest.h>

using quorlin::processing::rtfText;

namespace {

// The length comes from the terminating zero, so input containing zero bytes has to go to
// rtfText() as a QByteArray instead.
std::optional<QString> read(const char *rtf)
{
    return rtfText(QByteArray(rtf));
}

// One space after a control word belongs to the word. In "\b0  two" the first space ends \b0 and
// the second is text, which gives "bold two". A backslash before a CRLF counts as one paragraph
// break, not two, while a bare CRLF adds nothing.
TEST(RtfTextTest, ReadsTextAndCharacterControls)
{
    const struct {
        const char *name;
        const char *rtf;
        const char16_t *text;
    } cases[] = {
        {"paragraphs and line breaks", R"({\rtf1\ansi Hello\par World\line end})",
         u"Hello\nWorld\nend"},
        {"delimiter space is not text", R"({\rtf1 \b bold\b0  two})", u"bold two"},
        {"file line breaks are not text", "{\\rtf1 one\r\ntwo\\\r\nthree}", u"onetwo\nthree"},
        {"tabs and table cells", R"({\rtf1 a\tab b\cell c\cell\row})", u"a\tb\tc\t\n"},
        {"escaped markup characters", R"({\rtf1 \{x\} \\ y})", u"{x} \\ y"},
        {"symbols", R"({\rtf1 a\~b\_c\-d\emdash\bullet\ldblquote q\rdblquote})",
         u"a\u00A0b\u2011cd\u2014\u2022\u201Cq\u201D"},
        {"parameters and negative numbers", R"({\rtf1 \fi-360\li720 text})", u"text"},
        {"empty document", R"({\rtf1\ansi})", u""},
        {"unbalanced end forgiven", R"({\rtf1 open {\b group)", u"open group"},
        {"white space before the header", "\r\n {\\rtf1 x}", u"x"},
    };
    // EXPECT_EQ lets the loop go on after a mismatch, so the name tells which case failed.
    for (const auto &c : cases)
        EXPECT_EQ(read(c.rtf), QString::fromUtf16(c.text)) << c.name;
}

TEST(RtfTextTest, UnicodeEscapesSkipTheirFallback)
{
    const struct {
        const char *name;
        const char *rtf;
        const char16_t *text;
    } cases[] = {
        // 가 is U+AC00 = 44032; 힣 is U+D7A3 = 55203, written signed as -10333.
        {"one fallback character", R"({\rtf1 \u44032?\u-10333?!})", u"가힣!"},
        {"no fallback with uc0", R"({\rtf1\uc0 \u44032 \u44033 end})", u"가각end"},
        {"two fallback bytes", R"({\rtf1\uc2 \u44032\'b0\'a1 next})", u"가 next"},
        {"fallback count is scoped to the group", R"({\rtf1 {\uc2 \u44032??}\u44033?x})",
         u"가각x"},
        {"a group end cancels the rest of a fallback", R"({\rtf1\uc3 {\u44032?}z})", u"가z"},
        {"surrogate pair", R"({\rtf1\uc0 \u-10179\u-8694 })", u"\U0001F60A"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.rtf), QString::fromUtf16(c.text)) << c.name;
}

// A font's character set takes precedence over the document code page, so in one document \'e9
// under \f0 is é while \'c7\'d1 under \f1 is 한. A double-byte character is spread over two
// escapes, so neighbouring bytes must be decoded together, yet a font change between them and the
// next byte must switch the code page.
TEST(RtfTextTest, HexBytesDecodeInTheCodePageInEffect)
{
    const struct {
        const char *name;
        const char *rtf;
        const char16_t *text;
    } cases[] = {
        {"Windows-1252 by default", R"({\rtf1\ansi caf\'e9 \'93q\'94})", u"café “q”"},
        {"document code page 949", R"({\rtf1\ansi\ansicpg949 \'c7\'d1\'b1\'db})", u"한글"},
        // UHC extension beyond EUC-KR: 똠 is 0x8C63 in code page 949.
        {"Unified Hangul Code extension", R"({\rtf1\ansicpg949 \'8c\'63})", u"똠"},
        {"font character set 129 over a Western document",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset129 Batang;}})"
         R"(\f0 caf\'e9 \f1\'c7\'d1\f0 \'e9})",
         u"café 한é"},
        {"default font's character set",
         R"({\rtf1\ansi\deff1{\fonttbl{\f0\fcharset0 Arial;}{\f1\fcharset129 Gulim;}}\'c7\'d1})",
         u"한"},
        {"font table without entry groups",
         R"({\rtf1{\fonttbl\f0\fcharset0 Arial;\f1\fcharset129 Gulim;}\f1\'b1\'db})", u"글"},
        {"double-byte runs use their associated font",
         R"({\rtf1\ansi\ansicpg1252{\fonttbl{\f0\fcharset0 Calibri;}{\f13\fcharset129 Malgun;}})"
         R"(\f0\dbch\af13 \'c7\'d1\loch caf\'e9})",
         u"한café"},
        {"font code page is scoped to the group",
         R"({\rtf1{\fonttbl{\f1\fcharset129{\*\panose 0}Gulim;}}{\f1\'c7\'d1}\'e9})", u"한é"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.rtf), QString::fromUtf16(c.text)) << c.name;
}

// In the binary case \bin3 takes the three bytes "{}\" after its delimiter space as data. Read as
// markup, the backslash would turn the following b into a bold control word and the text would be
// "a" instead of "ab".
TEST(RtfTextTest, DestinationsOutsideTheBodyAddNothing)
{
    const struct {
        const char *name;
        const char *rtf;
        const char16_t *text;
    } cases[] = {
        {"tables of fonts, colours and styles",
         R"({\rtf1{\fonttbl{\f0 Times;}}{\colortbl;\red255\green0\blue0;})"
         R"({\stylesheet{\s0 Normal;}}body})",
         u"body"},
        {"ignorable groups", R"({\rtf1{\*\generator Writer;}{\*\unknownthing x}text})", u"text"},
        {"document information", R"({\rtf1{\info{\title T}{\author A}}text})", u"text"},
        {"pictures", R"({\rtf1 a{\pict\pngblip 89504e47}b})", u"ab"},
        {"headers and footnotes", R"({\rtf1{\header H}a{\footnote F}b{\footer X}})", u"ab"},
        {"field instructions but not results",
         R"({\rtf1{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}})", u"link"},
        {"binary data", "{\\rtf1 a\\bin3 {}\\b}", u"ab"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(read(c.rtf), QString::fromUtf16(c.text)) << c.name;
}

TEST(RtfTextTest, ReadsWhatWordProcessorsWrite)
{
    // A macOS text editor: Korean in the font's code page, an emoji as a surrogate pair with no
    // fallback, a line ended by a backslash before the line break.
    const QByteArray textEdit = R"({\rtf1\ansi\ansicpg949\cocoartf2761
\cocoatextscaling0\cocoaplatform0{\fonttbl\f0\fnil\fcharset129 AppleSDGothicNeo-Regular;}
{\colortbl;\red255\green255\blue255;}
{\*\expandedcolortbl;;}
\paperw11900\paperh16840\margl1440\margr1440\vieww11520\viewh8400\viewkind0
\pard\tx566\tx1133\pardirnatural\partightenfactor0

\f0\fs24 \cf0 \'c7\'d1\'b1\'db \uc0\u55357 \u56832 \
second line})";
    EXPECT_EQ(rtfText(textEdit), QString::fromUtf16(u"한글 \U0001F600\nsecond line"));

    // Word: its Unicode alternative of a run sits in an ignorable group next to the code-page
    // run, so the text is read once.
    const QByteArray word =
        R"({\rtf1\ansi\ansicpg949\uc1\deff0{\fonttbl{\f0\froman\fcharset129 Batang;}})"
        R"({\*\generator Microsoft Word 11.0;}\pard\plain )"
        R"({\upr{\'c7\'d1}{\*\ud{\u54620\'c7\'d1}}}\par})";
    // No \f selects a font here, so the bytes depend on the default font or the document code
    // page, and both lead to code page 949. The newline comes from \par.
    EXPECT_EQ(rtfText(word), QString::fromUtf16(u"한\n"));
}

TEST(RtfTextTest, RefusesWhatIsNotRtf)
{
    // Unlike the empty document {\rtf1\ansi}, which reads as an empty string, input without a
    // complete header gives nullopt.
    EXPECT_EQ(read(""), std::nullopt);
    EXPECT_EQ(read("plain text"), std::nullopt);
    EXPECT_EQ(read("{\\rt"), std::nullopt);
    EXPECT_EQ(read("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"), std::nullopt);
}

// Excessive nesting refuses the whole document, whereas a broken escape or length only costs the
// part it affects.
TEST(RtfTextTest, CraftedInputStaysBounded)
{
    // Groups nested far deeper than any real document.
    EXPECT_EQ(rtfText("{\\rtf1 " + QByteArray(100000, '{') + "x"), std::nullopt);
    // A parameter too long for any integer, a \bin longer than the file, escapes cut off by
    // the end of the file.
    EXPECT_EQ(read(R"({\rtf1 \fs99999999999999999999 a})"), QStringLiteral("a"));
    // The declared length runs past the end, so the remaining "bc" is swallowed as binary data and
    // only the text before it stays.
    EXPECT_EQ(read("{\\rtf1 a\\bin999999 bc"), QStringLiteral("a"));
    // An escape with no hex digits, like the lone backslash below, adds no character and does not
    // discard the text already read.
    EXPECT_EQ(read("{\\rtf1 a\\'"), QStringLiteral("a"));
    EXPECT_EQ(read("{\\rtf1 a\\"), QStringLiteral("a"));
}

} // namespace
