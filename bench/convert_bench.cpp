// 简繁: converting a chapter of 20000 Chinese characters with OpenCC's
// standard configurations, and opening that chapter through the page
// controller as it is and in the 繁体 and 简体 views (read, converted,
// mended and laid out), side by side.
#include "page/Layout.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/opencc/OpenCcConverter.h"
#include "settings/ReaderContext.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace lumora;

namespace {

constexpr int ChapterCharacters = 20000;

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
    for (; end < all.size() && count < ChapterCharacters; ++end)
        count += isChinese(all[end].unicode()) ? 1 : 0;
    return all.left(end);
}

const OpenCcConverter& converter()
{
    static const OpenCcConverter c;
    return c;
}

struct Chapters {
    QTemporaryDir dir;
    QString simplified = chapterText();
    QString traditional;
    QString simplifiedPage = dir.filePath(QStringLiteral("0001_simplified.xml"));
    QString traditionalPage = dir.filePath(QStringLiteral("0002_traditional.xml"));

    Chapters()
    {
        traditional =
            converter().convert(simplified, ConversionDirection::SimplifiedToTraditional).text;
        write(simplified, simplifiedPage);
        write(traditional, traditionalPage);
    }
    void write(const QString& text, const QString& path)
    {
        PageModel page;
        page.setTextSize(22);
        page.setPageWidth(1000);
        page.setBodyWidth(1300);
        page.setMarginLeft(133);
        page.newEmptyPage();
        page.beginBatch();
        page.insertText(text);
        page.endBatch();
        layoutPage(page);
        if (!writePageFile(page, dir.path(), path))
            std::abort();
    }
};

Chapters& chapters()
{
    static Chapters c;
    return c;
}

void BM_ConvertChapter(benchmark::State& state)
{
    const auto direction = ConversionDirection(state.range(0));
    const bool toTraditional = direction == ConversionDirection::SimplifiedToTraditional;
    const QString& text = toTraditional ? chapters().simplified : chapters().traditional;
    converter().convert(u"预热", direction); // the dictionaries are read once
    for (auto _ : state)
        benchmark::DoNotOptimize(converter().convert(text, direction));
    state.SetLabel(conversionName(direction).toStdString());
    state.counters["units"] = double(text.size());
}
BENCHMARK(BM_ConvertChapter)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Opening the chapter in the controller of a window-less page, as the
// window does on a chapter switch: 0 原文, 1 简体 (of the traditional
// chapter), 2 繁体 (of the simplified one).
void BM_OpenChapter(benchmark::State& state)
{
    const auto script = ChineseScript(state.range(0));
    Chapters& c = chapters();
    QTemporaryDir appDir;
    ReaderContext context(appDir.path() + u'/');
    PageController controller(context);
    PageGeometry geometry;
    geometry.clientWidth = geometry.outerWidth = 1300;
    geometry.clientHeight = 900;
    controller.setGeometry(geometry);
    controller.initialUpdate();
    controller.setConverter(&converter());
    controller.setChineseScript(script);
    const QString& page =
        script == ChineseScript::Simplified ? c.traditionalPage : c.simplifiedPage;
    controller.openPage(c.dir.path(), page); // the dictionaries are read once
    for (auto _ : state) {
        controller.clearPage();
        controller.openPage(c.dir.path(), page);
        benchmark::DoNotOptimize(controller.page().body());
    }
    static const char* const names[] = {"original", "simplified", "traditional"};
    state.SetLabel(names[state.range(0)]);
    state.counters["converted"] = controller.showsConversion() ? 1 : 0;
}
BENCHMARK(BM_OpenChapter)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // The page measures Latin letters in the fonts the window draws with.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
