/*
 * Runs a throwaway apache2 WebDAV server for tests. start() checks for the binaries and modules,
 * makes a temporary folder holding files/dav and run, picks a port, writes the htpasswd file and,
 * with TLS, a self-signed certificate, then writes httpd.conf and hands over to launch(). launch()
 * starts apache2 as one process and waits until the port accepts connections. The folder, port and
 * options outlive stop() and kill(), so restart() can launch again on the same files and port.
 * Every failure leaves its reason in error_.
 */
#include "support/ApacheDavServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <unistd.h>

namespace lumora::test {

namespace {

const QString apacheProgram = QStringLiteral("/usr/sbin/apache2");
const QString moduleDir = QStringLiteral("/usr/lib/apache2/modules/");
const QStringList modules = {
    QStringLiteral("mpm_event"),  QStringLiteral("authn_core"), QStringLiteral("authz_core"),
    QStringLiteral("auth_basic"), QStringLiteral("authn_file"), QStringLiteral("authz_user"),
    QStringLiteral("dav"),        QStringLiteral("dav_fs"),
};

// Listens on port 0 so the system assigns an unused port, then reads that port back. The probe
// closes on return, leaving the port for apache2 to bind. A result of 0 means no port was found.
quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

// Runs the program to completion within 60 seconds. A timeout, a crash or a nonzero exit writes
// the program name and its standard error into *error, which must not be null.
bool runTool(const QString& program, const QStringList& args, QString* error)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = program + QStringLiteral(" failed: ") +
                 QString::fromLocal8Bit(p.readAllStandardError());
        return false;
    }
    return true;
}

// Root's server hands its work to an unprivileged user, which must then own
// the files it serves.
bool runsAsRoot()
{
    return ::geteuid() == 0;
}

} // namespace

ApacheDavServer::~ApacheDavServer()
{
    stop();
}

// Lists what start() needs but cannot find: the apache2 binary, each module's .so under moduleDir
// and htpasswd. With tls it also checks mod_ssl and openssl. The list is joined with ", ", and an
// empty result means nothing is missing.
QString ApacheDavServer::missingParts(bool tls)
{
    QStringList missing;
    if (!QFileInfo(apacheProgram).isExecutable())
        missing << apacheProgram;
    QStringList needed = modules;
    if (tls)
        needed << QStringLiteral("ssl");
    for (const QString& m : needed) {
        if (!QFileInfo::exists(moduleDir + QStringLiteral("mod_%1.so").arg(m)))
            missing << QStringLiteral("mod_%1").arg(m);
    }
    if (QStandardPaths::findExecutable(QStringLiteral("htpasswd")).isEmpty())
        missing << QStringLiteral("htpasswd");
    if (tls && QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty())
        missing << QStringLiteral("openssl");
    return missing.join(QStringLiteral(", "));
}

bool ApacheDavServer::start(Options options)
{
    // Stops any earlier server first, so a second start() never leaves an old apache2 holding a
    // port.
    stop();
    options_ = options;
    error_.clear();
    const QString missing = missingParts(options.tls);
    if (!missing.isEmpty()) {
        error_ = QStringLiteral("missing: ") + missing;
        return false;
    }
    // The new folder replaces any earlier one, so the files of a previous start() are removed.
    // restart() is the way to keep them.
    dir_ = std::make_unique<QTemporaryDir>();
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no scratch folder");
        return false;
    }
    const QString d = dir_->path();
    // files/dav is the shared folder that url() points to. run holds the pid, log, lock and mutex
    // files that the configuration names.
    QDir().mkpath(d + QStringLiteral("/files/dav"));
    QDir().mkpath(d + QStringLiteral("/run"));
    port_ = freePort();
    if (port_ == 0) {
        error_ = QStringLiteral("no free port");
        return false;
    }
    // -c creates the file afresh and -b takes the password from the command line. The only login
    // is user() with password().
    if (!runTool(QStandardPaths::findExecutable(QStringLiteral("htpasswd")),
                 {QStringLiteral("-bc"), d + QStringLiteral("/htpasswd"), user(), password()},
                 &error_))
        return false;
    if (options.tls && !makeCertificate())
        return false;
    if (!writeConfiguration())
        return false;
    if (runsAsRoot()) {
        // The temporary folder is private to its owner; the server's user
        // must reach the files below it.
        QFile::setPermissions(d, QFile::permissions(d) | QFile::ExeOther | QFile::ReadOther);
        // Gives files and run to nobody:nogroup, the User and Group the configuration names under
        // root, so the server can write uploads, logs and locks there.
        if (!runTool(QStringLiteral("chown"),
                     {QStringLiteral("-R"), QStringLiteral("nobody:nogroup"),
                      d + QStringLiteral("/files"), d + QStringLiteral("/run")},
                     &error_))
            return false;
    }
    return launch();
}

bool ApacheDavServer::makeCertificate()
{
    const QString d = dir_->path();
    if (!runTool(QStandardPaths::findExecutable(QStringLiteral("openssl")),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                  QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                  QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                  QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                  QStringLiteral("-keyout"), d + QStringLiteral("/key.pem"), QStringLiteral("-out"),
                  d + QStringLiteral("/cert.pem")},
                 &error_))
        return false;
    QFile cert(d + QStringLiteral("/cert.pem"));
    if (!cert.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("no certificate");
        return false;
    }
    certificate_ = cert.readAll();
    return true;
}

