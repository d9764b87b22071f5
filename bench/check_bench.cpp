// The chapter-list check of a 1,500-chapter book: listing its folder (names
// and sizes) and checking the list, and the whole of what the reader waits
// for after an import in the window: the check, the 章节检查 panel filled and
// shown, the status line, painted.
#include "frame/widgets/ChapterCheckPanel.h"
#include "frame/widgets/MainWindow.h"
#include "library/ChapterCheck.h"
#include "settings/ReaderContext.h"
#include "support/ReaderWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>
#include <memory>

using namespace lumora;

namespace {

// A web novel: 1,500 chapters with Arabic numbers, one missing, one
// repeated, a few split into folders of parts.
QString makeBook(const QString& folder)
{
    const QString book = folder + QStringLiteral("/书");
    QDir().mkpath(book);
    int index = 0;
    for (int n = 1; n <= 1500; ++n) {
        if (n == 700)
            continue;
        const QString name = QStringLiteral("%1_第%2章 风起云涌")
                                 .arg(++index, 4, 10, QChar(u'0'))
                                 .arg(n == 901 ? 900 : n);
        const QByteArray body(6000 + (n * 7919) % 4000, 'x');
        if (n % 100 == 0) {
            QDir().mkpath(book + u'/' + name);
            for (int part = 1; part <= 3; ++part) {
                QFile f(book + u'/' + name + u'/' + name +
                        QStringLiteral("_%1.xml").arg(part, 4, 10, QChar(u'0')));
                if (f.open(QIODevice::WriteOnly))
                    f.write(body);
            }
            continue;
        }
        QFile f(book + u'/' + name + QStringLiteral(".xml"));
        if (f.open(QIODevice::WriteOnly))
            f.write(body);
    }
    return book;
}

void BM_CheckBook1500(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString book = makeBook(dir.path());
    size_t findings = 0;
    for (auto _ : state) {
        const auto chapters = listBookChapters(book);
        findings = chapters ? checkChapters(*chapters).size() : 0;
        benchmark::DoNotOptimize(findings);
    }
    state.counters["findings"] = double(findings);
}
BENCHMARK(BM_CheckBook1500)->Unit(benchmark::kMillisecond);

void BM_CheckList1500(benchmark::State& state)
{
    QTemporaryDir dir;
    const auto chapters = listBookChapters(makeBook(dir.path()));
    for (auto _ : state)
        benchmark::DoNotOptimize(checkChapters(*chapters));
}
BENCHMARK(BM_CheckList1500)->Unit(benchmark::kMillisecond);

// Through the window: the import has filed the book; from there until the
// panel and the status line are on the screen.
void BM_WindowCheckAfterImport1500(benchmark::State& state)
{
    QTemporaryDir dir;
    ReaderContext context(dir.path());
    const QString library = dir.filePath(libraryFolderName());
    QDir().mkpath(library);
    ImportedBook book;
    book.name = QStringLiteral("书");
    book.path = makeBook(library);
    auto window = test::showReaderWindow(context, QSize(1600, 900));
    QCoreApplication::processEvents();
    ChapterCheckPanel* panel = window->chapterCheckPanel();
    for (auto _ : state) {
        panel->checkImported({book});
        panel->list()->viewport()->repaint();
        QCoreApplication::processEvents();
        state.PauseTiming();
        panel->hide();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["findings"] = panel->findingCount();
}
BENCHMARK(BM_WindowCheckAfterImport1500)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
