#pragma once

#include "storage/databasequeue.h"
#include "storage/recordrow.h"
#include "storage/sqlconnection.h"
#include "storage/wiki.h"
#include "storage/wikilinks.h"
#include "storage/wikirepository.h"
#include "support/datarootfixture.h"
#include "support/testdatabase.h"

#include "storage/appdatabase.h"
#include "storage/markdownfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <memory>

namespace quorlin::test {

// A fresh data root and a migrated database with a WikiRepository over it, plus small builders
// of pages and memos.
class WikiStoreTest : public DataRootFixture {
protected:
    void SetUp() override
    {
        DataRootFixture::SetUp();
        m_queue = openMigratedTestDatabase(tempPath());
        ASSERT_TRUE(m_queue);
        m_repository = std::make_unique<storage::WikiRepository>(*m_queue, locations());
    }

    storage::DatabaseQueue &queue() { return *m_queue; }
    storage::WikiRepository &repository() { return *m_repository; }

    static QDateTime at(int minute)
    {
        return QDateTime(QDate(2026, 3, 1), QTime(9, minute, 0, 250), QTimeZone::utc());
    }

    // A page as the promotion creates it, not yet stored.
    static storage::Wiki page(const QString &id, const QString &title = QString())
    {
        storage::Wiki wiki;
        wiki.id = id;
        wiki.title = title.isEmpty() ? id : title;
        wiki.topicSlug = wiki.title.toLower();
        wiki.createdAt = at(0);
        wiki.updatedAt = at(0);
        return wiki;
    }

    storage::Wiki storePage(const QString &id, const QString &title = QString())
    {
        storage::Wiki wiki = page(id, title);
        save(wiki);
        return wiki;
    }

    void save(const storage::Wiki &wiki)
    {
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) { wiki.save(db); }).ok());
    }

    std::optional<storage::Wiki> stored(const QString &id)
    {
        auto result = queue().read(
            [&](storage::SqlConnection &db) { return storage::WikiRepository::wiki(db, id); });
        EXPECT_TRUE(result.ok());
        return result.ok() ? result.value() : std::nullopt;
    }

    // A memo row with only the columns that have no default.
    void addSource(const QString &id)
    {
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
            db.execute(QStringLiteral("INSERT INTO source (id, type, captured_at) VALUES (?, 'note', ?)"),
                       {id, storage::recordrow::dateTimeText(at(0))});
        }).ok());
    }

    qint64 countRows(const QString &sql, const QVariantList &args = {})
    {
        return queue().read([&](storage::SqlConnection &db) {
            return db.queryValue(sql, args).toLongLong();
        }).valueOr(-1);
    }

    // Every link between pages, by source then target.
    QList<storage::WikiWikiLink> allLinks()
    {
        return queue().read([](storage::SqlConnection &db) {
            QList<storage::WikiWikiLink> links;
            for (const QVariantMap &row : db.queryAll(QStringLiteral(
                     "SELECT * FROM wiki_wiki_link ORDER BY from_wiki_id, to_wiki_id")))
                links.append(storage::WikiWikiLink::fromRow(row));
            return links;
        }).valueOr({});
    }

    // The absolute path of a stored (data-root relative) path.
    QString dataPath(const QString &relative)
    {
        return locations().resolve(relative);
    }
    bool exists(const QString &relative) { return QFileInfo::exists(dataPath(relative)); }
    QString textAt(const QString &relative)
    {
        return storage::readUtf8File(dataPath(relative)).value_or(QStringLiteral("<unreadable>"));
    }
    void putFile(const QString &relative, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(dataPath(relative)).path());
        QFile file(dataPath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Makes every write of a statement of that kind on table fail, until dropped.
    void refuse(const QString &event, const QString &table)
    {
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
            db.executeScript(QStringLiteral("CREATE TEMP TRIGGER refuse_%1_%2 BEFORE %1 ON %2 "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(event, table));
        }).ok());
    }

private:
    std::unique_ptr<storage::DatabaseQueue> m_queue;
    std::unique_ptr<storage::WikiRepository> m_repository;
};

} // namespace quorlin::test
