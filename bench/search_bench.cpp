// Search of a 20 MB novel (over a thousand chapters) beside grep on the
// same text in UTF-8, in the same run: a search that lives in the window
// (its caches warm), the same through the window's search bar (worker,
// batches, the results list), the first search after a start (cache file
// read) and the very first one (every page read).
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

using namespace lumora;

namespace {

const QString query = QStringLiteral("宝玉");

struct Library {
    QTemporaryDir dir;
    QString text; // the novel in UTF-8, for grep
    QString root() const { return dir.path() + QStringLiteral("/书籍库"); }
    QString cache() const { return dir.path() + QStringLiteral("/control/search"); }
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

void BM_Grep(benchmark::State& state)
{
    if (!ready(state))
        return;
    for (auto _ : state) {
        QProcess grep;
        grep.setStandardOutputFile(QProcess::nullDevice());
        grep.start(QStringLiteral("grep"),
                   {QStringLiteral("-F"), QStringLiteral("-o"), query, library()->text});
        grep.waitForFinished();
    }
}
BENCHMARK(BM_Grep)->Unit(benchmark::kMillisecond)->UseRealTime();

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

void BM_SearchAfterStart(benchmark::State& state)
{
    if (!ready(state))
        return;
    {
        LibrarySearch warm(library()->root(), library()->cache(), readPage);
        searchAll(warm, *library());
    }
    for (auto _ : state) {
        LibrarySearch search(library()->root(), library()->cache(), readPage);
        benchmark::DoNotOptimize(searchAll(search, *library()));
    }
}
BENCHMARK(BM_SearchAfterStart)->Unit(benchmark::kMillisecond)->UseRealTime();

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
void BM_SearchThroughBar(benchmark::State& state)
{
    if (!ready(state))
        return;
    SearchBar bar(library()->root(), library()->cache());
    bar.engine().setConverter(&converter()); // as the window's bar
    bar.resize(900, 300);
    bar.openBar();
    bar.scopeBox()->setCurrentIndex(SearchBar::WholeLibrary);
    bool done = false;
    int firstHitMicros = 0;
    QElapsedTimer timer;
    QObject::connect(&bar, &SearchBar::searchFinished, [&] { done = true; });
    QObject::connect(&bar.engine(), &BackgroundSearch::hitsFound, [&] {
        if (firstHitMicros == 0)
            firstHitMicros = int(timer.nsecsElapsed() / 1000);
    });
    const auto run = [&] {
        done = false;
        firstHitMicros = 0;
        timer.start();
        bar.searchNow();
        while (!done)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    };
    bar.field()->blockSignals(true);
    bar.field()->setText(query);
    bar.field()->blockSignals(false);
    run(); // the caches fill once
    for (auto _ : state)
        run();
    state.counters["hits"] = bar.resultList()->model()->rowCount();
    state.counters["first_hit_ms"] = firstHitMicros / 1000.0;
}
BENCHMARK(BM_SearchThroughBar)->Unit(benchmark::kMillisecond)->UseRealTime();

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
