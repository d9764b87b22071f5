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
#include "platform/TextCodec.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <iconv.h>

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
        // Runs of empty lines folded, as lumora-import and the window do by
        // default.
        importer.setFoldBlankLines(true);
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

// iconv over the whole of `in`, from one encoding to another: the codec
// floor does not depend on the program's own codec.
QByteArray iconvAll(const char* to, const char* from, QByteArrayView in)
{
    iconv_t cd = iconv_open(to, from);
    QByteArray out(in.size() * 4 + 16, Qt::Uninitialized);
    auto* src = const_cast<char*>(in.data());
    size_t inLeft = size_t(in.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0 && iconv(cd, &src, &inLeft, &dst, &outLeft) == size_t(-1)) {
        ++src; // the generated novels have no bad bytes; never loop on one
        --inLeft;
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return out;
}

// The floor: iconv decodes the bytes, then for the same pages iconv encodes
// each page's text back and it is written in the page file's stored form.
// `atomic` writes each file as the pages are written (temporary file, flush
// to disk, rename); otherwise a plain write.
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
    const char* encoding = gb18030 ? "GB18030" : "UTF-8";
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        state.ResumeTiming();
        const QByteArray text =
            iconvAll("UTF-16LE", encoding, readWholeFile(path).value_or(QByteArray()));
        benchmark::DoNotOptimize(text);
        int n = 0;
        for (const QString& t : pageTexts) {
            const QByteArray bytes = pageFileBytesOf(
                iconvAll("GB18030", "UTF-16LE",
                         QByteArrayView(reinterpret_cast<const char*>(t.utf16()), t.size() * 2)));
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

// The codec and the format check beside iconv, on the 20 MB GB18030 novel:
// decoding the file, and encoding its text back.
void BM_CodecDecodeGb18030(benchmark::State& state)
{
    const QByteArray bytes = readWholeFile(bench::bigNovelFile(true)).value_or(QByteArray());
    for (auto _ : state)
        benchmark::DoNotOptimize(fromGb18030(bytes));
}
BENCHMARK(BM_CodecDecodeGb18030)->Unit(benchmark::kMillisecond);

void BM_CodecDecodeGb18030Iconv(benchmark::State& state)
{
    const QByteArray bytes = readWholeFile(bench::bigNovelFile(true)).value_or(QByteArray());
    for (auto _ : state)
        benchmark::DoNotOptimize(iconvAll("UTF-16LE", "GB18030", bytes));
}
BENCHMARK(BM_CodecDecodeGb18030Iconv)->Unit(benchmark::kMillisecond);

void BM_CodecEncodeGb18030(benchmark::State& state)
{
    const QString text =
        fromGb18030(readWholeFile(bench::bigNovelFile(true)).value_or(QByteArray()));
    // A page at a time, as pages are written.
    for (auto _ : state)
        for (qsizetype i = 0; i < text.size(); i += 20000)
            benchmark::DoNotOptimize(toGb18030(
                QStringView(text).sliced(i).first(std::min<qsizetype>(20000, text.size() - i))));
    state.counters["units_M"] = double(text.size()) / 1e6;
}
BENCHMARK(BM_CodecEncodeGb18030)->Unit(benchmark::kMillisecond);

void BM_CodecEncodeGb18030Iconv(benchmark::State& state)
{
    const QString text =
        fromGb18030(readWholeFile(bench::bigNovelFile(true)).value_or(QByteArray()));
    const QByteArrayView units(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    for (auto _ : state)
        for (qsizetype i = 0; i < units.size(); i += 40000)
            benchmark::DoNotOptimize(
                iconvAll("GB18030", "UTF-16LE",
                         units.sliced(i).first(std::min<qsizetype>(40000, units.size() - i))));
}
BENCHMARK(BM_CodecEncodeGb18030Iconv)->Unit(benchmark::kMillisecond);

void BM_DetectFormatGb18030(benchmark::State& state)
{
    const QByteArray bytes = readWholeFile(bench::bigNovelFile(true)).value_or(QByteArray());
    for (auto _ : state)
        benchmark::DoNotOptimize(detectTxtFormat(bytes));
}
BENCHMARK(BM_DetectFormatGb18030)->Unit(benchmark::kMillisecond);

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
