// lumora-sync APPDIR [--server URL --user NAME] [--accept-certificate FINGERPRINT]
//
// Syncs the library, reading places, bookmarks and colour schemes of an
// application folder with the reader's WebDAV server, as the window's 同步
// does. The server and user come from the folder's preSet.ini unless given
// (given ones are kept there for the next run); the password from
// LUMORA_SYNC_PASSWORD when set, else from the desktop keyring. A server
// with a certificate of its own making is trusted once its SHA-256
// fingerprint is given with --accept-certificate. Prints one summary line;
// exit status 0 when both sides agree at the end, 1 when the sync failed,
// 2 on a wrong call or a missing setting.
#include "sync/SyncEngine.h"
#include "sync/SyncSettings.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

using namespace lumora;

namespace {

void say(FILE* to, const QString& text)
{
    std::fprintf(to, "%s\n", text.toLocal8Bit().constData());
}

int usage()
{
    say(stderr, QStringLiteral("usage: lumora-sync APPDIR [--server URL --user NAME] "
                               "[--accept-certificate FINGERPRINT]"));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.front().startsWith(QStringLiteral("--")))
        return usage();
    const QString appDir = args.front();
    SyncSettings settings = SyncSettings::load(appDir);
    QString acceptFingerprint;
    bool changed = false;
    for (qsizetype i = 1; i < args.size(); i += 2) {
        if (i + 1 >= args.size())
            return usage();
        const QString& value = args[i + 1];
        if (args[i] == u"--server") {
            settings.server = value;
            changed = true;
        } else if (args[i] == u"--user") {
            settings.user = value;
            changed = true;
        } else if (args[i] == u"--accept-certificate") {
            acceptFingerprint = value.toUpper();
        } else {
            return usage();
        }
    }
    if (!settings.isSet() || !isUsableServerAddress(settings.server)) {
        say(stderr, QStringLiteral("没有可用的同步服务器地址（http:// 或 https://）"));
        return 2;
    }
    if (!acceptFingerprint.isEmpty()) {
        WebDavClient probe(settings.account(QString()));
        const QByteArray pem = probe.fetchServerCertificate();
        const QString shown = WebDavClient::certificateFingerprint(pem);
        if (shown.isEmpty() || shown != acceptFingerprint) {
            say(stderr, QStringLiteral("服务器证书的指纹与给出的不符：%1").arg(shown));
            return 1;
        }
        settings.acceptedCertificate = pem;
        changed = true;
    }
    if (changed && !settings.save(appDir)) {
        say(stderr, QStringLiteral("无法保存同步设置"));
        return 1;
    }

    KeychainPasswordStore keyring;
    const std::optional<QString> password = passwordForSync(settings, keyring);
    if (!password) {
        say(stderr,
            QStringLiteral("没有同步密码：请在同步设置中输入，或设置 LUMORA_SYNC_PASSWORD"));
        return 2;
    }
    SyncSetup setup;
    setup.appDir = appDir;
    setup.account = settings.account(*password);
    const SyncReport report = runSync(setup);
    say(stdout, QStringLiteral("uploaded %1 downloaded %2 deleted-here %3 deleted-there %4 "
                               "renamed %5 merged %6 conflicts %7 requests %8 rounds %9")
                    .arg(report.uploaded)
                    .arg(report.downloaded)
                    .arg(report.deletedHere)
                    .arg(report.deletedThere)
                    .arg(report.renamed)
                    .arg(report.merged)
                    .arg(report.conflictCopies.size())
                    .arg(report.requests)
                    .arg(report.rounds));
    for (const QString& copy : report.conflictCopies)
        say(stdout, QStringLiteral("conflict copy\t%1").arg(copy));
    if (report.agreed)
        return 0;
    say(stderr, report.message);
    if (report.error == DavError::Certificate) {
        WebDavClient probe(settings.account(QString()));
        say(stderr,
            QStringLiteral(
                "服务器证书的 SHA-256 指纹：%1\n核对无误后可用 --accept-certificate 指纹 接受它")
                .arg(WebDavClient::certificateFingerprint(probe.fetchServerCertificate())));
    }
    return 1;
}
