/*
 * Checks, from tables of paths, how a file's extension is cut out of its path and which of the
 * PDF, plain text and image families it then falls into.
 */
#include "storage/filetypes.h"

#include <gtest/gtest.h>

using namespace quorlin::storage;

namespace {

TEST(FileTypesTest, ExtensionIsWhatFollowsTheLastDotOfTheName)
{
    // A dot in a folder name, a leading dot or a trailing one yields no extension, while a closing
    // slash is ignored, so a folder such as Notes.rtfd/ still has one.
    const struct {
        const char *path;
        const char *extension;
    } cases[] = {
        {"/a/report.PDF", "PDF"}, {"archive.tar.gz", "gz"}, {"/a.b/noext", ""},
        {".bashrc", ""},          {"/x/.hidden.md", "md"},  {"trailing.", ""},
        {"/x/Notes.rtfd/", "rtfd"}, {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pathExtension(QString::fromLatin1(c.path)), QString::fromLatin1(c.extension))
            << c.path;
}

TEST(FileTypesTest, FamiliesIgnoreLetterCase)
{
    // A path may belong to no family, as csv and docx show. Only the last extension counts:
    // h.pdf.txt is text, and a bare "pdf" is nothing.
    const struct {
        const char *path;
        bool pdf, text, image;
    } cases[] = {
        {"a.pdf", true, false, false},    {"A.PDF", true, false, false},
        {"b.txt", false, true, false},    {"B.MD", false, true, false},
        {"c.Markdown", false, true, false}, {"main.cpp", false, true, false},
        {"d.png", false, false, true},    {"D.JPEG", false, false, true},
        {"e.HEIC", false, false, true},   {"f.csv", false, false, false},
        {"g.docx", false, false, false},  {"pdf", false, false, false},
        {"h.pdf.txt", false, true, false},
    };
    for (const auto &c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(isPdfFile(path), c.pdf) << c.path;
        EXPECT_EQ(isPlainTextFile(path), c.text) << c.path;
        EXPECT_EQ(isImageFile(path), c.image) << c.path;
    }
}

} // namespace
