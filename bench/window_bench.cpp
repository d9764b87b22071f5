// The reader's window driven offscreen: switching to the next chapter (save,
// open, lay out, first paint), the same by the PageDown key with the focus
// handling around it, one auto-scroll frame, one wheel notch of scrolling, start-up with a
// large library, and importing a novel through the window next to the
// command-line import of the same file. Also makes the screenshots of the
// portable folder:
//   bench_window_bench --screenshot <app folder> <out.png> [--fullscreen | --colours]

#include "BenchCorpus.h"
#include "app/widgets/ReaderApplication.h"
#include "frame/CommandTable.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "library/LibraryTreeModel.h"
#include "library/ReadingPlaces.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/TextConversion.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/FilesBelow.h"
#include "support/ReaderWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QWheelEvent>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace lumora;

namespace {

QString corpusText()
{
    QFile f(QStringLiteral(LUMORA_CORPUS_DIR "/hongloumeng.utf8.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return QString(200000, QChar(0x4E2D));
    return QString::fromUtf8(f.readAll());
}

void writePage(const QString& path, QStringView text)
{
    PageModel m;
    m.setTextSize(22);
    m.setBodyWidth(1400);
    m.newEmptyPage();
    m.insertText(text);
    layoutPage(m);
    QDir().mkpath(QFileInfo(path).absolutePath());
    writePageFile(m, QFileInfo(path).absolutePath(), path);
}

using test::copyTree;

// An application folder with the default decorations.
std::unique_ptr<QTemporaryDir> makeAppDir()
{
    auto dir = std::make_unique<QTemporaryDir>();
    copyTree(QStringLiteral(LUMORA_SOURCE_DIR "/res/control"),
             dir->filePath(QStringLiteral("control")));
    return dir;
}

std::unique_ptr<MainWindow> makeFrame(ReaderContext& context)
{
    auto frame = test::showReaderWindow(context, QSize(1600, 900));
    QCoreApplication::processEvents();
    return frame;
}

// A window over a book of one chapter, the corpus's first `length`
// characters, open at its top.
struct OneChapterWindow {
    explicit OneChapterWindow(int length)
    {
        writePage(dir->filePath(libraryFolderName() + QStringLiteral("/书/0001.xml")),
                  QStringView(corpusText()).left(length));
        frame = makeFrame(context);
        frame->library().selectItem(frame->library().root()->firstChild()->firstChild());
    }
    std::unique_ptr<QTemporaryDir> dir = makeAppDir();
    ReaderContext context{dir->path()};
    std::unique_ptr<MainWindow> frame;
};

// Switching on through a book of eight 20000-character chapters, by the
// window's command or by PageDown as the reader presses it (to whatever has
// the focus: the key's way through the shortcut, the switch, and the focus
// back on the page).
void nextChapters(benchmark::State& state, bool byKey,
                  ChineseScript script = ChineseScript::Original)
{
    auto dir = makeAppDir();
    const QString text = corpusText();
    constexpr int Chapters = 8;
    constexpr int Length = 20000;
    for (int i = 0; i < Chapters; ++i)
        writePage(dir->filePath(libraryFolderName() +
                                QStringLiteral("/书/%1.xml").arg(i + 1, 4, 10, QChar(u'0'))),
                  QStringView(text).mid(i * Length, Length));
    ReaderContext context(dir->path());
    auto frame = makeFrame(context);
    if (byKey) {
        frame->activateWindow();
        if (!QTest::qWaitForWindowActive(frame.get()))
            std::abort();
    }
    // A converted view reads OpenCC's dictionaries with its first page,
    // before the clock runs.
    frame->pageView()->controller().setChineseScript(script);
    LibraryTreeModel& library = frame->library();
    LibraryItem* book = library.root()->firstChild();
    library.selectItem(book->firstChild());
    frame->focusPage();
    PageView* view = frame->pageView();
    for (auto _ : state) {
        if (!library.selectedItem()->nextSibling()) {
            state.PauseTiming();
            library.selectItem(book->firstChild());
            state.ResumeTiming();
        }
        if (byKey)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        else
            frame->onCommand(Command::NextChapter);
        view->viewport()->repaint();
        if (byKey && QApplication::focusWidget() != view)
            std::abort(); // the keys would go elsewhere after this switch
    }
    state.counters["writes"] = view->controller().pageWrites();
}

void BM_NextChapter(benchmark::State& state)
{
    nextChapters(state, false);
}
BENCHMARK(BM_NextChapter)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// The same in the 繁体 view: each chapter converted as it opens.
void BM_NextChapterTraditional(benchmark::State& state)
{
    nextChapters(state, false, ChineseScript::Traditional);
}
BENCHMARK(BM_NextChapterTraditional)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

void BM_NextChapterByKey(benchmark::State& state)
{
    nextChapters(state, true);
}
BENCHMARK(BM_NextChapterByKey)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// One auto-scroll frame: the step the clock is worth and the repaint of the
// page. At 60 Hz a frame has 16.7 ms; the counters give the slowest frame
// and the pixels a frame moves at the default and the fastest speeds.
void BM_AutoScrollFrame(benchmark::State& state)
{
    const OneChapterWindow one(200000);
    PageView* view = one.frame->pageView();
    QScrollBar* bar = view->verticalScrollBar();
    AutoScroller& scroll = view->autoScroller();
    scroll.start();
    std::vector<double> frames;
    QElapsedTimer clock;
    QElapsedTimer pace;
    pace.start();
    for (auto _ : state) {
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        // The timer's cadence, so that each frame moves as it would live.
        while (pace.nsecsElapsed() < 16'666'667)
            ;
        pace.restart();
        clock.start();
        scroll.frame();
        view->viewport()->repaint();
        frames.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    scroll.stop();
    std::sort(frames.begin(), frames.end());
    state.counters["p50_ms"] = frames[frames.size() / 2];
    state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
    state.counters["max_ms"] = frames.back();
    state.counters["px_per_frame_default"] = DefaultAutoScrollSpeed / 60.0;
    state.counters["px_per_frame_fastest"] = FastestAutoScroll / 60.0;
}
BENCHMARK(BM_AutoScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(600);

void BM_WheelNotchRepaint(benchmark::State& state)
{
    const OneChapterWindow one(20000);
    PageView* view = one.frame->pageView();
    QWidget* port = view->viewport();
    const QPointF at(port->width() / 2.0, port->height() / 2.0);
    int direction = -120;
    for (auto _ : state) {
        if (view->verticalScrollBar()->value() >= view->verticalScrollBar()->maximum() - 30)
            direction = 120;
        else if (view->verticalScrollBar()->value() <= 0)
            direction = -120;
        QWheelEvent wheel(at, port->mapToGlobal(at), QPoint(), QPoint(0, direction), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(port, &wheel);
        port->repaint();
    }
    state.counters["paint_us"] = double(view->lastPaintMicros());
}
BENCHMARK(BM_WheelNotchRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// What a caret blink costs: only the caret strip is asked for.
void BM_CaretBlinkRepaint(benchmark::State& state)
{
    const OneChapterWindow one(20000);
    PageView* view = one.frame->pageView();
    view->viewport()->repaint();
    const QRect caret = view->caretRect();
    if (caret.isEmpty())
        std::abort();
    for (auto _ : state)
        view->viewport()->repaint(caret);
    state.counters["paint_us"] = double(view->lastPaintMicros());
}
BENCHMARK(BM_CaretBlinkRepaint)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// A click on 夜间 or 日间 until the whole window shows the look: the page in
// its colours over its recoloured pictures, the window's palette, the
// toolbar's pictures. The first click on 夜间 recolours the pictures; the
// counter gives it apart.
void BM_SwitchLook(benchmark::State& state)
{
    const OneChapterWindow one(20000);
    MainWindow* frame = one.frame.get();
    QToolBar* toolbar = frame->toolBar();
    const auto click = [&](Command look) {
        QTest::mouseClick(toolbar->widgetForAction(frame->commandAction(look)), Qt::LeftButton);
        QCoreApplication::processEvents();
        frame->repaint();
    };
    click(Command::DayLook);
    QElapsedTimer first;
    first.start();
    click(Command::NightLook);
    state.counters["first_night_ms"] = double(first.nsecsElapsed()) / 1e6;
    bool night = true;
    for (auto _ : state) {
        night = !night;
        click(night ? Command::NightLook : Command::DayLook);
    }
}
BENCHMARK(BM_SwitchLook)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly();

// Start-up as the reader meets it after a day of reading: 500 books, twenty
// of them left expanded, and the chapter that was open reopened at its place.
void BM_StartupWith500Books(benchmark::State& state)
{
    auto dir = makeAppDir();
    const QString text = corpusText();
    const auto bookName = [](int b) {
        return QStringLiteral("书%1").arg(b, 3, 10, QChar(u'0'));
    };
    for (int b = 0; b < 500; ++b) {
        const QString book = dir->filePath(libraryFolderName() + u'/' + bookName(b));
        for (int c = 1; c <= 3; ++c)
            writePage(book + QStringLiteral("/%1.xml").arg(c, 4, 10, QChar(u'0')),
                      QStringView(text).mid(c * 300, b == 250 && c == 2 ? 20000 : 300));
    }
    QStringList expanded;
    for (int b = 0; b < 500; b += 25)
        expanded << bookName(b);
    QFile ini(dir->filePath(QStringLiteral("control/preSet.ini")));
    ini.open(QIODevice::Append);
    ini.write(("\n[Window]\nExpanded=" + expanded.join(u'\t') + u'\n').toUtf8());
    ini.close();
    const QString open = bookName(250) + QStringLiteral("/0002.xml");
    QFile places(dir->filePath(QStringLiteral("control/") + ReadingPlaces::fileName()));
    places.open(QIODevice::WriteOnly);
    places.write(("Lumora reading places 1\nopen\t" + open + "\n9000\t" + open + u'\n').toUtf8());
    places.close();
    qsizetype restored = 0;
    for (auto _ : state) {
        ReaderContext context(dir->path());
        auto frame = makeFrame(context);
        frame->repaint();
        restored = frame->pageView()->controller().readingOffset();
        benchmark::DoNotOptimize(frame.get());
        state.PauseTiming();
        frame.reset();
        state.ResumeTiming();
    }
    // Where the reopened chapter starts on the screen: the line holding 9000.
    state.counters["restored_offset"] = double(restored);
}
BENCHMARK(BM_StartupWith500Books)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

// The same novel imported through the window (a drop on the main window,
// with its progress line, into the library root) and by lumora-import, one
// after the other in this run; wall-clock seconds of each and their ratio.
void importThroughWindowAndCommandLine(benchmark::State& state, const QString& txt)
{
    if (!QFileInfo::exists(txt)) {
        state.SkipWithError("the corpus is missing");
        return;
    }
    const QString tool =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../app/lumora-import");
    double window = 0;
    double commandLine = 0;
    int pages = 0;
    for (auto _ : state) {
        auto dir = makeAppDir();
        ReaderContext context(dir->path());
        auto frame = makeFrame(context);
        frame->library().selectItem(frame->library().root());
        QElapsedTimer timer;
        timer.start();
        frame->libraryCommands()->importDropNow({QUrl::fromLocalFile(txt)}, QString());
        QCoreApplication::processEvents();
        window += timer.nsecsElapsed() / 1e9;
        pages = frame->pageView()->controller().pageWrites();
        frame.reset();

        auto cliDir = makeAppDir();
        QProcess cli;
        timer.restart();
        cli.start(tool, {cliDir->path(), txt});
        cli.waitForFinished(-1);
        commandLine += timer.nsecsElapsed() / 1e9;
        if (cli.exitCode() != 0)
            state.SkipWithError("lumora-import failed");
    }
    const double n = double(state.iterations());
    state.counters["window_s"] = window / n;
    state.counters["cli_s"] = commandLine / n;
    state.counters["ratio"] = window / commandLine;
    state.counters["pages"] = pages;
}

void BM_ImportNovel20MB(benchmark::State& state)
{
    importThroughWindowAndCommandLine(state,
                                      bench::haveCorpus() ? bench::bigNovelFile(true) : QString());
}
BENCHMARK(BM_ImportNovel20MB)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_ImportHongloumeng(benchmark::State& state)
{
    importThroughWindowAndCommandLine(state, bench::corpusPath("hongloumeng.gbk.txt"));
}
BENCHMARK(BM_ImportHongloumeng)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

int screenshot(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString appDir = QString::fromLocal8Bit(argv[2]);
    const QString out = QString::fromLocal8Bit(argv[3]);
    const bool fullScreen = argc > 4 && QByteArray(argv[4]) == "--fullscreen";
    const bool colours = argc > 4 && QByteArray(argv[4]) == "--colours";
    ReaderApplication::Options options;
    options.exePath = appDir + QStringLiteral("/lumora");
    options.lockPath = QDir::tempPath() + QStringLiteral("/Lumora-screenshot.lock");
    ReaderApplication reader(options);
    if (!reader.initInstance())
        return 1;
    MainWindow* frame = reader.mainWindow();
    LibraryItem* book = frame->library().root()->firstChild();
    frame->library().selectItem(book && book->hasChildren() ? book->firstChild() : book);
    if (fullScreen)
        frame->onCommand(Command::FullScreen);
    if (colours) // The colour dialog is a window of its own: grab the screen.
        QTimer::singleShot(500, &app, [&] { frame->onCommand(Command::Colours); });
    QTimer::singleShot(1500, &app, [&] {
        if (colours)
            QGuiApplication::primaryScreen()->grabWindow(0).save(out);
        else
            frame->grab().save(out);
        app.quit();
    });
    app.exec();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 4 && QByteArray(argv[1]) == "--screenshot")
        return screenshot(argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
