/*
 * Posts notices on the process-wide event bus and checks which signals the adapter under test
 * makes of them. The fixture connects to the adapter's signals and turns each emission into one
 * text line of a shared log. A test posts a batch, then calls takeLog, which runs the event queue
 * in two passes and hands over the lines gathered since the last call. The comparisons are against
 * whole lists, so the order of the signals is checked as strictly as their content, and an extra
 * signal fails the test too.
 */
#include "platform/storedchanges.h"

#include "platform/eventbus.h"
#include "platform/eventnames.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace quorlin::platform {
namespace {

// Each signal of the adapter as one line: its name and the ids it carried.
class StoredChangesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The inner lambda keeps only the pointer to the name, which outlives SetUp because the
        // callers pass string literals.
        const auto log = [this](const char *name) {
            return [this, name](const QStringList &ids) {
                m_log.append(QString::fromLatin1(name) + u':' + ids.join(u','));
            };
        };
        connect(&StoredChanges::sourcesSaved, log("saved"));
        connect(&StoredChanges::sourcesProcessed, log("processed"));
        connect(&StoredChanges::sourcesDeleted, log("deleted"));
        connect(&StoredChanges::wikisUpdated, log("wikis"));
        connect(&StoredChanges::answersCompleted, log("answered"));
        connect(&StoredChanges::conversationsRenamed, log("renamed"));
        QObject::connect(&m_changes, &StoredChanges::noteFoldersChanged, &m_changes,
                         [this] { m_log.append(QStringLiteral("folders")); });
        QObject::connect(&m_changes, &StoredChanges::noteFolderMoved, &m_changes,
                         [this](const QString &from, const QString &to) { m_log.append(from + u'>' + to); });
        // Writes one id=title entry per notice, with nothing in place of a missing half: a notice
        // with neither reads "=", one with only the id w2 reads "w2=".
        const auto logTitled = [this](const char *name) {
            return [this, name](const QList<StoredChanges::TitledNotice> &notices) {
                QStringList said;
                for (const StoredChanges::TitledNotice &notice : notices)
                    said.append(notice.id + u'=' + notice.title);
                m_log.append(QString::fromLatin1(name) + u':' + said.join(u','));
            };
        };
        connect(&StoredChanges::sourcesProcessedTitled, logTitled("processed titles"));
        connect(&StoredChanges::wikisUpdatedTitled, logTitled("wiki titles"));
        connect(&StoredChanges::capturesSaved, [this](const QStringList &messages) {
            m_log.append(QStringLiteral("captures:") + messages.join(u','));
        });
        QObject::connect(&m_changes, &StoredChanges::libraryChanged, &m_changes,
                         [this] { m_log.append(QStringLiteral("library")); });
    }
    template <typename Signal, typename Slot>
    void connect(Signal signal, Slot slot)
    {
        QObject::connect(&m_changes, signal, &m_changes, slot);
    }
    // What came out once the bus delivered and then the adapter's queued call ran.
    QStringList takeLog()
    {
        // Events posted while sendPostedEvents runs wait for its next call, so this pass delivers
        // the notices and leaves the call the adapter queues in response pending. Merging the two
        // passes would lose the check between them.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(m_log.isEmpty()) << "signals came out before the adapter's queued call";
        QCoreApplication::sendPostedEvents();
        return std::exchange(m_log, {});
    }

    StoredChanges m_changes{EventBus::instance()};
    QStringList m_log;
};

TEST_F(StoredChangesTest, NoticesDeliveredTogetherComeOutOncePerKindWithTheUnionOfTheirIds)
{
    EventBus &bus = EventBus::instance();
    bus.post(events::sourceSaved, {{events::keys::id, QStringLiteral("a")}});
    // Here the ids travel as a list in the third argument, while the later wiki notice names its
    // one id under a key; both forms must end up in the same union.
    bus.post(events::wikiUpdated, {}, QVariant(QStringList{QStringLiteral("w1"), QStringLiteral("w2")}));
    bus.post(events::sourceSaved, {{events::keys::id, QStringLiteral("b")}});
    bus.post(events::sourceSaved, {{events::keys::id, QStringLiteral("a")}});
    bus.post(events::sourceDeleted, {}, QVariant(QStringList{}));
    bus.post(events::conversationRenamed, {{events::keys::conversationId, QStringLiteral("c")}});
    bus.post(events::wikiUpdated, {{events::keys::id, QStringLiteral("w2")}});
    bus.post(events::noteFoldersChanged);
    bus.post(events::noteFolderMoved, {{events::keys::from, QStringLiteral("가")}, {events::keys::to, QStringLiteral("나/가")}});
    bus.post(QStringLiteral("someOtherNotice"), {{events::keys::message, QStringLiteral("무시")}});
    // The order is the adapter's, not that of posting: the folder move was posted after the saves
    // yet comes first, and library closes the batch once. Saves of a, b, a give "a,b". The empty
    // deletion list still gives a signal, without ids. Wiki ids w1,w2 and then w2 merge to
    // "w1,w2", but the titled signal keeps one entry per notice: "=" for the list, which has no id
    // key, then "w2=".
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("가>나/가"), QStringLiteral("saved:a,b"), QStringLiteral("deleted:"),
                                      QStringLiteral("wikis:w1,w2"), QStringLiteral("wiki titles:=,w2="),
                                      QStringLiteral("renamed:c"),
                                      QStringLiteral("folders"), QStringLiteral("library")}));

    // A later delivery is a signal of its own; a notice that names nothing readable adds nothing,
    // but what each notice said comes out with every notice, in order.
    bus.post(events::chatResponseCompleted, {{events::keys::conversationId, 7}});
    bus.post(events::sourceProcessed, {{events::keys::id, QStringLiteral("p")}, {events::keys::title, QStringLiteral("제목")}});
    bus.post(events::sourceProcessed, {{events::keys::title, QStringLiteral("이름만")}});
    // The repeated id p is merged away in the plain signal but gets its own entry in the titled
    // one, where the number 3 is not taken as a title and leaves "p=".
    bus.post(events::sourceProcessed, {{events::keys::id, QStringLiteral("p")}, {events::keys::title, 3}});
    // The conversation id 7 is a number, not text, so "answered:" carries no id, yet the signal
    // and the library line still come.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("processed:p"), QStringLiteral("processed titles:p=제목,=이름만,p="),
                                      QStringLiteral("answered:"), QStringLiteral("library")}));

    // A saved capture's message comes out as said, each; it changes nothing a library view shows.
    bus.post(events::captureSaved, {{events::keys::message, QStringLiteral("저장했어요")}});
    bus.post(events::captureSaved, {{events::keys::message, 42}});
    // The comma at the end is the second notice: its message 42 is not text and comes out as an
    // empty entry instead of being dropped.
    EXPECT_EQ(takeLog(), (QStringList{QStringLiteral("captures:저장했어요,")}));

    // Notices that are not about stored data pass by.
    bus.post(QStringLiteral("someOtherNotice"));
    EXPECT_EQ(takeLog(), QStringList());
}

} // namespace
} // namespace quorlin::platform
