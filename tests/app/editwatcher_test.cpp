/*
 * Tests the watcher that notices when tracked files get a later modification date, and the prompt
 * that asks what to do about each changed one. Dates are set by hand on files in a temporary
 * directory, so a save is simulated without waiting. The watcher compares dates when asked or
 * after the application becomes active, and keeps the changed ids until they are answered. The
 * prompt reads and shrinks that same list, and the second fixture gives it in-memory services in
 * place of storage and a regeneration queue.
 */
#include "app/changedoriginalprompt.h"
#include "app/editwatcher.h"
#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "support/eventpolls.h"

#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QPromise>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace quorlin::app {
namespace {

// Tests express file dates as offsets from this fixed instant, so results do not depend on the
// clock or on how fast saves follow each other.
const QDateTime start(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc());

class EditWatcherTest : public ::testing::Test {
protected:
    // Creates a file dated exactly `start` and returns its path. It returns a value, so it has to
    // use EXPECT_TRUE: the ASSERT macros work only in functions returning void.
    QString original(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("원본");
        file.close();
        // Must follow close(): flushing the buffered text later would replace the chosen date with
        // the current time.
        setModified(path, start);
        return path;
    }
    // ReadWrite opens the file without truncating it, and setFileTime needs an open file. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    static void setModified(const QString &path, const QDateTime &when)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
    }

    QTemporaryDir m_dir;
    EditWatcher m_watcher;
};

TEST_F(EditWatcherTest, OnlyAStrictlyLaterSaveIsReportedAndOnlyOnce)
{
    const QString a = original(QStringLiteral("a.txt"));
    const QString b = original(QStringLiteral("b.txt"));
    m_watcher.track(QStringLiteral("A"), a);
    m_watcher.track(QStringLiteral("B"), b);

    m_watcher.checkForChanges();
    EXPECT_TRUE(m_watcher.changedSourceIds().isEmpty()) << "an equal date is no change";

    // Two memos saved while away, B's twice: both reported, in tracking order, once each.
    setModified(b, start.addSecs(60));
    setModified(b, start.addSecs(120));
    setModified(a, start.addSecs(30));
    m_watcher.checkForChanges();
    EXPECT_EQ(m_watcher.changedSourceIds(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));

    // Saved again before answering: no second entry; the baseline moved to the newer date.
    setModified(a, start.addSecs(90));
    m_watcher.checkForChanges();
    EXPECT_EQ(m_watcher.changedSourceIds().count(QStringLiteral("A")), 1);

    m_watcher.acknowledge(QStringLiteral("A"));
    // An id that was never tracked must be accepted without disturbing B, which is still waiting.
    m_watcher.acknowledge(QStringLiteral("unknown"));
    m_watcher.checkForChanges();
    EXPECT_EQ(m_watcher.changedSourceIds(), QStringList{QStringLiteral("B")}) << "the same save reported twice";

    // An earlier date changes nothing; a later one after the answer reports again.
    setModified(a, start);
    m_watcher.checkForChanges();
    EXPECT_EQ(m_watcher.changedSourceIds(), QStringList{QStringLiteral("B")});
    setModified(a, start.addSecs(600));
    m_watcher.checkForChanges();
    // A was tracked first but now comes last: B was never answered and keeps its place, while A is
    // appended as a new report.
    EXPECT_EQ(m_watcher.changedSourceIds(), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
}

TEST_F(EditWatcherTest, AMissingFileKeepsItsBaseline)
{
    const QString a = original(QStringLiteral("a.txt"));
    m_watcher.track(QStringLiteral("A"), a);
    // Renaming keeps the modification date, so the file comes back dated `start`, equal to its
    // baseline. Had the failed check dropped the baseline, the return would look like a change.
    ASSERT_TRUE(QFile::rename(a, a + QStringLiteral(".away")));
    m_watcher.checkForChanges();
    EXPECT_TRUE(m_watcher.changedSourceIds().isEmpty());
    ASSERT_TRUE(QFile::rename(a + QStringLiteral(".away"), a));
    m_watcher.checkForChanges();
    EXPECT_TRUE(m_watcher.changedSourceIds().isEmpty()) << "restored unchanged";
    setModified(a, start.addSecs(5));
    m_watcher.checkForChanges();
    EXPECT_EQ(m_watcher.changedSourceIds(), QStringList{QStringLiteral("A")});

    // Unreadable when tracked: its first readable date counts as a change.
    const QString later = m_dir.filePath(QStringLiteral("later.txt"));
    m_watcher.track(QStringLiteral("L"), later);
    m_watcher.checkForChanges();
    // The new file is dated `start`, no later than the other files' first baseline, yet L is
    // reported because it had no date when tracked. A is still unanswered, so it stays ahead of L.
    original(QStringLiteral("later.txt"));
    m_watcher.checkForChanges();
    EXPECT_EQ(m_watcher.changedSourceIds(), (QStringList{QStringLiteral("A"), QStringLiteral("L")}));
}

TEST_F(EditWatcherTest, ActivationChecksAfterwardsOnceObserving)
{
    const QString a = original(QStringLiteral("a.txt"));
    m_watcher.track(QStringLiteral("A"), a);
    setModified(a, start.addSecs(1));
    m_watcher.startObserving();
    // A repeated call must be harmless: observing stays on and A still ends up in the list once.
    m_watcher.startObserving();
    EXPECT_TRUE(m_watcher.isObserving());
    // The platform reports activation through this signal; offscreen it is emitted by hand.
    ASSERT_TRUE(QMetaObject::invokeMethod(qGuiApp, "applicationStateChanged",
                                          Q_ARG(Qt::ApplicationState, Qt::ApplicationActive)));
    // The signal is delivered directly on this thread, so its slots have already run here. An
    // empty list shows the check was put off to the event loop, which the next line runs.
    EXPECT_TRUE(m_watcher.changedSourceIds().isEmpty()) << "checked inside the notification";
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !m_watcher.changedSourceIds().isEmpty(); }));
    EXPECT_EQ(m_watcher.changedSourceIds(), QStringList{QStringLiteral("A")});
}

