#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// Why a note text was written, stored as its case name.
enum class SourceRevisionReason {
    generation, // written by the AI model
    edit,       // the user's own edit
    restore,    // an earlier revision brought back
};

// "generation", "edit", "restore".
QString sourceRevisionReasonName(SourceRevisionReason reason);
// Exact, case-sensitive match of the stored text; none for any other text.
std::optional<SourceRevisionReason> sourceRevisionReasonFromName(const QString &name);

// A snapshot of a note text that a later write replaced (table "source_revision"). The snapshot
// file is named after the revision id. A plain value; any thread.
struct SourceRevision {
    static constexpr QLatin1String tableName{"source_revision"};
    struct Columns {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String sourceId{"source_id"};
        static constexpr QLatin1String snapshotPath{"snapshot_path"};
        static constexpr QLatin1String version{"version"};
        static constexpr QLatin1String reason{"reason"};
        static constexpr QLatin1String title{"title"};
        static constexpr QLatin1String createdAt{"created_at"};
    };

    QString id;
    QString sourceId;
    QString snapshotPath; // relative to the data root
    qint64 version = 0;   // the version number of the text the snapshot holds
    SourceRevisionReason reason = SourceRevisionReason::generation;
    std::optional<QString> title; // the source's title when the snapshot was made
    QDateTime createdAt;          // when the snapshotted text had been written

    // Builds a revision from a fetched row by column name. Throws a DatabaseError naming the
    // revision and column when a non-optional column is missing, NULL or not convertible, or the
    // reason is no case name.
    static SourceRevision fromRow(const QVariantMap &row);
    // Every field by column name; an absent title as NULL.
    QVariantMap toRow() const;
    // Inserts the row. Throws DatabaseError.
    void insert(SqlConnection &db) const;

    bool operator==(const SourceRevision &other) const = default;
};

size_t qHash(const SourceRevision &revision, size_t seed = 0);

} // namespace quorlin::storage
