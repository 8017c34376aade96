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
