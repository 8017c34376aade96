/*
 * Builds the Korean wording for the library's count line, empty states, toasts and selection bar
 * from plain counts, paths and filter state. Where several wordings are possible, ordered checks
 * choose one and an earlier match hides the later ones. The first-run and no-result messages are
 * composed from the other helpers and constants here, so shared phrases stay the same in each
 * place. The functions keep no state between calls.
 */
#include "ui/library/librarytexts.h"

#include "platform/keydisplay.h"
#include "storage/notefolders.h"

namespace quorlin::ui::library {

using workspace::LibraryItem;

QString countLine(qsizetype listed, const QList<storage::PackedSource> &sources,
                  const LibraryItem &item, const QDateTime &now, const QTimeZone &zone)
{
    // now is converted to zone before its date is taken, as the day may differ there: 23:00 UTC is
    // already the next day at UTC+9. startOfDay also copes with zones where a clock change skips
    // midnight.
    const QDateTime dayStart(now.toTimeZone(zone).date().startOfDay(zone));
    qsizetype today = 0;
    // Counts over the loaded memos and not the listed ones, so today can exceed listed while a
    // filter is on.
    for (const storage::PackedSource &memo : sources) {
        if (memo.capturedAt() >= dayStart && itemKeeps(item, memo.folder()))
            ++today;
    }
    if (today > 0)
        return QStringLiteral("%1개 · 오늘 %2개 추가됨").arg(listed).arg(today);
    return QStringLiteral("%1개").arg(listed);
}

QString shortcutText(const QKeySequence &keys)
{
    const QString text = platform::keydisplay::display(keys);
    return text.isEmpty() ? QStringLiteral("단축키 없음") : text;
}

QString firstRunMessage(const QKeySequence &rememberContext, const QKeySequence &quickMemory)
{
    return QStringLiteral("화면 어디서나 ") + shortcutText(rememberContext)
        + QStringLiteral("로 스크린샷을, ") + shortcutText(quickMemory)
        + QStringLiteral("로 메모를 저장할 수 있어요.");
}

bool isEmptyFolderState(const LibraryState &state)
{
    return state.appliedSearch.isEmpty() && state.item.kind == LibraryItem::Kind::folder
        && !state.dateFilter && state.wikiFilter == WikiFilter::all
        && state.kindFilter == KindFilter::all;
}

QString noResultMessage(const LibraryState &state)
{
    // An applied search decides the wording even when date or other filters are set as well.
    if (!state.appliedSearch.isEmpty())
        return QStringLiteral("검색어와 맞는 메모가 없어요.");
    if (isEmptyFolderState(state))
        return emptyFolderTitle + QStringLiteral(". ") + emptyFolderHint;
    // Matters only without a date filter; with one, the date wording below is used whatever the
    // other filters are.
    const bool otherFilters =
        state.wikiFilter != WikiFilter::all || state.kindFilter != KindFilter::all;
    if (!state.dateFilter)
        return otherFilters ? QStringLiteral("이 조건에 맞는 메모가 없어요.")
                            : QStringLiteral("표시할 메모가 없어요.");
    // Equal ends mean a single day was chosen, otherwise a period.
    return state.dateFilter->start == state.dateFilter->end
               ? QStringLiteral("선택한 날짜에 저장된 메모가 없어요.")
               : QStringLiteral("선택한 기간에 저장된 메모가 없어요.");
}

QString chatRowText(const QString &appliedSearch)
{
    return QChar(0x2018) + appliedSearch + QStringLiteral("’ 로 대화하기");
}

QString movedToast(const std::optional<QString> &folder)
{
    // A missing folder and an empty path both mean the memo now lies outside all folders.
    if (!folder || folder->isEmpty())
        return QStringLiteral("폴더 밖으로 옮겼어요");
    return QChar(0x2018) + storage::NoteFolders::leafName(*folder) + QStringLiteral("’ 폴더로 옮겼어요");
}

QString moveFailedToast(qsizetype count)
{
    return QStringLiteral("메모 %1개를 옮기지 못했어요.").arg(count);
}

QString folderMenuLabel(const QString &path)
{
    // "a/b/c" has three components, so its leaf is indented by 8 spaces; "a" gets none. The max
    // keeps an empty path, with depth 0, from asking for a negative length.
    const qsizetype depth = path.split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
    return QString(4 * std::max<qsizetype>(0, depth - 1), QLatin1Char(' '))
        + storage::NoteFolders::leafName(path);
}

QString promoteButtonText(qsizetype promotable)
{
    return QStringLiteral("위키에 정리 (%1개)").arg(promotable);
}

QString deleteButtonText(qsizetype total)
{
    return QStringLiteral("삭제 (%1개)").arg(total);
}

QString selectionHint(qsizetype memos, qsizetype folders, qsizetype promotable)
{
    if (memos > 0 && promotable == 0)
        return QStringLiteral("고른 메모는 모두 이미 위키에 있어요");
    // The difference is the number of picked memos that promotion leaves out. With 5 memos and 5
    // promotable it is 0 and this text applies; with 5 and 3 the next case reports 2. The case of
    // 0 promotable was taken above, so it never reads as "5 left out".
    if (memos > 0 && memos - promotable < 1)
        return QStringLiteral("위키에 정리해도 메모는 그대로 남아요");
    if (memos > 0)
        return QStringLiteral("%1개는 이미 위키에 있어 정리에서 빠져요").arg(memos - promotable);
    // No memo is picked from here on, so only the folder count matters. Picked folders go
    // unmentioned while any memo is picked.
    if (folders == 0)
        return QStringLiteral("메모나 폴더를 눌러 고르세요");
    return QStringLiteral("폴더 %1개를 골랐어요 — 폴더는 지우기만 할 수 있어요").arg(folders);
}

QString batchDeleteTitle(qsizetype memos, qsizetype folders)
{
    if (folders == 0)
        return QStringLiteral("선택한 메모 %1개를 삭제할까요?").arg(memos);
    if (memos > 0)
        return QStringLiteral("메모 %1개와 폴더 %2개를 삭제할까요?").arg(memos).arg(folders);
    return QStringLiteral("선택한 폴더 %1개를 삭제할까요?").arg(folders);
}

QString batchDeleteMessage(qsizetype memos, qsizetype folders)
{
    const QString memoText = QStringLiteral(
        "잠깐 동안 되돌릴 수 있어요. 메모는 그 뒤로 원본 파일과 정리본까지 함께 삭제돼요.");
    const QString folderText =
        QStringLiteral("폴더 안에서 고르지 않은 메모는 삭제하지 않고 위 폴더로 꺼내요.");
    if (memos > 0 && folders == 0)
        return memoText;
    if (memos == 0 && folders > 0)
        return QStringLiteral("잠깐 동안 되돌릴 수 있어요. ") + folderText;
    // With both kinds picked, both explanations are shown, one per line.
    return memoText + QLatin1Char('\n') + folderText;
}

QString batchDeleteActionText(qsizetype total)
{
    return QStringLiteral("%1개 삭제").arg(total);
}

QStringList outermostFolders(const QStringList &paths)
{
    QStringList outer;
    for (const QString &path : paths) {
        // The added slash limits the match to whole components: "a/b" lies inside "a", but "ab"
        // does not. A parent hides its descendants wherever it stands in the list, since each path
        // is compared with all the others.
        const bool inside = std::any_of(paths.begin(), paths.end(), [&](const QString &other) {
            return other != path && path.startsWith(other + QLatin1Char('/'));
        });
        // Equal paths do not count as inside one another, so a repeated path gets this far twice
        // and contains() keeps the first.
        if (!inside && !outer.contains(path))
            outer.append(path);
    }
    return outer;
}

} // namespace quorlin::ui::library
