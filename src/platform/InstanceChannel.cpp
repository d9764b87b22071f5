/*
 * Lets a second start of the reader hand its paths to the running one over a local socket. The
 * running instance calls listen and is told of requests through openRequested. send connects and
 * writes one request, then waits for a one-byte answer. A request is a 4-byte big-endian body
 * length followed by the body: the magic, then each path, each ended by a zero byte. The receiver
 * decodes only once the whole request sits in the socket's buffer, then answers, closes and only
 * after that emits.
 */
#include "platform/InstanceChannel.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <QtEndian>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace lumora {

namespace {

const QByteArray kMagic = QByteArrayLiteral("LUMORA-OPEN 1");
constexpr char kAnswer = 'K';
constexpr int kHeaderBytes = 4;

// The socket file is private to the user already; this also refuses a peer
// that got hold of it some other way.
bool peerIsSameUser(QLocalSocket* socket)
{
#ifdef Q_OS_LINUX
    ucred cred{};
    socklen_t len = sizeof cred;
    // Any failure to read the peer's credentials counts as another user.
    if (getsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid();
#else
    // On other systems every peer passes this check.
    Q_UNUSED(socket);
    return true;
#endif
}

} // namespace

InstanceChannel::InstanceChannel(QString socketPath, QObject* parent)
    : QObject(parent), path_(std::move(socketPath))
{}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::socketPathForLock(const QString& lockPath)
{
    const QFileInfo lock(lockPath);
    return lock.absolutePath() + u'/' + lock.completeBaseName() + QStringLiteral(".socket");
}

bool InstanceChannel::listen()
{
    if (!server_) {
        server_ = new QLocalServer(this);
        // Restricts who may connect to the socket to the current user.
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    }
    // Removes any existing socket file at the path first; if it were left, listen could fail on
    // it.
    QLocalServer::removeServer(path_);
    if (server_->listen(path_)) {
        error_.clear();
        return true;
    }
    error_ = server_->errorString();
    return false;
}

bool InstanceChannel::isListening() const
{
    return server_ && server_->isListening();
}

QByteArray InstanceChannel::encodeRequest(const QStringList& paths)
{
    QByteArray body = kMagic;
    body += '\0';
    for (const QString& path : paths) {
        body += path.toUtf8();
        body += '\0';
    }
    QByteArray request(kHeaderBytes, '\0');
    // Example: one path "a" makes a body of the 13-byte magic, a zero, 'a' and a zero, 16 bytes.
    // The four big-endian length bytes go in front.
    qToBigEndian(quint32(body.size()), request.data());
    return request + body;
}

InstanceChannel::Parse InstanceChannel::decodeRequest(const QByteArray& bytes, QStringList* paths)
{
    if (bytes.size() < kHeaderBytes)
        return Parse::Incomplete;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData());
    // A length above MaxRequestBytes, or one too short for the magic and its zero, is rejected
    // from the header alone. The receiver therefore never waits for an oversized body.
    if (length > MaxRequestBytes || length < quint32(kMagic.size() + 1))
        return Parse::Bad;
    if (bytes.size() < kHeaderBytes + qint64(length))
        return Parse::Incomplete;
    const QByteArray body = bytes.mid(kHeaderBytes, length);
    // The body must end in a zero, so every path is terminated and indexOf below always finds an
    // end.
    if (!body.startsWith(kMagic) || body.at(kMagic.size()) != '\0' || !body.endsWith('\0'))
        return Parse::Bad;
    QStringList list;
    qsizetype start = kMagic.size() + 1;
    while (start < body.size()) {
        const qsizetype end = body.indexOf('\0', start);
        // Empty paths (two zeros in a row) are skipped.
        if (end > start)
            list << QString::fromUtf8(body.constData() + start, end - start);
        start = end + 1;
    }
    // paths may be null, in which case only the framing is checked.
    if (paths)
        *paths = std::move(list);
    return Parse::Complete;
}

void InstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket deletes itself once disconnected, whether it was aborted or answered.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(socket)) {
            socket->abort();
            continue;
        }
        // Every accepted connection is aborted after RequestTimeoutMs. The timer uses the socket
        // as its context, so it is dropped if the socket goes first.
        QTimer::singleShot(RequestTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // Bytes already buffered are handled now rather than waiting for another readyRead.
        if (socket->bytesAvailable() > 0)
            readFrom(socket);
    }
}

void InstanceChannel::readFrom(QLocalSocket* socket)
{
    // The request is small; it stays in the socket's buffer until whole.
    const QByteArray pending = socket->peek(socket->bytesAvailable());
    QStringList paths;
    switch (decodeRequest(pending, &paths)) {
    case Parse::Incomplete:
        return;
    case Parse::Bad:
        socket->abort();
        return;
    case Parse::Complete:
        break;
    }
    // Drops the request from the buffer, along with any bytes that followed it.
    socket->readAll();
    // Cuts every connection from this socket to the channel, so readFrom is not called for it
    // again.
    socket->disconnect(this);
    socket->write(&kAnswer, 1);
    socket->disconnectFromServer();
    // Told after the answer is on its way, so that a slow import does not
    // keep the second start waiting.
    Q_EMIT openRequested(paths);
}

bool InstanceChannel::send(const QString& socketPath, const QStringList& paths, int timeoutMs)
{
    // Waits in an event loop of its own rather than blocking, so that a
    // listener on this very thread (a test) can still answer.
    QLocalSocket socket;
    QEventLoop loop;
    bool answered = false;
    // Runs on readyRead, disconnect and error alike. Only a first byte equal to kAnswer sets
    // answered; any of these events ends the wait.
    const auto takeAnswer = [&] {
        char answer = 0;
        if (socket.bytesAvailable() > 0 && socket.read(&answer, 1) == 1)
            answered = answer == kAnswer;
        loop.quit();
    };
    QObject::connect(&socket, &QLocalSocket::connected, &loop,
                     [&] { socket.write(encodeRequest(paths)); });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, takeAnswer);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, takeAnswer);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, takeAnswer);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    socket.connectToServer(socketPath);
    // connectToServer can fail at once, leaving the socket unconnected, and then there is nothing
    // to wait for.
    if (socket.state() == QLocalSocket::UnconnectedState)
        return false;
    // User input is held back while waiting. The loop ends on the answer, a disconnect, an error
    // or the timeout.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return answered;
}

} // namespace lumora
