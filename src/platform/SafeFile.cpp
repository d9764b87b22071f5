#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

namespace lumora {

namespace {

// A new file has no old content to protect, so it skips the flush to disk
// that replacing a file needs: an import writes a thousand pages, and one
// flush each would cost seconds. It still goes through a temporary name, so
// a crash never leaves a half file under the real name.
bool writeNewFile(const QString& path, const QByteArray& bytes)
{
    const QFileInfo info(path);
    QTemporaryFile tmp(info.absolutePath() + QStringLiteral("/.") + info.fileName() +
                       QStringLiteral(".XXXXXX"));
    tmp.setAutoRemove(true);
    if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
        return false;
    tmp.close();
    if (!QFile::rename(tmp.fileName(), path))
        return false; // Someone created the target meanwhile, or the rename failed.
    tmp.setAutoRemove(false);
    return true;
}

} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    if (!QFileInfo::exists(path) && writeNewFile(path, bytes))
        return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}

QByteArray readWholeFile(const QString& path, bool* ok)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (ok)
            *ok = false;
        return {};
    }
    if (ok)
        *ok = true;
    return f.readAll();
}

} // namespace lumora
