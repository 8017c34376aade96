#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <stop_token>

class QMimeData;

namespace quorlin::capture {

// Why an item could not be staged.
struct DropStagingError {
    enum class Kind {
        internalDrag, // the item is the text of one of the program's own drags
        fileSystem,   // the staging folder could not be made, or the copy or write failed
        stopped,      // the quit stopped the copy; nothing of it is left
    };
    Kind kind = Kind::fileSystem;
    QString detail; // for the log: what failed and where

    bool isInternalDrag() const { return kind == Kind::internalDrag; }
    bool isStopped() const { return kind == Kind::stopped; }
};

// One file or folder received from outside the program (a drop or a paste), always a copy in the
// staging folder, so that the original may move or vanish while an import or a draft still
// needs it. Images that arrive as data become new files there.
//
// The staging folder is the support folder's "dropped". Staged copies are stamped with the time
// they were made (never the original's modification time), so that the purge at start counts
// their age from the drop.
//
// Threads: the staging functions (receiveFile, saveImageData, stage, purgeStaging) run on any
// thread and share nothing but the folder; unique names are claimed by creating the file or
// folder exclusively. itemsOf and pasteboardFiles read a QMimeData: GUI thread.
class DroppedFile {
public:
    static constexpr qint64 internalDragTestLimit = 64000;
    static constexpr qint64 stagingMaximumAge = 86400; // seconds
    static const QString emptyName; // "붙인 파일"

    explicit DroppedFile(const QString &path) : m_path(path) {}
    QString path() const { return m_path; }
    QUrl url() const { return QUrl::fromLocalFile(m_path); }

    // support + "/dropped".
    static QString stagingFolderIn(const QString &supportDirectory);
    // The program's staging folder: the one set at launch; before that, the one of the data
    // locations of the environment (the temporary folder's "quorlin-dropped" when those are
    // unusable). Any thread.
    static QString stagingFolder();
    static void setStagingFolder(const QString &folder);

    // Whether a received file is the text of one of the program's own drags: smaller than
    // 64000 bytes, valid UTF-8, beginning with one of NoteDrag's four prefixes. A file that
    // cannot be read, or a folder, is not.
    static bool isInternalDragFile(const QString &path);

    // Copies the file or folder at path (its contents too) into the staging folder under its
    // own name (unique, see uniqueDestination) and returns the copy. Fails with internalDrag
    // for the program's own drag text and with fileSystem when the folder cannot be made or
    // the copy fails, and with stopped once stop is requested; a partial copy is removed.
    static Result<DroppedFile, DropStagingError> receiveFile(const QString &path,
                                                             const QString &stagingFolder,
                                                             std::stop_token stop = {});
    // Writes image data as "캡처 yyyy-MM-dd HH.mm.ss." + extension (local time of now) into
    // the staging folder and returns the new file. Fails with fileSystem.
    static Result<DroppedFile, DropStagingError>
    saveImageData(const QByteArray &data, const QString &extension, const QString &stagingFolder,
                  const QDateTime &now = QDateTime::currentDateTime());

    // Where name goes in folder: folder + "/" + name ("붙인 파일" for an empty name) when nothing
    // is there; otherwise with "-" and the first 8 characters of a fresh UUID before the
    // extension, not tested again (the exclusive create that follows does that).
    static QString uniqueDestination(const QString &name, const QString &folder);

    // The items of a drop, read on the GUI thread and staged later on a worker.
    struct Items {
        QStringList files;    // local files and folders, in order
        QByteArray imageData; // when there are none: the first of PNG, TIFF, JPEG data
        QString imageExtension; // "png", "tiff" or "jpg"

        bool isEmpty() const { return files.isEmpty() && imageData.isEmpty(); }
    };
    // Whether a drag carries something a drop can stage: local file URLs, or PNG, TIFF or JPEG
    // data.
    static bool canStage(const QMimeData &mime);
    static Items itemsOf(const QMimeData &mime);
    // Stages every item in order; an item that fails is logged and left out. Once stop is
    // requested no further item is staged, and the one being copied is removed.
    static QList<DroppedFile> stage(const Items &items, const QString &stagingFolder,
                                    std::stop_token stop = {});

    // A new folder name for the copies of one drop of items inside stagingFolder, tagged with
    // this process: those a quit left there are known at the next start (purgeStaging). A drop
    // of picture data gets a folder of another kind, as its copy is the only one.
    static QString dropFolderIn(const QString &stagingFolder, const Items &items);

    // Files for a paste, in this order: the local file URLs as they are (not copied) when
    // every URL is one; none when there is text; PNG data saved as a new PNG; TIFF data saved
    // as PNG. None when there is nothing to take as files or saving fails. GUI thread.
    static std::optional<QList<QUrl>> pasteboardFiles(const QMimeData &mime);
    static std::optional<QList<QUrl>> pasteboardFiles(const QMimeData &mime,
                                                      const QString &stagingFolder);

    // Removes every entry of the staging folder whose modification time lies more than
    // maximumAge seconds before now (an equal age keeps it), except the paths in kept and the
    // entries that hold one of them. A drop's folder of dropped files (dropFolderIn) made by an
    // earlier process goes whatever its age: the drop is over, and its copies are of files the
    // user still has. A folder of dropped picture data holds the only copy and waits for its
    // age like any other entry. Every error is ignored: what cannot be read or removed stays.
    static void purgeStaging(const QDateTime &now, qint64 maximumAge, const QSet<QString> &kept);
    static void purgeStaging(const QString &stagingFolder, const QDateTime &now, qint64 maximumAge,
                             const QSet<QString> &kept);

private:
    QString m_path;
};

} // namespace quorlin::capture
