#pragma once

#include "storage/wiki.h"

#include <QList>
#include <QString>

#include <optional>

namespace quorlin::wiki {

// How the wiki list page presents its pages, remembered under "wikiLayout".
enum class WikiLayout { list, map };

// The four orders of the wiki list, remembered under "wikiSort"; the cases in menu order.
enum class WikiSort { recent, updated, members, title };

// The stored raw value of each case ("list", "map"; "recent", "updated", "members", "title").
QString rawValue(WikiLayout layout);
QString rawValue(WikiSort sort);
// Only an exact, case-sensitive raw value gives a case.
std::optional<WikiLayout> wikiLayoutFromRaw(const QString &raw);
std::optional<WikiSort> wikiSortFromRaw(const QString &raw);
// The segment and menu labels shown to the user.
QString label(WikiLayout layout);
QString label(WikiSort sort);
QList<WikiLayout> allWikiLayouts();
QList<WikiSort> allWikiSorts();

// The remembered choices; a missing key or a text that is no raw value reads as list and recent.
// GUI thread (user defaults are read and written where the page runs).
WikiLayout storedWikiLayout();
WikiSort storedWikiSort();
void storeWikiLayout(WikiLayout layout);
void storeWikiSort(WikiSort sort);

// The pages in the order of sort. Stable: pages whose keys tie keep their input order (the
// page list arrives newest update first). members ties fall back to the newer createdAt; title
// uses platform::NaturalOrder (case ignored, digit runs by value, Hangul in 가나다 order).
//
// Any thread (builds its own collator).
QList<storage::Wiki> sortedWikis(QList<storage::Wiki> pages, WikiSort sort);

} // namespace quorlin::wiki
