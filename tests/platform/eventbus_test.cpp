#include "platform/eventbus.h"
#include "platform/eventnames.h"
#include "platform/shortcutnames.h"

#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

namespace quorlin::platform {
namespace {

// A receiver living on its own thread records the thread it was called on.
class Receiver : public QObject {
public:
    std::atomic<QThread *> calledOn{nullptr};
    QString name;
    QVariantMap userInfo;
    QVariant object;
    void onPosted(const QString &n, const QVariantMap &info, const QVariant &obj)
    {
        name = n;
        userInfo = info;
        object = obj;
        calledOn = QThread::currentThread();
    }
};

TEST(EventBusTest, PostFromWorkerArrivesOnReceiverThreadWithUserInfo)
{
    QThread receiverThread;
    receiverThread.start();
    Receiver receiver;
    receiver.moveToThread(&receiverThread);
    QObject::connect(&EventBus::instance(), &EventBus::posted, &receiver, &Receiver::onPosted);

    QThread *worker = QThread::create([] {
        EventBus::instance().post(events::sourceRenamed,
                                  {{events::keys::id, QStringLiteral("A1")},
                                   {events::keys::title, QStringLiteral("회의록")}},
                                  QVariant(QStringList{QStringLiteral("x")}));
    });
    worker->start();
    worker->wait();
    delete worker;

    for (int i = 0; i < 500 && receiver.calledOn == nullptr; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    receiverThread.quit();
    receiverThread.wait();

    EXPECT_EQ(receiver.calledOn.load(), &receiverThread);
    EXPECT_EQ(receiver.name, events::sourceRenamed);
    EXPECT_EQ(receiver.userInfo.value(events::keys::id).toString(), QStringLiteral("A1"));
    EXPECT_EQ(receiver.userInfo.value(events::keys::title).toString(), QStringLiteral("회의록"));
    EXPECT_EQ(receiver.object.toStringList(), QStringList{QStringLiteral("x")});
}

TEST(EventBusTest, PostOnGuiThreadIsDeliveredOnALaterTurn)
{
    QSignalSpy spy(&EventBus::instance(), &EventBus::posted);
    EventBus::instance().post(events::sourceSaved);
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(spy.wait(2000));
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("sourceSaved"));
}

TEST(EventNamesTest, VocabularyIsCompleteAndDistinct)
{
    const QStringList all = {
        events::chatResponseCompleted, events::conversationDeleted, events::sourceDeleted,
        events::conversationRenamed, events::pendingDeletionsChanged, events::noteFoldersChanged,
        events::noteFolderMoved, events::captureSaved, events::aiSettingsChanged,
        events::wikiUpdated, events::sourceReprocessed, events::sourceSaved, events::sourceRenamed,
        events::sourceProcessed, events::chatAttachmentsLinked, events::authStateChanged};
    EXPECT_EQ(all.size(), 16);
    EXPECT_EQ(QSet<QString>(all.begin(), all.end()).size(), 16);
    EXPECT_EQ(events::authStateChanged, QStringLiteral("quorlin.authStateChanged"));
    EXPECT_EQ(events::libraryChangeNotifications.size(), 10);
    for (const QString &name : events::libraryChangeNotifications)
        EXPECT_TRUE(all.contains(name)) << name.toStdString();
}

TEST(ShortcutNamesTest, DefaultsUseAltShift)
{
    EXPECT_EQ(shortcuts::rememberContext().name, QStringLiteral("rememberContext"));
    EXPECT_EQ(shortcuts::rememberContext().defaultKeys, QKeySequence(QStringLiteral("Alt+Shift+C")));
    EXPECT_EQ(shortcuts::quickMemory().defaultKeys, QKeySequence(QStringLiteral("Alt+Shift+M")));
    EXPECT_TRUE(shortcuts::openMemory().defaultKeys.isEmpty());
    EXPECT_EQ(shortcuts::all().size(), 3);
}

} // namespace
} // namespace quorlin::platform