// Points every path into the scratch folder and loads each module explicitly from moduleDir. The
// one process is limited to 8 threads, and MaxKeepAliveRequests 0 allows unlimited requests per
// connection. The Directory block puts DAV and Basic login over all of files, so every request
// below /dav/ needs a valid user.
bool ApacheDavServer::writeConfiguration()
{
    const QString d = dir_->path();
    QString conf;
    conf += QStringLiteral("ServerRoot %1\nServerName 127.0.0.1\nListen 127.0.0.1:%2\n")
                .arg(d)
                .arg(port_);
    conf += QStringLiteral("PidFile %1/run/httpd.pid\nErrorLog %1/run/error.log\nLogLevel warn\n")
                .arg(d);
    conf += QStringLiteral("DefaultRuntimeDir %1/run\nMutex file:%1/run default\n").arg(d);
    QStringList needed = modules;
    if (options_.tls)
        needed << QStringLiteral("ssl");
    for (const QString& m : needed)
        conf += QStringLiteral("LoadModule %1_module %2mod_%1.so\n").arg(m, moduleDir);
    // Must agree with the chown in start(), which hands the writable folders to this same user and
    // group.
    if (runsAsRoot())
        conf += QStringLiteral("User nobody\nGroup nogroup\n");
    conf += QStringLiteral("StartServers 1\nThreadsPerChild 8\nMaxRequestWorkers 8\n"
                           "KeepAliveTimeout 5\nMaxKeepAliveRequests 0\n");
    if (options_.tls) {
        conf += QStringLiteral("SSLEngine on\nSSLCertificateFile %1/cert.pem\n"
                               "SSLCertificateKeyFile %1/key.pem\n")
                    .arg(d);
    }
    conf += QStringLiteral("DavLockDB %1/run/DavLock\nDocumentRoot %1/files\n").arg(d);
    conf += QStringLiteral("<Directory %1/files>\n  Dav On\n  AuthType Basic\n  AuthName lumora\n"
                           "  AuthUserFile %1/htpasswd\n  Require valid-user\n</Directory>\n")
                .arg(d);
    QFile file(d + QStringLiteral("/httpd.conf"));
    if (!file.open(QIODevice::WriteOnly) || file.write(conf.toUtf8()) < 0) {
        error_ = QStringLiteral("cannot write the configuration");
        return false;
    }
    return true;
}

// -X keeps apache2 in one foreground process, so this QProcess is the whole server. The server's
// standard error goes to the test's.
bool ApacheDavServer::launch()
{
    process_ = std::make_unique<QProcess>();
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->start(apacheProgram, {QStringLiteral("-X"), QStringLiteral("-f"),
                                    dir_->path() + QStringLiteral("/httpd.conf")});
    if (!process_->waitForStarted(5000)) {
        error_ = QStringLiteral("apache2 did not start");
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Polls for up to 10 seconds: each round tries a connection for 200 ms and then sleeps 50 ms.
    // A connection that succeeds means the server is listening. The loop ends early if apache2
    // exits, for example on a bad configuration.
    while (clock.elapsed() < 10000) {
        if (process_->state() == QProcess::NotRunning)
            break;
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port_);
        if (socket.waitForConnected(200))
            return true;
        QThread::msleep(50);
    }
    // On failure the error log's contents become error_ (empty if the log cannot be read), and
    // kill() then drops the process.
    QFile log(dir_->path() + QStringLiteral("/run/error.log"));
    log.open(QIODevice::ReadOnly);
    error_ = QStringLiteral("apache2 did not listen: ") + QString::fromLocal8Bit(log.readAll());
    kill();
    return false;
}

// Needs the folder from an earlier start(). It reuses its port, configuration, certificate and
// files unchanged.
bool ApacheDavServer::restart()
{
    if (!dir_)
        return false;
    stop();
    return launch();
}

// Sends SIGTERM for an orderly shutdown and falls back to SIGKILL after 5 seconds. Dropping the
// QProcess makes isRunning() false and lets launch() create a new one.
void ApacheDavServer::stop()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }
    process_.reset();
}

// SIGKILL at once, with no shutdown, so the server vanishes as in a crash.
void ApacheDavServer::kill()
{
    if (!process_)
        return;
    if (process_->state() != QProcess::NotRunning) {
        process_->kill();
        process_->waitForFinished(5000);
    }
    process_.reset();
}

bool ApacheDavServer::isRunning() const
{
    return process_ && process_->state() == QProcess::Running;
}

QString ApacheDavServer::url() const
{
    return QStringLiteral("%1://127.0.0.1:%2/dav/")
        .arg(options_.tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(port_);
}

QString ApacheDavServer::filesFolder() const
{
    // Empty before the first start(), since no folder exists yet.
    return dir_ ? dir_->path() + QStringLiteral("/files/dav") : QString();
}

} // namespace lumora::test
