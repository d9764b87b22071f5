/*
 * Writes zip archives through minizip with chosen names, times, Unix modes and flags, and turns a
 * one-entry archive into one whose entries all share a single stored body. zipBytes and
 * writeOverlappingBomb both build on writeZip, then read the written file back.
 */
#pragma once

// Builds small zip archives for the tests, with full control over entry
// names, attributes and times (header-only: the GUI tests use it too).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <minizip/zip.h>
#include <vector>
#include <zlib.h>

namespace lumora::test {

struct ZipEntry {
    QByteArray name; // raw bytes as stored
    QByteArray data;
    bool directory = false;
    unsigned unixMode = 0; // 0: DOS-made entry without Unix permissions
    bool utf8Flag = true;
    int year = 2020, month = 5, day = 17, hour = 10, minute = 30, second = 20;
};

inline bool writeZip(const QString& path, const std::vector<ZipEntry>& entries)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    for (const ZipEntry& e : entries) {
        zip_fileinfo info{};
        info.tmz_date.tm_year = static_cast<uInt>(e.year);
        info.tmz_date.tm_mon = static_cast<uInt>(e.month - 1);
        info.tmz_date.tm_mday = static_cast<uInt>(e.day);
        info.tmz_date.tm_hour = static_cast<uInt>(e.hour);
        info.tmz_date.tm_min = static_cast<uInt>(e.minute);
        info.tmz_date.tm_sec = static_cast<uInt>(e.second);
        uLong madeBy = 20; // DOS
        // High byte 3 marks a Unix host, so unpackers read the upper 16 bits of external_fa as a
        // mode such as 0100755.
        if (e.unixMode) {
            madeBy = (3u << 8) | 20;
            info.external_fa = static_cast<uLong>(e.unixMode) << 16;
        }
        // 0x10 is the DOS directory attribute, added on top of any Unix mode.
        if (e.directory)
            info.external_fa |= 0x10;
        // Bit 11 marks the name bytes as UTF-8.
        const uLong flags = e.utf8Flag ? 0x800 : 0;
        // After a failure ok stays false and later entries are skipped, but zipClose still runs.
        ok = ok && zipOpenNewFileInZip4_64(zip, e.name.constData(), &info, nullptr, 0, nullptr, 0,
                                           nullptr, Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0,
                                           -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr,
                                           0, madeBy, flags, 0) == ZIP_OK;
        if (ok && !e.data.isEmpty())
            ok = zipWriteInFileInZip(zip, e.data.constData(),
                                     static_cast<unsigned>(e.data.size())) == ZIP_OK;
        ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

// An archive of `entries` entries that all share one stored body of
// `bodyBytes` zeros (each central record points at the same data), every one
// declaring `declaredEach` bytes (0: the true size). A few kilobytes on disk
// that claim gigabytes once unpacked.
inline bool writeOverlappingBomb(const QString& path, int entries, int bodyBytes,
                                 quint32 declaredEach = 0)
{
    // The five-byte name "00000" is overwritten in each copied record by that record's zero-padded
    // index.
    if (!writeZip(path, {{"00000", QByteArray(bodyBytes, '\0')}}))
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray one = f.readAll();
    f.close();
    const auto u32 = [](const QByteArray& b, qsizetype at) {
        return quint32(uchar(b[at])) | quint32(uchar(b[at + 1])) << 8 |
               quint32(uchar(b[at + 2])) << 16 | quint32(uchar(b[at + 3])) << 24;
    };
    const auto put32 = [](QByteArray& b, qsizetype at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    // No archive comment is written, so the end record is exactly the last 22 bytes.
    const qsizetype end = one.size() - 22;
    if (end < 0 || u32(one, end) != 0x06054b50u)
        return false;
    // Everything before the central directory's offset is the one local header and body, kept as
    // is.
    const qsizetype cdOffset = u32(one, end + 16);
    const QByteArray record = one.mid(cdOffset, qsizetype(u32(one, end + 12)));
    QByteArray out = one.left(cdOffset);
    // Each copy keeps the original local header offset, so all of them point at one body: 200
    // copies of 16 MiB claim 3.125 GiB.
    for (int i = 0; i < entries; ++i) {
        QByteArray r = record;
        const QByteArray name = QByteArray::number(i).rightJustified(5, '0');
        r.replace(46, 5, name);
        // Offset 24 of a central record is the uncompressed size.
        if (declaredEach)
            put32(r, 24, declaredEach);
        out += r;
    }
    QByteArray eocd = one.mid(end, 22);
    eocd[8] = eocd[10] = char(entries & 0xFF);
    eocd[9] = eocd[11] = char((entries >> 8) & 0xFF);
    // Only the directory's size changes; its offset stays because the data before it is untouched.
    put32(eocd, 12, quint32(out.size() - cdOffset));
    out += eocd;
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(out) == out.size();
}

// Returns an empty array on any failure; the scratch file is removed after a successful read.
inline QByteArray zipBytes(const QString& scratchPath, const std::vector<ZipEntry>& entries)
{
    if (!writeZip(scratchPath, entries))
        return {};
    QFile f(scratchPath);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = f.readAll();
    f.close();
    f.remove();
    return bytes;
}

} // namespace lumora::test
