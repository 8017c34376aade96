#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace quorlin::processing {

// Read-only index of a zip package (Word documents and presentations), built once from the
// complete bytes of the file. Reads the subset Office packages use: one disk, the classic 32-bit
// central directory, members stored (method 0) or raw-deflated (method 8). Checksums are never
// verified and ZIP64 is not understood (its 0xFFFFFFFF markers fail the bounds checks).
//
// Every problem is reported by returning nothing; nothing is thrown or logged.
//
// Inflated sizes are never trusted: members are inflated as a stream into a growing buffer, one
// member may produce at most Limits::maxEntryBytes and all reads of one archive together at most
// Limits::maxDocumentBytes, so a small crafted package cannot make us allocate gigabytes.
//
// Thread safety: any thread. A copy shares the document budget of the archive it was copied from.
class ZipArchive {
public:
    struct Entry {
        quint16 method = 0;
        qint64 compressedSize = 0;
        qint64 uncompressedSize = 0;
        qint64 localHeaderOffset = 0;
    };

    struct Limits {
        qint64 maxEntryBytes = 64LL * 1024 * 1024;
        qint64 maxDocumentBytes = 256LL * 1024 * 1024;
    };

    // Indexes the central directory of `data`. Returns nothing when the bytes are not a readable
    // archive (too short, no end record, a damaged or over-claimed central directory); no partial
    // index is ever returned. An archive with zero members is a valid result.
    static std::optional<ZipArchive> open(const QByteArray &data, Limits limits);
    static std::optional<ZipArchive> open(const QByteArray &data) { return open(data, Limits{}); }

    // The caps this archive was opened with; converters bound the text they build by them.
    const Limits &limits() const { return m_limits; }
    // The complete file bytes, unchanged.
    const QByteArray &data() const { return m_data; }
    // Member name (UTF-8 decoded, invalid bytes as U+FFFD, exact case) to its directory record;
    // a later record of the same name replaced an earlier one.
    const QHash<QString, Entry> &entries() const { return m_entries; }

    // The uncompressed bytes of the member named exactly `name`. Returns nothing when there is no
    // such member, its header or data reach past the end of the file, its method is neither 0 nor
    // 8, its deflate stream is broken or yields no bytes, or a size cap is reached. A deflated
    // member declared with uncompressed size 0 gives empty bytes; one that inflates to more than
    // its declared size is cut to the declared size. Nothing is cached: each call decodes anew.
    std::optional<QByteArray> data(const QString &name) const;

private:
    ZipArchive() = default;

    std::optional<QByteArray> inflateMember(const char *compressed, qint64 compressedSize,
                                            qint64 declaredSize) const;
    // Takes `bytes` from the document budget; false once the budget is spent.
    bool spend(qint64 bytes) const;

    QByteArray m_data;
    QHash<QString, Entry> m_entries;
    Limits m_limits;
    // Bytes handed out (or inflated and discarded) so far, shared by copies of this archive.
    std::shared_ptr<std::atomic<qint64>> m_spent;
};

} // namespace quorlin::processing
