#pragma once

#include "storage/wiki.h"
#include "wiki/wikirouter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::wiki {

// Destination keys name where memos go: "wiki:" + the id of an existing page, or "new:" + the
// topic key of a page the promotion will create (an upper-case UUID when the title gives no
// topic key). A new page's key never changes afterwards, even when its title is edited.
inline const QString wikiKeyPrefix = QStringLiteral("wiki:");
inline const QString newKeyPrefix = QStringLiteral("new:");
// What a promotion memo row's drag text begins with: the prefix, the memo id, "|" and the key
// of the group the row is dragged out of (nothing for an excluded memo).
inline const QString promotionDragPrefix = QStringLiteral("quorlin-promo:");

// What a destination picker hands back: an existing page, or a page to create with a title as
// typed (blanks around it included). Two choices name the same destination exactly when
// destinationKey gives them the same key. Any thread (a value).
struct DestinationChoice {
    enum class Kind { existing, newPage };

    Kind kind = Kind::existing;
    storage::Wiki wiki; // existing only
    QString title;      // newPage only

    static DestinationChoice existing(storage::Wiki wiki) { return {Kind::existing, std::move(wiki), {}}; }
    static DestinationChoice newPage(QString title) { return {Kind::newPage, {}, std::move(title)}; }
};

// A page the routing proposed, with how many routing candidates named it over all memos.
struct RecommendedWiki {
    storage::Wiki wiki;
    int hits = 0;

    bool operator==(const RecommendedWiki &) const = default;
};

// The choices of the promotion sheet and every value derived from them: which memos go to
// which destinations in the two modes, the titles of new pages, the groups of the split view,
// the recommended pages and the texts of the footer. Derived values are recomputed on each call;
// only destinationKey and the operations below change the state.
//
// Split mode reads and changes only `assignment`; single mode only `singleKey` and `included`.
// Switching the mode changes neither, so switching back restores the previous picture.
//
// Threads: a value; the sheet keeps it on the GUI thread.
class PromotionChoices {
public:
    enum class Mode { single, split };

    // One destination of the split view.
    struct DestinationGroup {
        QString key;
        QString title;
        bool isNew = false;
        int count = 0; // memos assigned to it

        bool operator==(const DestinationGroup &) const = default;
    };

    // The first assignment made from a routing result.
    struct InitialAssignment {
        QHash<QString, QSet<QString>> assignment;
        QHash<QString, QString> newTitles;
        std::optional<QString> singleKey;
        bool split = false;
    };

    // The state, in the sheet's terms.
    QList<WikiRoutingSuggestion> suggestions;
    Mode mode = Mode::split;
    QHash<QString, QSet<QString>> assignment; // memo id → destination keys (split mode)
    std::optional<QString> singleKey;         // single mode's destination
    QSet<QString> included;                   // memo ids single mode files
    QHash<QString, QString> newTitles;        // new page key → title as typed
    QList<storage::Wiki> allWikis;            // every page, in title order

    // Takes a routing result: suggestions and assignment replaced, new titles merged (a title
    // already recorded under a key wins), the single key, every memo included, and split mode
    // when more than one destination occurs.
    void applySuggestions(QList<WikiRoutingSuggestion> routed);

    // The key of a picked destination. A new page's title is trimmed; a key already recording
    // that title is reused, else "new:" + its topic key (a fresh upper-case UUID when empty),
    // recording the title under it (a later title with the same topic key wins).
    QString destinationKey(const DestinationChoice &choice);
    // A new page's recorded title (even an empty one), else its topic key; an existing page's
    // title from allWikis, else from the routing candidates, else "위키".
    QString title(const QString &key) const;

    // The pages by title as a file manager orders names: case ignored, digit runs by value.
    static QList<storage::Wiki> orderedByTitle(QList<storage::Wiki> wikis);

    static InitialAssignment initialAssignment(const QList<WikiRoutingSuggestion> &suggestions);
    // The key with the greatest count, equal counts by code-point order; none for no keys.
    static std::optional<QString> mostUsedKey(const QHash<QString, int> &counts);

    // The representative topic most suggestions share; none without suggestions.
    std::optional<QString> suggestedTitle() const;
    // Existing pages first, then new ones; each part by memo count, greatest first, then key.
    QList<DestinationGroup> groups() const;
    // Every candidate page of every memo with its hit count; most hits first, then title.
    QList<RecommendedWiki> recommended() const;
    // What the promotion will do, by memo: assignment in split mode; in single mode every
    // included memo to singleKey (nothing without one).
    QHash<QString, QSet<QString>> effectiveAssignment() const;
    // Memos with at least one destination.
    int assignedCount() const;
    // Routing auto-selected the page key names for this memo.
    static bool isConfident(const WikiRoutingSuggestion &suggestion, const QString &key);
    // singleKey is a new page recording title (trimmed).
    bool isSelectedNewTitle(const QString &title) const;
    // memo id → page id → routing score.
    QHash<QString, QHash<QString, double>> candidateScores() const;

    // The suggestions whose memo has no destination, in routing order.
    QList<WikiRoutingSuggestion> excludedSuggestions() const;
    // The suggestions whose memo holds key, in routing order.
    QList<WikiRoutingSuggestion> members(const QString &key) const;

    // Single mode.
    void pickSingle(const DestinationChoice &choice) { singleKey = destinationKey(choice); }
    void setIncluded(const QString &memoId, bool on);
    // Includes every memo unless all are included already, then none.
    void toggleAllIncluded();
    // "모두 해제" when every memo is included, else "모두 선택".
    QString toggleAllLabel() const;
    // The title field of a new page: the recorded text or empty; written exactly as typed.
    QString newTitle(const QString &key) const { return newTitles.value(key); }
    void setNewTitle(const QString &key, const QString &text) { newTitles.insert(key, text); }

    // Split mode. A group moved onto another group's key merges with it.
    void moveGroup(const QString &key, const DestinationChoice &choice);
    void removeGroup(const QString &key);
    void moveMemo(const QString &memoId, const std::optional<QString> &fromKey,
                  const DestinationChoice &choice);
    void removeMemo(const QString &memoId, const QString &key);

    static QString promotionDragText(const QString &memoId, const QString &sourceKey);
    // Applies the drag texts dropped on the group targetKey: each moves its memo from its source
    // key to targetKey. Skipped: texts without the prefix or a "|", with an empty memo id, a memo
    // that is not one of the suggestions (text from another program), or a source key equal to
    // targetKey. True when at least one was applied.
    bool handleDrop(const QStringList &texts, const QString &targetKey);

    // The footer's status line.
    QString summaryText() const;
    // The toast after a successful promotion.
    QString successMessage() const;

private:
    void replaceKeyInMemos(const QString &key, const std::optional<QString> &replacement);
    // Moves the memo out of fromKey's group (when given) into toKey's.
    void reassign(const QString &memoId, const std::optional<QString> &fromKey,
                  const QString &toKey);
    bool isSuggested(const QString &memoId) const;
};

} // namespace quorlin::wiki
