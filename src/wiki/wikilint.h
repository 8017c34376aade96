#pragma once

#include "storage/wiki.h"

#include <QHash>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::storage {
class WikiRepository;
}

namespace quorlin::wiki {

// What a clean-up proposal is about; stored and compared by its name.
enum class LintKind {
    duplicate, // two pages that look like the same topic
    orphan,    // a page with no member memos
};

// "duplicate", "orphan".
QString lintKindName(LintKind kind);

// One clean-up proposal of the wiki list. The id is stable for the same page or pair
// ("dup:" + both ids sorted and joined by "|", "orphan:" + id), so a dismissal can be kept
// under it. Any thread (a value).
struct LintSuggestion {
    QString id;
    LintKind kind = LintKind::orphan;
    QString primaryWikiId;                  // duplicate: the page to keep
    std::optional<QString> secondaryWikiId; // duplicate: the page merged in and deleted
    QString title;
    QString message;

    bool operator==(const LintSuggestion &other) const = default;
};

size_t qHash(const LintSuggestion &suggestion, size_t seed = 0);

// The title with every white-space character, then every one of "·-–—_()[]/" removed, then
// lower-cased (no locale), in NFC.
QString normalizedWikiTitle(const QString &title);

// Pairs of pages (given most recently updated first) that look like one topic: equal topic
// keys, or equal normalised titles whose vectors do not contradict (a page without a vector, or
// a cosine of at least 0.8 at equal lengths). Pair order.
QList<LintSuggestion> lintDuplicateSuggestions(const QList<storage::Wiki> &wikis,
                                               const QHash<QString, QList<float>> &pageVectors);
// Pages whose stored member count is 0, in list order.
QList<LintSuggestion> lintOrphanSuggestions(const QList<storage::Wiki> &wikis);
// Duplicates, then orphans, over every stored page. Never fails: unreadable pages give an
// empty list, unreadable vectors leave the title and topic-key rules. Blocks on the queue.
QList<LintSuggestion> computeLintSuggestions(const storage::WikiRepository &repository);

} // namespace quorlin::wiki
