#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QVariantMap>

namespace quorlin::storage {

class SqlConnection;

// One chat conversation (table "conversation"): a titled thread of messages. A plain value;
// code that needs identity compares id.
//
// Any thread (a value). save() and update() are bodies run inside a write that the caller opened
// (ConversationRepository opens one per call); they throw DatabaseError.
struct Conversation {
    static constexpr QLatin1String tableName{"conversation"};
    struct Columns {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String title{"title"};
        static constexpr QLatin1String createdAt{"created_at"};
        static constexpr QLatin1String updatedAt{"updated_at"};
    };

    QString id; // UUID text made by the creator
    QString title;
    QDateTime createdAt;
    QDateTime updatedAt; // the last change the creator or the answer flow recorded; lists sort by it

    // Throws a DatabaseError naming the column when one is missing, NULL or not convertible.
    static Conversation fromRow(const QVariantMap &row);
    QVariantMap toRow() const;

    // Updates every column of the row with this id, or inserts the row when there is none.
    void save(SqlConnection &db) const;
    // Updates every column of the row with this id; throws the record-not-found DatabaseError
    // (inserting nothing) when there is no such row.
    void update(SqlConnection &db) const;

    bool operator==(const Conversation &other) const = default;
};

} // namespace quorlin::storage
