/*
 * Loads and saves one application folder's sync settings and talks to the desktop keyring. Server
 * and user go into the Sync section of the settings file, and the accepted certificate goes into
 * its own PEM file under control. Passwords go through QtKeychain jobs with the insecure fallback
 * switched off, and each job runs to its end in a private event loop. passwordForSync prefers an
 * environment variable over the keyring.
 */
#include "sync/SyncSettings.h"

#include "platform/IniFile.h"
#include "platform/SafeFile.h"
#include "settings/ReaderSettings.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QUrl>
#include <qt6keychain/keychain.h>

namespace lumora {

namespace {

const QString section = QStringLiteral("Sync");
const QString service = QStringLiteral("Lumora sync");

QString certificatePath(const QString& appDir)
{
    return QDir::cleanPath(appDir) + QStringLiteral("/control/SyncCertificate.pem");
}

// Runs a keyring job to its end in a loop of its own.
bool runJob(QKeychain::Job& job, QString& error)
{
    // The job lives on the caller's stack, so it must not delete itself; connecting before start
    // means a quick finish is not missed before exec.
    job.setAutoDelete(false);
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    if (job.error() == QKeychain::NoError) {
        error.clear();
        return true;
    }
    error = job.errorString();
    return false;
}

} // namespace

SyncSettings SyncSettings::load(const QString& appDir)
{
    SyncSettings s;
    const IniFile ini = IniFile::load(settingsFilePath(QDir::cleanPath(appDir) + u'/'));
    s.server = ini.value(section, QStringLiteral("Server"), QString());
    s.user = ini.value(section, QStringLiteral("User"), QString());
    if (const std::optional<QByteArray> pem = readWholeFile(certificatePath(appDir)))
        s.acceptedCertificate = *pem;
    return s;
}

bool SyncSettings::save(const QString& appDir) const
{
    const QString path = settingsFilePath(QDir::cleanPath(appDir) + u'/');
    QDir().mkpath(QDir::cleanPath(appDir) + QStringLiteral("/control"));
    IniFile ini = IniFile::load(path);
    // Stops rather than save over a settings file that could not be read.
    if (ini.isUnreadable())
        return false;
    ini.setValue(section, QStringLiteral("Server"), server.trimmed());
    ini.setValue(section, QStringLiteral("User"), user);
    if (!ini.save(path))
        return false;
    const QString pem = certificatePath(appDir);
    // An empty certificate means none is accepted, so the PEM file is removed; a file that is
    // already absent counts as success.
    if (acceptedCertificate.isEmpty())
        return !QFile::exists(pem) || QFile::remove(pem);
    return writeFileAtomically(pem, acceptedCertificate);
}

QString SyncSettings::passwordKey() const
{
    return user + u'@' + server.trimmed();
}

DavAccount SyncSettings::account(const QString& password) const
{
    return {server.trimmed(), user, password, acceptedCertificate};
}

bool isUsableServerAddress(const QString& url)
{
    const QUrl u(url.trimmed(), QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && (scheme == u"http" || scheme == u"https") && !u.host().isEmpty() &&
           u.userInfo().isEmpty() && !u.hasQuery() && !u.hasFragment();
}

std::optional<QString> KeychainPasswordStore::readPassword(const QString& key)
{
    QKeychain::ReadPasswordJob job(service);
    // Keeps QtKeychain from falling back to a plain file when no keyring is available.
    job.setInsecureFallback(false);
    job.setKey(key);
    if (!runJob(job, error_))
        return std::nullopt;
    return job.textData();
}

bool KeychainPasswordStore::writePassword(const QString& key, const QString& password)
{
    QKeychain::WritePasswordJob job(service);
    job.setInsecureFallback(false);
    job.setKey(key);
    job.setTextData(password);
    return runJob(job, error_);
}

bool KeychainPasswordStore::deletePassword(const QString& key)
{
    QKeychain::DeletePasswordJob job(service);
    job.setInsecureFallback(false);
    job.setKey(key);
    return runJob(job, error_);
}

std::optional<QString> passwordForSync(const SyncSettings& settings, PasswordStore& store)
{
    const QByteArray fromEnvironment = qgetenv("LUMORA_SYNC_PASSWORD");
    // An empty variable counts as unset and falls through to the keyring.
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    return store.readPassword(settings.passwordKey());
}

} // namespace lumora