class ChangedOriginalPromptTest : public EditWatcherTest {
protected:
    // The lambdas capture the fixture and read its members at call time, so a test can change
    // m_hasQueue after building the prompt. The fixture must outlive the prompt.
    ChangedOriginalPrompt::Services services()
    {
        ChangedOriginalPrompt::Services made;
        // An id missing from the hash yields an empty optional, which stands for a memo that
        // cannot be found.
        made.readMemo = [this](const QString &id) { return m_memos.value(id); };
        made.regenerate = [this](const QString &id) -> std::optional<QFuture<void>> {
            if (!m_hasQueue)
                return std::nullopt;
            // Recorded only past the queue check, so m_regenerated lists accepted requests, not
            // refused ones.
            m_regenerated.append(id);
            return m_promise.future();
        };
        return made;
    }
    // Leaves the ids pending in the given order. Tracking must come before the date moves to start
    // + 1 s; otherwise the later date would become the baseline and nothing would be reported.
    void report(const QStringList &ids)
    {
        for (const QString &id : ids) {
            const QString path = original(id + QStringLiteral(".txt"));
            m_watcher.track(id, path);
            setModified(path, start.addSecs(1));
        }
        m_watcher.checkForChanges();
    }

    QHash<QString, std::optional<storage::Source>> m_memos;
    bool m_hasQueue = true;
    QStringList m_regenerated;
    // Shared by all accepted requests; the test decides when the regeneration finishes.
    QPromise<void> m_promise;
};

