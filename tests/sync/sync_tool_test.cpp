// lumora-sync, the sync without a window: the password from the
// environment or the desktop keyring, a wrong one refused, a self-signed
// certificate refused until its fingerprint is accepted.

#include "SyncWorld.h"
#include "sync/SyncSettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

using namespace lumora;
using namespace lumora::test;

namespace {

struct ToolResult {
    int status = -1;
    QString out;
    QString err;
};

// Runs lumora-sync from the build folder and waits up to 120 s; status is -1 after a crash or when
// the tool did not end. A null password removes LUMORA_SYNC_PASSWORD, so the tool has to look for
// the password elsewhere. Any other string, even an empty one, is set as the variable.
ToolResult lumoraSync(const QStringList& args, const QString& password)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (password.isNull())
        env.remove(QStringLiteral("LUMORA_SYNC_PASSWORD"));
    else
        env.insert(QStringLiteral("LUMORA_SYNC_PASSWORD"), password);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(LUMORA_BINARY_DIR "/app/lumora-sync"), args);
    p.waitForFinished(120000);
    ToolResult r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace

TEST_F(SyncWorld, TheToolSyncsAndKeepsItsSettings)
{
    a.write(QStringLiteral("书籍库/书/01.xml"), "<page>一</page>");
    // CRLF line endings. The later check shows nPageWidth survives the tool rewriting this file.
    a.write(QStringLiteral("control/preSet.ini"), "[Main]\r\nnPageWidth=800\r\n");
    const ToolResult wrong = lumoraSync({a.appDir(), QStringLiteral("--server"), server.url(),
                                         QStringLiteral("--user"), server.user()},
                                        QStringLiteral("falsch"));
    // A refused login ends the tool with status 1.
    EXPECT_EQ(wrong.status, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("拒绝登录"))) << wrong.err.toStdString();

    // The address and user given once stay in preSet.ini; the password never does.
    const ToolResult ok = lumoraSync({a.appDir()}, server.password());
    EXPECT_EQ(ok.status, 0) << ok.err.toStdString();
    // The output starts with the number of uploaded files: one page.
    EXPECT_TRUE(ok.out.startsWith(QStringLiteral("uploaded 1 "))) << ok.out.toStdString();
    const QByteArray ini = a.read(QStringLiteral("control/preSet.ini"));
    EXPECT_TRUE(ini.contains(server.url().toUtf8()));
    EXPECT_FALSE(ini.contains(server.password().toUtf8()));
    EXPECT_TRUE(ini.contains("nPageWidth=800"));

    // b, given the address, user and password, receives the page a uploaded.
    const ToolResult again = lumoraSync({b.appDir(), QStringLiteral("--server"), server.url(),
                                         QStringLiteral("--user"), server.user()},
                                        server.password());
    EXPECT_EQ(again.status, 0) << again.err.toStdString();
    EXPECT_EQ(b.read(QStringLiteral("书籍库/书/01.xml")), "<page>一</page>");
}

TEST(SyncToolTls, ASelfSignedCertificateOnlyAfterItsFingerprintIsAccepted)
{
    ApacheDavServer server;
    ASSERT_TRUE(server.start({.tls = true})) << server.error().toStdString();
    Computer c;
    c.write(QStringLiteral("书籍库/书/01.xml"), "<page>一</page>");
    const QStringList where = {c.appDir(), QStringLiteral("--server"), server.url(),
                               QStringLiteral("--user"), server.user()};
    const ToolResult refused = lumoraSync(where, server.password());
    EXPECT_EQ(refused.status, 1);
    // The fingerprint of the server's own certificate, which the refusal message has to print.
    const QString fingerprint = WebDavClient::certificateFingerprint(server.certificatePem());
    EXPECT_TRUE(refused.err.contains(QStringLiteral("证书不受信任")));
    EXPECT_TRUE(refused.err.contains(fingerprint)) << refused.err.toStdString();
    EXPECT_TRUE(ApacheDavServer::missingParts().isEmpty());

    // Another fingerprint is no acceptance.
    QString other = fingerprint;
    // Changing the first character gives a fingerprint that differs from the real one in exactly
    // one place.
    other[0] = other[0] == u'A' ? u'B' : u'A';
    EXPECT_EQ(
        lumoraSync({c.appDir(), QStringLiteral("--accept-certificate"), other}, server.password())
            .status,
        1);
    const ToolResult accepted = lumoraSync(
        {c.appDir(), QStringLiteral("--accept-certificate"), fingerprint}, server.password());
    EXPECT_EQ(accepted.status, 0) << accepted.err.toStdString();
    // Accepted once, kept for the next runs.
    EXPECT_EQ(lumoraSync({c.appDir()}, server.password()).status, 0);
}

