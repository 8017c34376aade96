#include "processing/ziparchive.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace quorlin::processing {

namespace {

constexpr qint64 kEndRecordSize = 22;
constexpr qint64 kMaxCommentSize = 65535;
constexpr qint64 kCentralRecordSize = 46;
constexpr qint64 kLocalHeaderSize = 30;
constexpr quint32 kCentralSignature = 0x02014B50;
// Output is produced in slices of this size, so memory follows what the stream really holds.
constexpr qint64 kInflateSlice = 64 * 1024;

// Little-endian field readers; the caller has checked that the bytes lie inside the file.
quint16 u16(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

quint32 u32(const QByteArray &bytes, qint64 at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

std::optional<qint64> findEndRecord(const QByteArray &bytes)
{
    const qint64 length = bytes.size();
    const qint64 lowest = std::max<qint64>(0, length - kEndRecordSize - kMaxCommentSize);
    for (qint64 at = length - kEndRecordSize; at >= lowest; --at) {
        if (bytes[at] == 'P' && bytes[at + 1] == 'K' && bytes[at + 2] == 5 && bytes[at + 3] == 6)
            return at;
    }
    return std::nullopt;
}

} // namespace

std::optional<ZipArchive> ZipArchive::open(const QByteArray &data, Limits limits)
{
    const qint64 length = data.size();
    if (length < kEndRecordSize)
        return std::nullopt;
    const std::optional<qint64> endRecord = findEndRecord(data);
    if (!endRecord)
        return std::nullopt;

    const quint16 total = u16(data, *endRecord + 10);
    qint64 p = u32(data, *endRecord + 16);

    ZipArchive archive;
    for (quint16 i = 0; i < total; ++i) {
        if (p + kCentralRecordSize > length || u32(data, p) != kCentralSignature)
            return std::nullopt;
        Entry entry;
        entry.method = u16(data, p + 10);
        entry.compressedSize = u32(data, p + 20);
        entry.uncompressedSize = u32(data, p + 24);
        const qint64 nameLength = u16(data, p + 28);
        const qint64 extraLength = u16(data, p + 30);
        const qint64 commentLength = u16(data, p + 32);
        entry.localHeaderOffset = u32(data, p + 42);
        if (p + kCentralRecordSize + nameLength > length)
            return std::nullopt;
        const QString name =
            QString::fromUtf8(data.constData() + p + kCentralRecordSize, nameLength);
        archive.m_entries.insert(name, entry);
        p += kCentralRecordSize + nameLength + extraLength + commentLength;
    }
    archive.m_data = data;
    archive.m_limits = limits;
    archive.m_spent = std::make_shared<std::atomic<qint64>>(0);
    return archive;
}

std::optional<QByteArray> ZipArchive::data(const QString &name) const
{
    const auto found = m_entries.constFind(name);
    if (found == m_entries.constEnd())
        return std::nullopt;
    const Entry &entry = *found;
    const qint64 length = m_data.size();
    const qint64 header = entry.localHeaderOffset;
    if (header + kLocalHeaderSize > length)
        return std::nullopt;
    // The local header's own lengths decide where the data starts; they may differ from the
    // central directory's.
    const qint64 start = header + kLocalHeaderSize + u16(m_data, header + 26)
                         + u16(m_data, header + 28);
    if (start + entry.compressedSize > length)
        return std::nullopt;

    switch (entry.method) {
    case 0:
        if (entry.compressedSize > m_limits.maxEntryBytes || !spend(entry.compressedSize))
            return std::nullopt;
        return m_data.mid(start, entry.compressedSize);
    case 8:
        if (entry.uncompressedSize < 1)
            return QByteArray();
        return inflateMember(m_data.constData() + start, entry.compressedSize,
                             entry.uncompressedSize);
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> ZipArchive::inflateMember(const char *compressed, qint64 compressedSize,
                                                    qint64 declaredSize) const
{
    // Output beyond the declared size is cut off. A declared size above the cap is not believed:
    // one byte past the cap is enough to know the member is too large.
    const bool declaredWithinCap = declaredSize <= m_limits.maxEntryBytes;
    const qint64 outputLimit = declaredWithinCap ? declaredSize : m_limits.maxEntryBytes + 1;

    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(compressed));
    stream.avail_in = static_cast<uInt>(compressedSize);

    QByteArray out;
    bool failed = false;
    while (out.size() < outputLimit) {
        const qint64 before = out.size();
        const qint64 slice = std::min(kInflateSlice, outputLimit - before);
        out.resize(before + slice);
        stream.next_out = reinterpret_cast<Bytef *>(out.data() + before);
        stream.avail_out = static_cast<uInt>(slice);
        const int status = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = slice - stream.avail_out;
        out.resize(before + produced);
        if (!spend(produced)) {
            failed = true;
            break;
        }
        if (status == Z_STREAM_END)
            break;
        // Z_OK without output and with no input left means the stream was cut short; zlib
        // reports that as Z_BUF_ERROR on the next call, so treat both alike as broken.
        if (status != Z_OK || (produced == 0 && stream.avail_in == 0)) {
            failed = true;
            break;
        }
    }
    inflateEnd(&stream);

    if (failed || out.isEmpty())
        return std::nullopt;
    if (!declaredWithinCap && out.size() > m_limits.maxEntryBytes)
        return std::nullopt;
    return out;
}

bool ZipArchive::spend(qint64 bytes) const
{
    const qint64 total = m_spent->fetch_add(bytes) + bytes;
    return total <= m_limits.maxDocumentBytes;
}

} // namespace quorlin::processing
