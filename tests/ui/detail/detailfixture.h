#pragma once

#include "app/memosaves.h"
#include "app/unsavededits.h"
#include "platform/serialstore.h"
#include "storage/databasequeue.h"
#include "storage/guithreadstorage.h"
#include "storage/source.h"
#include "storage/sourcenotefiles.h"
#include "storage/sourcerepository.h"
#include "storage/sqlconnection.h"
#include "support/datarootfixture.h"
#include "support/eventpolls.h"
#include "support/manualdelayedcalls.h"
#include "support/storagecheckarming.h"
#include "support/testdatabase.h"
#include "ui/detail/sourcedetailmodel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace quorlin::ui::detail::test {

// A processing queue that only records what it was asked; the test finishes each call, doing
// first what the real queue would store when told to.
class RecordingQueue {
public:
    struct Call {
        QString operation; // "reprocess", "reindex" or "retry"
        QString sourceId;
        // A remake's: the memo's text stored when it was asked, which a queue that ran it at
        // once would make the note from.
        QString content;
        std::shared_ptr<QPromise<void>> promise;
    };

    SourceDetailModel::QueueCalls calls()
    {
        return {[this](const QString &id) {
                    return record(QStringLiteral("reprocess"), id, storedText ? storedText(id) : QString());
                },
                [this](const QString &id) { return record(QStringLiteral("reindex"), id, QString()); },
                [this](const QString &id) { return record(QStringLiteral("retry"), id, QString()); }};
    }
    // Reads a memo's stored text; empty while a test holds the database.
    std::function<QString(const QString &id)> storedText;
    QList<Call> made;
    QStringList operations() const
    {
        QStringList names;
        for (const Call &call : made)
            names << call.operation;
        return names;
    }
    void finish(int index)
    {
        made[index].promise->finish();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        if (afterFinish)
            afterFinish();
    }
    // Waits for what the finished call set off.
    std::function<void()> afterFinish;

private:
    QFuture<void> record(const QString &operation, const QString &id, const QString &content)
    {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        made.append({operation, id, content, promise});
        return promise->future();
    }
};

// A fresh database and data root, the memo repository, a manual clock and a recording queue (present unless hasQueue is false).
// The helpers that read and write the database directly do it beside the windows.
class DetailFixture : public quorlin::test::DataRootFixture {
public:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        QDir().mkpath(locations().dataRoot());
        m_db = quorlin::test::openMigratedTestDatabase(tempPath());
        ASSERT_TRUE(m_db);
        m_repository = std::make_unique<storage::SourceRepository>(*m_db, locations());
        m_saves = std::make_unique<app::MemoSaves>(*m_repository, draftFile(), &m_clock);
        m_queue.afterFinish = [this] { deliverEvents(); };
        m_queue.storedText = [this](const QString &id) {
            const auto stored = row(id);
            return stored ? stored->content.value_or(QString()) : QString();
        };
    }
    void TearDown() override
    {
        // The fixture's end is the program's quit: its last saves and waits may use the GUI
        // thread, as the quit's do.
        const storage::GuiThreadStorage::Allowance quitting(storage::GuiThreadStorage::Exception::quitSaves);
        m_saves.reset();
        platform::SerialStore::waitForDetached();
        m_repository.reset();
        m_db.reset();
        DataRootFixture::TearDown();
    }

    SourceDetailModel::Setup setup()
    {
        SourceDetailModel::Setup made;
        made.repository = m_repository.get();
        made.unsavedEdits = &m_edits;
        made.memoSaves = m_saves.get();
        made.queue = [this]() -> std::optional<SourceDetailModel::QueueCalls> {
            if (!hasQueue)
                return std::nullopt;
            return m_queue.calls();
        };
        made.delayedCalls = &m_clock;
        return made;
    }

    // A stored memo; change adjusts it before it is saved.
    storage::Source addMemo(const QString &id, storage::SourceType type, const QString &content,
                            const std::function<void(storage::Source &)> &change = {})
    {
        storage::Source source;
        source.id = id;
        source.type = type;
        source.content = content;
        source.capturedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0));
        source.createdAt = source.capturedAt;
        source.markdownStatus = storage::MarkdownStatus::completed;
        source.processingStatus = storage::ProcessingStatus::completed;
        if (change)
            change(source);
        EXPECT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_db->write([&](storage::SqlConnection &db) { source.save(db); });
                    }).ok());
        return source;
    }
    // Writes text as the memo's note; returns the row as stored.
    storage::Source writeNote(const QString &id, const QString &text,
                              storage::SourceRevisionReason reason = storage::SourceRevisionReason::generation)
    {
        storage::Source source = row(id).value();
        const auto written = quorlin::test::besideTheWindows(
            [&] { return storage::SourceNoteFiles(*m_repository).writeMarkdown(text, source, reason); });
        EXPECT_TRUE(written.ok());
        return source;
    }
    std::optional<storage::Source> row(const QString &id)
    {
        auto read = quorlin::test::besideTheWindows([&] {
            // Through the repository: a test may put it over another database than m_db.
            return m_repository->dbQueue().read(
                [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        });
        EXPECT_TRUE(read.ok());
        return read.ok() ? read.value() : std::nullopt;
    }
    void execute(const QString &sql)
    {
        ASSERT_TRUE(quorlin::test::besideTheWindows([&] {
                        return m_db->write([&](storage::SqlConnection &db) { db.execute(sql); });
                    }).ok());
    }
    // Every later update of the memo rows fails, as a failing disk would make it.
    void failUpdates()
    {
        execute(QStringLiteral("CREATE TRIGGER fail_updates BEFORE UPDATE ON source "
                               "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
    }
    // Delivers what was posted, after every model of the test has its reads and writes back
    // (which may ask for more).
    void deliverEvents()
    {
        const auto settled = [this] {
            return !m_saves->isWorking()
                   && std::none_of(m_models.begin(), m_models.end(),
                                   [](const QPointer<SourceDetailModel> &model) { return model && model->isWorking(); });
        };
        do {
            EXPECT_TRUE(quorlin::test::processEventsUntil(settled));
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        } while (!settled());
    }
    // Moves the manual clock in slices, so what a due call sets off off the GUI thread is back
    // before the next call falls due, as it would be with the real timers.
    void advance(std::chrono::milliseconds step)
    {
        constexpr std::chrono::milliseconds slice{100};
        while (step > std::chrono::milliseconds::zero()) {
            const auto part = std::min(step, slice);
            m_clock.advance(part);
            deliverEvents();
            step -= part;
        }
    }
    std::unique_ptr<SourceDetailModel> makeModel(const storage::Source &source,
                                                 std::optional<SourceDetailTab> tab = std::nullopt)
    {
        auto model = std::make_unique<SourceDetailModel>(source, setup(), tab);
        m_models.append(model.get());
        return model;
    }

    // Where the program's store of typed texts keeps what it could not store.
    QString draftFile() const { return app::MemoSaves::draftFileIn(tempPath()); }

    std::unique_ptr<storage::DatabaseQueue> m_db;
    std::unique_ptr<storage::SourceRepository> m_repository;
    std::unique_ptr<app::MemoSaves> m_saves;
    app::UnsavedEdits m_edits;
    quorlin::test::ManualDelayedCalls m_clock;
    RecordingQueue m_queue;
    bool hasQueue = true;
    QList<QPointer<SourceDetailModel>> m_models; // every model made, to wait for their storage
};

} // namespace quorlin::ui::detail::test
