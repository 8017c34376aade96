#include "platform/settings.h"

#include "support/datarootfixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorlin::platform {
namespace {

using SettingsTest = test::DataRootFixture;

TEST_F(SettingsTest, EveryWriteAndRemovalNotifiesItsKeyAfterTheValueIsStored)
{
    QStringList seen;
    QVariantList valuesSeen;
    QObject context;
    QObject::connect(&Settings::notifier(), &SettingsNotifier::changed, &context,
                     [&](const QString &key) {
                         seen.append(key);
                         valuesSeen.append(Settings::value(key));
                     });

    Settings::setValue(QStringLiteral("accentHex"), 0x123456);
    Settings::setValue(QStringLiteral("accentHex"), 0x123456); // the same value notifies too
    Settings::remove(QStringLiteral("accentHex"));
    Settings::remove(QStringLiteral("neverWritten"));

    EXPECT_EQ(seen, (QStringList{QStringLiteral("accentHex"), QStringLiteral("accentHex"),
                                 QStringLiteral("accentHex"), QStringLiteral("neverWritten")}));
    ASSERT_EQ(valuesSeen.size(), 4);
    EXPECT_EQ(valuesSeen[0].toInt(), 0x123456);
    EXPECT_FALSE(valuesSeen[2].isValid()); // removed before the observer ran
}

// Clearing writes the emptied file at once: another reader of the file finds no key.
TEST_F(SettingsTest, ClearEmptiesTheFileAtOnce)
{
    Settings::setValue(QStringLiteral("appearanceMode"), QStringLiteral("dark"));
    Settings::setValue(QStringLiteral("shortcuts/capture"), QStringLiteral("Ctrl+Shift+S"));
    Settings::clear();
    EXPECT_TRUE(QSettings(Settings::filePath(), QSettings::IniFormat).allKeys().isEmpty());
    EXPECT_FALSE(Settings::contains(QStringLiteral("appearanceMode")));
}

TEST_F(SettingsTest, WriteOnWorkerReachesAnObserverOnItsOwnThread)
{
    std::atomic<QThread *> calledOn{nullptr};
    QString key;
    QObject context; // lives on this (the GUI) thread
    QObject::connect(&Settings::notifier(), &SettingsNotifier::changed, &context,
                     [&](const QString &changed) {
                         key = changed;
                         calledOn = QThread::currentThread();
                     });

    QThread *worker =
        QThread::create([] { Settings::setValue(QStringLiteral("appearanceMode"), "dark"); });
    worker->start();
    worker->wait();
    delete worker;
    EXPECT_EQ(calledOn.load(), nullptr); // queued, not run on the worker

    for (int i = 0; i < 500 && calledOn == nullptr; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(calledOn.load(), QThread::currentThread());
    EXPECT_EQ(key, QStringLiteral("appearanceMode"));
}

// A disk that runs out of room while the file is written, made real with a file size limit in a
// child process: the write fails and the file keeps every key it had (Qt's own INI writer swapped
// the cut file in and reported success).
TEST_F(SettingsTest, AWriteThatRunsOutOfRoomKeepsTheOldFile)
{
    for (int i = 0; i < 40; ++i)
        Settings::setValue(QStringLiteral("dialogSize.kind%1").arg(i), QVariantList{640.0, 460.0});
    const QString path = Settings::filePath();
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray old = bytes();
    ASSERT_GT(old.size(), 1000);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Past the limit a write fails with EFBIG instead of ending the process.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = rlim_t(old.size()) + 16;
        setrlimit(RLIMIT_FSIZE, &limit);
        Settings::setValue(QStringLiteral("appearanceMode"), QString(400, u'x'));
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(bytes(), old) << "the cut file took the old one's place";
}

} // namespace
} // namespace quorlin::platform
