#include "update/UpdateClient.h"

#include "app/AppGlobals.h"
#include "platform/Messages.h"
#include "platform/SafeFile.h"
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

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(u'/'))
        path.chop(1);
    return path;
}

} // namespace

UpdateClient::UpdateClient() : publicKey(builtInPackagePublicKey())
{}

void UpdateClient::useServer(const QString& server)
{
    const QString base = withoutTrailingSlash(server.trimmed());
    if (base.isEmpty()) {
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

void UpdateClient::UseProgramFolder()
{
    localFolder = withoutTrailingSlash(appDirectory());
    if (QCoreApplication::instance())
        programPath = QCoreApplication::applicationFilePath();
}

QString UpdateClient::listFilePath() const
{
    return localFolder + QStringLiteral("/control/TempUpdate.txt");
}

bool UpdateClient::DownloadList()
{
    if (listUrl.isEmpty())
        return false;
    CreateFoldersAlongPath(listFilePath());
    DownloadOptions options = downloadOptions;
    // The list is a few lines; a server that drags it out is not served.
    if (options.totalTimeout.count() == 0)
        options.totalTimeout = std::chrono::seconds(60);
    return DownloadFile(listUrl, listFilePath(), nullptr, options).succeeded();
}

QString UpdateClient::ReadRemoteVersion()
{
    remoteVersion_.clear();
    if (!DownloadList())
        return {};
    bool ok = false;
    const QByteArray bytes = readWholeFile(listFilePath(), &ok);
    if (!ok)
        return {};
    remoteVersion_ = remoteVersionFromList(splitListLines(bytes));
    return remoteVersion_;
}

bool UpdateClient::IsUpdateAvailable(const QString& localVersion)
{
    const QString remote = ReadRemoteVersion();
    return !remote.isEmpty() && remote.compare(localVersion, Qt::CaseInsensitive) != 0;
}

bool UpdateClient::SelfUpdate()
{
    updatedVersion_.clear();
    const QString version = remoteVersion_;
    if (version.isEmpty() || programPath.isEmpty() || packageUrl.isEmpty())
        return false;
    const QString package = localFolder + QStringLiteral("/shuvella.zip");
    const QString signature = package + QStringLiteral(".sig");
    const QString previous = programPath + QStringLiteral(".PRE");
    const QFile::Permissions programPermissions = QFile::permissions(programPath);

    // The running program keeps running from its new name.
    if (!moveReplacing(programPath, previous))
        return false;
    const auto giveUp = [&] {
        QFile::remove(package);
        QFile::remove(signature);
        moveReplacing(previous, programPath);
        return false;
    };
    if (!DownloadFile(packageUrl, package, nullptr, downloadOptions).succeeded())
        return giveUp();
    if (!DownloadFile(signatureUrl, signature, nullptr, downloadOptions).succeeded())
        return giveUp();
    const QByteArray sig = readWholeFile(signature);
    QFile::remove(signature);
    if (!verifyPackage(package, version, sig, publicKey))
        return giveUp();

    const bool unpacked = ExtractZipToFolder(package, localFolder + u'/');
    QFile::remove(package);
    if (!QFileInfo::exists(programPath)) {
        // The package brought no program file (or failed before it): keep the old one.
        moveReplacing(previous, programPath);
    } else {
        QFile::setPermissions(programPath, QFile::permissions(programPath) | programPermissions);
    }
    // Refresh the list for the book-pack dialog.
    ReadRemoteVersion();
    if (!unpacked)
        return false;
    updatedVersion_ = version;
    return true;
}

bool UpdateClient::LoadPackList()
{
    packNames.clear();
    const QString path = listFilePath();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        const QString shown = QDir::toNativeSeparators(path);
        showMessage(file.exists() || QFileInfo(path).isDir()
                        ? QStringLiteral("%1 could not be accessed.").arg(shown)
                        : QStringLiteral("%1 was not found.").arg(shown),
                    MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    const PackList list = parsePackList(splitListLines(file.readAll()), localFolder);
    diskUrl = list.diskUrl;
    packNames = list.packNames;
    return true;
}

bool UpdateClient::DownloadPack(int k)
{
    if (k < 0 || k >= packNames.size())
        return false;
    const QString name = safePackPath(packNames[k]);
    if (name.isEmpty())
        return false;
    const QString fileName = name.mid(name.lastIndexOf(u'/') + 1);
    const QString address =
        packBaseUrl + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(fileName));
    const QString localPath = localFolder + u'/' + name;

    CreateFoldersAlongPath(localPath);
    if (packBaseUrl.isEmpty() ||
        !DownloadFile(address, localPath, progress, downloadOptions).succeeded()) {
        showMessage(QStringLiteral("下载失败"), MessageButtons::Ok, MessageIcon::Warning);
        return false;
    }
    if (fileName.contains(QLatin1String(".zip"))) {
        ExtractZipToFolder(localPath, QFileInfo(localPath).path() + u'/');
        QFile::remove(localPath);
    }
    return true;
}

} // namespace lumora
