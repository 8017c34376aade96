#pragma once

#include "storage/datalocations.h"

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quorlin::storage {

// Housekeeping of the data folders of one DataLocations. None of these fail their caller: each
// file operation is either ignored or logs one line with the item's name and the error, and
// leaves the item where it was. They touch only the file system and hold no locks; any thread.
class DataLayout {
public:
    explicit DataLayout(DataLocations locations) : m_locations(std::move(locations)) {}

    // Makes a captured or imported file readable and writable by its owner before another
    // program opens it: adds the owner-write bit when missing (Linux has no quarantine
    // attribute to clear).
    static void clearQuarantine(const QString &path);

    // Moves source to target when source exists and nothing is at target (never merging or
    // replacing), creating target's parent first; logs the move or its failure.
    static void moveLegacyItem(const QString &source, const QString &target);

    // Moves the older flat layout (everything directly in the data root) into the current one.
    // Running it again moves nothing.
    void migrateLegacyLayout() const;

    // Moves every file lying directly in one of folders whose stored path is not in referenced
    // to ".orphans/<folder name>/<file name>", never overwriting a file already there.
    // Sub-folders and ".DS_Store" stay. Returns the number of files moved aside.
    int sweepOrphanFiles(const QSet<QString> &referenced, const QStringList &folders) const;

    // The start-up sweep of the notes and wiki folders. sourcePaths and wikiPaths are the
    // stored Markdown paths read from the two tables; none means that read failed, and then
    // nothing is swept (a failed read must never send live notes aside). An empty catalogue is
    // not swept either. Returns the number of files moved aside.
    int sweepOrphansAtStartup(const std::optional<QStringList> &sourcePaths,
                              const std::optional<QStringList> &wikiPaths) const;

    // The end of the name an import copies a file under in "raw/files" until its row is
    // written; a copy still named so was left by an import that never finished.
    static const QString inProgressCopySuffix;

    // The start-up sweep of the stored copies in "raw/files". Removes every entry still under
    // its in-progress name that was last written before launchedAt (one an import of this run
    // is writing is left alone): an import that never finished. Every other entry that no
    // row's file path refers to and that was last written more than a day before now (an
    // import killed between the copy and its row, or from before copies had an in-progress
    // name) is moved to ".orphans/files/" as sweepOrphanFiles does, never removed.
    // storedFilePaths are the stored file paths of every memo; none means that read failed,
    // and then nothing is touched. Returns the number of entries removed or moved aside.
    int sweepStoredCopies(const std::optional<QStringList> &storedFilePaths,
                          const QDateTime &launchedAt, const QDateTime &now) const;

private:
    // Moves the file or folder at path to ".orphans/<folderName>/" under its name, never over
    // anything there; logs a failure and returns false.
    bool moveToOrphans(const QString &path, const QString &folderName) const;

    DataLocations m_locations;
};

} // namespace quorlin::storage