// The real keyring: a gnome-keyring of its own in a private dbus session,
// its files in a scratch home. The test runs itself again in there.
TEST(SyncKeyring, ThePasswordLivesInTheDesktopKeyring)
{
    // This branch runs only in the relaunched process, inside its own D-Bus session and keyring.
    if (qEnvironmentVariableIsSet("LUMORA_KEYRING_CHILD")) {
        // The keyring is reached over D-Bus, which wants an application object.
        int argc = 1;
        char name[] = "sync_keyring";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        KeychainPasswordStore keyring;
        ASSERT_TRUE(keyring.writePassword(QStringLiteral("reader@http://127.0.0.1/dav/"),
                                          QStringLiteral("geheim")))
            << keyring.lastError().toStdString();
        EXPECT_EQ(keyring.readPassword(QStringLiteral("reader@http://127.0.0.1/dav/")),
                  QStringLiteral("geheim"));
        // A key that was never written reads as nothing.
        EXPECT_FALSE(keyring.readPassword(QStringLiteral("other@http://127.0.0.1/dav/")));

        // lumora-sync finds it there when the environment holds none.
        ApacheDavServer server;
        ASSERT_TRUE(server.start()) << server.error().toStdString();
        Computer c;
        c.write(QStringLiteral("书籍库/书/01.xml"), "<page>一</page>");
        // The settings file holds only the address and user. The password lives in the keyring
        // under the settings' key.
        SyncSettings settings{server.url(), server.user(), {}};
        ASSERT_TRUE(settings.save(c.appDir()));
        ASSERT_TRUE(keyring.writePassword(settings.passwordKey(), server.password()));
        const ToolResult fromKeyring = lumoraSync({c.appDir()}, QString());
        EXPECT_EQ(fromKeyring.status, 0) << fromKeyring.err.toStdString();
        EXPECT_TRUE(keyring.deletePassword(settings.passwordKey()));
        // With the keyring entry deleted and no environment variable, the tool ends with status 2,
        // apart from the 1 of a refused login.
        EXPECT_EQ(lumoraSync({c.appDir()}, QString()).status, 2);
        return;
    }
    // The scratch home and XDG folders inside it keep the keyring's files out of the real home.
    QTemporaryDir home;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LUMORA_KEYRING_CHILD"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.remove(QStringLiteral("LUMORA_SYNC_PASSWORD"));
    // Removing the bus address leaves the child only the session that dbus-run-session starts.
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    // The binary's path from /proc/self/exe becomes $0 of sh -c. The daemon is unlocked with a
    // password read from stdin, and then the binary runs again limited to this test.
    child.start(QStringLiteral("dbus-run-session"),
                {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("echo unlock | gnome-keyring-daemon --unlock --components=secrets "
                                ">/dev/null && exec \"$0\" --gtest_filter=SyncKeyring.*"),
                 QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()});
    ASSERT_TRUE(child.waitForFinished(120000));
    const QString log = QString::fromUtf8(child.readAll());
    EXPECT_EQ(child.exitCode(), 0) << log.toStdString();
    // The log must show one passed test, so a child that skipped or ran nothing still fails here.
    EXPECT_TRUE(log.contains(QStringLiteral("[  PASSED  ] 1 test"))) << log.toStdString();
}
