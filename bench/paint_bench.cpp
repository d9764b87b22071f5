// Paints a full 1920 x 1080 surface of a laid-out chapter (Chinese text at
// text size 22) over the default decorations: background picture, bars,
// separators and line pictures; on the default white page and on the night
// page, whose pictures are recoloured.

#include "page/Layout.h"
#include "page/PageModel.h"
#include "page/PagePainter.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderSettings.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

using namespace lumora;

namespace {

const QSize Surface(1920, 1080);

QString chapterText()
{
    QFile f(QStringLiteral(LUMORA_CORPUS_DIR "/hongloumeng.utf8.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return QString(20000, QChar(0x56FD));
    // About one long chapter.
    return QString::fromUtf8(f.readAll()).mid(2000, 12000);
}

// Settings and catalogs as the default control folder gives them.
struct Look {
    ReaderSettings settings;
    ColourSchemes colours;
    PictureCatalogs catalogs;
    ViewTextSettings view;

    explicit Look(bool night = false)
    {
        const QString app = QStringLiteral(LUMORA_SOURCE_DIR "/res/");
        // res/control is the control folder below an application directory "res/".
        loadReaderSettings(app, settings, view, catalogs);
        settings.useCommonLine = 0; // a picture per paragraph: the dearer case
        if (night) {
            // The night look's colours.
            colours.bg = 0x001E1E1E;
            colours.text = 0x00B0B0B0;
        }
    }
};

struct Chapter {
    PageModel page;
    explicit Chapter(const ViewTextSettings& view, const QString& face = QString())
    {
        page.setViewFontName(face);
        page.setTextSize(22);
        page.setRowSpacing(view.rowSpacing);
        page.setParaSpacing(view.paraSpacing);
        page.setPageWidth(1000);
        page.setBodyWidth(Surface.width());
        page.setMarginLeft((Surface.width() - 1000) / 2);
        page.newEmptyPage();
        page.insertText(chapterText());
        layoutPage(page);
    }
};

double paintOnce(PagePainter& painter, PageModel& page, QImage& surface, const QString& bg, int top)
{
    QElapsedTimer t;
    t.start();
    QPainter p(&surface);
    painter.paintPage(p, page, {top, Surface, bg});
    p.end();
    return double(t.nsecsElapsed()) / 1e6;
}

// New caches each time: pictures decoded (and recoloured at night), glyphs
// looked up again. Argument 1: the night page.
void BM_PaintColdCaches(benchmark::State& state)
{
    Look look(state.range(0) == 1);
    Chapter chapter(look.view);
    QImage surface(Surface, QImage::Format_RGB32);
    for (auto _ : state) {
        state.PauseTiming();
        auto catalogs = std::make_unique<PictureCatalogs>(look.catalogs);
        catalogs->cache().clear();
        auto painter = std::make_unique<PagePainter>(look.settings, look.colours, *catalogs);
        state.ResumeTiming();
        QPainter p(&surface);
        painter->paintPage(p, chapter.page, {400, Surface, look.view.backgroundPicture});
    }
}
BENCHMARK(BM_PaintColdCaches)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The steady state: the same painter paints again, scrolling a little, with
// the page in `face` (empty: the default faces), by day or by night.
void paintSteady(benchmark::State& state, const QString& face, bool night)
{
    Look look(night);
    Chapter chapter(look.view, face);
    PagePainter painter(look.settings, look.colours, look.catalogs);
    QImage surface(Surface, QImage::Format_RGB32);
    int top = 0;
    paintOnce(painter, chapter.page, surface, look.view.backgroundPicture, top);
    for (auto _ : state) {
        top = (top + 40) % 2000;
        QPainter p(&surface);
        painter.paintPage(p, chapter.page, {top, Surface, look.view.backgroundPicture});
    }
}

// Argument 1: the night look, its pictures recoloured.
void BM_PaintSteady(benchmark::State& state)
{
    paintSteady(state, QString(), state.range(0) == 1);
}
BENCHMARK(BM_PaintSteady)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The steady state in one face: the sans face every page fell back to
// before the reading faces were resolved, the song face (宋体) and 粗体's
// bold. The Noto CJK faces (OpenType collections) cost more per paint than
// the TrueType kai face of BM_PaintSteady.
void BM_PaintSteadyFace(benchmark::State& state, const char* face)
{
    paintSteady(state, QString::fromUtf8(face), false);
}
BENCHMARK_CAPTURE(BM_PaintSteadyFace, wenquanyi, "WenQuanYi Micro Hei")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintSteadyFace, serif, "Noto Serif CJK SC")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PaintSteadyFace, bold, "隶书")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    {
        // A real window has drawn text (the library tree) before the page's
        // first paint, so the font database is up by then; time it apart.
        QElapsedTimer t;
        t.start();
        const qsizetype families = QFontDatabase::families().size();
        std::printf("font database start-up: %.2f ms (%d families)\n",
                    double(t.nsecsElapsed()) / 1e6, int(families));
    }
    {
        // The first paint of the process: glyphs and pictures cold.
        Look look;
        Chapter chapter(look.view);
        PagePainter painter(look.settings, look.colours, look.catalogs);
        QImage surface(Surface, QImage::Format_RGB32);
        const double first =
            paintOnce(painter, chapter.page, surface, look.view.backgroundPicture, 0);
        std::printf("first paint of the process: %.2f ms (%d pictures decoded)\n", first,
                    int(look.catalogs.cache().decodeCount()));
        if (qEnvironmentVariableIsSet("LUMORA_PAINT_PNG"))
            surface.save(qEnvironmentVariable("LUMORA_PAINT_PNG"));
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
