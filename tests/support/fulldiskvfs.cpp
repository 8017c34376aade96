/*
 * Puts a wrapper around SQLite's default VFS that makes chosen calls fail as on a full disk and
 * forwards the rest. The constructor registers the wrapper as the default, so later opens that
 * name no VFS go through fullDiskOpen(), which places the real file behind a FullDiskFile. Each
 * file method then finds that real file through realFileOf(). Two flags decide whether writes,
 * shared memory and file creation fail. A refused call leaves its error number for
 * fullDiskGetLastError(), and the destructor makes the real VFS the default again.
 */
#include "support/fulldiskvfs.h"

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <utility>

#include <gtest/gtest.h>

namespace quorlin::test {

namespace {

// The switches are global because SQLite calls plain functions that get no FullDiskVfs, and atomic
// because connections on other threads read them while a test changes them.
std::atomic<bool> fullDiskNow{false};
std::atomic<bool> noFileLeftNow{false};
// The failure told to SQLite when it asks for the system's error number.
thread_local int fullDiskErrno = 0;
sqlite3_vfs *fullDiskRealVfs = nullptr;
sqlite3_vfs fullVfs;
sqlite3_io_methods fullDiskMethods;

// A file of the real file system, behind ours.
struct FullDiskFile {
    // Must stay the first member: SQLite only knows a pointer to this part, and the casts in
    // realFileOf() and fullDiskOpen() turn it back into the whole struct.
    sqlite3_file base;
    // Points into the same allocation, directly behind this struct, so it is never freed on its
    // own.
    sqlite3_file *real;
};

sqlite3_file *realFileOf(sqlite3_file *file)
{
    return reinterpret_cast<FullDiskFile *>(file)->real;
}

int noRoomOnDisk(int code)
{
    // Kept apart from errno, which later system calls may overwrite before SQLite asks for the
    // number.
    fullDiskErrno = ENOSPC;
    errno = ENOSPC;
    return code;
}

int fullDiskClose(sqlite3_file *file)
{
    return realFileOf(file)->pMethods->xClose(realFileOf(file));
}
int fullDiskRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    return realFileOf(file)->pMethods->xRead(realFileOf(file), buffer, amount, offset);
}
int fullDiskWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    if (fullDiskNow.load()) {
        sqlite3_int64 size = 0;
        // Overwriting existing bytes needs no room, so only growth is refused. In a file of 8192
        // bytes, 4096 bytes at offset 4096 end at 8192 and pass; at offset 8192 they would end at
        // 12288 and fail. A size that cannot be read counts as full.
        if (realFileOf(file)->pMethods->xFileSize(realFileOf(file), &size) != SQLITE_OK || offset + amount > size)
            return noRoomOnDisk(SQLITE_FULL);
    }
    return realFileOf(file)->pMethods->xWrite(realFileOf(file), buffer, amount, offset);
}
int fullDiskTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    return realFileOf(file)->pMethods->xTruncate(realFileOf(file), size);
}
int fullDiskSync(sqlite3_file *file, int flags)
{
    return realFileOf(file)->pMethods->xSync(realFileOf(file), flags);
}
int fullDiskFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    return realFileOf(file)->pMethods->xFileSize(realFileOf(file), size);
}
int fullDiskLock(sqlite3_file *file, int level)
{
    return realFileOf(file)->pMethods->xLock(realFileOf(file), level);
}
int fullDiskUnlock(sqlite3_file *file, int level)
{
    return realFileOf(file)->pMethods->xUnlock(realFileOf(file), level);
}
int fullDiskCheckReservedLock(sqlite3_file *file, int *out)
{
    return realFileOf(file)->pMethods->xCheckReservedLock(realFileOf(file), out);
}
int fullDiskFileControl(sqlite3_file *file, int op, void *arg)
{
    return realFileOf(file)->pMethods->xFileControl(realFileOf(file), op, arg);
}
int fullDiskSectorSize(sqlite3_file *file)
{
    return realFileOf(file)->pMethods->xSectorSize(realFileOf(file));
}
int fullDiskDeviceCharacteristics(sqlite3_file *file)
{
    return realFileOf(file)->pMethods->xDeviceCharacteristics(realFileOf(file));
}
int fullDiskShmMap(sqlite3_file *file, int page, int pageSize, int extend, void volatile **mapped)
{
    // The shared memory of a file opened on the full disk has no page yet: each must grow it.
    if (fullDiskNow.load())
        return noRoomOnDisk(SQLITE_IOERR_SHMSIZE);
    return realFileOf(file)->pMethods->xShmMap(realFileOf(file), page, pageSize, extend, mapped);
}
int fullDiskShmLock(sqlite3_file *file, int offset, int n, int flags)
{
    return realFileOf(file)->pMethods->xShmLock(realFileOf(file), offset, n, flags);
}
void fullDiskShmBarrier(sqlite3_file *file)
{
    realFileOf(file)->pMethods->xShmBarrier(realFileOf(file));
}
int fullDiskShmUnmap(sqlite3_file *file, int deleteFlag)
{
    return realFileOf(file)->pMethods->xShmUnmap(realFileOf(file), deleteFlag);
}
int fullDiskFetch(sqlite3_file *file, sqlite3_int64 offset, int amount, void **pages)
{
    return realFileOf(file)->pMethods->xFetch(realFileOf(file), offset, amount, pages);
}
int fullDiskUnfetch(sqlite3_file *file, sqlite3_int64 offset, void *page)
{
    return realFileOf(file)->pMethods->xUnfetch(realFileOf(file), offset, page);
}

