#pragma once

#include "storage/datalocations.h"
#include "storage/markdownstatus.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// Why a page text was written, stored as its case name.
enum class WikiRevisionReason {
    resynthesis, // written by the AI synthesis; also the reason of a new page
    edit,        // saved by the user's own edit
    promotion,   // accepted when read; nothing writes it
};

// "resynthesis", "edit", "promotion".
QString wikiRevisionReasonName(WikiRevisionReason reason);
// Exact, case-sensitive match of the stored text; none for any other text.
std::optional<WikiRevisionReason> wikiRevisionReasonFromName(const QString &name);

// One wiki page (table "wiki"), also the application's in-memory page model. A plain value: two
// copies are equal only when every field is; code that needs page identity compares id.
//
// Any thread (a value).
struct Wiki {
    static constexpr QLatin1String tableName{"wiki"};
    // Column names for queries, one per field.
    struct Columns {
        static constexpr QLatin1String id{"id"};
        static constexpr QLatin1String title{"title"};
        static constexpr QLatin1String topicSlug{"topic_slug"};
        static constexpr QLatin1String summary{"summary"};
        static constexpr QLatin1String markdownPath{"markdown_path"};
        static constexpr QLatin1String markdownStatus{"markdown_status"};
        static constexpr QLatin1String markdownError{"markdown_error"};
        static constexpr QLatin1String markdownUpdatedAt{"markdown_updated_at"};
        static constexpr QLatin1String markdownEdited{"markdown_edited"};
        static constexpr QLatin1String markdownReason{"markdown_reason"};
        static constexpr QLatin1String markdownVersion{"markdown_version"};
        static constexpr QLatin1String memberCount{"member_count"};
        static constexpr QLatin1String folder{"folder"};
        static constexpr QLatin1String createdAt{"created_at"};
        static constexpr QLatin1String updatedAt{"updated_at"};
    };

    QString id;
    QString title;
    QString topicSlug;                        // topic key; existing pages are found by it
    std::optional<QString> summary;           // from the last synthesis
    std::optional<QString> markdownPath;      // page file relative to the data root
    MarkdownStatus markdownStatus = MarkdownStatus::pending;
    std::optional<QString> markdownError;     // last failed generation, shown to the user
    std::optional<QDateTime> markdownUpdatedAt;
    bool markdownEdited = false;              // edited by hand: re-synthesis skips the page
    WikiRevisionReason markdownReason = WikiRevisionReason::resynthesis;
    qint64 markdownVersion = 0;
    qint64 memberCount = 0;                   // kept by the member recount only
    std::optional<QString> folder;            // absent or empty: no folder
    QDateTime createdAt;
    QDateTime updatedAt;                      // the page list is ordered by it, newest first

    // Builds a page from a fetched row by column name. Throws a DatabaseError naming the column
    // when a non-optional column is missing, NULL or not convertible, or the status or reason
    // holds a text that is no case name.
    static Wiki fromRow(const QVariantMap &row);
    // Every field by column name; absent optionals as NULL.
    QVariantMap toRow() const;

    // Stores the page: every column of the row with this id is updated, or the row is inserted
    // when there is none. Throws DatabaseError (a failed constraint included).
    void save(SqlConnection &db) const;

    // The page's text: the file at locations' data root + markdownPath read as UTF-8. None
    // without a path, or when the file cannot be read or is not valid UTF-8. Touches files only.
    std::optional<QString> loadMarkdown(const DataLocations &locations) const;

    bool operator==(const Wiki &other) const = default;
};

size_t qHash(const Wiki &wiki, size_t seed = 0);

} // namespace quorlin::storage
