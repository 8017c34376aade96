#pragma once

#include "capture/fileimporter.h"
#include "ui/design/containers/quorlintoast.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::ui::window {

// The texts of the window's import and notice toasts, worked out from counts only. Pure
// functions; any thread.
namespace importmessages {

// Files one drop or one choice of the import panel imports at most.
inline constexpr int importLimit = 500;
// Between the parts of a combined message.
inline const QString separator = QStringLiteral(" · ");

struct Toast {
    QString message;
    design::QuorlinToast::Kind kind = design::QuorlinToast::Kind::failure;

    friend bool operator==(const Toast &, const Toast &) = default;
};

// The note on files whose names are not UTF-8, which cannot be imported by name.
inline const QString undecodableNameNote = QStringLiteral("이름을 읽을 수 없는 파일은 이름을 바꿔서 가져와 주세요");

// What the scan left out and why, in this order: spreadsheets, "ppt"/"pps" files, then files
// whose names cannot be read.
QStringList notes(const capture::ImportableScan &scan);
// " · " + the notes joined by " · "; empty without a note.
QString noteSuffix(const capture::ImportableScan &scan);
// The failure toast of a scan that found nothing to import: the notes, else the one given
// path's name + " 에는 가져올 수 있는 파일이 없어요", else "가져올 수 있는 파일이 없어요". None
// when the scan found files.
std::optional<Toast> nothingToImport(const capture::ImportableScan &scan, const QStringList &given);
// The note on text files refused for their size (FileImporter::maximumTextBytes).
QString tooLargeNote();
// The advice after files that could not be stored: "저장 공간을 확인해 주세요".
inline const QString storageNote = QStringLiteral("저장 공간을 확인해 주세요");
// The toast at the end of an import of scan.files, of which imported succeeded, tooLarge were
// refused for their size (counted among the unreadable ones; the note says why) and notStored
// could not be stored (their copy or their row failed: a full disk, not a wrong format; told
// apart as "N개는 저장하지 못했어요" with storageAdvice, last). storageAdvice is storageNote but
// when another program held the database (lockNote).
Toast summary(const capture::ImportableScan &scan, int imported, int tooLarge = 0, int notStored = 0,
              const QString &storageAdvice = storageNote);
// The advice after files whose rows another program kept from being written.
QString lockNote();

// The toast at a start after a quit that stopped the import of paths before they were stored.
Toast notImportedAtQuit(const QStringList &paths);
// Names shown of the files a quit stopped; the rest are counted.
inline constexpr int stoppedNamesShown = 5;
// The start's notice of them: notImportedAtQuit's message and, for more than one, a second line
// naming them by their file names, ", " between, the first stoppedNamesShown followed by
// " 외 N개" when there are more.
QString stoppedAtQuitNotice(const QStringList &paths);
// The toast for the names of AppCommands::rejectDrop: none without names.
std::optional<Toast> dropRejection(const QStringList &names);
// The processed toast for count memos, the last of which carried title.
QString processed(int count, const std::optional<QString> &title);
// "위키 ‘title’ 정리 완료".
QString wikiUpdated(const QString &title);

} // namespace importmessages
} // namespace quorlin::ui::window
