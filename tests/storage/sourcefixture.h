#pragma once

#include "platform/fileattributes.h"
#include "storage/appdatabase.h"
#include "storage/databasequeue.h"
#include "storage/source.h"
#include "storage/sourcerepository.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <QUuid>

#include <memory>

namespace quorlin::test {

// A fresh data root and migrated database per test, with helpers to store and read sources.
class SourceFixture : public DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        ASSERT_TRUE(locations().ensureFolders().ok());
        m_queue = openMigratedTestDatabase(tempPath());
        ASSERT_NE(m_queue, nullptr);
        m_repository = std::make_unique<storage::SourceRepository>(*m_queue, locations());
    }

    static QDateTime at(int day, int hour = 12, int minute = 0, int ms = 0)
    {
        return QDateTime(QDate(2026, 3, day), QTime(hour, minute, 0, ms), QTimeZone::utc());
    }

    // A minimal quick memo with every optional field absent.
    static storage::Source makeSource(const QString &title = QString(), QDateTime capturedAt = {})
    {
        storage::Source source;
        source.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        source.type = storage::SourceType::note;
        if (!title.isNull())
            source.title = title;
        source.capturedAt = capturedAt.isValid() ? capturedAt : at(1);
        source.createdAt = source.capturedAt;
        return source;
    }

    void insert(const storage::Source &source)
    {
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) { source.save(db); }).ok());
    }

    std::optional<storage::Source> stored(const QString &id)
    {
        auto result = m_queue->read(
            [&](storage::SqlConnection &db) { return storage::SourceRepository::source(db, id); });
        EXPECT_TRUE(result.ok());
        return result.ok() ? result.value() : std::nullopt;
    }

    // The ids a list reading pages of size rows gets, each page read on from the last row of the
    // one before until one comes short (at most 20 pages): over every memo, or over those in no
    // folder leaving out excluded. A failed read is a test failure, and ends the walk.
    QStringList pagedIds(storage::SourceRepository::ListPageOrder order, bool everyMemo,
                         const QStringList &excluded, int size)
    {
        QStringList walked;
        std::optional<storage::Source> last;
        for (int page = 0; page < 20; ++page) {
            const auto rows = m_queue->read([&](storage::SqlConnection &db) {
                const storage::Source *after = last ? &*last : nullptr;
                return everyMemo ? storage::SourceRepository::fetchListPage(db, order, after, size)
                                 : storage::SourceRepository::fetchUnfiledListPage(db, order, after, excluded, size);
            });
            EXPECT_TRUE(rows.ok());
            if (!rows.ok())
                break;
            for (const storage::Source &row : rows.value())
                walked.append(row.id);
            if (rows.value().size() < size)
                break;
            last = rows.value().last();
        }
        return walked;
    }

    void exec(const QString &sql, const QVariantList &args = {})
    {
        ASSERT_TRUE(m_queue->write([&](storage::SqlConnection &db) { db.execute(sql, args); }).ok());
    }

    QString dataPath(const QString &relative)
    {
        return QDir(locations().dataRoot()).filePath(relative);
    }

    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    static void writeText(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // True when the temporary data root keeps user attributes, so note files carry their tag.
    bool attributesWork()
    {
        const QString probe = dataPath(QStringLiteral("probe"));
        writeText(probe, "x");
        const bool works = platform::FileAttributes::set(probe, QStringLiteral("probe"), "1");
        QFile::remove(probe);
        return works;
    }

    // The user moved memo a's note file onto memo b's recorded place in the file manager,
    // replacing b's file: b's row still names that path, which now holds a's text and a's tag.
    void moveNoteOnto(const storage::Source &a, const storage::Source &b)
    {
        ASSERT_TRUE(QFile::remove(dataPath(*b.markdownPath)));
        ASSERT_TRUE(QFile::rename(dataPath(*a.markdownPath), dataPath(*b.markdownPath)));
    }

    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::SourceRepository> m_repository;
};

} // namespace quorlin::test