int fullDiskOpen(sqlite3_vfs *, const char *name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *wrapped = reinterpret_cast<FullDiskFile *>(file);
    // SQLite calls xClose after a failed open too if pMethods is set, so it must be null before
    // any early return.
    wrapped->base.pMethods = nullptr;
    // Temporary files come without a name and skip this check, as do opens without the create
    // flag. A file that already exists still opens.
    if (fullDiskNow.load() && noFileLeftNow.load() && name && (flags & SQLITE_OPEN_CREATE)) {
        int exists = 0;
        if (fullDiskRealVfs->xAccess(fullDiskRealVfs, name, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && !exists) {
            fullDiskErrno = ENOENT;
            errno = ENOENT;
            return SQLITE_CANTOPEN;
        }
    }
    // The real VFS builds its file in the space behind the wrapper, which szOsFile reserves in the
    // constructor.
    wrapped->real = reinterpret_cast<sqlite3_file *>(wrapped + 1);
    wrapped->real->pMethods = nullptr;
    const int rc = fullDiskRealVfs->xOpen(fullDiskRealVfs, name, wrapped->real, flags, outFlags);
    // This follows the real file's pMethods and not rc: when a failed open still set them, the
    // real file needs its xClose, which SQLite reaches only through the wrapper.
    if (wrapped->real->pMethods)
        wrapped->base.pMethods = &fullDiskMethods;
    return rc;
}

int fullDiskGetLastError(sqlite3_vfs *, int size, char *text)
{
    // Reading the number also clears it, so an injected error is reported once and a later real
    // failure gets its own number.
    if (const int injected = std::exchange(fullDiskErrno, 0))
        return injected;
    return fullDiskRealVfs->xGetLastError(fullDiskRealVfs, size, text);
}

} // namespace

FullDiskVfs::FullDiskVfs()
{
    fullDiskRealVfs = sqlite3_vfs_find(nullptr);
    // The copy keeps the real VFS's other functions and its private data, so deleting, access
    // checks and path handling work unchanged.
    fullVfs = *fullDiskRealVfs;
    fullVfs.zName = "quorlin-full-disk";
    fullVfs.szOsFile = int(sizeof(FullDiskFile)) + fullDiskRealVfs->szOsFile;
    fullVfs.xOpen = fullDiskOpen;
    fullVfs.xGetLastError = fullDiskGetLastError;
    std::memset(&fullDiskMethods, 0, sizeof fullDiskMethods);
    // Version 3 tells SQLite that the shared-memory methods (since version 2) and the fetch
    // methods (version 3) exist. With version 1 it would not call them, and write-ahead logging
    // would lose its shared memory.
    fullDiskMethods.iVersion = 3;
    fullDiskMethods.xClose = fullDiskClose;
    fullDiskMethods.xRead = fullDiskRead;
    fullDiskMethods.xWrite = fullDiskWrite;
    fullDiskMethods.xTruncate = fullDiskTruncate;
    fullDiskMethods.xSync = fullDiskSync;
    fullDiskMethods.xFileSize = fullDiskFileSize;
    fullDiskMethods.xLock = fullDiskLock;
    fullDiskMethods.xUnlock = fullDiskUnlock;
    fullDiskMethods.xCheckReservedLock = fullDiskCheckReservedLock;
    fullDiskMethods.xFileControl = fullDiskFileControl;
    fullDiskMethods.xSectorSize = fullDiskSectorSize;
    fullDiskMethods.xDeviceCharacteristics = fullDiskDeviceCharacteristics;
    fullDiskMethods.xShmMap = fullDiskShmMap;
    fullDiskMethods.xShmLock = fullDiskShmLock;
    fullDiskMethods.xShmBarrier = fullDiskShmBarrier;
    fullDiskMethods.xShmUnmap = fullDiskShmUnmap;
    fullDiskMethods.xFetch = fullDiskFetch;
    fullDiskMethods.xUnfetch = fullDiskUnfetch;
    // Set before registering, so the first connection through the wrapper already meets a full
    // disk.
    fullDiskNow.store(true);
    EXPECT_EQ(sqlite3_vfs_register(&fullVfs, 1), SQLITE_OK);
}

FullDiskVfs::~FullDiskVfs()
{
    fullDiskNow.store(false);
    // The constructor does not reset this flag, so it has to be cleared here for the next
    // instance.
    noFileLeftNow.store(false);
    sqlite3_vfs_unregister(&fullVfs);
    // The real VFS was never unregistered; registering it again makes it the default explicitly.
    sqlite3_vfs_register(fullDiskRealVfs, 1);
}

void FullDiskVfs::setFull(bool full)
{
    fullDiskNow.store(full);
}

void FullDiskVfs::setNoFileLeft(bool none)
{
    noFileLeftNow.store(none);
}

} // namespace quorlin::test
