#pragma once

namespace quorlin::test {

// A disk with no room left, as SQLite meets it, while one lives: SQLite's default file system
// then wraps the real one, so files open and read as before, but none can grow. A write past a
// file's end fails with ENOSPC (SQLITE_FULL), and so does making room for the write-ahead log's
// shared memory (SQLITE_IOERR_SHMSIZE, as a full tmpfs gives). setFull(false) makes room again
// for the connections opened meanwhile. Connections opened while it lives must be closed before
// it goes. One at a time; the thread that makes it owns it.
class FullDiskVfs {
public:
    FullDiskVfs();
    ~FullDiskVfs();
    FullDiskVfs(const FullDiskVfs &) = delete;
    FullDiskVfs &operator=(const FullDiskVfs &) = delete;

    void setFull(bool full);
    // While the disk is full, not even an empty file can be made either (a tmpfs with no inode
    // left): opening a missing file to make it fails as SQLite's own layer fails it then, with
    // SQLITE_CANTOPEN and the error of its read-only retry (ENOENT), not ENOSPC.
    void setNoFileLeft(bool none);
};

} // namespace quorlin::test
