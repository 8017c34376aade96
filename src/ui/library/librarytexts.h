#pragma once

#include "storage/packedsource.h"
#include "ui/library/libraryfilters.h"
#include "workspace/libraryitem.h"

#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <optional>

namespace quorlin::ui::library {

// The texts of the memo library's list, count line and selection bar, computed from plain
// values so the views only show them.
//
// Any thread (pure functions).

// "N개 · 오늘 T개 추가됨", or "N개" when T is 0: N the listed memos, T the loaded memos in the
// item's scope captured since the start of now's day in zone (no other filter narrows T).
QString countLine(qsizetype listed, const QList<storage::PackedSource> &sources,
                  const workspace::LibraryItem &item, const QDateTime &now,
                  const QTimeZone &zone = QTimeZone::systemTimeZone());

// A shortcut as the user reads it, or "단축키 없음" for an empty sequence.
QString shortcutText(const QKeySequence &keys);
// The first-run message from the two global shortcuts' combinations.
QString firstRunMessage(const QKeySequence &rememberContext, const QKeySequence &quickMemory);

// The no-result message for the state.
QString noResultMessage(const LibraryState &state);

// Whether nothing is listed only because the folder holds no memo: a folder item with no search,
// date or other filter. Its empty state is headed emptyFolderTitle over emptyFolderHint (the two
// halves of that state's no-result message), not as a search that found nothing.
bool isEmptyFolderState(const LibraryState &state);
inline const QString emptyFolderTitle = QStringLiteral("이 폴더에 메모가 없어요");
inline const QString emptyFolderHint =
    QStringLiteral("새 메모를 쓰거나, 다른 메모를 이 폴더로 끌어다 놓아 보세요.");

// The chat row's label: ‘applied’ followed by " 로 대화하기".
QString chatRowText(const QString &appliedSearch);

// "‘leaf’ 폴더로 옮겼어요", or "폴더 밖으로 옮겼어요" for none.
QString movedToast(const std::optional<QString> &folder);
// The failure toast of a move in which nothing moved.
QString moveFailedToast(qsizetype count);

// The move menu's folder label: four spaces per component after the first, then the leaf.
QString folderMenuLabel(const QString &path);

// The bar's texts, with memos m, folders f and promotable memos p.
QString promoteButtonText(qsizetype promotable);
QString deleteButtonText(qsizetype total);
QString selectionHint(qsizetype memos, qsizetype folders, qsizetype promotable);
QString batchDeleteTitle(qsizetype memos, qsizetype folders);
QString batchDeleteMessage(qsizetype memos, qsizetype folders);
// The destructive action of the confirmation: "T개 삭제".
QString batchDeleteActionText(qsizetype total);

// The paths of which no other listed path is an ancestor, in the given order.
QStringList outermostFolders(const QStringList &paths);

} // namespace quorlin::ui::library
