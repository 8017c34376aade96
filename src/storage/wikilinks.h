#pragma once

#include <QDateTime>
#include <QHashFunctions>
#include <QLatin1String>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorlin::storage {

class SqlConnection;

// How a link between two pages came about, stored as its case name. The first case is spelled
// explicit_ because "explicit" is a C++ keyword; its stored text is "explicit".
enum class WikiLinkKind {
    explicit_,    // the column default: links stored before the kind existed
    comembership, // pages that received the same memo, weight 1.0
    relatedTopic, // the related-topic step after a synthesis, weight 0.8
    similarity,   // similar page vectors, weight = the score, both directions
};

// "explicit", "comembership", "relatedTopic", "similarity".
QString wikiLinkKindName(WikiLinkKind kind);
// Exact, case-sensitive match ("relatedTopic", never "RelatedTopic" or "related_topic").
std::optional<WikiLinkKind> wikiLinkKindFromName(const QString &name);

// Membership of a memo in a page (table "note_wiki_link", key (source_id, wiki_id)).
// Any thread (a value).
struct NoteWikiLink {
    static constexpr QLatin1String tableName{"note_wiki_link"};
    struct Columns {
        static constexpr QLatin1String sourceId{"source_id"};
        static constexpr QLatin1String wikiId{"wiki_id"};
        static constexpr QLatin1String addedAt{"added_at"};
        static constexpr QLatin1String matchScore{"match_score"};
    };

    QString sourceId;
    QString wikiId;
    QDateTime addedAt;                 // member lists are ordered by it, oldest first
    std::optional<double> matchScore;  // absent when filed without a score

    // Throws a DatabaseError naming the column when the row cannot be read.
    static NoteWikiLink fromRow(const QVariantMap &row);
    QVariantMap toRow() const;

    // Adds the memo to the page, or re-adds it: the membership is saved with addedAt = now and
    // the given score (an absent score clears a stored one). Does not recount the page's
    // members. Throws DatabaseError (the foreign key when the memo or page does not exist).
    static void save(SqlConnection &db, const QString &sourceId, const QString &wikiId,
                     std::optional<double> matchScore);

    bool operator==(const NoteWikiLink &other) const = default;
};

// A directed, weighted link from one page to another (table "wiki_wiki_link", key
// (from_wiki_id, to_wiki_id)): A→B and B→A are two rows; one row per ordered pair whatever its
// kind. Any thread (a value).
struct WikiWikiLink {
    static constexpr QLatin1String tableName{"wiki_wiki_link"};
    struct Columns {
        static constexpr QLatin1String fromWikiId{"from_wiki_id"};
        static constexpr QLatin1String toWikiId{"to_wiki_id"};
        static constexpr QLatin1String weight{"weight"};
        static constexpr QLatin1String kind{"kind"};
    };

    QString fromWikiId;
    QString toWikiId;
    std::optional<double> weight;
    WikiLinkKind kind = WikiLinkKind::explicit_;

    // Throws a DatabaseError naming the column when the row cannot be read, also for a kind
    // that is no case name.
    static WikiWikiLink fromRow(const QVariantMap &row);
    QVariantMap toRow() const;

    // Saves the link: an existing link of the same ordered pair takes the new weight and kind,
    // whatever kind it had. Throws DatabaseError (the foreign key when a page does not exist).
    static void save(SqlConnection &db, const QString &fromWikiId, const QString &toWikiId,
                     std::optional<double> weight, WikiLinkKind kind);

    bool operator==(const WikiWikiLink &other) const = default;
};

size_t qHash(const NoteWikiLink &link, size_t seed = 0);
size_t qHash(const WikiWikiLink &link, size_t seed = 0);

} // namespace quorlin::storage
