#include "update/ZipExtract.h"

#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <minizip/unzip.h>
#include <sys/statvfs.h>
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
constexpr uLong kUnixRegular = 0100000;
constexpr uLong kUnixLink = 0120000;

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
// damaged data or a full disk never replaces a good file. A link already at
// the target is replaced itself, never followed.
bool writeEntryData(unzFile zip, const QString& target, mode_t mode, ZPOS64_T declared)
{
    AtomicFileWriter out(target);
    out.setMode(mode);
    out.replaceLinks();
    if (!out.open())
        return false;
    if (unzOpenCurrentFile(zip) != UNZ_OK)
        return false;
    std::vector<char> buffer(64 * 1024);
    int n = 0;
    bool ok = true;
    while ((n = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
        // minizip stops at the declared size; this keeps the promise if it did not.
        if (ZPOS64_T(out.bytesWritten() + n) > declared ||
            !out.write(QByteArrayView(buffer.data(), n))) {
            ok = false;
            break;
        }
    }
    // Closing checks the CRC of what was read.
    const int closed = unzCloseCurrentFile(zip);
    return ok && n == 0 && closed == UNZ_OK && out.commit();
}

// Whether an existing folder on the way from `base` to `rel` is a symbolic
// link, which could lead the entry out of the folder. The last part of a
// file's path does not count: the file replaces whatever is there.
bool passesThroughLink(const QString& base, const QString& rel, bool isFolder)
{
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    QString path = base;
    for (qsizetype i = 0; i < parts.size() - (isFolder ? 0 : 1); ++i) {
        path += u'/' + parts[i];
        const QFileInfo info(path);
        if (info.isSymLink())
            return true;
        if (!info.exists())
            return false;
    }
    return false;
}

struct Entry {
    unz_file_info64 info{};
    QString name;
    bool readable = false;
};

Entry readEntry(unzFile zip)
{
    Entry e;
    if (unzGetCurrentFileInfo64(zip, &e.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
        return e;
    QByteArray raw(static_cast<qsizetype>(e.info.size_filename), '\0');
    if (unzGetCurrentFileInfo64(zip, &e.info, raw.data(), static_cast<uLong>(raw.size()), nullptr,
                                0, nullptr, 0) != UNZ_OK ||
        raw.contains('\0'))
        return e;
    e.name = decodeEntryName(raw, e.info.flag);
    e.readable = true;
    return e;
}

enum class Outcome { Written, Skipped, Failed };

// Unix file types other than files and folders (links, pipes, devices).
bool isSpecialEntry(const unz_file_info64& info)
{
    if ((info.version >> 8) != kHostUnix)
        return false;
    const uLong type = (info.external_fa >> 16) & kUnixTypeMask;
    return type != 0 && type != kUnixRegular && type != kUnixDirectory;
}

// Gives a written file the time stored in the archive.
void setEntryTime(const QString& path, const unz_file_info64& info)
{
    QFile written(path);
    const QDateTime when = timeOf(info);
    if (when.isValid() && written.open(QIODevice::ReadOnly)) {
        written.setFileTime(when, QFileDevice::FileModificationTime);
        written.setFileTime(when, QFileDevice::FileAccessTime);
        written.close();
    }
}

Outcome extractCurrent(unzFile zip, const QString& base, bool keepExisting,
                       ZipExtractReport& report)
{
    const Entry e = readEntry(zip);
    if (!e.readable)
        return Outcome::Failed;
    const auto refuse = [&](const QString& why, Outcome outcome) {
        report.skipped.append(QStringLiteral("%1（%2）").arg(e.name, why));
        return outcome;
    };
    if (isSpecialEntry(e.info)) {
        const bool link = ((e.info.external_fa >> 16) & kUnixTypeMask) == kUnixLink;
        return refuse(link ? QStringLiteral("符号链接") : QStringLiteral("特殊文件"),
                      Outcome::Skipped);
    }
    const QString rel = safeEntryPath(e.name);
    const bool folder = isDirectoryEntry(e.name, e.info);
    if (rel.isEmpty() || passesThroughLink(base, rel, folder))
        return refuse(QStringLiteral("路径超出了解压目录"), Outcome::Failed);
    if (folder)
        return QDir().mkpath(base + u'/' + rel) ? Outcome::Written : Outcome::Failed;
    if (rel.endsWith(u'/') || (e.info.flag & kEncryptedFlag))
        return Outcome::Failed;
    const QString target = base + u'/' + rel;
    const QString parent = QFileInfo(target).path();
    if (!QFileInfo(parent).isDir() && !QDir().mkpath(parent))
        return Outcome::Failed;
    QString written = target;
    const QFileInfo existing(target);
    if (keepExisting && (existing.exists() || existing.isSymLink()))
        written = freeNameBeside(target);
    if (!writeEntryData(zip, written, modeOf(e.info), e.info.uncompressed_size))
        return Outcome::Failed;
    if (written != target) {
        if (isCopyOfNeighbour(written, target)) {
            QFile::remove(written); // nothing new
            return Outcome::Written;
        }
        report.besides.append(written.mid(base.size() + 1));
    }
    setEntryTime(written, e.info);
    return Outcome::Written;
}

// The sizes every entry declares, added up (saturating); -1 when the
// directory of the archive cannot be read.
qint64 declaredSize(unzFile zip, ZPOS64_T entries)
{
    qint64 total = 0;
    if (unzGoToFirstFile(zip) != UNZ_OK)
        return -1;
    for (ZPOS64_T i = 0; i < entries; ++i) {
        if (i > 0 && unzGoToNextFile(zip) != UNZ_OK)
            return -1;
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return -1;
        const ZPOS64_T size = info.uncompressed_size;
        if (size > ZPOS64_T(std::numeric_limits<qint64>::max() - total))
            return std::numeric_limits<qint64>::max();
        total += qint64(size);
    }
    return total;
}

// Free bytes for this user on the disk that holds `folder` (or its nearest
// existing parent); -1 when unknown.
qint64 freeSpaceFor(QString folder)
{
    while (!folder.isEmpty() && !QFileInfo(folder).isDir()) {
        const QString up = QFileInfo(folder).path();
        if (up == folder)
            break;
        folder = up;
    }
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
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

QString nameBeside(const QString& path, int k)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        dot = path.size();
    return path.left(dot) + QStringLiteral(" (%1)").arg(k) + path.mid(dot);
}

// Whether two files hold the same bytes (false when either cannot be read).
bool sameFileBytes(const QString& a, const QString& b)
{
    const std::optional<QByteArray> x = readWholeFile(a);
    return x && x == readWholeFile(b);
}

} // namespace

QString freeNameBeside(const QString& path)
{
    for (int k = 2;; ++k) {
        const QString candidate = nameBeside(path, k);
        if (!QFileInfo(candidate).exists() && !QFileInfo(candidate).isSymLink())
            return candidate;
    }
}

bool isCopyOfNeighbour(const QString& beside, const QString& path)
{
    if (sameFileBytes(beside, path))
        return true;
    // Or of a copy an earlier download left beside it.
    for (int k = 2;; ++k) {
        const QString other = nameBeside(path, k);
        if (other == beside || !QFileInfo::exists(other))
            return false;
        if (sameFileBytes(beside, other))
            return true;
    }
}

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

bool extractZipToFolder(const QString& zipPath, const QString& folder,
                        const ZipExtractLimits& limits, ZipExtractReport* report)
{
    ZipExtractReport local;
    ZipExtractReport& r = report ? *report : local;
    r = {};
    if (folder.isEmpty() || zipPath.isEmpty() || !QFileInfo(zipPath).isFile())
        return false;
    Archive archive(zipPath);
    if (!archive.get()) {
        const bool empty = isEmptyArchive(zipPath);
        return empty && (QFileInfo(folder).isDir() || QDir().mkpath(folder));
    }
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(archive.get(), &global) != UNZ_OK)
        return false;

    // Everything the archive would cost is known before the first byte.
    r.declaredBytes = declaredSize(archive.get(), global.number_entry);
    if (r.declaredBytes < 0)
        return false;
    const qint64 free = limits.checkFreeSpace ? freeSpaceFor(folder) : -1;
    if (r.declaredBytes > limits.maxTotalBytes || (free >= 0 && r.declaredBytes > free)) {
        r.refusedTooBig = true;
        return false;
    }

    if (!QFileInfo(folder).isDir() && !QDir().mkpath(folder))
        return false;
    QString base = QFileInfo(folder).absoluteFilePath();
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    if (global.number_entry == 0)
        return true;
    if (unzGoToFirstFile(archive.get()) != UNZ_OK)
        return false;
    for (ZPOS64_T i = 0; i < global.number_entry; ++i) {
        if (i > 0 && unzGoToNextFile(archive.get()) != UNZ_OK)
            return false;
        if (extractCurrent(archive.get(), base, limits.keepExisting, r) == Outcome::Failed)
            return false;
    }
    return true;
}

} // namespace lumora
