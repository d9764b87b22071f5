// Search of a 20 MB novel (over a thousand chapters) beside grep on the
// same text in UTF-8, in the same run: a search that lives in the window
// (its caches warm), the first search after a start (cache file read) and
// the very first one (every page read).
#include "library/LibrarySearch.h"
#include "library/PageText.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace lumora;

namespace {

const QString corpus = QStringLiteral(LUMORA_CORPUS_DIR "/");
const QString query = QStringLiteral("宝玉");

struct Library {
    QTemporaryDir dir;
    QString text; // the novel in UTF-8
    QString root() const { return dir.path() + QStringLiteral("/书籍库"); }
    QString cache() const { return dir.path() + QStringLiteral("/control/search"); }
};

// The corpus books one after another until 20 MB, imported by lumora-import.
Library* library()
{
    static Library* lib = [] {
        auto* l = new Library;
        const char* books[] = {"hongloumeng.utf8.txt",    "xiyouji.utf8.txt",
                               "xiyouji-rain8.utf8.txt",  "suitangyanyi.utf8.txt",
                               "jingshitongyan.utf8.txt", "liaozhai-partial.utf8.txt",
                               "aqzhengzhuan.utf8.txt",   "alice.utf8.txt"};
        QByteArray bytes;
        while (bytes.size() < 20 * 1000 * 1000) {
            for (const char* b : books) {
                QFile f(corpus + QString::fromUtf8(b));
                if (!f.open(QIODevice::ReadOnly))
                    return static_cast<Library*>(nullptr);
                bytes += f.readAll();
            }
        }
        l->text = l->dir.path() + QStringLiteral("/novel.txt");
        QFile out(l->text);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            return static_cast<Library*>(nullptr);
        out.close();
        QProcess import;
        import.start(QStringLiteral(LUMORA_BINARY_DIR "/app/lumora-import"),
                     {l->dir.path(), l->text});
        if (!import.waitForFinished(300000) || import.exitCode() != 0)
            return static_cast<Library*>(nullptr);
        return l;
    }();
    return lib;
}

std::optional<QString> readPage(const QString& path)
{
    QString text;
    if (!ReadPageText(path, &text))
        return std::nullopt;
    return text;
}

int searchAll(LibrarySearch& search, const Library& lib)
{
    std::vector<SearchHit> hits;
    search.search(lib.root(), query, [&](const SearchHit& hit) {
        hits.push_back(hit);
        return true;
    });
    return int(hits.size());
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

} // namespace

BENCHMARK_MAIN();
