#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace quorlin::test {

// Builds zip packages byte by byte for reader tests: well-formed members (stored or raw
// deflate) plus every knob a malformed-archive case needs. Sizes and offsets default to the
// true values; set the overrides on the returned entry to lie about them.
class ZipWriter {
public:
    struct Entry {
        QByteArray name;    // raw bytes of the file-name field
        QByteArray payload; // the member's data exactly as it sits in the file
        quint16 method = 0;
        quint32 uncompressedSize = 0;
        std::optional<quint32> compressedSize;    // default: payload size
        std::optional<quint32> localHeaderOffset; // default: where the header really is
        QByteArray localExtra;
        QByteArray centralExtra;
        quint32 crc32 = 0; // the reader ignores it; the unzip tool checks it
        // Unix mode bits (for example 0120777 for a symbolic link); 0 writes no Unix attributes.
        quint32 unixMode = 0;
    };

    Entry &addStored(const QString &name, const QByteArray &content);
    Entry &addDeflated(const QString &name, const QByteArray &content);
    // A symbolic link named name that points at target, as unzip restores it on Unix.
    Entry &addSymlink(const QString &name, const QString &target);
    // A member with hand-made fields (for example method 12 or a garbage stream).
    Entry &addRaw(Entry entry);

    void setComment(const QByteArray &comment) { m_comment = comment; }
    // Makes the end record claim this many members instead of the real count.
    void setClaimedCount(quint16 count) { m_claimedCount = count; }

    QByteArray bytes() const;

    // Raw deflate (RFC 1951, no zlib header or checksum) of `content`.
    static QByteArray rawDeflate(const QByteArray &content);
    // The 22-byte end-of-central-directory record.
    static QByteArray endRecord(quint16 count, quint32 directorySize, quint32 directoryOffset,
                                quint16 commentLength);

private:
    QList<Entry> m_entries;
    QByteArray m_comment;
    std::optional<quint16> m_claimedCount;
};

// An Office package from (member name, XML text) pairs, every member deflated.
QByteArray officePackage(const QList<QPair<QString, QByteArray>> &members);

} // namespace quorlin::test
