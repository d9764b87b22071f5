// Search of a 20 MB novel (over a thousand chapters) beside grep on the
// same text in UTF-8, in the same run: lumora-search end to end (process
// start included), a search that lives in the window (its caches warm), the
// same through the window's search bar (worker, batches, the results list),
// the first search after an import or a start (the cache file the import
// wrote read), and the very first one without any cache (every page read).
#include "BenchCorpus.h"
#include "frame/widgets/SearchBar.h"
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "page/opencc/OpenCcConverter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeView>
#include <benchmark/benchmark.h>
#include <memory>

using namespace lumora;

namespace {

const QString query = QStringLiteral("宝玉");

struct Library {
    QTemporaryDir dir;
    QString text; // the novel in UTF-8, for grep
    QString root() const { return dir.path() + QStringLiteral("/书籍库"); }
    QString cache() const { return dir.path() + QStringLiteral("/control/search"); }
    // The cache as the import left it.
    QString importedCache() const { return dir.path() + QStringLiteral("/imported-cache"); }
    void restoreImportedCache() const
    {
        QDir(cache()).removeRecursively();
        QDir().mkpath(cache());
        for (const QString& name : QDir(importedCache()).entryList(QDir::Files))
            QFile::copy(importedCache() + u'/' + name, cache() + u'/' + name);
    }
};

// The 20 MB novel of the import benchmarks, imported by lumora-import.
Library* library()
{
    static Library* lib = []() -> Library* {
        if (!bench::haveCorpus())
            return nullptr;
        auto* l = new Library;
        l->text = bench::bigNovelFile(false);
        QProcess import;
        import.start(QStringLiteral(LUMORA_BINARY_DIR "/app/lumora-import"),
                     {l->dir.path(), l->text});
        if (!import.waitForFinished(300000) || import.exitCode() != 0)
            return nullptr;
        QDir().rename(l->cache(), l->importedCache());
        l->restoreImportedCache();
        return l;
    }();
    return lib;
}

Result<QString> readPage(const PageFileInfo& page)
{
    return readPageText(page);
}

int searchAll(LibrarySearch& search, const Library& lib, MatchMode mode = MatchMode::Loose)
{
    std::vector<SearchHit> hits;
    search.search(lib.root(), query, mode, [&](const SearchHit& hit) {
        hits.push_back(hit);
        return true;
    });
    return int(hits.size());
}

// As the window searches: simplified and traditional characters find each
// other.
const OpenCcConverter& converter()
{
    static const OpenCcConverter c;
    return c;
}

bool ready(benchmark::State& state)
{
    if (!library()) {
        state.SkipWithError("needs the novel corpus and lumora-import");
        return false;
    }
    return true;
}

// Every hit written out, as lumora-search writes them: GNU grep stops at
// the first match when its output is the null device.
void BM_Grep(benchmark::State& state)
{
    if (!ready(state))
        return;
    const QString out = library()->dir.path() + QStringLiteral("/grep.out");
    for (auto _ : state) {
        QProcess grep;
        grep.setStandardOutputFile(out);
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-F"), QStringLiteral("-o"), query, library()->text});
        grep.waitForFinished();
    }
}
BENCHMARK(BM_Grep)->Unit(benchmark::kMillisecond)->UseRealTime();

// lumora-search from its start to its exit, its cache as the import left it.
void BM_SearchTool(benchmark::State& state)
{
    if (!ready(state))
        return;
    library()->restoreImportedCache();
    const QString out = library()->dir.path() + QStringLiteral("/search.out");
    for (auto _ : state) {
        QProcess tool;
        tool.setStandardOutputFile(out);
        tool.start(QStringLiteral(LUMORA_BINARY_DIR "/app/lumora-search"),
                   {library()->dir.path(), query});
        tool.waitForFinished();
    }
    QFile hits(out);
    if (hits.open(QIODevice::ReadOnly))
        state.counters["hits"] = double(hits.readAll().count('\n'));
}
BENCHMARK(BM_SearchTool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchInWindow(benchmark::State& state)
{
    if (!ready(state))
        return;
    LibrarySearch search(library()->root(), library()->cache(), readPage);
    searchAll(search, *library()); // the caches fill once
    int hits = 0;
    for (auto _ : state)
        hits = searchAll(search, *library());
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchInWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same as the window searches, simplified and traditional characters
// folded together (exact: the query in its three forms).
void BM_SearchInWindowBothScripts(benchmark::State& state)
{
    if (!ready(state))
        return;
    const auto mode = MatchMode(state.range(0));
    LibrarySearch search(library()->root(), library()->cache(), readPage);
    search.setConverter(&converter());
    searchAll(search, *library(), mode); // the caches and the fold fill once
    int hits = 0;
    for (auto _ : state)
        hits = searchAll(search, *library(), mode);
    state.counters["hits"] = hits;
    state.SetLabel(mode == MatchMode::Exact ? "exact" : "loose");
}
BENCHMARK(BM_SearchInWindowBothScripts)
    ->Arg(int(MatchMode::Loose))
    ->Arg(int(MatchMode::Exact))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The same with "精确匹配": the page texts as they are, nothing folded.
void BM_SearchInWindowExact(benchmark::State& state)
{
    if (!ready(state))
        return;
    LibrarySearch search(library()->root(), library()->cache(), readPage);
    searchAll(search, *library(), MatchMode::Exact);
    int hits = 0;
    for (auto _ : state)
        hits = searchAll(search, *library(), MatchMode::Exact);
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SearchInWindowExact)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first search of a new search object (a new window, or the window's
// first after an import), the cache as the import wrote it.
void BM_SearchFirstAfterImport(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        state.PauseTiming();
        library()->restoreImportedCache();
        state.ResumeTiming();
        LibrarySearch search(library()->root(), library()->cache(), readPage);
        benchmark::DoNotOptimize(searchAll(search, *library()));
    }
}
BENCHMARK(BM_SearchFirstAfterImport)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchFirstEver(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        QDir(library()->cache()).removeRecursively();
        LibrarySearch search(library()->root(), library()->cache(), readPage);
        benchmark::DoNotOptimize(searchAll(search, *library()));
    }
}
BENCHMARK(BM_SearchFirstEver)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

// What the reader waits for in the window: from the search's start (the
// open page saved, the worker told) until the bar lists the last hit.
// `first`: a new bar each time, the cache as the import wrote it, and, when
// `prepared`, the book read by the worker after the import as the window
// does it (given the moment the reader takes to open the bar).
void searchThroughBar(benchmark::State& state, bool first, bool prepared)
{
    if (!ready(state))
        return;
    std::unique_ptr<SearchBar> bar;
    bool done = false;
    int firstHitMicros = 0;
    QElapsedTimer timer;
    const auto makeBar = [&] {
        library()->restoreImportedCache();
        bar = std::make_unique<SearchBar>(library()->root(), library()->cache());
        bar->engine().setConverter(&converter()); // as the window's bar
        bar->resize(900, 300);
        bar->openBar();
        bar->scopeBox()->setCurrentIndex(SearchBar::WholeLibrary);
        QObject::connect(bar.get(), &SearchBar::searchFinished, [&] { done = true; });
        QObject::connect(&bar->engine(), &BackgroundSearch::hitsFound, [&] {
            if (firstHitMicros == 0)
                firstHitMicros = int(timer.nsecsElapsed() / 1000);
        });
        bar->field()->blockSignals(true);
        bar->field()->setText(query);
        bar->field()->blockSignals(false);
        if (prepared) {
            bar->engine().prepare({library()->root()});
            QElapsedTimer wait;
            wait.start();
            while (wait.elapsed() < 3000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    };
    const auto run = [&] {
        done = false;
        firstHitMicros = 0;
        timer.start();
        bar->searchNow();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    makeBar();
    if (!first)
        run(); // the caches fill once
    for (auto _ : state) {
        if (first) {
            state.PauseTiming();
            bar.reset();
            makeBar();
            state.ResumeTiming();
        }
        run();
    }
    state.counters["hits"] = bar->resultList()->model()->rowCount();
    state.counters["first_hit_ms"] = firstHitMicros / 1000.0;
}

void BM_SearchThroughBar(benchmark::State& state)
{
    searchThroughBar(state, false, false);
}
BENCHMARK(BM_SearchThroughBar)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SearchThroughBarFirst(benchmark::State& state)
{
    searchThroughBar(state, true, false);
}
BENCHMARK(BM_SearchThroughBarFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_SearchThroughBarFirstPrepared(benchmark::State& state)
{
    searchThroughBar(state, true, true);
}
BENCHMARK(BM_SearchThroughBarFirstPrepared)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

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
