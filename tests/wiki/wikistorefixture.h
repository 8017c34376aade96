/*
 * Seeds a wiki store for tests, with helpers that write through the shared queue. Rows refer to
 * each other by id strings, so page and memo ids tie vectors and member links together. A failed
 * ASSERT in a helper ends only that helper, and the test goes on.
 */
#pragma once

#include "storage/embeddingrecord.h"
#include "storage/source.h"
#include "storage/vectordata.h"
#include "storage/wikiembeddings.h"
#include "storage/wikifixture.h"

#include <QUuid>

namespace quorlin::test {

// The wiki store plus builders of what similarity, lint and routing read: pages with their
// updated time, member count and stored vector, memos with topics and chunk vectors.
class WikiDataTest : public WikiStoreTest {
protected:
    // A page updated at the given minute (later minutes come first in the page list).
    storage::Wiki addPage(const QString &id, const QString &title, int minute,
                          qint64 memberCount = 1, const QString &slug = QString())
    {
        storage::Wiki wiki = page(id, title);
        // The slug acts as a topic key in routing, so an id used in its place can affect scores.
        wiki.topicSlug = slug.isEmpty() ? id : slug;
        wiki.updatedAt = at(minute);
        // Stored as given; member links are added separately with addMember, so the two can
        // differ.
        wiki.memberCount = memberCount;
        save(wiki);
        return wiki;
    }

    void addPageVector(const QString &id, const QList<float> &vector)
    {
        // The model and version strings match those in addMemoVector, so page and memo vectors
        // carry the same labels.
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
            storage::WikiEmbeddings::replaceEmbeddings(db, id, {vector}, QStringLiteral("bge-m3"),
                                                       QStringLiteral("v2"));
        }).ok());
    }

    storage::Source addMemo(const QString &id, const std::optional<QString> &topics,
                            const QString &title = QString())
    {
        storage::Source source;
        source.id = id;
        source.title = title.isEmpty() ? id : title;
        source.topics = topics;
        source.capturedAt = at(0);
        source.createdAt = at(0);
        // EXPECT, because ASSERT returns without a value and would not compile in this function.
        EXPECT_TRUE(queue().write([&](storage::SqlConnection &db) { source.save(db); }).ok());
        return source;
    }

    void addMemoVector(const QString &sourceId, const QList<float> &vector, qint64 chunk = 0)
    {
        storage::EmbeddingRecord record;
        // A fresh id per call lets one memo hold several chunk vectors.
        record.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
        record.ownerId = sourceId;
        record.vector = storage::vectorDataFromFloats(vector);
        record.embeddingModel = QStringLiteral("bge-m3");
        record.embeddingVersion = QStringLiteral("v2");
        record.dimensions = vector.size();
        record.chunkIndex = chunk;
        record.createdAt = at(0);
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) { record.save(db); }).ok());
    }

    void addMember(const QString &sourceId, const QString &wikiId)
    {
        ASSERT_TRUE(queue().write([&](storage::SqlConnection &db) {
            storage::NoteWikiLink::save(db, sourceId, wikiId, std::nullopt);
        }).ok());
    }

    void dropVectorTable()
    {
        // Makes later access to page vectors fail while the queue stays open. No helper here
        // restores the table, so write the vectors first.
        ASSERT_TRUE(queue().write([](storage::SqlConnection &db) {
            db.executeScript(QStringLiteral("DROP TABLE wiki_embedding"));
        }).ok());
    }
};

} // namespace quorlin::test
