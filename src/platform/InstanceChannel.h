#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class QLocalServer;
class QLocalSocket;

namespace lumora {

// How a second start of the reader talks to the copy that already runs: a
// local socket beside the single-instance lock. The running copy listens;
// a second start connects, hands over the files it was given (none: it only
// asks the window to come to the front) and waits for a short answer.
//
// Only processes of the same user may connect: the socket file is private
// to the user, and on Linux the peer's user id is checked as well.
//
// Wire format of one request: a 4-byte big-endian length, then that many
// bytes of "LUMORA-OPEN 1", NUL, and every path in UTF-8 followed by NUL (a
// NUL cannot occur in a path). The answer is the single byte 'K'.
class InstanceChannel : public QObject {
    Q_OBJECT
public:
    explicit InstanceChannel(QString socketPath, QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket that goes with a lock file: same folder, ".socket" for
    // ".lock".
    static QString socketPathForLock(const QString& lockPath);

    // The running copy: listens on the socket. Whoever calls this holds the
    // lock, so a socket file already there was left by a dead process and
    // is removed first.
    bool listen();
    bool isListening() const;
    QString errorString() const { return error_; }

    // A second start: delivers `paths` (absolute) and waits up to
    // `timeoutMs` for the answer. False when nobody listens or the answer
    // does not come.
    static bool send(const QString& socketPath, const QStringList& paths, int timeoutMs = 3000);

    // Requests larger than this are dropped (a path list never gets near it).
    static constexpr qint64 MaxRequestBytes = 4 << 20;
    // A peer that has not sent its whole request by then is dropped.
    static constexpr int RequestTimeoutMs = 10000;

    static QByteArray encodeRequest(const QStringList& paths);
    enum class Parse { Complete, Incomplete, Bad };
    // Reads one request from the start of `bytes`.
    static Parse decodeRequest(const QByteArray& bytes, QStringList* paths);

Q_SIGNALS:
    // A second start asked for these files to be opened; an empty list
    // asks only for the window to come to the front.
    void openRequested(const QStringList& paths);

private:
    void acceptConnections();
    void readFrom(QLocalSocket* socket);

    QString path_;
    QString error_;
    QLocalServer* server_ = nullptr;
};

} // namespace lumora
