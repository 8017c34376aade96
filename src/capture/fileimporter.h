#pragma once

#include "capture/fileimporterror.h"
#include "platform/result.h"
#include "services/usagestats.h"
#include "storage/source.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>

namespace quorlin::processing {
class ProcessingQueue;
}

namespace quorlin::storage {
class SourceRepository;
}

namespace quorlin::capture {

// What a scan of dropped or chosen files and folders found.
struct ImportableScan {
    QStringList files;                // importable files in walk order, at most the limit
    int skippedCount = 0;             // regular files found that are not importable
    bool reachedLimit = false;        // an importable file was left out because files was full
    int legacyPresentationCount = 0;  // skipped "ppt" and "pps" files
    int spreadsheetCount = 0;         // skipped spreadsheets
    // Skipped entries whose names are not UTF-8, which no path here can reach: the user is
    // asked to rename them.
    int undecodableNameCount = 0;

    friend bool operator==(const ImportableScan &, const ImportableScan &) = default;
};

// Wakes the processing queue after a save without waiting for it; empty when there is none.
// Any thread.
using WakeQueue = std::function<void()>;

// The wake of a processing queue: a pass started (ProcessingQueue::kick), not awaited. Empty for
// a null queue. The queue must outlive every copy of the result (it lives as long as the
// program's engines).
WakeQueue wakeQueueOf(processing::ProcessingQueue *queue);

// Turns files the user dropped or chose into sources of type file: a copy under "raw/files",
// the text where the kind has one, a new row, "sourceSaved", and a wake of the processing
// queue, which then writes the note.
//
// Threads: any thread. importFile() blocks on file copies, text extraction and the database:
// call it from a worker thread, never the GUI thread. collectImportable() reads only file
// metadata.
class FileImporter {
public:
    // The largest plain-text or Markdown file importFile() takes, in bytes: 8 MiB. The note
    // generator writes long bodies in parts of a few thousand characters, so this is far more
    // than a note needs; it matches the text the document readers take out of a Word or
    // PowerPoint file (processing::TextBudget). Above it the whole text would be decoded, kept
    // in one row and split into thousands of parts and chunks, which stalls the program for
    // minutes without giving a useful note.
    static constexpr qint64 maximumTextBytes = 8LL * 1024 * 1024;

    // "ppt", "pps": never imported, legacyOffice.
    static const QSet<QString> &legacyPresentationExtensions();

    // Whether a file can be imported: a document extractDocumentText may read (PDF, text and
    // Markdown, Word, PowerPoint, the rich-text family) or an image, by its extension in any
    // letter case. importFile() accepts exactly these.
    static bool isImportable(const QString &path);

    // Which of the given files and folders can be imported, in the given order. A folder is
    // walked at any depth (hidden entries skipped, symbolic links not followed, RTFD packages
    // not entered) and its regular files are judged in natural order of their full paths; a
    // folder that cannot be listed is judged as a file itself; a path at which nothing exists
    // is skipped without being counted. A file or folder whose name is not UTF-8 (found in a
    // walked folder, or given as a path decoded with U+FFFD in it) cannot be imported by name:
    // it is counted in skippedCount and undecodableNameCount. Never fails.
    static ImportableScan collectImportable(const QStringList &paths, int limit);

    // Imports one file and returns the row exactly as written. By the first rule that matches
    // (extensions in any letter case):
    //  1. PDF: content is its text, none without a text layer; application "PDF".
    //  2. Word / PowerPoint packages: content as converted; application "Word" / "PowerPoint".
    //  3. "doc", "rtf", "rtfd", "odt", "wordml": content as read; application the extension as
    //     written, upper-cased.
    //  4. spreadsheets: unsupportedType;  5. "ppt", "pps": legacyOffice.
    //  6. plain text and Markdown: the whole file as UTF-8 (possibly empty); application the
    //     extension upper-cased. A file above maximumTextBytes: tooLarge.
    //  7. images: no content; application "Image".
    //  8. anything else: unsupportedType.
    // The file is copied to "raw/files/" + an upper-case UUID + "." + its extension as written
    // (no dot without one) and the row's filePath refers to the copy; windowTitle is the file's
    // name. Until just before the row is written the copy carries the in-progress suffix
    // (storage::DataLayout::inProgressCopySuffix), so one that an import killed half-way left
    // is swept at the next start. After the write: the "memo_import" usage event (to recordUsage), "sourceSaved" (observers get it on
    // the GUI thread), wakeQueue when set, and a log line.
    //
    // Errors (nothing is posted, recorded or woken, and no copy is left in "raw/files"):
    // unsupportedType, legacyOffice and tooLarge before anything is touched; readFailed for a document
    // without text (before the copy), a PDF that cannot be opened or text that is not UTF-8;
    // copyFailed when the copy cannot be made; database when the row cannot be written (a row
    // that another program's lock refuses is tried again, without holding the database queue,
    // until the connection's lock wait has passed). abandoned when finishImports() gave up
    // waiting for it, or stopped its wait for a lock (nothing of it was kept).
    static Result<storage::Source, FileImportError>
    importFile(const QString &path, const storage::SourceRepository &repository,
               const WakeQueue &wakeQueue = {}, const services::UsageRecorder &recordUsage = {});

    // Whether a row could be written now: takes the database's write lock without waiting for
    // another program and lets it go at once, writing nothing. False while another program holds
    // the lock, and on any other failure (logged). Blocks on the database queue's turn: a worker.
    static bool canStoreRows(const storage::SourceRepository &repository);

    // For a quit, before the database closes: waits at most wait for the imports running now
    // to store their file (copy and row); not for one whose row waits for another program's
    // lock, which cannot be stored meanwhile. Those still running then are stopped: a copy at its
    // next block, a PDF's read at once (the page under way is left to end by itself, on a thread
    // of its own that touches only the chosen file), any other work before its row (its copy
    // removed, no row written); it waits at most stopWait for them to stop. Returns the paths
    // of the files that were not imported for the quit (those that stopped, and those still
    // running after stopWait, which fail on the closed database and keep nothing); empty when
    // every import ended. Imports started later are not stopped. Any thread but the importers'.
    //
    // An import stopped so, or whose row met the closed database, keeps its path for the next
    // start to tell (rememberNotImportedAtQuit).
    static QStringList finishImports(std::chrono::milliseconds wait, std::chrono::milliseconds stopWait);
    // The chosen files that were not imported yet (a quit stopped them, or another program's
    // lock refused their rows and they wait to be tried again), kept in the user settings so
    // that the next start tells them even when the program is killed; taking them removes them.
    // A path already kept is not added twice; forgetting removes the given paths (once one of
    // them is imported after all); reading them leaves them kept, for a start that forgets them
    // only once the user has been shown them. Any thread.
    static void rememberNotImportedAtQuit(const QStringList &paths);
    static void forgetNotImported(const QStringList &paths);
    static QStringList notImportedAtQuit();
    static QStringList takeNotImportedAtQuit();
};

} // namespace quorlin::capture
