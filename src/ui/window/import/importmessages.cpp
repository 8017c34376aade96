/*
 * Turns the counts and paths of an import into the Korean texts shown to the user, without keeping
 * any state. Notes about unsupported kinds are made in one place and then either stand alone, when
 * nothing can be imported, or are appended to a result. The functions that choose between messages
 * test the special cases first and return at the first match, so the order of their tests is part
 * of the result.
 */
#include "ui/window/import/importmessages.h"

#include "storage/databaseerror.h"

#include <QFileInfo>

#include <algorithm>

namespace quorlin::ui::window::importmessages {

namespace {

using Kind = design::QuorlinToast::Kind;

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

// One note per kind found, however many files there are, in a fixed order; empty when no such file
// was seen.
QStringList notes(const capture::ImportableScan &scan)
{
    QStringList made;
    if (scan.spreadsheetCount > 0)
        made.append(QStringLiteral("엑셀·CSV 는 가져오지 않아요"));
    if (scan.legacyPresentationCount > 0)
        made.append(QStringLiteral("ppt 는 pptx 로 저장해서 가져와 주세요"));
    if (scan.undecodableNameCount > 0)
        made.append(undecodableNameNote);
    return made;
}

QString noteSuffix(const capture::ImportableScan &scan)
{
    // Begins with the separator so that it can be appended directly to a sentence; with no notes
    // it adds nothing.
    const QStringList made = notes(scan);
    return made.isEmpty() ? QString() : separator + made.join(separator);
}

std::optional<Toast> nothingToImport(const capture::ImportableScan &scan, const QStringList &given)
{
    if (!scan.files.isEmpty())
        return std::nullopt;
    // A note explains why nothing was found, so it goes before the general messages, even when a
    // single path was given.
    if (const QStringList made = notes(scan); !made.isEmpty())
        return Toast{made.join(separator), Kind::failure};
    if (given.size() == 1)
        return Toast{nameOf(given.first()) + QStringLiteral(" 에는 가져올 수 있는 파일이 없어요"),
                     Kind::failure};
    return Toast{QStringLiteral("가져올 수 있는 파일이 없어요"), Kind::failure};
}

QString tooLargeNote()
{
    // Whole megabytes by integer division: a limit of 10 × 1024 × 1024 bytes would read as 10, and
    // a fraction would be dropped.
    return QString::number(capture::FileImporter::maximumTextBytes / (1024 * 1024))
           + QStringLiteral("MB 가 넘는 텍스트 파일은 가져오지 않아요");
}

QString lockNote()
{
    return storage::DatabaseError::lockedText;
}

Toast summary(const capture::ImportableScan &scan, int imported, int tooLarge, int notStored,
              const QString &storageAdvice)
{
    const int total = int(scan.files.size());
    // Files neither imported nor refused by storage, plus those the scan skipped. With 5 files, 3
    // imported, 1 not stored and 2 skipped: (5 - 3 - 1) + 2 = 3.
    const int unreadable = (total - imported - notStored) + scan.skippedCount;
    const QString count = QString::number(imported);
    const QString tooLargeSuffix = tooLarge > 0 ? separator + tooLargeNote() : QString();
    const QString notStoredSuffix = notStored > 0 ? separator + QString::number(notStored)
                                                        + QStringLiteral("개는 저장하지 못했어요") + separator
                                                        + storageAdvice
                                                  : QString();
    // Comes first, so a scan that hit the limit says so whatever else happened. It counts as a
    // failure even if every scanned file was imported, because files may have been left out.
    if (scan.reachedLimit)
        return {count + QStringLiteral("개 가져옴 · 한 번에 ") + QString::number(total)
                    + QStringLiteral("개까지만 가져와요") + tooLargeSuffix + notStoredSuffix,
                Kind::failure};
    // This and the next two cases name the single file and give its reason. The general format
    // message comes last of the three, for a file that was neither too large nor refused by
    // storage.
    if (imported == 0 && total == 1 && tooLarge == 1)
        return {nameOf(scan.files.first()) + QStringLiteral(" 은 너무 커서 가져오지 않았어요")
                    + tooLargeSuffix,
                Kind::failure};
    if (imported == 0 && total == 1 && notStored == 1)
        return {nameOf(scan.files.first()) + QStringLiteral(" 은 저장하지 못했어요") + separator + storageAdvice,
                Kind::failure};
    if (imported == 0 && total == 1)
        return {nameOf(scan.files.first()) + QStringLiteral(" 은 가져올 수 없는 형식이에요"),
                Kind::failure};
    // When storage refused every one of several files, the format is not to blame, so only the
    // storage advice is given.
    if (imported == 0 && notStored == total)
        return {QStringLiteral("파일을 저장하지 못했어요") + separator + storageAdvice, Kind::failure};
    if (imported == 0)
        return {QStringLiteral("가져올 수 없는 형식이에요") + tooLargeSuffix + notStoredSuffix, Kind::failure};
    // A partial import is shown as a failure so that the missing files are noticed. This is the
    // only branch that adds the scan's notes.
    if (unreadable != 0 || notStored != 0) {
        const QString unreadablePart = unreadable != 0 ? separator + QString::number(unreadable)
                                                             + QStringLiteral("개는 못 읽는 형식이에요")
                                                       : QString();
        return {count + QStringLiteral("개 가져옴") + unreadablePart + noteSuffix(scan) + tooLargeSuffix
                    + notStoredSuffix,
                Kind::failure};
    }
    // Nothing was skipped, unreadable or refused at this point, so imported equals total and the
    // first file is the one that was imported.
    if (imported == 1)
        return {nameOf(scan.files.first()) + QStringLiteral(" 가져옴"), Kind::success};
    return {QStringLiteral("파일 ") + count + QStringLiteral("개 가져옴"), Kind::success};
}

Toast notImportedAtQuit(const QStringList &paths)
{
    const QString which = paths.size() == 1 ? nameOf(paths.first()) + QStringLiteral(" 은")
                                            : QStringLiteral("파일 ") + QString::number(paths.size())
                                                  + QStringLiteral("개는");
    return {which + QStringLiteral(" 종료하느라 가져오지 못했어요") + separator
                + QStringLiteral("다시 가져와 주세요"),
            Kind::failure};
}

QString stoppedAtQuitNotice(const QStringList &paths)
{
    const QString headline = notImportedAtQuit(paths).message;
    // A single path is already named in the headline, so a list of names would only repeat it.
    if (paths.size() < 2)
        return headline;
    QStringList names;
    // first() must not be asked for more than the list holds, hence the minimum.
    for (const QString &path : paths.first(std::min<qsizetype>(paths.size(), stoppedNamesShown)))
        names.append(nameOf(path));
    QString line = names.join(QStringLiteral(", "));
    // Counts the names left out: 5 paths with 3 shown would end in 외 2개.
    if (paths.size() > stoppedNamesShown)
        line += QStringLiteral(" 외 %1개").arg(paths.size() - stoppedNamesShown);
    return headline + QLatin1Char('\n') + line;
}

std::optional<Toast> dropRejection(const QStringList &names)
{
    if (names.isEmpty())
        return std::nullopt;
    // The entries are shown as given, not shortened to a file name, so callers pass names rather
    // than paths.
    if (names.size() == 1)
        return Toast{names.first() + QStringLiteral(" 은 가져올 수 없는 형식이에요"), Kind::failure};
    return Toast{QString::number(names.size()) + QStringLiteral("개는 가져올 수 없는 형식이에요"),
                 Kind::failure};
}

QString processed(int count, const std::optional<QString> &title)
{
    // The title matters only for a count of 1, where a missing one is replaced by 메모; for other
    // counts it is ignored.
    if (count == 1)
        return QStringLiteral("‘") + title.value_or(QStringLiteral("메모")) + QStringLiteral("’ 정리 완료");
    return QStringLiteral("메모 ") + QString::number(count) + QStringLiteral("개 정리 완료");
}

QString wikiUpdated(const QString &title)
{
    return QStringLiteral("위키 ‘") + title + QStringLiteral("’ 정리 완료");
}

} // namespace quorlin::ui::window::importmessages
