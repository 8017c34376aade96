#pragma once

#include "storage/wiki.h"

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

// A snapshot of a page text that a later write replaced (table "wiki_revision"); the text lies
// in the file at data root + snapshotPath. Any thread (a value).
struct WikiRevision {
    static constexpr QLatin1String tableName{"wiki_revision"};
    struct Columns {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String wikiId{"wiki_id"};
        static constexpr QLatin1String snapshotPath{"snapshot_path"};
        static constexpr QLatin1String version{"version"};
        static constexpr QLatin1String summary{"summary"};
        static constexpr QLatin1String reason{"reason"};
        static constexpr QLatin1String addedSourceIds{"added_source_ids"};
        static constexpr QLatin1String createdAt{"created_at"};
    };

    QString id;
    QString wikiId;
    QString snapshotPath;                   // relative to the data root
    qint64 version = 0;                     // version of the text the snapshot holds
    std::optional<QString> summary;         // page summary when the snapshot was taken
    WikiRevisionReason reason = WikiRevisionReason::resynthesis;
    std::optional<QString> addedSourceIds;  // the page write leaves it absent
    QDateTime createdAt;                    // when the snapshot's text had been written

    // Throws a DatabaseError naming the column when the row cannot be read.
    static WikiRevision fromRow(const QVariantMap &row);
    QVariantMap toRow() const;

    bool operator==(const WikiRevision &other) const = default;
};

size_t qHash(const WikiRevision &revision, size_t seed = 0);

} // namespace quorlin::storage
