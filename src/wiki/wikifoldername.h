#pragma once

#include "storage/storageerror.h"
#include "storage/wiki.h"
#include "storage/wikifolders.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quorlin::wiki {

// The folder name rules live with the folder store, which refuses what they refuse.
using storage::WikiFolderNameProblem;
using storage::trimmedWikiFolderName;
using storage::wikiFolderNameProblem;
using storage::wikiFolderNameMessage;

// The new-folder sheet's footer: "위키 " + count + "개", or "고른 위키 없음" with none ticked.
// Ticked ids whose pages vanished still count.
QString pickedWikisText(qsizetype pickedCount);

// Whether "만들기" can run: something is ticked and the name has no problem.
bool canCreateWikiFolder(const QString &typedName, qsizetype pickedCount);

// The pages to move into a new folder: those of loaded (in its order) whose id is in picked.
// Ids of pages deleted while the sheet was open are skipped.
QList<storage::Wiki> pickedWikis(const QList<storage::Wiki> &loaded, const QSet<QString> &picked);

} // namespace quorlin::wiki
