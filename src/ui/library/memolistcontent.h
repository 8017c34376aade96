#pragma once

#include "search/searchresult.h"
#include "storage/source.h"
#include "ui/library/libraryfilters.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::ui::library {

// One element of the memo list in display order. Folder sections are flattened: a folder row,
// then (only while it is expanded) its subfolders and memos one depth further in.
struct MemoListEntry {
    enum class Kind { chatRow, wikiMatch, sectionHeader, folder, memo };

    Kind kind = Kind::memo;
    int depth = 0;
    storage::Source memo;                 // memo
    std::optional<QString> folderLabel;   // memo: the folder chip; none without one
    search::WikiSearchResult wiki;        // wikiMatch
    QString title;                        // sectionHeader
    int count = 0;                        // sectionHeader, folder: the number shown
    QString path;                         // folder
    bool expanded = false;                // folder
    bool hasChildren = false;             // folder: subfolders or memos of its own

    // "m:" + id for a memo, "f:" + path for a folder; empty for the others.
    QString selectionKey() const;
};

// What the list area shows and the lists the selection works over.
struct MemoListContent {
    enum class Mode { firstRun, list, searching, noResult };

    Mode mode = Mode::list;
    bool searching = false;  // the searching form (an applied search)
    bool folderView = false; // the browsing form with folder sections
    QList<MemoListEntry> entries;
    // The memo ids of the visible lists (matches by meaning last).
    QStringList visibleMemoIDs;
    // Every folder path of the folder view in pre-order, collapsed ones included; empty outside
    // the folder view.
    QStringList visibleFolderPaths;

    // The selection keys of the entries in display order; the memos inside collapsed folders
    // have none, since they are not listed.
    QStringList selectionKeys() const;
};

// The list for the state: the first-run state without memos; the list when any memo is listed;
// the searching indicator while only a search by meaning can still bring something; the
// no-result state when nothing can (a search, inbox, or no folder section); otherwise the list
// of wiki matches or folder sections alone. Inbox without a search lists its memos flat.
// folders is the folder store's list; expanded its expanded set.
MemoListContent memoListContent(const QList<storage::Source> &sources, const LibraryState &state,
                                const QList<search::WikiSearchResult> &wikiMatches,
                                bool isSemanticSearching, const QStringList &folders,
                                const QSet<QString> &expanded);

} // namespace quorlin::ui::library
