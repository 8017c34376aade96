#include "storage/markdownfiles.h"

#include "platform/fileattributes.h"
#include "storage/sourceidattribute.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::storage {
namespace {

class MarkdownFilesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

    void writeRaw(const QString &name, const QByteArray &bytes)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir m_dir;
};

TEST_F(MarkdownFilesTest, AtomicWriteReplacesTheWholeTextAsUtf8)
{
    const QString target = path(QStringLiteral("회의.md"));
    ASSERT_TRUE(writeTextFileAtomically(target, QStringLiteral("a much longer first text")).ok());
    ASSERT_TRUE(writeTextFileAtomically(target, QStringLiteral("# 제목\n")).ok());
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QStringLiteral("# 제목\n").toUtf8()); // no byte-order mark
    EXPECT_EQ(readUtf8File(target), QStringLiteral("# 제목\n"));
}

// A link at the path is followed by default (a note the user linked into the notes folder); a
// writer of a file others may plant a link at replaces the link itself and leaves its target.
TEST_F(MarkdownFilesTest, AtomicWriteFollowsALinkOrReplacesItAsAsked)
{
    const struct {
        const char *name;
        LinkAtPath link;
        QByteArray outside; // what the file the link points at holds afterwards
    } cases[] = {
        {"followed", LinkAtPath::followed, "new"},
        {"replaced", LinkAtPath::replaced, "not yours"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString outside = path(QStringLiteral("outside-%1").arg(QLatin1String(c.name)));
        const QString target = path(QStringLiteral("linked-%1.json").arg(QLatin1String(c.name)));
        writeRaw(QFileInfo(outside).fileName(), "not yours");
        ASSERT_TRUE(QFile::link(outside, target));
        ASSERT_TRUE(writeFileAtomically(target, "new", c.link).ok());
        QFile kept(outside);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.outside);
        EXPECT_EQ(QFileInfo(target).isSymLink(), c.link == LinkAtPath::followed);
        EXPECT_EQ(readFileBytes(target), QByteArray("new"));
    }
    // Replacing leaves nothing else beside it, and writes over a plain file as the default does.
    const QString plain = path(QStringLiteral("plain.json"));
    ASSERT_TRUE(writeFileAtomically(plain, "first", LinkAtPath::replaced).ok());
    ASSERT_TRUE(writeFileAtomically(plain, "second", LinkAtPath::replaced).ok());
    EXPECT_EQ(readFileBytes(plain), QByteArray("second"));
    EXPECT_EQ(QDir(m_dir.path()).entryList({QStringLiteral("plain.json*")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("plain.json")});
}

TEST_F(MarkdownFilesTest, AtomicWriteIntoAMissingFolderFailsWithThePath)
{
    const QString target = path(QStringLiteral("missing/x.md"));
    const auto written = writeTextFileAtomically(target, QStringLiteral("x"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().kind(), StorageError::Kind::file);
    EXPECT_EQ(written.error().path(), target);
    EXPECT_FALSE(written.error().description().isEmpty());
}

// A disk that runs out of room while the new text is written, made real with a file size limit
// in a child process: the write fails and the old file stays whole. A text under the write
// buffer's size fails only when the buffer is flushed; a larger one while it is written.
TEST_F(MarkdownFilesTest, AtomicWriteThatRunsOutOfRoomFailsAndKeepsTheOldFile)
{
    constexpr rlim_t roomLeft = 1024;
    for (const qsizetype size : {qsizetype(4000), qsizetype(64000)}) {
        SCOPED_TRACE(size);
        const QString target = path(QStringLiteral("kept.md"));
        const QByteArray old = "# 그대로\n";
        ASSERT_TRUE(writeFileAtomically(target, old).ok());
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Past the limit a write fails with EFBIG instead of ending the process.
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = roomLeft;
            setrlimit(RLIMIT_FSIZE, &limit);
            _exit(writeFileAtomically(target, QByteArray(size, 'x')).ok() ? 1 : 0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut write was reported as written";
        EXPECT_EQ(readFileBytes(target), old);
    }
}

TEST_F(MarkdownFilesTest, ReadRefusesInvalidUtf8AndMissingFiles)
{
    writeRaw(QStringLiteral("latin1.md"), QByteArray("caf\xe9", 4));
    EXPECT_FALSE(readUtf8File(path(QStringLiteral("latin1.md"))).has_value());
    EXPECT_FALSE(readUtf8File(path(QStringLiteral("none.md"))).has_value());
    writeRaw(QStringLiteral("empty.md"), QByteArray());
    EXPECT_EQ(readUtf8File(path(QStringLiteral("empty.md"))), QString());
}

TEST_F(MarkdownFilesTest, FreeNameSkipsTakenNamesButKeepsTheOwnFile)
{
    const QString name = QStringLiteral("T");
    EXPECT_EQ(pickFreeMarkdownFile(m_dir.path(), name), path(QStringLiteral("T.md")));
    writeRaw(QStringLiteral("T.md"), "1");
    QDir(m_dir.path()).mkdir(QStringLiteral("T (2).md")); // a folder takes the name too
    EXPECT_EQ(pickFreeMarkdownFile(m_dir.path(), name), path(QStringLiteral("T (3).md")));
    EXPECT_EQ(pickFreeMarkdownFile(m_dir.path(), name, path(QStringLiteral("T.md"))),
              path(QStringLiteral("T.md")));
    writeRaw(QStringLiteral("T (3).md"), "3");
    EXPECT_EQ(pickFreeMarkdownFile(m_dir.path(), name, path(QStringLiteral("T (3).md"))),
              path(QStringLiteral("T (3).md")));
    // Names are case-sensitive on this file system.
    EXPECT_EQ(pickFreeMarkdownFile(m_dir.path(), QStringLiteral("t")), path(QStringLiteral("t.md")));
}

TEST_F(MarkdownFilesTest, SnapshotGoesToAFreshUppercaseUuidFile)
{
    const QString folder = path(QStringLiteral(".revisions/notes/ABC"));
    const auto snapshot = writeRevisionSnapshot(folder, QStringLiteral("old text"));
    ASSERT_TRUE(snapshot.ok());
    EXPECT_EQ(snapshot->id.size(), 36);
    EXPECT_EQ(snapshot->id, snapshot->id.toUpper());
    EXPECT_EQ(snapshot->path, QDir(folder).filePath(snapshot->id + QStringLiteral(".md")));
    EXPECT_EQ(readUtf8File(snapshot->path), QStringLiteral("old text"));

    writeRaw(QStringLiteral("blocker"), "file, not folder");
    EXPECT_FALSE(writeRevisionSnapshot(path(QStringLiteral("blocker/sub")), QStringLiteral("x")).ok());
}

TEST_F(MarkdownFilesTest, SourceIdAttributeRoundTripsAndSurvivesNoAttribute)
{
    const QString file = path(QStringLiteral("note.md"));
    ASSERT_TRUE(writeTextFileAtomically(file, QStringLiteral("x")).ok());
    EXPECT_FALSE(sourceIdAttribute(file).has_value());
    if (!platform::FileAttributes::set(file, QStringLiteral("probe"), "1"))
        GTEST_SKIP() << "no user attributes on this file system";

    const QString id = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    setSourceIdAttribute(id, file);
    EXPECT_EQ(sourceIdAttribute(file), id);
    setSourceIdAttribute(QStringLiteral("OTHER"), file);
    EXPECT_EQ(sourceIdAttribute(file), QStringLiteral("OTHER"));

    // The atomic replace makes a new inode: the tag has to be set again afterwards.
    ASSERT_TRUE(writeTextFileAtomically(file, QStringLiteral("y")).ok());
    EXPECT_FALSE(sourceIdAttribute(file).has_value());

    platform::FileAttributes::set(file, sourceIdAttributeName, QByteArray("\xff\xfe", 2));
    const auto garbled = sourceIdAttribute(file);
    ASSERT_TRUE(garbled.has_value());
    EXPECT_TRUE(garbled->contains(QChar(QChar::ReplacementCharacter)));

    // A missing file is simply left untagged.
    setSourceIdAttribute(id, path(QStringLiteral("gone.md")));
}

} // namespace
} // namespace quorlin::storage

namespace quorlin::storage {
namespace {

TEST(SameMarkdownTextTest, ComparesNormalForms)
{
    const QString composed = QStringLiteral("한글 메모");
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    ASSERT_NE(composed, decomposed);
    EXPECT_TRUE(sameMarkdownText(composed, decomposed));
    EXPECT_TRUE(sameMarkdownText(QString(), QString()));
    EXPECT_FALSE(sameMarkdownText(composed, composed + QLatin1Char(' ')));
}

} // namespace
} // namespace quorlin::storage
