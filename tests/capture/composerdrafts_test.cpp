/*
 * Tests a store of unsent composer drafts held by string key: which calls count as a change, what
 * a read leaves behind, and how drafts pass to and from their session form. The store tells of
 * changes in two ways, through one callback and through the changed signal, and the tests watch
 * them apart because a restore uses the signal alone. Drafts leave through sessionDrafts and come
 * back through restore, which replaces what was held and checks the attachments against files on
 * disk.
 */
#include "capture/composerdrafts.h"

#include "support/logcapture.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using quorlin::capture::ComposerDrafts;
using quorlin::capture::SessionDraft;

namespace {

const QString key = QStringLiteral("FFFFFFFF-FFFF-4FFF-8FFF-FFFFFFFFFFF6");

class ComposerDraftsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // GoogleTest builds a new fixture for each test, so the counter starts at 0 and counts
        // this store's callbacks alone.
        drafts.setOnChange([this] { ++changes; });
    }

    // Leaves an empty file behind, closed when QFile goes out of scope. That is enough for
    // restore, which asks for no content.
    QString makeFile(const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    QTemporaryDir dir;
    ComposerDrafts drafts;
    int changes = 0;
};

// Each case: what was stored before, the call, whether onChange ran and whether content remains.
struct SetterCase {
    const char *name;
    // An empty function means the case starts from an empty store.
    std::function<void(ComposerDrafts &)> before;
    std::function<void(ComposerDrafts &)> call;
    int changes;
    // Apart from the change count on purpose: a folder alone is stored and counted as 1 change,
    // yet is no content.
    bool hasContent;
};

TEST_F(ComposerDraftsTest, SettersStoreOnlyRealChanges)
{
    const QUrl attachment = QUrl::fromLocalFile(QStringLiteral("/tmp/scan.png"));
    const SetterCase cases[] = {
        {"text on a new key", {}, [](auto &d) { d.setText(key, QStringLiteral("회의")); }, 1, true},
        {"same text twice", [](auto &d) { d.setText(key, QStringLiteral("a")); },
         [](auto &d) { d.setText(key, QStringLiteral("a")); }, 0, true},
        {"blank text", {}, [](auto &d) { d.setText(key, QStringLiteral(" \n\u3000\t")); }, 1, false},
        {"quoteCleared false on a new key", {}, [](auto &d) { d.setQuoteCleared(key, false); }, 1,
         false},
        {"folder alone", {}, [](auto &d) { d.setFolder(key, QStringLiteral("Projects")); }, 1, false},
        {"same folder", [](auto &d) { d.setFolder(key, QStringLiteral("P")); },
         [](auto &d) { d.setFolder(key, QStringLiteral("P")); }, 0, false},
        {"one attachment, empty text", {},
         [attachment](auto &d) { d.setAttachments(key, {attachment}); }, 1, true},
        {"remove a missing key", {}, [](auto &d) { d.removeDraft(key); }, 0, false},
        {"remove a stored key", [](auto &d) { d.setText(key, QStringLiteral("a")); },
         [](auto &d) { d.removeDraft(key); }, 1, false},
    };
    for (const SetterCase &c : cases) {
        SCOPED_TRACE(c.name);
        ComposerDrafts fresh;
        int count = 0;
        // Calling an empty std::function throws, so cases without a first step must skip it.
        if (c.before)
            c.before(fresh);
        // Set after the first step, so its change is not counted: "same text twice" expects 0, not
        // 1.
        fresh.setOnChange([&count] { ++count; });
        c.call(fresh);
        EXPECT_EQ(count, c.changes);
        EXPECT_EQ(fresh.hasContent(key), c.hasContent);
    }
}

TEST_F(ComposerDraftsTest, ReadingAMissingDraftStoresNothing)
{
    QSignalSpy spy(&drafts, &ComposerDrafts::changed);
    EXPECT_EQ(drafts.draft(key), ComposerDrafts::Draft());
    // The session form leaves out drafts without content, so this check alone would miss an empty
    // entry; the two counters below check that the read announced nothing.
    EXPECT_TRUE(drafts.sessionDrafts().isEmpty());
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(ComposerDraftsTest, SessionFormKeepsDraftsWithContentWithoutTheirFolder)
{
    const QString scan = makeFile(QStringLiteral("scan 회의.png"));
    // Whitespace alone is no content, so this key is missing from the expected map, while "typed"
    // keeps its outer spaces untrimmed.
    drafts.setText(QStringLiteral("blank"), QStringLiteral("  \n"));
    drafts.setText(QStringLiteral("typed"), QStringLiteral("  메모 "));
    drafts.setFolder(QStringLiteral("typed"), QStringLiteral("Projects"));
    drafts.setQuoteCleared(QStringLiteral("typed"), true);
    drafts.setAttachments(QStringLiteral("attached"), {QUrl::fromLocalFile(scan)});

    const QMap<QString, SessionDraft> stored = drafts.sessionDrafts();
    const QMap<QString, SessionDraft> expected{
        {QStringLiteral("typed"), SessionDraft{QStringLiteral("  메모 "), {}, true}},
        {QStringLiteral("attached"), SessionDraft{QString(), {scan}, false}},
    };
    EXPECT_EQ(stored, expected);
}

TEST_F(ComposerDraftsTest, RestoreDropsMissingFilesAndCallsNoChangeHandler)
{
    const QString kept = makeFile(QStringLiteral("kept.png"));
    const QString deleted = dir.filePath(QStringLiteral("deleted.png"));
    drafts.setText(QStringLiteral("old"), QStringLiteral("replaced"));
    // The setText above already raised the counter.
    changes = 0;
    QSignalSpy spy(&drafts, &ComposerDrafts::changed);
    quorlin::test::LogCapture log;

    // The missing file comes first, so dropping it must not cost the one after it.
    drafts.restore({{key, SessionDraft{QStringLiteral("text"), {deleted, kept}, true}}});

    // A lost attachment is said once in the log, never silently.
    EXPECT_EQ(log.count(QStringLiteral("[Quorlin] A draft's attachment is gone and was dropped: ")
                        + deleted),
              1);
    EXPECT_EQ(drafts.attachmentPaths(), QSet<QString>{kept});
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(spy.count(), 1);
    const ComposerDrafts::Draft restored = drafts.draft(key);
    EXPECT_EQ(restored.text, QStringLiteral("text"));
    EXPECT_EQ(restored.attachments, QList<QUrl>{QUrl::fromLocalFile(kept)});
    EXPECT_TRUE(restored.quoteCleared);
    EXPECT_FALSE(restored.folder.has_value());
    EXPECT_FALSE(drafts.hasContent(QStringLiteral("old")));

    // The list still names the deleted file, but after dropping it the result equals what is held.
    drafts.restore({{key, SessionDraft{QStringLiteral("text"), {deleted, kept}, true}}});
    EXPECT_EQ(spy.count(), 1); // the same drafts again: no announcement
}

} // namespace
