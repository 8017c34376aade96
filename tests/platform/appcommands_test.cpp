// The requests to the interface: each reaches its own signal, queued on the GUI thread; what one
// AppRequest is equal to, and how an AppRequest waits and is announced.
#include "platform/appcommands.h"

#include "support/eventpolls.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

namespace quorlin::platform {
namespace {

// Every request reaches its own signal with its argument, on the GUI thread and on a later turn
// of the event loop: from the GUI thread itself and from a worker.
TEST(AppCommandsTest, RequestsArriveQueuedOnTheGuiThreadWithTheirArgument)
{
    AppCommands &commands = AppCommands::instance();
    QStringList seen;
    QList<QThread *> threads;
    QObject context;
    const auto note = [&](const QString &what) {
        seen.append(what);
        threads.append(QThread::currentThread());
    };
    QObject::connect(&commands, &AppCommands::failureToastRequested, &context,
                     [&](const QString &message) { note(QStringLiteral("failure ") + message); });
    QObject::connect(&commands, &AppCommands::successToastRequested, &context,
                     [&](const QString &message) { note(QStringLiteral("success ") + message); });
    QObject::connect(&commands, &AppCommands::dropRejected, &context,
                     [&](const QStringList &names) { note(QStringLiteral("rejected ") + names.join(u',')); });
    QObject::connect(&commands, &AppCommands::requested, &context, [&](const AppRequest &request) {
        note(QStringLiteral("settings ")
             + (request == AppRequest::settings(SettingsPage::permissions) ? QStringLiteral("permissions")
                                                                           : QStringLiteral("other")));
    });
    QObject::connect(&commands, &AppCommands::memoryWindowRequested, &context,
                     [&] { note(QStringLiteral("memory window")); });

    commands.showFailureToast(QStringLiteral("실패"));
    commands.showSuccessToast(QStringLiteral("완료"));
    EXPECT_TRUE(seen.isEmpty()) << "delivered inside the call";
    QThread *worker = QThread::create([&commands] {
        commands.rejectDrop({QStringLiteral("a.xlsx"), QStringLiteral("b.key")});
        commands.request(AppRequest::settings(SettingsPage::permissions));
        commands.openMemoryWindow();
    });
    worker->start();
    worker->wait();
    delete worker;
    ASSERT_TRUE(quorlin::test::processEventsUntil([&] { return seen.size() == 5; }));
    EXPECT_EQ(seen, (QStringList{"failure 실패", "success 완료", "rejected a.xlsx,b.key", "settings permissions",
                                 "memory window"}));
    for (QThread *thread : threads)
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(commands.take(), AppRequest::settings(SettingsPage::permissions));
}

TEST(AppRequestTest, EqualityComparesTheCaseAndItsPayload)
{
    EXPECT_EQ(AppRequest::newChat(), AppRequest::newChat());
    EXPECT_EQ(AppRequest::settings(SettingsPage::ai), AppRequest::settings(SettingsPage::ai));
    EXPECT_NE(AppRequest::settings(SettingsPage::ai), AppRequest::settings());
    EXPECT_NE(AppRequest::settings(), AppRequest::newChat());
    EXPECT_EQ(AppRequest::showDestination(SidebarDestination::wiki),
              AppRequest::showDestination(SidebarDestination::wiki));
    EXPECT_NE(AppRequest::showDestination(SidebarDestination::wiki),
              AppRequest::showDestination(SidebarDestination::convos));
    EXPECT_NE(AppRequest::commandPalette(), AppRequest::newChat());
}

// A request waits until it is taken, the latest one only; it is announced after the caller has
// returned, and the one already waiting is not announced again.
TEST(AppCommandsTest, ARequestWaitsUntilTakenAndAnEqualOneIsNoNews)
{
    AppCommands &requests = AppCommands::instance();
    ASSERT_EQ(requests.waiting(), std::nullopt);
    QList<AppRequest> heard;
    QObject context;
    QObject::connect(&requests, &AppCommands::requested, &context,
                     [&](const AppRequest &request) { heard.append(request); });

    requests.request(AppRequest::settings(SettingsPage::account));
    EXPECT_TRUE(heard.isEmpty()) << "announced later, not inside the call";
    requests.request(AppRequest::settings(SettingsPage::account));
    QCoreApplication::processEvents();
    EXPECT_EQ(heard, QList<AppRequest>{AppRequest::settings(SettingsPage::account)});

    requests.request(AppRequest::settings());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 2);
    EXPECT_EQ(requests.waiting(), AppRequest::settings());

    EXPECT_EQ(requests.take(), AppRequest::settings());
    EXPECT_EQ(requests.waiting(), std::nullopt);
    EXPECT_EQ(requests.take(), std::nullopt);
    // Taken, the same request is news again.
    requests.request(AppRequest::settings());
    QCoreApplication::processEvents();
    EXPECT_EQ(heard.size(), 3);
    requests.take();
}

} // namespace
} // namespace quorlin::platform
