#pragma once

#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// Who wrote a message, stored as its case name.
enum class MessageRole { user, assistant };

// "user", "assistant".
QString messageRoleName(MessageRole role);
// Exact, case-sensitive match of the stored text; none for any other text.
std::optional<MessageRole> messageRoleFromName(const QString &name);

// One chat message (table "message"). sourceIds is the reference list the message carries:
// "kind:id" entries ("memo" for a source, "wiki" for a wiki page) joined with "," and no
// spaces. Messages are never edited once stored, except the reference list of a user message.
//
// Any thread (a value). save() is a body run inside a write the caller opened; it throws
// DatabaseError.
struct Message {
    static constexpr QLatin1String tableName{"message"};
    struct Columns {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String conversationId{"conversation_id"};
        static constexpr QLatin1String role{"role"};
        static constexpr QLatin1String content{"content"};
        static constexpr QLatin1String sourceIds{"source_ids"};
        static constexpr QLatin1String createdAt{"created_at"};
    };

    QString id; // UUID text made by the creator
    QString conversationId;
    MessageRole role = MessageRole::user;
    QString content; // as shown; answers are stored without their markers
    std::optional<QString> sourceIds;
    QDateTime createdAt; // orders the messages of a conversation

    // Throws a DatabaseError naming the column when one is missing, NULL or not convertible,
    // or the role is a text other than "user" and "assistant".
    static Message fromRow(const QVariantMap &row);
    QVariantMap toRow() const;

    // Updates every column of the row with this id, or inserts the row when there is none. A
    // conversationId that names no conversation fails with the foreign-key error.
    void save(SqlConnection &db) const;

    bool operator==(const Message &other) const = default;
};

} // namespace quorlin::storage
