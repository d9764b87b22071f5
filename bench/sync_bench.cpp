// What a reader waits for when syncing through a real apache2 mod_dav
// server on 127.0.0.1: the first sync of a 200 MB library, and the sync
// of a library of 2,000 books in which nothing changed, by lumora-sync's
// code path and by the window's 同步 button. Counters: the requests sent.

#include "frame/widgets/MainWindow.h"
#include "frame/widgets/SyncControl.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/ApacheDavServer.h"
#include "support/ReaderWindow.h"
#include "sync/SyncEngine.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <map>

using namespace lumora;
using lumora::test::ApacheDavServer;

namespace {

// Chinese text to fill pages with: the corpus when it is there, else a
// generated stand-in of the same kind of bytes.
QByteArray sourceText()
{
    QByteArray text;
    for (const char* name : {"hongloumeng.utf8.txt", "xiyouji.utf8.txt", "suitangyanyi.utf8.txt"})
        text += readWholeFile(QStringLiteral(LUMORA_CORPUS_DIR "/") + QString::fromUtf8(name))
                    .value_or(QByteArray());
    if (text.size() < 1000000) {
        const QString line = QStringLiteral("话说天下大势，分久必合，合久必分。\n");
        while (text.size() < 4000000)
            text += line.toUtf8();
    }
    return text;
}

// `books` books of `pages` pages of `pageBytes` bytes each.
void makeLibrary(const QString& appDir, int books, int pages, int pageBytes)
{
    const QByteArray text = sourceText();
    qsizetype at = 0;
    for (int b = 0; b < books; ++b) {
        const QString book =
            appDir + QStringLiteral("书籍库/第%1部/").arg(b + 1, 4, 10, QChar(u'0'));
        QDir().mkpath(book);
        for (int p = 0; p < pages; ++p) {
            if (at + pageBytes > text.size())
                at = 0;
            const QByteArray bytes =
                QByteArray::number(b) + "." + QByteArray::number(p) + text.mid(at, pageBytes);
            at += pageBytes;
            if (!writeFileAtomically(
                    book + QStringLiteral("%1_第%1章.xml").arg(p + 1, 4, 10, QChar(u'0')), bytes))
                std::abort();
        }
    }
}

struct Server {
    Server()
    {
        if (!server.start()) {
            std::fprintf(stderr, "%s\n", qPrintable(server.error()));
            std::abort();
        }
    }
    SyncReport sync(const QString& appDir)
    {
        SyncSetup setup;
        setup.appDir = appDir;
        setup.account = {server.url(), server.user(), server.password(), {}};
        return runSync(setup);
    }
    ApacheDavServer server;
};

void BM_FirstSync200MB(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        Server s;
        QTemporaryDir dir;
        const QString appDir = dir.path() + u'/';
        makeLibrary(appDir, 100, 20, 100 * 1000); // 2,000 pages of 100 kB
        state.ResumeTiming();
        const SyncReport r = s.sync(appDir);
        if (!r.agreed)
            std::abort();
        state.counters["requests"] = r.requests;
        state.counters["files"] = r.uploaded;
    }
}
BENCHMARK(BM_FirstSync200MB)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// 2,000 books of 5 pages, synced once; then syncs with nothing to do.
struct QuietLibrary {
    QuietLibrary()
    {
        makeLibrary(appDir, 2000, 5, 3000);
        if (!server.sync(appDir).agreed)
            std::abort();
    }
    Server server;
    QTemporaryDir dir;
    QString appDir = dir.path() + u'/';
};

void BM_NoChangeSync2000Books(benchmark::State& state)
{
    QuietLibrary lib;
    for (auto _ : state) {
        const SyncReport r = lib.server.sync(lib.appDir);
        if (!r.agreed || r.changedHere())
            std::abort();
        state.counters["requests"] = r.requests;
    }
}
BENCHMARK(BM_NoChangeSync2000Books)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

struct FixedKeyring : PasswordStore {
    QString password;
    std::optional<QString> readPassword(const QString&) override { return password; }
    bool writePassword(const QString&, const QString&) override { return true; }
    bool deletePassword(const QString&) override { return true; }
    QString lastError() const override { return {}; }
};

// The same through the window: the reader clicks 同步 and waits for the
// progress line to go.
void BM_NoChangeSync2000BooksInWindow(benchmark::State& state)
{
    QuietLibrary lib;
    SyncSettings settings{lib.server.server.url(), lib.server.server.user(), {}};
    settings.save(lib.appDir);
    ReaderContext context(lib.appDir);
    FixedKeyring keyring;
    keyring.password = lib.server.server.password();
    auto window = test::showReaderWindow(context);
    window->syncControl()->setPasswordStore(&keyring);
    QWidget* button = window->toolBar()->widgetForAction(window->commandAction(Command::Sync));
    for (auto _ : state) {
        QSignalSpy done(window->syncControl(), &SyncControl::syncFinished);
        QTest::mouseClick(button, Qt::LeftButton);
        if (!done.wait(60000) || !done.front().front().toBool()) {
            std::fprintf(stderr, "sync failed: %s\n",
                         qPrintable(window->syncControl()->lastReport().message));
            std::abort();
        }
        state.counters["requests"] = window->syncControl()->lastReport().requests;
    }
}
BENCHMARK(BM_NoChangeSync2000BooksInWindow)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
