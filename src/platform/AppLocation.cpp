/*
 * Chooses the folder the reader keeps its files in, and fills a new user folder from installed
 * defaults. locateAppDirectory looks for a control folder beside the executable or under the
 * install data path. seedUserFolder copies each library book and then control through a staging
 * folder named by the process id, and moves each one into place with a single rename. So control
 * appears only after every book copy before it has succeeded.
 */
#include "platform/AppLocation.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace lumora {

namespace {

const QString kControl = QStringLiteral("control");
const QString kLibrary = QStringLiteral("书籍库");

// Appends a slash only when one is missing, so callers can join a name directly.
QString withSlash(QString dir)
{
    if (!dir.endsWith(u'/'))
        dir += u'/';
    return dir;
}

// Creates the per-user folder without checking the result, and gives it back with a trailing
// slash.
QString userFolder(const QString& userDir)
{
    QDir().mkpath(userDir);
    return withSlash(userDir);
}

// Copies the tree `from` into the new folder `to`. Copies are made writable
// for the user: installed defaults may be read-only, and the reader writes
// its settings back at exit.
bool copyTree(const QString& from, const QString& to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = to + u'/' + source.relativeFilePath(path);
        if (info.isDir()) {
            if (!QDir().mkpath(target))
                return false;
            continue;
        }
        if (!QFile::copy(path, target))
            return false;
        // Owner read and write are added to whatever permissions the copy kept, so read-only
        // installed files become editable.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner |
                                          QFileDevice::ReadOwner);
    }
    return true;
}

// Copies `from` aside into `staging`, then moves it to `to` in one rename.
bool copyIntoPlace(const QString& from, const QString& staging, const QString& to)
{
    // Clears leftovers at the same staging path from an earlier attempt before copying.
    QDir(staging).removeRecursively();
    if (!copyTree(from, staging))
        return false;
    // The staged copy shows up at `to` only through this rename.
    return QDir().rename(staging, to);
}

} // namespace

AppLocation locateAppDirectory(const QString& exePath, const QString& userDir,
                               const QString& installDataRel)
{
    const QString exeDir = QFileInfo(exePath).absolutePath();
    // Whether the executable's folder can be written decides between it and the user folder in the
    // portable case and the fallback case.
    const bool writable = QFileInfo(exeDir).isWritable();
    const bool portable = QFileInfo(exeDir + u'/' + kControl).isDir();
    // A control folder beside the program, or no install path given, means there is no seeding:
    // seedFrom stays empty.
    if (portable || installDataRel.isEmpty())
        return {writable ? withSlash(exeDir) : userFolder(userDir), QString()};
    const QString installData = QDir::cleanPath(exeDir + u'/' + installDataRel);
    // Example: an exe in /opt/x/bin with installDataRel "../share/lumora" gives
    // /opt/x/share/lumora after cleanPath. Only when that folder holds control is the user folder
    // used and seeded from it.
    if (QFileInfo(installData + u'/' + kControl).isDir())
        return {userFolder(userDir), withSlash(installData)};
    return {writable ? withSlash(exeDir) : userFolder(userDir), QString()};
}

SeedOutcome seedUserFolder(const QString& from, const QString& to)
{
    const QString control = withSlash(to) + kControl;
    // An existing control folder marks the user folder as set up, so the seed does not run again.
    if (from.isEmpty() || QFileInfo::exists(control))
        return SeedOutcome::NotNeeded;
    const QString staging =
        withSlash(to) + QStringLiteral(".seeding-%1").arg(QCoreApplication::applicationPid());
    bool ok = true;
    const QString bookSource = withSlash(from) + kLibrary;
    const QString library = withSlash(to) + kLibrary;
    const QStringList books = QDir(bookSource).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // The library folder is created only when the defaults hold at least one book.
    if (!books.isEmpty())
        ok = QDir().mkpath(library);
    for (const QString& book : books) {
        const QString target = library + u'/' + book;
        // A book the user already has is skipped. After the first failure ok stays false and every
        // remaining book is skipped too.
        if (!ok || QFileInfo::exists(target))
            continue;
        ok = copyIntoPlace(bookSource + u'/' + book, staging + u'/' + book, target);
    }
    // control/ last: once it is there the folder counts as set up.
    if (ok)
        ok = copyIntoPlace(withSlash(from) + kControl, staging + u'/' + kControl, control);
    // Removes the staging folder whatever the outcome, including partial copies left by a failure.
    QDir(staging).removeRecursively();
    return ok ? SeedOutcome::Seeded : SeedOutcome::Failed;
}

QString seedFailedMessage(const QString& to)
{
    return QStringLiteral("无法把默认设置和使用指南复制到 %1（没有写入权限或磁盘已满），"
                          "这次使用内置的默认设置。")
        .arg(QDir::toNativeSeparators(to));
}

} // namespace lumora
