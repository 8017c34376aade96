#include "storage/wikifolders.h"
#include "support/casenames.h"
#include "wikifixture.h"

#include <gtest/gtest.h>

namespace quorlin::storage {
namespace {

class WikiFoldersTest : public test::WikiStoreTest {
protected:
    Wiki writtenPage(const QString &id, const QString &title, const QString &text,
                     const std::optional<QString> &folder = std::nullopt)
    {
        Wiki wiki = page(id, title);
        wiki.folder = folder;
        save(wiki);
        EXPECT_TRUE(repository().writeMarkdown(text, wiki, WikiRevisionReason::resynthesis).ok());
        return wiki;
    }

    Result<void, StorageError> move(Wiki &wiki, const std::optional<QString> &folder)
    {
        return WikiFolders(repository()).setFolder(folder, wiki);
    }

    QStringList folders()
    {
        QStringList names =
            queue().read([](SqlConnection &db) { return WikiFolders::distinctFolders(db); }).valueOr({});
        names.sort();
        return names;
    }

    bool folderOnDisk(const QString &name)
    {
        return QFileInfo(QDir(locations().wikiDirectory()).filePath(name)).isDir();
    }
};

TEST_F(WikiFoldersTest, MovingAPageMovesItsFileAndTidiesTheOldFolder)
{
    Wiki wiki = writtenPage(QStringLiteral("w"), QStringLiteral("Topic"), QStringLiteral("본문"),
                            QStringLiteral("Old"));
    ASSERT_TRUE(move(wiki, QStringLiteral("  a:b\t")).ok());
    EXPECT_EQ(wiki.folder, QStringLiteral("a:b"));
    EXPECT_EQ(wiki.markdownPath, QStringLiteral("wiki/a b/Topic.md"));
    EXPECT_EQ(textAt(*wiki.markdownPath), QStringLiteral("본문"));
    EXPECT_FALSE(exists(QStringLiteral("wiki/Old/Topic.md")));
    EXPECT_FALSE(folderOnDisk(QStringLiteral("Old")));
    EXPECT_EQ(stored(wiki.id), wiki);
    EXPECT_EQ(folders(), QStringList{QStringLiteral("a:b")});

    // Out of every folder; the emptied "a b" goes although its page stored "a:b".
    ASSERT_TRUE(move(wiki, QStringLiteral(" ")).ok());
    EXPECT_EQ(wiki.folder, std::nullopt);
    EXPECT_EQ(wiki.markdownPath, QStringLiteral("wiki/Topic.md"));
    EXPECT_FALSE(folderOnDisk(QStringLiteral("a b")));
}

TEST_F(WikiFoldersTest, MovingToTheSameFolderChangesNothing)
{
    Wiki wiki = writtenPage(QStringLiteral("w"), QStringLiteral("Topic"), QStringLiteral("x"),
                            QStringLiteral("R"));
    const Wiki before = *stored(wiki.id);
    ASSERT_TRUE(move(wiki, QStringLiteral(" R ")).ok());
    Wiki loose = writtenPage(QStringLiteral("l"), QStringLiteral("Loose"), QStringLiteral("y"));
    const Wiki looseBefore = *stored(loose.id);
    ASSERT_TRUE(move(loose, QStringLiteral("\t")).ok());
    EXPECT_EQ(stored(wiki.id), before);
    EXPECT_EQ(wiki, before);
    EXPECT_EQ(stored(loose.id), looseBefore);
}

TEST_F(WikiFoldersTest, MissingOrUnreadableFileMovesTheRowOnly)
{
    Wiki missing = page(QStringLiteral("m"), QStringLiteral("Missing"));
    missing.markdownPath = QStringLiteral("wiki/Missing.md");
    save(missing);
    Wiki broken = page(QStringLiteral("b"), QStringLiteral("Broken"));
    broken.markdownPath = QStringLiteral("wiki/Broken.md");
    save(broken);
    putFile(*broken.markdownPath, QByteArray("\xc3\x28", 2));

    for (Wiki *wiki : {&missing, &broken}) {
        const QDateTime before = wiki->updatedAt;
        ASSERT_TRUE(move(*wiki, QStringLiteral("R")).ok());
        EXPECT_EQ(wiki->folder, QStringLiteral("R"));
        EXPECT_GT(wiki->updatedAt, before);
        EXPECT_EQ(stored(wiki->id), *wiki);
    }
    EXPECT_EQ(broken.markdownPath, QStringLiteral("wiki/Broken.md"));
    EXPECT_TRUE(exists(QStringLiteral("wiki/Broken.md")));
}

TEST_F(WikiFoldersTest, MoveIntoAFolderWithTheSameNameTakesTheNextFreeName)
{
    writtenPage(QStringLiteral("a"), QStringLiteral("Topic"), QStringLiteral("A"), QStringLiteral("R"));
    Wiki b = writtenPage(QStringLiteral("b"), QStringLiteral("Topic"), QStringLiteral("B"));
    ASSERT_TRUE(move(b, QStringLiteral("R")).ok());
    EXPECT_EQ(b.markdownPath, QStringLiteral("wiki/R/Topic (2).md"));
    EXPECT_EQ(textAt(QStringLiteral("wiki/R/Topic.md")), QStringLiteral("A"));
    EXPECT_EQ(textAt(*b.markdownPath), QStringLiteral("B"));
}

TEST_F(WikiFoldersTest, FailedSaveRemovesTheNewFileAndKeepsTheOld)
{
    Wiki wiki = writtenPage(QStringLiteral("w"), QStringLiteral("Topic"), QStringLiteral("text"));
    const Wiki before = wiki;
    refuse(QStringLiteral("UPDATE"), QStringLiteral("wiki"));
    EXPECT_FALSE(move(wiki, QStringLiteral("R")).ok());
    EXPECT_EQ(wiki, before);
    EXPECT_EQ(stored(wiki.id), before);
    EXPECT_FALSE(exists(QStringLiteral("wiki/R/Topic.md")));
    EXPECT_EQ(textAt(QStringLiteral("wiki/Topic.md")), QStringLiteral("text"));
}

TEST_F(WikiFoldersTest, RenameAndRemoveFolders)
{
    Wiki a = writtenPage(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("Old"));
    Wiki b = writtenPage(QStringLiteral("b"), QStringLiteral("B"), QStringLiteral("b"), QStringLiteral("Old"));
    writtenPage(QStringLiteral("c"), QStringLiteral("C"), QStringLiteral("c"), QStringLiteral("Older"));

    ASSERT_TRUE(WikiFolders(repository()).renameFolder(QStringLiteral("Old"), QStringLiteral("Old")).ok());
    EXPECT_EQ(folders(), (QStringList{QStringLiteral("Old"), QStringLiteral("Older")}));
    ASSERT_TRUE(WikiFolders(repository()).renameFolder(QStringLiteral("Old"), QStringLiteral(" New ")).ok());
    EXPECT_EQ(folders(), (QStringList{QStringLiteral("New"), QStringLiteral("Older")}));
    EXPECT_EQ(textAt(QStringLiteral("wiki/New/A.md")), QStringLiteral("a"));
    EXPECT_EQ(textAt(QStringLiteral("wiki/New/B.md")), QStringLiteral("b"));
    EXPECT_FALSE(folderOnDisk(QStringLiteral("Old")));

    ASSERT_TRUE(WikiFolders(repository()).removeFolder(QStringLiteral("New")).ok());
    EXPECT_EQ(folders(), QStringList{QStringLiteral("Older")});
    EXPECT_EQ(stored(QStringLiteral("a"))->markdownPath, QStringLiteral("wiki/A.md"));
    EXPECT_EQ(stored(QStringLiteral("b"))->folder, std::nullopt);
    EXPECT_TRUE(exists(QStringLiteral("wiki/Older/C.md")));
}

TEST_F(WikiFoldersTest, RefusedFolderNamesMoveNothing)
{
    Wiki a = writtenPage(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("a"), QStringLiteral("Old"));
    const Wiki before = *stored(a.id);
    using P = WikiFolderNameProblem;
    const struct {
        const char16_t *name;
        std::optional<P> problem; // for rename; a blank name is none (no folder) for a move
    } cases[] = {
        {u"", P::empty},         {u" \t", P::empty},      {u".", P::dotName},
        {u" .. ", P::dotName},   {u".hidden", P::leadingDot}, {u"a/b", P::separator},
        {u"/", P::separator},    {u"a\\b", P::separator}, {u"a\nb", P::lineOrNul},
        {u"a\rb", P::lineOrNul}, {u"a\u2028b", P::lineOrNul}, {u"위키\n", P::lineOrNul},
    };
    for (const auto &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        SCOPED_TRACE(name.toStdString());
        auto renamed = WikiFolders(repository()).renameFolder(QStringLiteral("Old"), name);
        ASSERT_FALSE(renamed.ok());
        EXPECT_EQ(renamed.error().kind(), StorageError::Kind::folderName);
        EXPECT_EQ(renamed.error().folderNameProblem(), *c.problem);
        EXPECT_EQ(renamed.error().description(), wikiFolderNameMessage(*c.problem));
        if (*c.problem != P::empty) {
            Wiki page = *stored(a.id);
            auto moved = move(page, name);
            ASSERT_FALSE(moved.ok());
            EXPECT_EQ(moved.error().folderNameProblem(), *c.problem);
            EXPECT_EQ(page, before);
        }
        EXPECT_EQ(stored(a.id), before);
        EXPECT_EQ(folders(), QStringList{QStringLiteral("Old")});
        EXPECT_EQ(textAt(QStringLiteral("wiki/Old/A.md")), QStringLiteral("a"));
    }
    // A null NUL inside the name, which a char16_t literal cannot hold.
    QString withNul = QStringLiteral("a");
    withNul.append(QChar(0));
    EXPECT_EQ(wikiFolderNameProblem(withNul), P::lineOrNul);
    // A name with dots inside, and blanks around it, is fine.
    ASSERT_TRUE(WikiFolders(repository()).renameFolder(QStringLiteral("Old"), QStringLiteral(" v1.2 ")).ok());
    EXPECT_EQ(folders(), QStringList{QStringLiteral("v1.2")});
}

TEST_F(WikiFoldersTest, OnlyUnusedFoldersWithNothingButDsStoreAreRemoved)
{
    Wiki named = page(QStringLiteral("n"), QStringLiteral("N"));
    named.folder = QStringLiteral("Kept");
    save(named);
    putFile(QStringLiteral("wiki/Unused/.DS_Store"), "x");
    putFile(QStringLiteral("wiki/Busy/notes.txt"), "x");
    QDir().mkpath(dataPath(QStringLiteral("wiki/Kept")));
    QDir().mkpath(dataPath(QStringLiteral("wiki/Empty")));
    putFile(QStringLiteral("wiki/Loose.md"), "x");

    WikiFolders(repository()).removeEmptyFolders();
    EXPECT_FALSE(folderOnDisk(QStringLiteral("Unused")));
    EXPECT_FALSE(folderOnDisk(QStringLiteral("Empty")));
    EXPECT_TRUE(folderOnDisk(QStringLiteral("Busy")));
    EXPECT_TRUE(folderOnDisk(QStringLiteral("Kept")));
    EXPECT_TRUE(exists(QStringLiteral("wiki/Loose.md")));
}

TEST_F(WikiFoldersTest, StartUpRenamesFilesAfterTheirTitles)
{
    struct Case {
        const char *id;
        const char *title;
        const char *file;     // stored path, created unless missing
        bool missing;
        const char *expected; // stored path afterwards
    };
    const Case cases[] = {
        {"renamed", "New Title", "wiki/Old Name.md", false, "wiki/New Title.md"},
        {"foldered", "Plan", "wiki/plan-old.md", false, "wiki/R/Plan.md"},
        {"right", "Right", "wiki/Right.md", false, "wiki/Right.md"},
        {"blank", "//", "wiki/blank.md", false, "wiki/blank.md"},
        {"gone", "Gone", "wiki/gone-old.md", true, "wiki/gone-old.md"},
    };
    for (const Case &c : cases) {
        Wiki wiki = page(QLatin1String(c.id), QString::fromUtf8(c.title));
        wiki.markdownPath = QLatin1String(c.file);
        if (QLatin1String(c.id) == QLatin1String("foldered"))
            wiki.folder = QStringLiteral("R");
        save(wiki);
        if (!c.missing)
            putFile(QLatin1String(c.file), QByteArray(c.id));
    }
    WikiFolders(repository()).renameFilesByTitle();
    for (const Case &c : cases) {
        const Wiki wiki = *stored(QLatin1String(c.id));
        EXPECT_EQ(wiki.markdownPath, QLatin1String(c.expected)) << c.id;
        if (!c.missing) {
            EXPECT_EQ(textAt(QLatin1String(c.expected)), QLatin1String(c.id));
        }
        if (QLatin1String(c.file) != QLatin1String(c.expected)) {
            EXPECT_FALSE(exists(QLatin1String(c.file))) << c.id;
            EXPECT_GT(wiki.updatedAt, at(0));
        } else {
            EXPECT_EQ(wiki.updatedAt, at(0)) << c.id;
        }
    }
}

TEST_F(WikiFoldersTest, StartUpRenameKeepsTheOldFileWhenTheRowCannotFollow)
{
    Wiki wiki = page(QStringLiteral("w"), QStringLiteral("Fresh"));
    wiki.markdownPath = QStringLiteral("wiki/Stale.md");
    save(wiki);
    putFile(*wiki.markdownPath, "text");
    refuse(QStringLiteral("UPDATE"), QStringLiteral("wiki"));
    WikiFolders(repository()).renameFilesByTitle();
    EXPECT_EQ(textAt(QStringLiteral("wiki/Stale.md")), QStringLiteral("text"));
    EXPECT_FALSE(exists(QStringLiteral("wiki/Fresh.md")));
    EXPECT_EQ(stored(wiki.id), wiki);
}

// A copy of the page read before the page changed (a rebuild, a hand edit): moving it writes
// only the placement, and the file moved is the one the row names now.
struct StaleCopyMoveCase {
    const char *name;
    bool copyBeforeFirstText; // the copy was read before the page had any text
    bool fileReadable;
    const char *expectedPath;
    friend void PrintTo(const StaleCopyMoveCase &c, std::ostream *out) { *out << c.name; }
};

class WikiFolderMoveOfStaleCopyTest : public WikiFoldersTest,
                                      public ::testing::WithParamInterface<StaleCopyMoveCase> {};

TEST_P(WikiFolderMoveOfStaleCopyTest, KeepsWhatTheRowHoldsNow)
{
    const StaleCopyMoveCase &c = GetParam();
    Wiki wiki = page(QStringLiteral("w"), QStringLiteral("Topic"));
    save(wiki);
    if (!c.copyBeforeFirstText) {
        ASSERT_TRUE(repository()
                        .writeMarkdown(QStringLiteral("손으로 고친 글"), wiki, WikiRevisionReason::edit, true)
                        .ok());
    }
    const Wiki staleCopy = wiki;

    // The rebuild since: new text and status, the edited flag cleared, a new summary and note.
    Wiki now = *stored(wiki.id);
    now.markdownEdited = false;
    ASSERT_TRUE(repository().writeMarkdown(QStringLiteral("다시 만든 글"), now, WikiRevisionReason::resynthesis).ok());
    now.summary = QStringLiteral("새 요약");
    now.markdownError = QStringLiteral("일부만 정리했어요");
    ASSERT_TRUE(queue().write([&](SqlConnection &db) {
        WikiRepository::updateColumns(db, now, {Wiki::Columns::summary, Wiki::Columns::markdownError,
                                                Wiki::Columns::markdownEdited});
    }).ok());
    if (!c.fileReadable)
        putFile(*now.markdownPath, QByteArray("\xc3\x28", 2));
    const Wiki before = *stored(wiki.id);
    ASSERT_FALSE(before.markdownEdited);

    Wiki moving = staleCopy;
    ASSERT_TRUE(move(moving, QStringLiteral("R")).ok());

    const std::optional<Wiki> after = stored(wiki.id);
    ASSERT_TRUE(after);
    // Field by field first, for a readable failure; then the whole row.
    EXPECT_EQ(after->markdownPath, QString::fromUtf8(c.expectedPath));
    EXPECT_EQ(after->markdownEdited, before.markdownEdited);
    EXPECT_EQ(after->markdownStatus, before.markdownStatus);
    EXPECT_EQ(after->summary, before.summary);
    EXPECT_EQ(after->markdownVersion, before.markdownVersion);
    Wiki expected = before;
    expected.folder = QStringLiteral("R");
    expected.markdownPath = QString::fromUtf8(c.expectedPath);
    expected.updatedAt = after->updatedAt;
    EXPECT_EQ(*after, expected);
    EXPECT_EQ(moving, *after);
    if (c.fileReadable) {
        EXPECT_EQ(textAt(*after->markdownPath), QStringLiteral("다시 만든 글"));
        EXPECT_FALSE(exists(*before.markdownPath));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WikiFolderMoveOfStaleCopyTest,
    ::testing::Values(StaleCopyMoveCase{"copy of the hand edit, file moves", false, true, "wiki/R/Topic.md"},
                      StaleCopyMoveCase{"copy from before the first text, file moves", true, true,
                                        "wiki/R/Topic.md"},
                      StaleCopyMoveCase{"copy of the hand edit, unreadable file stays", false, false,
                                        "wiki/Topic.md"}),
    quorlin::test::CaseNames());

TEST_F(WikiFoldersTest, MovingAPageWithoutARowFailsAndBringsNothingBack)
{
    Wiki gone = page(QStringLiteral("g"), QStringLiteral("Gone"));
    const Wiki before = gone;
    EXPECT_FALSE(move(gone, QStringLiteral("R")).ok());
    EXPECT_EQ(gone, before);
    EXPECT_EQ(stored(gone.id), std::nullopt);
}

} // namespace
} // namespace quorlin::storage