TEST_F(ChangedOriginalPromptTest, TextsNameTheMemoAndWarnAboutHandEdits)
{
    storage::Source plain;
    plain.id = QStringLiteral("P");
    plain.title = QStringLiteral("회의록");
    // Copying keeps the title, so the two memos differ only in id and the hand-edit flag, and the
    // flag alone explains the different message.
    storage::Source edited = plain;
    edited.id = QStringLiteral("E");
    edited.markdownEdited = true;
    m_memos.insert(QStringLiteral("P"), plain);
    m_memos.insert(QStringLiteral("E"), edited);
    ChangedOriginalPrompt prompt(m_watcher, services());

    struct Case {
        const char *id;
        const char16_t *message;
        bool destructive;
    } cases[] = {
        {"P", u"‘회의록’의 원본 파일이 바뀌었어요. 수정본으로 정리본을 다시 만들까요?", false},
        {"E",
         u"‘회의록’의 원본 파일이 바뀌었어요. 직접 수정한 정리본이 있어, 다시 만들면 그 내용을 "
         u"덮어써요. (이전 버전은 갱신 이력에서 되돌릴 수 있어요.)",
         true},
        {"gone", u"‘이 메모’의 원본 파일이 바뀌었어요. 수정본으로 정리본을 다시 만들까요?", false},
    };
    // "gone" is not in m_memos, so it exercises the fallback wording used in place of a title,
    // without the overwrite warning.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        const auto text = prompt.text(QString::fromLatin1(c.id));
        EXPECT_EQ(text.title, QStringLiteral("원본이 수정되었어요"));
        EXPECT_EQ(text.message, QString::fromUtf16(c.message));
        EXPECT_EQ(text.regenerateIsDestructive, c.destructive);
    }
}

TEST_F(ChangedOriginalPromptTest, EachAnswerRemovesOnlyItsOwnMemo)
{
    report({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    ChangedOriginalPrompt prompt(m_watcher, services());
    EXPECT_EQ(prompt.currentId(), QStringLiteral("A"));
    prompt.answerLater(QStringLiteral("B")); // an answer to a prompt for B, shown elsewhere
    EXPECT_EQ(m_watcher.changedSourceIds(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    // B is no longer pending, so a second answer must not fall through to A at the head of the
    // list.
    prompt.answerLater(QStringLiteral("B"));
    EXPECT_EQ(prompt.currentId(), QStringLiteral("A"));
}

TEST_F(ChangedOriginalPromptTest, RegenerateAwaitsTheQueueThenAnnouncesAndWithoutAQueueOnlyAnswers)
{
    report({QStringLiteral("A"), QStringLiteral("B")});
    ChangedOriginalPrompt prompt(m_watcher, services());
    QStringList posted;
    // Destroyed before `posted`, which ends the connection while the captured list still exists.
    // The bus is a shared instance that outlives this test.
    QObject context;
    QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &context,
                     [&](const QString &name, const QVariantMap &userInfo) {
                         if (name == events::sourceReprocessed)
                             posted << userInfo.value(events::keys::id).toString();
                     });

    m_promise.start();
    prompt.answerRegenerate(QStringLiteral("A"));
    EXPECT_EQ(m_regenerated, QStringList{QStringLiteral("A")});
    // The prompt moves on to B at once, without waiting for A's regeneration to finish.
    EXPECT_EQ(prompt.currentId(), QStringLiteral("B"));
    // Gives a premature announcement the chance to arrive before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(posted.isEmpty()) << "announced before the regeneration finished";
    m_promise.finish();
    EXPECT_TRUE(quorlin::test::processEventsUntil([&] { return !posted.isEmpty(); }));
    EXPECT_EQ(posted, QStringList{QStringLiteral("A")});

    m_hasQueue = false;
    // Without a queue the answer still removes B, leaving no current id, but no regeneration is
    // recorded.
    prompt.answerRegenerate(QStringLiteral("B"));
    EXPECT_FALSE(prompt.currentId().has_value());
    EXPECT_EQ(m_regenerated, QStringList{QStringLiteral("A")});
}

} // namespace
} // namespace quorlin::app
