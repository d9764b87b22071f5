/*
 * Implements UpdateClient: server addresses, the list file, the signed self-update and book-pack
 * downloads. State passes between calls through members: readRemoteVersion() stores the version
 * selfUpdate() needs, so it (or isUpdateAvailable()) must run first. Likewise loadPackList() fills
 * the packNames that downloadPack() indexes. Problems for the reader are queued with note() and
 * handed over by takeNotes().
 */
#include "update/UpdateClient.h"

#include "platform/Messages.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "update/ByteSize.h"
#include "update/PackageSignature.h"
#include "update/UpdateList.h"
#include "update/ZipExtract.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cstdio>

namespace lumora {

namespace {

// Replaces `to` with `from` in one step, as the platform's rename does.
bool moveReplacing(const QString& from, const QString& to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Names one to a line, the first ten of a long list.
QString briefList(const QStringList& names)
{
    constexpr qsizetype Shown = 10;
    // For example 25 names give the first ten, one to a line, then a line with the total of 25.
    QString text = names.mid(0, Shown).join(u'\n');
    if (names.size() > Shown)
        text += QStringLiteral("\n…（共 %1 个）").arg(names.size());
    return text;
}

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

enum class ListRead { Read, Missing, Unreadable, TooLarge };

// The list file, read no further than a list can reach.
ListRead readListFile(const QString& path, QByteArray& bytes)
{
    bytes.clear();
    QFile file(path);
    // An open failure on a file that exists is Unreadable, not Missing.
    if (!file.open(QIODevice::ReadOnly))
        return QFileInfo::exists(path) ? ListRead::Unreadable : ListRead::Missing;
    // At most one byte past the cap is read: a file of exactly MaxListBytes passes, while a 5 MB
    // file stops after 1048577 bytes and is TooLarge.
    bytes = file.read(UpdateClient::MaxListBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return ListRead::Unreadable;
    if (bytes.size() > UpdateClient::MaxListBytes) {
        bytes.clear();
        return ListRead::TooLarge;
    }
    return ListRead::Read;
}

QString keptBesideMessage(const QString& pack, const QStringList& names)
{
    return QStringLiteral("书包 %1 里有些文件与已有的文件同名。已有的文件没有改动，"
                          "新的另存为：\n")
               .arg(pack) +
           briefList(names);
}

} // namespace

// A client verifies against the built-in release key unless publicKey is set otherwise.
UpdateClient::UpdateClient() : publicKey(builtInPackagePublicKey())
{}

void UpdateClient::note(const QString& text, MessageIcon icon)
{
    notes_.append({text, icon});
}

QList<UpdateNote> UpdateClient::takeNotes()
{
    // Hands over the notes and leaves an empty list, so each note is taken once.
    return std::exchange(notes_, {});
}

void UpdateClient::useServer(const QString& server)
{
    const QString base = withoutTrailingSlash(server.trimmed());
    if (base.isEmpty()) {
        // With every address empty, downloadList() and selfUpdate() return false without a
        // request.
        listUrl.clear();
        packageUrl.clear();
        signatureUrl.clear();
        packBaseUrl.clear();
        return;
    }
    packBaseUrl = base + QStringLiteral("/down");
    listUrl = packBaseUrl + QStringLiteral("/TempUpdate.txt");
    packageUrl = packBaseUrl + QStringLiteral("/shuvella.zip");
    signatureUrl = packageUrl + QStringLiteral(".sig");
}

void UpdateClient::useProgramFolder(const QString& appDir)
{
    localFolder = withoutTrailingSlash(appDir);
    if (QCoreApplication::instance())
        programPath = QCoreApplication::applicationFilePath();
}

QString UpdateClient::listFilePath() const
{
    return localFolder + QStringLiteral("/control/TempUpdate.txt");
}

bool UpdateClient::downloadList()
{
    // Cleared first so the flag describes only this attempt.
    listTooLarge_ = false;
    if (listUrl.isEmpty())
        return false;
    // Makes the control folder before the download writes into it.
    createFoldersAlongPath(listFilePath());
    DownloadOptions options = downloadOptions;
    // The list is a few lines; a server that drags it out is not served.
    if (options.totalTimeout.count() == 0)
        options.totalTimeout = std::chrono::seconds(60);
    options.maxBytes = MaxListBytes;
    const DownloadResult result = downloadFile(listUrl, listFilePath(), nullptr, options);
    listTooLarge_ = result.tooLarge();
    return result.succeeded();
}

QString UpdateClient::listTooLargeMessage(const QString& where, bool downloaded)
{
    return QStringLiteral("书包列表太大（超过 %1），不是有效的列表，没有%2：%3")
        .arg(formatByteSize(MaxListBytes),
             downloaded ? QStringLiteral("下载") : QStringLiteral("读取"), where);
}

QString UpdateClient::readRemoteVersion()
{
    // Cleared first, so after any failure selfUpdate() finds no version and does nothing.
    remoteVersion_.clear();
    if (!downloadList())
        return {};
    QByteArray bytes;
    if (readListFile(listFilePath(), bytes) != ListRead::Read)
        return {};
    remoteVersion_ = remoteVersionFromList(splitListLines(bytes));
    return remoteVersion_;
}

bool UpdateClient::isUpdateAvailable(const QString& localVersion)
{
    const QString remote = readRemoteVersion();
    // Only equality is tested, ignoring case: "V2.1" against "v2.1" is no update, but any other
    // version, older too, is.
    return !remote.isEmpty() && remote.compare(localVersion, Qt::CaseInsensitive) != 0;
}

bool UpdateClient::selfUpdate()
{
    updatedVersion_.clear();
    // The version comes from the last list read and is passed to verifyPackage, so the package
    // must be signed for exactly this version.
    const QString version = remoteVersion_;
    if (version.isEmpty() || programPath.isEmpty() || packageUrl.isEmpty())
        return false;
    const QString package = localFolder + QStringLiteral("/shuvella.zip");
    const QString signature = package + QStringLiteral(".sig");
    // For "/opt/app/reader" the old program goes to "/opt/app/reader.PRE".
    const QString previous = programPath + QStringLiteral(".PRE");
    const auto dropPackage = [&] {
        QFile::remove(package);
        QFile::remove(signature);
        return false;
    };

    // The program is not touched until a whole, verified package is on disk:
    // a slow, stalled or lying server, or a close meanwhile, leaves it as it was.
    DownloadOptions signatureOptions = downloadOptions;
    // Only the signature download gets the small cap; the package uses the caller's options
    // unchanged.
    signatureOptions.maxBytes = MaxSignatureBytes;
    if (!downloadFile(packageUrl, package, nullptr, downloadOptions).succeeded() ||
        !downloadFile(signatureUrl, signature, nullptr, signatureOptions).succeeded())
        return dropPackage();
    const std::optional<QByteArray> sig = readWholeFile(signature);
    QFile::remove(signature);
    if (!sig || !verifyPackage(package, version, *sig, publicKey))
        return dropPackage();
    // Last test of the stop flag: from here on a stop no longer interrupts the update.
    if (downloadOptions.cancel && downloadOptions.cancel->load())
        return dropPackage();

    // Read while the program is still at its path, before the move.
    const QFile::Permissions programPermissions = QFile::permissions(programPath);
    // The running program keeps running from its new name.
    if (!moveReplacing(programPath, previous))
        return dropPackage();
    const bool unpacked = extractZipToFolder(package, localFolder + u'/');
    QFile::remove(package);
    // A missing program file means the package did not bring one, so the old one moves back.
    if (!QFileInfo::exists(programPath)) {
        // The package brought no program file (or failed before it): keep the old one.
        moveReplacing(previous, programPath);
    } else {
        // The old bits are added, never removed, so an execute bit the archive lacked comes back.
        QFile::setPermissions(programPath, QFile::permissions(programPath) | programPermissions);
    }
    // Refresh the list for the book-pack dialog.
    readRemoteVersion();
    // A partial unpack returns false and leaves updatedVersion_ empty, so the caller keeps
    // recording the old version.
    if (!unpacked)
        return false;
    updatedVersion_ = version;
    return true;
}

bool UpdateClient::loadPackList()
{
    // Cleared first so a failed load leaves no entries from an earlier one.
    packNames.clear();
    diskUrl.clear();
    const QString path = listFilePath();
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray bytes;
    switch (readListFile(path, bytes)) {
    case ListRead::Read:
        break;
    case ListRead::Missing:
        note(QStringLiteral("还没有书包列表：%1\n程序启动时会从更新服务器下载它。").arg(shown),
             MessageIcon::Warning);
        return false;
    case ListRead::Unreadable:
        note(QStringLiteral("无法读取书包列表：%1").arg(shown), MessageIcon::Warning);
        return false;
    case ListRead::TooLarge:
        note(listTooLargeMessage(shown, false), MessageIcon::Warning);
        return false;
    }
    // Passing localFolder lets flag-0 packs already unpacked drop out.
    const PackList list = parsePackList(splitListLines(bytes), localFolder);
    diskUrl = list.diskUrl;
    packNames = list.packNames;
    if (!list.refused.isEmpty())
        note(QStringLiteral("书包只能放进书籍库，以下书包已略过：\n") + briefList(list.refused),
             MessageIcon::Warning);
    return true;
}

bool UpdateClient::downloadPack(int k)
{
    if (k < 0 || k >= packNames.size())
        return false;
    // Checked again here because packNames is public and may hold any name.
    const QString name = libraryPackPath(packNames[k]);
    if (name.isEmpty()) {
        note(QStringLiteral("书包只能放进书籍库，已略过：%1").arg(packNames[k]),
             MessageIcon::Warning);
        return false;
    }
    const QString fileName = name.mid(name.lastIndexOf(u'/') + 1);
    // Only the file name goes to the server, percent-encoded: pack "书籍库/a b.zip" is fetched from
    // packBaseUrl + "/a%20b.zip".
    const QString address =
        packBaseUrl + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    const QString target = localFolder + u'/' + name;
    // ".zip" anywhere in the name counts, not only as the suffix.
    const bool isZip = fileName.contains(QLatin1String(".zip"));
    // A reader's file of the pack's name is never replaced: the download
    // goes beside it.
    const QFileInfo existing(target);
    const QString localPath =
        existing.exists() || existing.isSymLink() ? freeNameBeside(target) : target;

    createFoldersAlongPath(localPath);
    const DownloadResult fetched =
        packBaseUrl.isEmpty() ? DownloadResult{}
                              : downloadFile(address, localPath, progress, downloadOptions);
    if (fetched.tooLarge()) {
        // The note names the options' cap, or the default when none is set.
        const qint64 cap = downloadOptions.maxBytes > 0 ? downloadOptions.maxBytes
                                                        : DownloadOptions::DefaultMaxBytes;
        note(QStringLiteral("下载失败：书包 %1 超过了 %2，已停止下载。")
                 .arg(fileName, formatByteSize(cap)),
             MessageIcon::Warning);
        return false;
    }
    if (!fetched.succeeded()) {
        note(QStringLiteral("下载失败"), MessageIcon::Warning);
        return false;
    }
    if (!isZip) {
        // A copy equal to the reader's file or an earlier copy beside it is dropped; otherwise the
        // note names where the copy was kept, relative to localFolder.
        if (localPath != target && isCopyOfNeighbour(localPath, target))
            QFile::remove(localPath); // the reader has it already
        else if (localPath != target)
            note(keptBesideMessage(fileName, {localPath.mid(localFolder.size() + 1)}),
                 MessageIcon::Information);
        return true;
    }
    ZipExtractLimits limits;
    // Entries never overwrite the reader's files; clashing ones go beside them.
    limits.keepExisting = true;
    ZipExtractReport report;
    const bool unpacked =
        extractZipToFolder(localPath, QFileInfo(target).path() + u'/', limits, &report);
    QFile::remove(localPath);
    if (!report.besides.isEmpty())
        note(keptBesideMessage(fileName, report.besides), MessageIcon::Information);
    // Only one of these three notes is given, in this order of precedence.
    if (report.refusedTooBig) {
        note(QStringLiteral("书包解压后有 %1，超出了允许的大小或磁盘的剩余空间，未解压：%2")
                 .arg(formatByteSize(report.declaredBytes), fileName),
             MessageIcon::Warning);
    } else if (!report.skipped.isEmpty()) {
        note(QStringLiteral("书包 %1 中有些内容未解压：\n").arg(fileName) +
                 briefList(report.skipped),
             MessageIcon::Warning);
    } else if (!unpacked) {
        note(QStringLiteral("书包解压失败：%1").arg(fileName), MessageIcon::Warning);
    }
    // True after a successful download even when unpacking failed; that failure is reported only
    // through the notes.
    return true;
}

} // namespace lumora
