// Editing speed: one character typed in the middle of a 20000-character
// chapter through the page view (re-flow, layout and a synchronous repaint),
// and a paste of 200 000 characters.

#include "page/Clipboard.h"
#include "page/Layout.h"
#include "page/PageModel.h"
#include "page/Selection.h"
#include "page/widgets/CTomelyView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <vector>

using namespace lumora;

namespace {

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
    CTomelyView view;
    view.resize(1300, 900);
    view.show();
    view.openPage(dir.path(), dir.path() + QStringLiteral("/p.xml"));
    view.setInputEnabled(true);
    view.insertText(novelText(20000));
    // The caret in the middle of the page, in sight.
    PageModel& page = view.page();
    std::vector<Chunk*> lines;
    for (Chunk* p = page.body->firstChild; p; p = p->following())
        for (Chunk* l = p->firstChild; l; l = l->following())
            lines.push_back(l);
    Chunk* line = lines[lines.size() / 2];
    page.current = line;
    page.caret = line->firstCell;
    view.ShowCaret();
    QApplication::processEvents();

    std::vector<double> samples;
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("字"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        QApplication::sendEvent(&view, &key);
        view.viewport()->repaint();
        const double ms = t.nsecsElapsed() / 1e6;
        samples.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["median_ms"] = median(samples);
}
BENCHMARK(BM_TypeInMiddleOfChapter)
    ->UseManualTime()
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

void BM_Paste200000(benchmark::State& state)
{
    TextClipboard clipboard;
    clipboard.content = novelText(200000);
    for (auto _ : state) {
        PageModel page;
        page.textSize = 22;
        page.pageWidth = 1000;
        page.clientWidth = 1300;
        page.clientHeight = 900;
        page.NewEmptyPage();
        PasteClipboard(page, clipboard);
        benchmark::DoNotOptimize(page.body);
    }
}
BENCHMARK(BM_Paste200000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
