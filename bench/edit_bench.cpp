// Editing speed through the page view: one character typed in the middle of
// a 20000-character chapter (re-flow, layout, undo record and a synchronous
// repaint), a paste of 200 000 characters and the undo of that paste.

#include "page/Clipboard.h"
#include "page/Layout.h"
#include "page/PageModel.h"
#include "page/Selection.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace lumora;

namespace {

// Reads the corpus novel. If the file cannot be read or holds fewer than 1000 UTF-16 units, it
// uses ten lines of 300 repeated characters plus a newline instead. It then repeats that text
// until it reaches `units` and cuts it to exactly that length. For example, with units 20000 and
// the 3010-unit fallback, seven copies give 21070 units, cut to 20000.
QString novelText(qsizetype units)
{
    QFile f(QStringLiteral(LUMORA_CORPUS_DIR "/hongloumeng.utf8.txt"));
    QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    if (text.size() < 1000)
        text = (QString(300, QChar(0x56FD)) + u'\n').repeated(10);
    QString out;
    while (out.size() < units)
        out += text;
    out.truncate(units);
    return out;
}

// Keeps the clipboard in memory, so a paste reads the text that PasteView seeded. open() and
// setText() always succeed, and text() returns whatever was set last.
struct TextClipboard final : Clipboard {
    QString content;
    bool open() override { return true; }
    bool empty() override { return true; }
    bool setText(const QString& t) override
    {
        content = t;
        return true;
    }
    std::optional<QString> text() override { return content; }
    void close() override {}
};

// Takes the samples by value so the sort leaves the caller's vector unchanged. For an even count
// it returns the upper middle value: [1,2,3,4] gives v[2], which is 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void BM_TypeInMiddleOfChapter(benchmark::State& state)
{
    QTemporaryDir dir;
    ReaderContext context{dir.path()};
    PageView view{context};
    view.resize(1300, 900);
    view.show();
    view.controller().openPage(dir.path(), dir.path() + QStringLiteral("/p.xml"));
    view.controller().setInputEnabled(true);
    view.controller().insertText(novelText(20000));
    // The caret in the middle of the page, in sight.
    PageModel& page = view.controller().page();
    // Walks each paragraph of the body and then each line chunk inside it, in order, so the middle
    // index below is the chapter's middle line.
    std::vector<Chunk*> lines;
    for (Chunk* p = page.body()->firstChild; p; p = p->following())
        for (Chunk* l = p->firstChild; l; l = l->following())
            lines.push_back(l);
    // Needs at least one line; the 20000 inserted units give many.
    Chunk* line = lines[lines.size() / 2];
    page.setCurrent(line);
    page.setCaret(line->firstCell);
    view.showCaret();
    QApplication::processEvents();

    std::vector<double> samples;
    // Built once and sent on every iteration, so each press inserts one more unit and the chapter
    // grows by 300 units over the run.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("字"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        // The timer covers the key handling and the synchronous repaint of the viewport. Without
        // the repaint, the paint would be deferred outside the timed span.
        QApplication::sendEvent(&view, &key);
        view.viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        samples.push_back(ms);
        // With UseManualTime, the benchmark reports this value (in seconds) instead of its own
        // clock, so only the span measured above counts.
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = median(samples);
}
BENCHMARK(BM_TypeInMiddleOfChapter)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

// A view showing a new page, the caret on its only line, with a clipboard
// in memory holding `text`.
struct PasteView {
    explicit PasteView(const QString& text)
    {
        clipboard.content = text;
        view.resize(1300, 900);
        view.show();
        view.controller().openPage(dir.path(), dir.path() + QStringLiteral("/p.xml"));
        view.controller().setInputEnabled(true);
        view.controller().insertText(QStringLiteral("前文后文"));
        PageModel& page = view.controller().page();
        page.setCurrent(PageModel::firstBlock(page.body()));
        // Puts the caret two cells in, between the first two characters and the last two, so the
        // paste lands mid-line. The line needs at least two cells.
        page.setCaret(page.current()->firstCell->next->next);
        // Command::Paste then reads from this in-memory clipboard.
        view.controller().editing().setClipboard(clipboard);
        QApplication::processEvents();
    }
    // Declaration order matters here: the context is built from dir's path and the view from the
    // context, so dir must come before context, and context before view.
    QTemporaryDir dir;
    TextClipboard clipboard;
    ReaderContext context{dir.path()};
    PageView view{context};
};

// Paste of 200 000 characters in the middle of a line through the page view
// (the command, layout and a synchronous repaint), then its undo.
void BM_Paste200000(benchmark::State& state)
{
    const QString text = novelText(200000);
    std::vector<double> samples;
    // Each iteration starts from a fresh four-character page. Setup and teardown happen with the
    // timer paused.
    for (auto _ : state) {
        state.PauseTiming();
        auto v = std::make_unique<PasteView>(text);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        v->view.controller().run(Command::Paste);
        v->view.viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        v.reset();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(samples);
}
// With nine fixed iterations, the median counter is the fifth-smallest paste time.
BENCHMARK(BM_Paste200000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void BM_UndoPaste200000(benchmark::State& state)
{
    const QString text = novelText(200000);
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        auto v = std::make_unique<PasteView>(text);
        // The paste and its repaint run untimed, so only the undo and its repaint are measured.
        v->view.controller().run(Command::Paste);
        v->view.viewport()->repaint();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        v->view.controller().run(Command::Undo);
        v->view.viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        // Fails the run if the undo did not leave exactly the original four characters, so a fast
        // but wrong undo is not reported as a result.
        if (PageModel::paragraphText(v->view.controller().page().body()) !=
            QStringLiteral("前文后文"))
            state.SkipWithError("undo did not restore the page");
        v.reset();
        state.ResumeTiming();
    }
    state.counters["median_ms"] = median(samples);
}
BENCHMARK(BM_UndoPaste200000)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform only when the caller has not chosen one, so the run needs no
    // display but can still be pointed at a real one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
