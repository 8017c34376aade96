#pragma once

#include "storage/wiki.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::wiki {

// Why a typed wiki folder name cannot be used. The folder name is both stored on the pages and
// used as a directory name under "wiki/", so names that would file pages at the wiki root or
// outside one directory level, or that cannot be shown on one line, are refused.
enum class WikiFolderNameProblem {
    empty,         // nothing but spaces and tabs
    dotName,       // "." or ".."
    leadingDot,    // a hidden directory
    separator,     // "/" or "\"
    lineOrNul,     // a line break or NUL
};

// The name as it is stored: spaces and tabs removed from both ends (line breaks stay, and are
// then refused).
QString trimmedWikiFolderName(const QString &typed);

// The problem of the trimmed name, none when it can be used.
std::optional<WikiFolderNameProblem> wikiFolderNameProblem(const QString &typed);

// The Korean text the page shows for a refused name.
QString wikiFolderNameMessage(WikiFolderNameProblem problem);

// The new-folder sheet's footer: "위키 " + count + "개", or "고른 위키 없음" with none ticked.
// Ticked ids whose pages vanished still count.
QString pickedWikisText(qsizetype pickedCount);

// Whether "만들기" can run: something is ticked and the name has no problem.
bool canCreateWikiFolder(const QString &typedName, qsizetype pickedCount);

// The pages to move into a new folder: those of loaded (in its order) whose id is in picked.
// Ids of pages deleted while the sheet was open are skipped.
QList<storage::Wiki> pickedWikis(const QList<storage::Wiki> &loaded, const QSet<QString> &picked);

} // namespace quorlin::wiki
