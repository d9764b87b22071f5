// The local socket a second start uses to hand its files to the running
// reader: the request format, a real socket between two threads, a stale
// socket file left by a dead process, and peers that send rubbish.
#include "platform/InstanceChannel.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lumora;

namespace {

// Builds one QCoreApplication for the whole test binary, and only when none exists yet; argc and
// argv are static because QCoreApplication keeps references to them for its lifetime.
QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "test_platform";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? *instance : *QCoreApplication::instance();
}

// Sends as a second start would and gives send()'s result and what the
// channel heard. send() waits in an event loop of its own, so the channel
// answers from this same thread.
struct Exchange {
    bool delivered = false;
    QList<QStringList> heard;
};

Exchange exchange(InstanceChannel& channel, const QString& socketPath, const QStringList& paths)
{
    Exchange out;
    const QMetaObject::Connection c =
        QObject::connect(&channel, &InstanceChannel::openRequested,
                         [&out](const QStringList& p) { out.heard << p; });
    out.delivered = InstanceChannel::send(socketPath, paths, 5000);
    // Delivers any openRequested emission that send()'s own loop left queued, so heard is complete
    // before the connection is dropped.
    app().processEvents();
    // Disconnecting keeps a later exchange from writing into this call's out after it has
    // returned.
    QObject::disconnect(c);
    return out;
}

} // namespace

TEST(InstanceChannel, RequestsRoundTripAndDamagedOnesAreRefused)
{
    const QList<QStringList> samples = {
        {},
        {QStringLiteral("/home/读者/小说/红楼梦.TXT")},
        {QStringLiteral("/a b/c"), QStringLiteral("/line\nbreak.txt"), QStringLiteral("/x")},
    };
    for (const QStringList& paths : samples) {
        const QByteArray bytes = InstanceChannel::encodeRequest(paths);
        QStringList back;
        EXPECT_EQ(InstanceChannel::decodeRequest(bytes, &back), InstanceChannel::Parse::Complete);
        EXPECT_EQ(back, paths);
        // Any cut-short prefix waits for more.
        for (qsizetype n = 0; n < bytes.size(); n += 3)
            EXPECT_EQ(InstanceChannel::decodeRequest(bytes.left(n), nullptr),
                      InstanceChannel::Parse::Incomplete)
                << n;
    }
    QByteArray wrongMagic = InstanceChannel::encodeRequest({QStringLiteral("/a")});
    // Byte 5 lies in the tag that follows the four-byte prefix, as the layout of the huge sample
    // shows, so the request is refused rather than awaited.
    wrongMagic[5] = 'X';
    EXPECT_EQ(InstanceChannel::decodeRequest(wrongMagic, nullptr), InstanceChannel::Parse::Bad);
    // A prefix announcing a near-maximal length is refused at once instead of waiting for that
    // many bytes.
    const QByteArray huge("\x7f\xff\xff\xffLUMORA", 10);
    EXPECT_EQ(InstanceChannel::decodeRequest(huge, nullptr), InstanceChannel::Parse::Bad);
    // Two announced bytes that arrive in full but lack the tag are damaged, not incomplete.
    EXPECT_EQ(InstanceChannel::decodeRequest(QByteArray("\0\0\0\2ab", 6), nullptr),
              InstanceChannel::Parse::Bad);
}

TEST(InstanceChannel, SecondStartHandsOverItsFilesOrAsksToRaise)
{
    app();
    QTemporaryDir dir;
    const QString path =
        InstanceChannel::socketPathForLock(dir.filePath(QStringLiteral("Lumora.lock")));
    EXPECT_EQ(path, dir.filePath(QStringLiteral("Lumora.socket")));
    EXPECT_FALSE(InstanceChannel::send(path, {}, 500)) << "nobody listens yet";

    InstanceChannel channel(path);
    ASSERT_TRUE(channel.listen()) << qPrintable(channel.errorString());
    // The socket is the user's alone.
    EXPECT_EQ(QFile::permissions(path) & (QFileDevice::ReadOther | QFileDevice::WriteOther |
                                          QFileDevice::ReadGroup | QFileDevice::WriteGroup),
              QFileDevice::Permissions());

    const QStringList files = {QStringLiteral("/tmp/书/第一部.txt"), QStringLiteral("/tmp/书")};
    Exchange e = exchange(channel, path, files);
    EXPECT_TRUE(e.delivered);
    EXPECT_EQ(e.heard, QList<QStringList>{files});

    // An empty list still arrives as one request, which the channel passes on as an empty list
    // rather than dropping it.
    e = exchange(channel, path, {});
    EXPECT_TRUE(e.delivered);
    EXPECT_EQ(e.heard, QList<QStringList>{QStringList()});
}

TEST(InstanceChannel, StaleSocketOfADeadProcessIsReplaced)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lumora.socket"));
    // A socket file whose process is gone: bound, then closed without unlinking.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    ASSERT_LT(size_t(native.size()), sizeof addr.sun_path);
    memcpy(addr.sun_path, native.constData(), size_t(native.size()));
    // Binding creates the socket file; closing the descriptor without unlinking leaves it on disk
    // with no listener, as a crashed process would.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
    // Nobody accepts on the leftover file, so a second start finds no running reader.
    EXPECT_FALSE(InstanceChannel::send(path, {}, 500));

    InstanceChannel channel(path);
    // listen() has to take the stale file over rather than fail because the name is taken.
    ASSERT_TRUE(channel.listen()) << qPrintable(channel.errorString());
    const Exchange e = exchange(channel, path, {QStringLiteral("/x.txt")});
    EXPECT_TRUE(e.delivered);
    EXPECT_EQ(e.heard, QList<QStringList>{{QStringLiteral("/x.txt")}});
}

TEST(InstanceChannel, RubbishFromAPeerIsDroppedAndTheChannelGoesOn)
{
    app();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Lumora.socket"));
    InstanceChannel channel(path);
    ASSERT_TRUE(channel.listen());
    int heard = 0;
    QObject::connect(&channel, &InstanceChannel::openRequested, [&heard] { ++heard; });

    QLocalSocket rude;
    rude.connectToServer(path);
    ASSERT_TRUE(rude.waitForConnected(2000));
    // This is not a request in the channel's format, so the channel should close this peer without
    // emitting openRequested.
    rude.write("GET / HTTP/1.0\r\n\r\n");
    rude.flush();
    // Up to 100 rounds of 5 ms let the channel read the rubbish and drop the connection; both the
    // channel's events and the socket's own wait are needed to see the close.
    for (int i = 0; i < 100 && rude.state() == QLocalSocket::ConnectedState; ++i) {
        app().processEvents(QEventLoop::AllEvents, 5);
        if (rude.state() == QLocalSocket::ConnectedState)
            rude.waitForDisconnected(5);
    }
    EXPECT_EQ(rude.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(heard, 0);

    // The same channel still serves a well-formed request afterwards, raising heard to exactly 1.
    const Exchange e = exchange(channel, path, {QStringLiteral("/ok.txt")});
    EXPECT_TRUE(e.delivered);
    EXPECT_EQ(heard, 1);
}
