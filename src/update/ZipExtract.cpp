#include "update/ZipExtract.h"

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <minizip/unzip.h>
#include <vector>

namespace lumora {

namespace {

constexpr uLong kUtf8NameFlag = 0x800;
constexpr uLong kEncryptedFlag = 0x1;
constexpr uLong kDosReadOnly = 0x01;
constexpr uLong kDosDirectory = 0x10;
constexpr uLong kHostUnix = 3;
constexpr uLong kUnixTypeMask = 0170000;
constexpr uLong kUnixDirectory = 0040000;

class Archive {
public:
    explicit Archive(const QString& path) : zip_(unzOpen64(QFile::encodeName(path).constData())) {}
    ~Archive()
    {
        if (zip_)
            unzClose(zip_);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    unzFile get() const { return zip_; }

private:
    unzFile zip_;
};

// Names carry the UTF-8 flag, or are UTF-8 without it (most Unix tools), or
// are in the Chinese system code page of the machine that packed them.
QString decodeEntryName(const QByteArray& raw, uLong flags)
{
    if ((flags & kUtf8NameFlag) || isValidUtf8(raw))
        return QString::fromUtf8(raw);
    return fromGb18030(raw);
}

bool isDirectoryEntry(const QString& name, const unz_file_info64& info)
{
    if (name.endsWith(u'/') || name.endsWith(u'\\'))
        return true;
    const uLong host = info.version >> 8;
    if (host == kHostUnix)
        return ((info.external_fa >> 16) & kUnixTypeMask) == kUnixDirectory;
    return host == 0 && (info.external_fa & kDosDirectory);
}

// The mode an entry's file gets (less the umask): Unix permissions without
// set-id bits, or read-write / read-only for entries made elsewhere. Never
// writable by group or others, whatever the archive says.
mode_t modeOf(const unz_file_info64& info)
{
    const uLong unixMode = (info.external_fa >> 16) & 0777;
    mode_t mode = 0;
    if ((info.version >> 8) == kHostUnix && unixMode != 0)
        mode = static_cast<mode_t>(unixMode) | 0400;
    else
        mode = (info.external_fa & kDosReadOnly) ? 0444 : 0644;
    return mode & ~mode_t(022);
}

QDateTime timeOf(const unz_file_info64& info)
{
    const tm_unz& t = info.tmu_date;
    const QDate date(static_cast<int>(t.tm_year), static_cast<int>(t.tm_mon) + 1,
                     static_cast<int>(t.tm_mday));
    const QTime time(static_cast<int>(t.tm_hour), static_cast<int>(t.tm_min),
                     static_cast<int>(t.tm_sec));
    return QDateTime(date, time);
}

// Inflates the current entry through the program's one write path, so
// damaged data or a full disk never replaces a good file.
bool writeEntryData(unzFile zip, const QString& target, mode_t mode)
{
    AtomicFileWriter out(target);
    out.setMode(mode);
    if (!out.open())
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::vector<char> buffer(64 * 1024);
    int n = 0;
    bool ok = true;
    while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        if (!out.write(QByteArrayView(buffer.data(), n))) {
            ok = false;
            break;
        }
    }
    // Closing checks the CRC of what was read.
    const int closed = unzCloseCurrentFile(zip);
    return ok && n == 0 && closed == UNZ_OK && out.commit();
}

bool extractCurrent(unzFile zip, const QDir& base)
{
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return false;
    QByteArray raw(static_cast<qsizetype>(info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(zip, &info, raw.data(), static_cast<uLong>(raw.size()), nullptr, 0,
                                nullptr, 0) != UNZ_OK)
        return false;
    if (raw.contains('\0'))
        return false;
    const QString name = decodeEntryName(raw, info.flag);
    const QString rel = safeEntryPath(name);
    if (rel.isEmpty())
        return false;

    if (isDirectoryEntry(name, info))
        return base.mkpath(rel);

    if (rel.endsWith(u'/') || (info.flag & kEncryptedFlag))
        return false;
    const QString target = base.filePath(rel);
    const QString parent = QFileInfo(target).path();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return false;
    if (!writeEntryData(zip, target, modeOf(info)))
        return false;

    QFile written(target);
    const QDateTime when = timeOf(info);
    if (when.isValid() && written.open(QIODevice::ReadOnly)) {
        written.setFileTime(when, QFileDevice::FileModificationTime);
        written.setFileTime(when, QFileDevice::FileAccessTime);
        written.close();
    }
    return true;
}

// minizip cannot open an archive that is nothing but its end record (it
// takes a record found at offset 0 for none at all), so recognise one here.
bool isEmptyArchive(const QString& path)
{
    QFile file(path);
    if (file.size() < 22 || file.size() > 22 + 0xFFFF || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray b = file.readAll();
    const auto u16 = [&](int at) {
        return static_cast<int>(static_cast<uchar>(b[at])) |
               (static_cast<int>(static_cast<uchar>(b[at + 1])) << 8);
    };
    return b.startsWith("PK\x05\x06") && u16(8) == 0 && u16(10) == 0 && 22 + u16(20) == b.size();
}

} // namespace

QString safeEntryPath(const QString& entryName)
{
    QString name = entryName;
    name.replace(u'\\', u'/');
    if (name.isEmpty() || name.startsWith(u'/'))
        return {};
    if (name.size() >= 2 && name[1] == u':' && name[0].isLetter())
        return {};
    QStringList kept;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return {};
        if (part != QLatin1String("."))
            kept.append(part);
    }
    if (kept.isEmpty())
        return name.endsWith(u'/') ? QStringLiteral("./") : QString();
    QString rel = kept.join(u'/');
    if (name.endsWith(u'/'))
        rel += u'/';
    return rel;
}

bool ExtractZipToFolder(const QString& zipPath, const QString& folder)
{
    if (folder.isEmpty() || zipPath.isEmpty() || !QFileInfo(zipPath).isFile())
        return false;
    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    Archive archive(zipPath);
    if (!archive.get())
        return isEmptyArchive(zipPath);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK)
        return false;
    if (global.number_entry == 0)
        return true;

    const QDir base(folder);
    if (unzGoToFirstFile(archive.get()) != UNZ_OK)
        return false;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (i > 0 && unzGoToNextFile(archive.get()) != UNZ_OK)
            return false;
        if (!extractCurrent(archive.get(), base))
            return false;
    }
    return true;
}

} // namespace lumora
