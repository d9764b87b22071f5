// Chapter detection speed, and the whole import of a 20 MB novel against
// the floor of work no import can avoid (decode, encode each page, write).
#include "BenchCorpus.h"
#include "frame/ChapterSwitcher.h"
#include "library/ChapterSplitter.h"
#include "library/LibraryTreeModel.h"
#include "library/TxtDecoder.h"
#include "library/TxtImporter.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lumora;

namespace {

using bench::bigNovel;

QByteArray corpusFile(const char* name)
{
    return readWholeFile(bench::corpusPath(name)).value_or(QByteArray());
}

void splitBench(benchmark::State& state, const QByteArray& bytes)
{
    const QString text = decodeTxtBytes(bytes);
    qsizetype chapters = 0;
    for (auto _ : state) {
        const ChapterSplit split = splitIntoChapters(text, QString());
        chapters = split.chapters.size();
        benchmark::DoNotOptimize(split);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
    state.counters["chapters"] = double(chapters);
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}

void BM_SplitLargestBook(benchmark::State& state)
{
    splitBench(state, corpusFile("hongloumeng.utf8.txt"));
}
BENCHMARK(BM_SplitLargestBook)->Unit(benchmark::kMillisecond);

void BM_Split20MB(benchmark::State& state)
{
    splitBench(state, bigNovel());
}
BENCHMARK(BM_Split20MB)->Unit(benchmark::kMillisecond);

// The whole import as lumora-import runs it: decode, split, every page
// inserted, opened, filled and written through the chapter switcher, and
// (unless `cache` is off) the book's search cache written with its pages.
void importBench(benchmark::State& state, bool gb18030, bool cache)
{
    const QString path = bench::bigNovelFile(gb18030);
    int pages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const QString root = dir->path() + QStringLiteral("/书籍库");
        QDir().mkpath(root);
        state.ResumeTiming();

        ReaderContext pageContext;
        PageController view{pageContext};
        PageModel& page = view.page();
        LibraryTreeModel tree;
        ChapterSwitcher switcher(tree, view);
        TxtImporter importer(tree, view);
        importer.setSearchCacheKept(cache);
        tree.loadLibrary(root);
        tree.selectItem(tree.root());
        page.beginBatch();
        importer.importTxtFile(path, QString());
        switcher.save();
        page.endBatch();
        pages = view.pageWrites();

        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = pages;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_Import20MB(benchmark::State& state)
{
    importBench(state, false, true);
}
BENCHMARK(BM_Import20MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import20MBGb18030(benchmark::State& state)
{
    importBench(state, true, true);
}
BENCHMARK(BM_Import20MBGb18030)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same without the search cache pass: what that pass costs.
void BM_Import20MBGb18030NoCache(benchmark::State& state)
{
    importBench(state, true, false);
}
BENCHMARK(BM_Import20MBGb18030NoCache)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: decode the bytes, then for the same pages encode each page's
// text in the page file's stored form and write it. `atomic` writes each
// file as the pages are written (temporary file, flush to disk, rename);
// otherwise a plain write.
void importFloor(benchmark::State& state, bool atomic, bool gb18030 = false)
{
    const QString path = bench::bigNovelFile(gb18030);
    // The page texts of the real import, cut beforehand (not timed).
    QStringList pageTexts;
    {
        const QString text = decodeTxtBytes(readWholeFile(path).value_or(QByteArray()));
        const ChapterSplit split = splitIntoChapters(text, QString());
        for (const BookChapter& ch : split.chapters) {
            // Over-long chapters become parts, as the import files them.
            if (ch.text.size() <= TxtImporter::ChapterSplitLimit ||
                split.strategy == CutStrategy::FixedSize) {
                pageTexts << ch.text.toString();
                continue;
            }
            qsizetype start = 0;
            for (PartEnd cut =
                     nextPartEnd(ch.text, start, TxtImporter::SplitPartSize, heading::MaxPartSize);
                 cut.end != -1; cut = nextPartEnd(ch.text, start, TxtImporter::SplitPartSize,
                                                  heading::MaxPartSize)) {
                pageTexts << ch.text.sliced(start, cut.end - start).toString();
                start = cut.next;
            }
            pageTexts << ch.text.sliced(start).toString();
        }
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        const QString text = decodeTxtBytes(readWholeFile(path).value_or(QByteArray()));
        benchmark::DoNotOptimize(text);
        int n = 0;
        for (const QString& t : pageTexts) {
            const QByteArray bytes = encodePageFileBytes(t);
            const QString file = dir->path() + QStringLiteral("/%1.xml").arg(++n);
            if (atomic) {
                writeFileAtomically(file, bytes);
            } else {
                QFile f(file);
                if (f.open(QIODevice::WriteOnly))
                    f.write(bytes);
            }
        }
        state.PauseTiming();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["pages"] = double(pageTexts.size());
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

void BM_ImportFloorAtomicWrites(benchmark::State& state)
{
    importFloor(state, true);
}
BENCHMARK(BM_ImportFloorAtomicWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFloorPlainWrites(benchmark::State& state)
{
    importFloor(state, false);
}
BENCHMARK(BM_ImportFloorPlainWrites)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ImportFloorAtomicWritesGb18030(benchmark::State& state)
{
    importFloor(state, true, true);
}
BENCHMARK(BM_ImportFloorAtomicWritesGb18030)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
