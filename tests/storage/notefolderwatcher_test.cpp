#include "storage/notefolderwatcher.h"

#include "storage/appdatabase.h"
#include "support/datarootfixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace quorlin::storage {
namespace {

// Generous: these only bound how long a broken watcher makes the test hang.
constexpr int patienceMs = 10000;

class NoteFolderWatcherTest : public test::DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_watcher = std::make_unique<NoteFolderWatcher>(locations().notesDirectory(), [this] { ++m_runs; });
    }

    QString notes(const QString &relative = QString())
    {
        return relative.isEmpty() ? locations().notesDirectory()
                                  : QDir(locations().notesDirectory()).filePath(relative);
    }

    bool waitForRuns(int runs)
    {
        return QTest::qWaitFor([&] { return m_runs >= runs && !m_watcher->isChangePending(); },
                               patienceMs);
    }

    int m_runs = 0;
    std::unique_ptr<NoteFolderWatcher> m_watcher;
};

TEST_F(NoteFolderWatcherTest, ABurstOfChangesRunsTheActionOnce)
{
    for (int i = 0; i < 20; ++i)
        m_watcher->scheduleChange();
    EXPECT_TRUE(m_watcher->isChangePending());
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(m_runs, 1);
}

TEST_F(NoteFolderWatcherTest, WatchesTheNotesTreeAsFoldersComeAndGo)
{
    QDir().mkpath(notes(QStringLiteral("Old/Deep")));
    m_watcher->start();
    m_watcher->start(); // a second start changes nothing
    EXPECT_TRUE(m_watcher->isWatching());
    EXPECT_EQ(m_watcher->watchedDirectories(),
              (QStringList{notes(), notes(QStringLiteral("Old")), notes(QStringLiteral("Old/Deep"))}));

    ASSERT_TRUE(QDir().mkpath(notes(QStringLiteral("Work"))));
    ASSERT_TRUE(QDir(notes(QStringLiteral("Old"))).removeRecursively());
    ASSERT_TRUE(waitForRuns(1));
    EXPECT_EQ(m_watcher->watchedDirectories(),
              (QStringList{notes(), notes(QStringLiteral("Work"))}));

    // A file appearing in the new sub-folder is noticed too.
    const int before = m_runs;
    QFile file(notes(QStringLiteral("Work/Note.md")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_TRUE(waitForRuns(before + 1));
}

TEST_F(NoteFolderWatcherTest, StartCreatesAMissingNotesFolder)
{
    ASSERT_TRUE(QDir(notes()).removeRecursively());
    m_watcher->start();
    EXPECT_TRUE(QFileInfo(notes()).isDir());
    EXPECT_TRUE(m_watcher->isWatching());
}

} // namespace
} // namespace quorlin::storage
