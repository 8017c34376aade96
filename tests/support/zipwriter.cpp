/*
 * Assembles zip archives in memory: each add call appends an entry to one list, and bytes() walks
 * that list twice, first for the local headers with their data, then for the central directory,
 * and closes with the end record and the archive comment. Nothing is laid out until bytes() runs,
 * so a returned entry can be changed up to that point. Numbers pass through put16 and put32, which
 * fix the little-endian order that the zip format requires.
 */
#include "support/zipwriter.h"

#include <QtEndian>

namespace quorlin::test {

namespace {

void put16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

// CRC-32 (the zip polynomial, bit by bit: test archives are small).
quint32 crcOf(const QByteArray &content)
{
    // Starts with all ones and inverts at the end; empty content skips the loop and gives
    // ~0xFFFFFFFF = 0, the correct CRC of nothing.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : content) {
        crc ^= quint8(byte);
        // 0u - (crc & 1u) is all ones after a set low bit and 0 otherwise, so the polynomial is
        // mixed in only for set bits, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

ZipWriter::Entry &ZipWriter::addSymlink(const QString &name, const QString &target)
{
    // A zip keeps a link's target path as the member's content; only the mode marks it as a link.
    Entry &entry = addStored(name, target.toUtf8());
    entry.unixMode = 0120777;
    return entry;
}

ZipWriter::Entry &ZipWriter::addStored(const QString &name, const QByteArray &content)
{
    Entry entry;
    entry.name = name.toUtf8();
    entry.payload = content;
    entry.method = 0;
    entry.uncompressedSize = quint32(content.size());
    entry.crc32 = crcOf(content);
    return addRaw(entry);
}

ZipWriter::Entry &ZipWriter::addDeflated(const QString &name, const QByteArray &content)
{
    Entry entry;
    entry.name = name.toUtf8();
    entry.payload = rawDeflate(content);
    entry.method = 8;
    entry.uncompressedSize = quint32(content.size());
    entry.crc32 = crcOf(content);
    return addRaw(entry);
}

ZipWriter::Entry &ZipWriter::addRaw(Entry entry)
{
    m_entries.append(std::move(entry));
    // The reference points into the list, and a later add can move its elements, so set overrides
    // before adding the next member.
    return m_entries.last();
}

QByteArray ZipWriter::bytes() const
{
    QByteArray out;
    QList<quint32> offsets;
    for (const Entry &entry : m_entries) {
        // Taken before the header is written, so it is the header's own start: 0 for the first
        // member.
        offsets.append(quint32(out.size()));
        put32(out, 0x04034B50);
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, entry.method);
        put16(out, 0); // time
        put16(out, 0); // date
        put32(out, entry.crc32);
        // An override changes only this field; the whole payload is still written below.
        put32(out, entry.compressedSize.value_or(quint32(entry.payload.size())));
        put32(out, entry.uncompressedSize);
        put16(out, quint16(entry.name.size()));
        put16(out, quint16(entry.localExtra.size()));
        out += entry.name;
        out += entry.localExtra;
        out += entry.payload;
    }

    const quint32 directoryOffset = quint32(out.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        put32(out, 0x02014B50);
        put16(out, entry.unixMode ? quint16(0x0300 | 20) : quint16(20)); // made by (Unix)
        put16(out, 20); // version needed
        put16(out, 0);  // flags
        put16(out, entry.method);
        put16(out, 0); // time
        put16(out, 0); // date
        put32(out, entry.crc32);
        put32(out, entry.compressedSize.value_or(quint32(entry.payload.size())));
        put32(out, entry.uncompressedSize);
        put16(out, quint16(entry.name.size()));
        put16(out, quint16(entry.centralExtra.size()));
        put16(out, 0); // comment length
        put16(out, 0); // disk start
        put16(out, 0); // internal attributes
        // The mode belongs in the upper half: 0120777 is 0xA1FF and becomes 0xA1FF0000.
        put32(out, entry.unixMode << 16); // external attributes
        put32(out, entry.localHeaderOffset.value_or(offsets[i]));
        out += entry.name;
        out += entry.centralExtra;
    }
    // Measured before the end record is appended, so it covers the directory headers alone.
    const quint32 directorySize = quint32(out.size()) - directoryOffset;

    out += endRecord(m_claimedCount.value_or(quint16(m_entries.size())), directorySize,
                     directoryOffset, quint16(m_comment.size()));
    out += m_comment;
    return out;
}

QByteArray ZipWriter::rawDeflate(const QByteArray &content)
{
    // qCompress writes a 4-byte length, a 2-byte zlib header, the raw deflate stream and a
    // 4-byte Adler-32; the middle part is what a zip member holds.
    const QByteArray zlib = qCompress(content, 9);
    // Six bytes go at the front and four at the back: a 50-byte result leaves 40.
    return zlib.mid(6, zlib.size() - 10);
}

QByteArray ZipWriter::endRecord(quint16 count, quint32 directorySize, quint32 directoryOffset,
                                quint16 commentLength)
{
    QByteArray out;
    put32(out, 0x06054B50);
    put16(out, 0); // this disk
    put16(out, 0); // disk with the directory
    put16(out, count);
    put16(out, count);
    put32(out, directorySize);
    put32(out, directoryOffset);
    put16(out, commentLength);
    return out;
}

QByteArray officePackage(const QList<QPair<QString, QByteArray>> &members)
{
    ZipWriter writer;
    for (const auto &[name, content] : members)
        writer.addDeflated(name, content);
    return writer.bytes();
}

} // namespace quorlin::test
