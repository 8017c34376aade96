#pragma once

#include "platform/eventbus.h"
#include "platform/appcommands.h"
#include "platform/serialstore.h"
#include "storage/sourcefixture.h"
#include "support/eventpolls.h"
#include "support/storagecheckarming.h"
#include "support/testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace quorlin::test {

// One event as an observer on the GUI thread received it.
struct ReceivedEvent {
    QString name;
    QVariantMap userInfo;
    bool onGuiThread = false;
};

// The source fixture (a fresh data root with its folders, a migrated database and the source
// repository over it) plus the events posted on the bus and a stand-in for the processing queue
// that counts its wakes.
class CaptureFixture : public SourceFixture {
protected:
    void SetUp() override
    {
        SourceFixture::SetUp();
        // What an earlier test posted and left undelivered (a worker's notice queued just as
        // that test stopped turning the event loop) goes to nobody, before this test listens.
        EXPECT_TRUE(drainPostedEvents());
        QObject::connect(&platform::EventBus::instance(), &platform::EventBus::posted, &m_context,
                         [this](const QString &name, const QVariantMap &userInfo, const QVariant &) {
                             m_events.append({name, userInfo,
                                              QThread::currentThread() == qApp->thread()});
                         });
        // The typed commands in the same list, under their request's name.
        using platform::AppCommands;
        QObject::connect(&AppCommands::instance(), &AppCommands::failureToastRequested, &m_context,
                         [this](const QString &message) {
                             m_events.append({failureToastCommand, {{QStringLiteral("message"), message}},
                                              QThread::currentThread() == qApp->thread()});
                         });
        QObject::connect(&AppCommands::instance(), &AppCommands::dropRejected, &m_context,
                         [this](const QStringList &names) {
                             m_events.append({rejectDropCommand, {{QStringLiteral("names"), names}},
                                              QThread::currentThread() == qApp->thread()});
                         });
    }
    void TearDown() override
    {
        // A composer or a popup gone leaves its row write running alone, on the queue; waited
        // for beside the windows, as the program's quit does.
        besideTheWindows([] { platform::SerialStore::waitForDetached(); });
        SourceFixture::TearDown();
    }

    static inline const QString failureToastCommand = QStringLiteral("showFailureToast");
    static inline const QString rejectDropCommand = QStringLiteral("rejectDrop");

    // Where the test keeps the files it imports (outside the data root).
    QString inbox(const QString &name = {}) const
    {
        return QDir(tempPath()).filePath(QStringLiteral("inbox/") + name);
    }
    QString writeInbox(const QString &name, const QByteArray &bytes)
    {
        writeFile(inbox(name), bytes);
        return inbox(name);
    }

    // Delivers what was posted to observers on this (the GUI) thread.
    void deliverEvents() { QCoreApplication::processEvents(); }
    QStringList eventNames() const
    {
        QStringList names;
        for (const ReceivedEvent &event : m_events)
            names.append(event.name);
        return names;
    }

    qint64 rowCount()
    {
        auto count = m_queue->read([](storage::SqlConnection &db) {
            return db.queryValue(QStringLiteral("SELECT COUNT(*) FROM source")).toLongLong();
        });
        EXPECT_TRUE(count.ok());
        return count.ok() ? count.value() : -1;
    }
    QStringList storedFiles() const
    {
        return QDir(locations().filesDirectory()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    std::function<void()> wakeCounter()
    {
        return [this] { ++m_wakes; };
    }

    QList<ReceivedEvent> m_events;
    std::atomic<int> m_wakes{0};
    QObject m_context;
};

} // namespace quorlin::test
