// Throughput of the update module's local work: unpacking a book pack,
// checking a package signature and reading a long list file; and what a
// reader waits for when closing the window while the update check is stuck
// on a server that never answers.

#include "frame/CommandTable.h"
#include "frame/widgets/MainWindow.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/ReaderContext.h"
#include "update/PackageSignature.h"
#include "update/UpdateList.h"
#include "update/ZipExtract.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <minizip/zip.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

using namespace lumora;

namespace {

// Deterministic filler bytes: byte i is the low 8 bits of ((i + seed) × the constant) >> 13, with
// the unsigned product wrapping modulo 2^32, so the same size and seed always give the same bytes;
// i = 0 with seed 0 gives 0.
QByteArray noise(int size, unsigned seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(((static_cast<unsigned>(i) + seed) * 2654435761u) >> 13);
    return bytes;
}

// A pack like a book: `chapters` text-like files of `size` bytes each.
bool writePack(const QString& path, int chapters, int size)
{
    // APPEND_STATUS_CREATE starts a new archive at the path.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    for (int i = 0; i < chapters; ++i) {
        // Both %1 take the same i, so chapter 3 is stored as "书籍库/书/3_第3章.xml".
        const QByteArray name = QStringLiteral("书籍库/书/%1_第%1章.xml").arg(i).toUtf8();
        const QByteArray data = noise(size, static_cast<unsigned>(i));
        zip_fileinfo info{};
        // These three calls' results are not looked at; the pack's success rests on zipOpen64 and
        // zipClose alone.
        zipOpenNewFileInZip64(zip, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                              Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0);
        zipWriteInFileInZip(zip, data.constData(), static_cast<unsigned>(data.size()));
        zipCloseFileInZip(zip);
    }
    return zipClose(zip, nullptr) == ZIP_OK;
}

void BM_ExtractPack(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString zip = tmp.filePath("pack.zip");
    // The chapter count comes from Arg(200): 200 files of 50000 bytes, 10,000,000 bytes
    // uncompressed.
    const int chapters = static_cast<int>(state.range(0));
    const int size = 50000;
    if (!writePack(zip, chapters, size)) {
        state.SkipWithError("cannot write the pack");
        return;
    }
    for (auto _ : state) {
        const QString out = tmp.filePath("out");
        if (!extractZipToFolder(zip, out))
            state.SkipWithError("extraction failed");
        // The output is removed off the clock, so each timed extraction writes into a folder that
        // is not there yet.
        state.PauseTiming();
        QDir(out).removeRecursively();
        state.ResumeTiming();
    }
    // Throughput counts uncompressed chapter bytes, not the size of the zip file.
    state.SetBytesProcessed(state.iterations() * chapters * static_cast<int64_t>(size));
}
BENCHMARK(BM_ExtractPack)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_VerifyPackage(benchmark::State& state)
{
    QTemporaryDir tmp;
    const QString package = tmp.filePath("shuvella.zip");
    // 20 MiB of filler is written and signed once before the loop, so only verifyPackage is timed.
    const int size = 20 * 1024 * 1024;
    QFile f(package);
    f.open(QIODevice::WriteOnly);
    f.write(noise(size, 7));
    f.close();
    // A fresh key pair each run; the signature is made with sk and the version "2.0", and checked
    // with pk and the same version string.
    const auto [pk, sk] = generatePackageKeyPair();
    const QByteArray sig = signPackage(package, QStringLiteral("2.0"), sk);
    for (auto _ : state)
        benchmark::DoNotOptimize(verifyPackage(package, QStringLiteral("2.0"), sig, pk));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}
BENCHMARK(BM_VerifyPackage)->Unit(benchmark::kMillisecond);

void BM_ReadPackList(benchmark::State& state)
{
    // Two leading lines, then 10000 entries whose prefix alternates between 0 and 1 (i = 3 gives
    // "1-书籍库\第3部.zip"), all with CRLF endings; the text is encoded to GB18030 once, and each
    // iteration splits and parses those bytes.
    QString text = QStringLiteral("2.0-2014\r\nhttps://pan.example/s\r\n");
    for (int i = 0; i < 10000; ++i)
        text += QStringLiteral("%1-书籍库\\第%2部.zip\r\n").arg(i % 2).arg(i);
    const QByteArray bytes = toGb18030(text);
    for (auto _ : state) {
        const PackList list = parsePackList(splitListLines(bytes), QStringLiteral("/nonexistent"));
        benchmark::DoNotOptimize(list.packNames.size());
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadPackList)->Unit(benchmark::kMillisecond);

// A server that never answers: the kernel accepts connections into the
// backlog, nobody reads the requests.
class SilentServer {
public:
    SilentServer()
    {
        // sin_port is left at 0 by the value-initialised address, so bind takes a free loopback
        // port and getsockname reads it back; a failure at any step leaves port_ at 0 and ok()
        // false.
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port_ = ntohs(addr.sin_port);
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }
    bool ok() const { return port_ > 0; }

private:
    int fd_ = -1;
    int port_ = 0;
};

// From "退出" to a closed window, with the start-up check waiting on a server
// that accepted the request and sends nothing.
void BM_CloseDuringStalledUpdateCheck(benchmark::State& state)
{
    SilentServer server;
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("control")));
    if (!server.ok() || !writeProfileString(dir.filePath(QStringLiteral("control/preSet.ini")),
                                            u"Update", u"Server", server.url())) {
        state.SkipWithError("no server");
        return;
    }
    // One context serves the window of every iteration.
    ReaderContext context(dir.path());
    for (auto _ : state) {
        auto frame = std::make_unique<MainWindow>(context);
        // The start-up update check is aimed at the silent server through the Server entry written
        // to preSet.ini above.
        frame->initialUpdate(false);
        // Let the check connect and send its request.
        QThread::msleep(300);
        QCoreApplication::processEvents();
        // Manual time: only the Exit command is measured, not the window's construction, the 300
        // ms wait or its destruction.
        const auto start = std::chrono::steady_clock::now();
        frame->onCommand(Command::Exit);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        frame.reset();
    }
}
BENCHMARK(BM_CloseDuringStalledUpdateCheck)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The QApplication must exist before any benchmark builds a MainWindow.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
