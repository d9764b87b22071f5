#include "platform/SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lumora {

namespace {

// A temporary file is ".lumora-write.<name>.tmp-XXXXXX" (a download's
// ".lumora-download.<name>.tmp-XXXXXX"): a prefix and a suffix of our own, so
// that clean-up never takes a reader's file for one of ours.
const QLatin1String TempPrefix(".lumora-write.");
const QLatin1String DownloadPrefix(".lumora-download.");
const QLatin1String TempMark(".tmp-");
constexpr int TempRandomLength = 6;
constexpr qsizetype MaxTempStemBytes = 200;

QByteArray randomSuffix()
{
    static constexpr char alphabet[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray s(TempRandomLength, '\0');
    for (char& c : s)
        c = alphabet[QRandomGenerator::global()->bounded(int(sizeof(alphabet) - 1))];
    return s;
}

bool isAlnum(QChar c)
{
    return c.unicode() < 128 && c.isLetterOrNumber();
}

bool isTemporaryName(const QString& fileName, QLatin1String prefix)
{
    if (!fileName.startsWith(prefix))
        return false;
    const qsizetype mark = fileName.size() - TempRandomLength - TempMark.size();
    if (mark <= prefix.size() || !QStringView(fileName).mid(mark).startsWith(TempMark))
        return false;
    for (qsizetype i = mark + TempMark.size(); i < fileName.size(); ++i) {
        if (!isAlnum(fileName[i]))
            return false;
    }
    return true;
}

} // namespace

AtomicFileWriter::AtomicFileWriter(const QString& path, TemporaryKind kind)
    : path_(path), kind_(kind)
{}

AtomicFileWriter::~AtomicFileWriter()
{
    discard();
}

bool AtomicFileWriter::fail(int error)
{
    if (error_ == 0)
        error_ = error ? error : EIO;
    discard();
    return false;
}

bool AtomicFileWriter::open()
{
    if (fd_ >= 0 || error_)
        return false;
    // The file a link names is the one to replace; the link itself stays.
    const QFileInfo info(path_);
    QString target = info.absoluteFilePath();
    if (followLinks_ && info.isSymLink() && info.exists())
        target = info.canonicalFilePath();
    target_ = QFile::encodeName(target);

    struct stat old {};
    if (::lstat(target_.constData(), &old) == 0) {
        if (S_ISDIR(old.st_mode))
            return fail(EISDIR);
        if (S_ISREG(old.st_mode)) {
            // A file the user made read-only stays as it is.
            if (::access(target_.constData(), W_OK) != 0)
                return fail(errno);
            if (!explicitMode_)
                keepMode_ = old.st_mode & 07777;
        } else if (!S_ISLNK(old.st_mode)) {
            return fail(EINVAL); // a device or pipe is nothing to replace
        }
    } else if (errno != ENOENT) {
        return fail(errno);
    }

    // The temporary name must fit where the target's name fits (255 bytes).
    const QFileInfo t(target);
    QString stem = t.fileName();
    while (QFile::encodeName(stem).size() > MaxTempStemBytes)
        stem.chop(stem.size() >= 2 && stem.at(stem.size() - 1).isLowSurrogate() ? 2 : 1);
    const QLatin1String own = kind_ == TemporaryKind::Download ? DownloadPrefix : TempPrefix;
    const QByteArray prefix = QFile::encodeName(t.absolutePath() + u'/' + own + stem + TempMark);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp_ = prefix + randomSuffix();
        // The umask (and a default ACL) decide, as for any new file.
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode_);
        if (fd_ >= 0)
            return true;
        if (errno != EEXIST) {
            temp_.clear();
            return fail(errno);
        }
    }
    temp_.clear();
    return fail(EEXIST);
}

bool AtomicFileWriter::write(QByteArrayView bytes)
{
    if (fd_ < 0)
        return fail(error_ ? error_ : EBADF);
    const char* p = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(EIO);
        p += n;
        left -= n;
        written_ += n;
    }
    return true;
}

bool AtomicFileWriter::commit()
{
    if (fd_ < 0)
        return fail(error_ ? error_ : EBADF);
    // Every byte must be in the file before it may stand for the old one.
    struct stat st {};
    if (::fstat(fd_, &st) != 0)
        return fail(errno);
    if (st.st_size != written_)
        return fail(EIO);
    if (keepMode_ && ::fchmod(fd_, *keepMode_) != 0)
        return fail(errno);
    // Checked again here: the target may have appeared since open().
    struct stat existing {};
    const bool replacing = ::lstat(target_.constData(), &existing) == 0;
    if (replacing && ::fsync(fd_) != 0)
        return fail(errno);
    const int fd = fd_;
    fd_ = -1;
    // Some file systems report a failed write only when the file is closed.
    if (::close(fd) != 0 && errno != EINTR)
        return fail(errno);
    if (::rename(temp_.constData(), target_.constData()) != 0)
        return fail(errno);
    temp_.clear();
    return true;
}

void AtomicFileWriter::discard()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.isEmpty()) {
        ::unlink(temp_.constData());
        temp_.clear();
    }
}

QString AtomicFileWriter::errorString() const
{
    return describeFileError(error_);
}

QString describeFileError(int error)
{
    switch (error) {
    case 0:
        return {};
    case ENOSPC:
        return QStringLiteral("磁盘已满");
    case EDQUOT:
        return QStringLiteral("超出了磁盘配额");
    case EFBIG:
        return QStringLiteral("文件超过了允许的大小");
    case EACCES:
    case EPERM:
        return QStringLiteral("没有写入权限");
    case EROFS:
        return QStringLiteral("磁盘是只读的");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("目录不存在");
    case EISDIR:
        return QStringLiteral("同名的目录已存在");
    case EIO:
        return QStringLiteral("磁盘读写出错");
    default:
        return QStringLiteral("写入失败（%1）").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

bool writeFileAtomically(const QString& path, QByteArrayView bytes, QString* reason)
{
    AtomicFileWriter out(path);
    if (out.open() && out.write(bytes) && out.commit())
        return true;
    if (reason)
        *reason = out.errorString();
    return false;
}

bool isAtomicWriteTemporary(const QString& fileName)
{
    return isTemporaryName(fileName, TempPrefix);
}

bool isDownloadTemporary(const QString& fileName)
{
    return isTemporaryName(fileName, DownloadPrefix);
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    // A read error part way gives the bytes before it: they are no whole file.
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

std::optional<QByteArray> readWholeFileAt(const QByteArray& nativePath)
{
    const int fd = ::open(nativePath.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QFile f;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace lumora
