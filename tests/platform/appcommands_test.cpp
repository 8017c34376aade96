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
    QObject::connect(&commands, &AppCommands::settingsRequested, &context,
                     [&](const QString &section) { note(QStringLiteral("settings ") + section); });
    QObject::connect(&commands, &AppCommands::memoryWindowRequested, &context,
                     [&] { note(QStringLiteral("memory window")); });

    commands.showFailureToast(QStringLiteral("실패"));
    commands.showSuccessToast(QStringLiteral("완료"));
    EXPECT_TRUE(seen.isEmpty()) << "delivered inside the call";
    QThread *worker = QThread::create([&commands] {
        commands.rejectDrop({QStringLiteral("a.xlsx"), QStringLiteral("b.key")});
        commands.openSettings(QStringLiteral("permissions"));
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
}

} // namespace
} // namespace quorlin::platform
