#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace lumora::test {

// Runs tests/support/loopback_server.py on 127.0.0.1 and a free port,
// serving the files of its own temporary folder. Stopped (by its process)
// when the object goes away.
class LoopbackServer {
public:
    explicit LoopbackServer(const QString& sourceDir);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    bool isRunning() const { return port_ > 0; }
    // "http://127.0.0.1:<port>", optionally followed by "/" + mode.
    QString baseUrl(const QString& mode = {}) const;
    // Places a file at `relPath` (with "/" separators) below the served root.
    bool put(const QString& relPath, const QByteArray& bytes) const;
    // The request paths the server saw, in order.
    QStringList requests() const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

} // namespace lumora::test
