#include "platform/settings.h"

#include "support/datarootfixture.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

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

} // namespace
} // namespace quorlin::platform
