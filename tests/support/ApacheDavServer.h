#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace lumora::test {

// A real WebDAV server for the sync tests: Debian's apache2 with mod_dav,
// in a scratch folder of its own, on a free port of 127.0.0.1, Basic login
// from a htpasswd file. One process (-X), so that kill() takes the whole
// server down at once, as a crash or a pulled cable would.
class ApacheDavServer {
public:
    struct Options {
        bool tls = false; // HTTPS with a fresh self-signed certificate for 127.0.0.1
    };

    ApacheDavServer() = default;
    ~ApacheDavServer();
    ApacheDavServer(const ApacheDavServer&) = delete;
    ApacheDavServer& operator=(const ApacheDavServer&) = delete;

    // What is missing on this machine for the server to run, empty when
    // nothing is (scripts/install-deps.sh installs it).
    static QString missingParts(bool tls = false);

    // Writes the configuration and starts the server; false with error()
    // when it did not come up within a few seconds.
    bool start(Options options);
    bool start() { return start(Options{}); }
    // Starts again on the same port and files after stop() or kill().
    bool restart();
    void stop();
    void kill();
    bool isRunning() const;

    QString url() const; // the shared folder, ending with "/"
    QString user() const { return QStringLiteral("reader"); }
    QString password() const { return QStringLiteral("lesen-und-schreiben"); }
    // Where the server keeps the shared folder's files.
    QString filesFolder() const;
    QByteArray certificatePem() const { return certificate_; }
    QString error() const { return error_; }
    quint16 port() const { return port_; }

private:
    bool writeConfiguration();
    bool makeCertificate();
    bool launch();

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QProcess> process_;
    Options options_;
    quint16 port_ = 0;
    QByteArray certificate_;
    QString error_;
};

} // namespace lumora::test
