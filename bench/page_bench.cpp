// Opening and saving a chapter page of 20000 Chinese characters.
#include "page/Layout.h"
#include "page/PageFile.h"
#include "platform/Messages.h"
#include "settings/ReaderContext.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace lumora;

namespace {

// Counts Chinese characters, not UTF-16 units. It also serves as the divisor of
// model_bytes_per_char.
constexpr int ChapterCharacters = 20000;

// Tests a single UTF-16 unit, so characters written as surrogate pairs never count.
bool isChinese(char16_t u)
{
    return u >= 0x3400 && u <= 0x9FFF;
}

// The opening of a real novel, cut after 20000 Chinese characters.
QString chapterText()
{
    QFile f(QStringLiteral(LUMORA_CORPUS_DIR "/hongloumeng.utf8.txt"));
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QString all = QString::fromUtf8(f.readAll());
    int count = 0;
    qsizetype end = 0;
    // The loop stops just past the 20000th Chinese character, so any text after it is left out. A
    // shorter file is returned whole.
    for (; end < all.size() && count < ChapterCharacters; ++end)
        count += isChinese(all[end].unicode()) ? 1 : 0;
    return all.left(end);
}

// Written and reopened pages get the same text size and widths, so every benchmark lays out the
// same geometry.
void setUp(PageModel& page)
{
    page.setTextSize(22);
    page.setPageWidth(1000);
    page.setBodyWidth(1300);
    page.setMarginLeft(133);
}

// Built once, with its page file inside its own temporary directory. That directory lives as long
// as the static below.
struct Chapter {
    QTemporaryDir dir;
    QString path;
    QString text;
    Chapter()
    {
        text = chapterText();
        path = dir.filePath(QStringLiteral("0001_chapter.xml"));
        PageModel page;
        setUp(page);
        page.newEmptyPage();
        page.beginBatch();
        page.insertText(text);
        page.endBatch();
        layoutPage(page);
        // Every benchmark here reads this file, so a failed write stops the run.
        if (!writePageFile(page, dir.path(), path))
            std::abort();
    }
};

// The chapter is built on the first call, before any timed loop, so reading the corpus and writing
// the page are never timed.
Chapter& chapter()
{
    static Chapter c;
    return c;
}

void BM_OpenPage(benchmark::State& state)
{
    Chapter& c = chapter();
    PageModel page;
    setUp(page);
    for (auto _ : state) {
        // Each iteration opens into a cleared model, so it measures one full open.
        page.clearPage();
        openPage(page, c.dir.path(), c.path);
        benchmark::DoNotOptimize(page.body());
    }
    // Taken from the model left by the last iteration's open.
    state.counters["model_bytes_per_char"] =
        double(page.allocatedBytes()) / double(ChapterCharacters);
    state.counters["file_bytes"] = double(QFile(c.path).size());
    state.counters["cells"] = double(page.cellCount());
    state.counters["chunks"] = double(page.chunkCount());
}
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);

void BM_WritePage(benchmark::State& state)
{
    Chapter& c = chapter();
    PageModel page;
    setUp(page);
    openPage(page, c.dir.path(), c.path);
    // Writes to a second file so the chapter file the other benchmarks read stays unchanged.
    const QString out = c.dir.filePath(QStringLiteral("0001_saved.xml"));
    for (auto _ : state) {
        if (!writePageFile(page, c.dir.path(), out))
            state.SkipWithError("write failed");
    }
}
BENCHMARK(BM_WritePage)->Unit(benchmark::kMillisecond);

// Opening split in its layers: the stored text, then the document.
void BM_DecodeFile(benchmark::State& state)
{
    Chapter& c = chapter();
    QFile f(c.path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    const QByteArray bytes = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(decodePageFileBytes(bytes));
}
BENCHMARK(BM_DecodeFile)->Unit(benchmark::kMillisecond);

void BM_ReadDocument(benchmark::State& state)
{
    Chapter& c = chapter();
    QFile f(c.path);
    if (!f.open(QIODevice::ReadOnly))
        std::abort();
    // The file is decoded once outside the loop, so the loop times only reading the document into
    // the model.
    const QString document = decodePageFileBytes(f.readAll()).text;
    PageModel page;
    setUp(page);
    for (auto _ : state)
        readPageDocument(page, document);
}
BENCHMARK(BM_ReadDocument)->Unit(benchmark::kMillisecond);

// The same without the disk: document text and encoding only.
void BM_EncodePage(benchmark::State& state)
{
    Chapter& c = chapter();
    PageModel page;
    setUp(page);
    openPage(page, c.dir.path(), c.path);
    // Builds the document text and encodes it on each iteration, with no file written.
    for (auto _ : state)
        benchmark::DoNotOptimize(encodePageFileBytes(pageDocumentText(page)));
}
BENCHMARK(BM_EncodePage)->Unit(benchmark::kMillisecond);

// The importer's path: the chapter text into an empty page, then layout.
void BM_InsertChapter(benchmark::State& state)
{
    Chapter& c = chapter();
    PageModel page;
    setUp(page);
    for (auto _ : state) {
        // Resets the page on each iteration so every insert starts from an empty page, as in the
        // constructor above.
        page.newEmptyPage();
        page.beginBatch();
        page.insertText(c.text);
        page.endBatch();
        layoutPage(page);
    }
}
BENCHMARK(BM_InsertChapter)->Unit(benchmark::kMillisecond);

void BM_LayoutPage(benchmark::State& state)
{
    Chapter& c = chapter();
    PageModel page;
    setUp(page);
    openPage(page, c.dir.path(), c.path);
    for (auto _ : state)
        layoutPage(page);
}
BENCHMARK(BM_LayoutPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
