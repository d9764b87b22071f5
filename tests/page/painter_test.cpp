#include "PageTestUtil.h"
#include "page/PagePainter.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderSettings.h"
#include "support/Pixels.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace lumora;
using namespace lumora::test;

namespace {

void solidPicture(const QString& path, int w, int h, QColor colour)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path));
}

const QColor Paper(20, 200, 20);
const QColor Bar(220, 0, 0);
const QColor Line(0, 0, 200);

class PainterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApplication();
        ASSERT_TRUE(tmp.isValid());
        const QString d = tmp.path();
        solidPicture(d + "/bg/paper.bmp", 64, 64, Paper);
        solidPicture(d + "/bars/a.bmp", 30, 300, Bar);
        solidPicture(d + "/lines/a.bmp", 100, 4, Line);
        settings.barFolder = d + "/bars";
        settings.lineFolder = d + "/lines";
        settings.backgroundFolder = d + "/bg";
        settings.barInsetPercent = 0;
        settings.linePictureHeight = 4;
        settings.separatorHeight = 0;
        catalogs.buildStandard(PictureKind::Bar, settings);
        catalogs.buildStandard(PictureKind::Line, settings);
        catalogs.buildStandard(PictureKind::Background, settings);
        background = d + "/bg/paper.bmp";

        page.setTextSize(22);
        page.setPageWidth(600);
        page.setBodyWidth(1000);
        page.setMarginLeft(100);
        page.setRowSpacing(10);
        page.setParaSpacing(20);
        page.newEmptyPage();
    }

    QImage paint(int top = 0)
    {
        QImage surface(1000, 600, QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::magenta);
        QPainter p(&surface);
        EXPECT_TRUE(painter.paintPage(p, page, {top, surface.size(), background}));
        return surface;
    }

    std::vector<Chunk*> paras() const { return paragraphs(page); }

    // Alternating between a light scheme "a" and a dark one "b", over two
    // paragraphs of sixteen lines each, no line pictures.
    std::vector<Chunk*> twoSchemeParagraphs()
    {
        colours.alternate = 1;
        colours.schemes = {{"a", 0x00A0E0F0, 0x00000000}, {"b", 0x00503020, 0x00F0F0F0}};
        settings.linePictureHeight = 0;
        page.setParaSpacing(0);
        page.setRowSpacing(0);
        page.insertText(chinese(16 * 26) + u'\n' + chinese(16 * 26, 500));
        layoutPage(page);
        return paras();
    }

    QTemporaryDir tmp;
    ReaderSettings settings;
    ColourSchemes colours;
    PictureCatalogs catalogs;
    PagePainter painter{settings, colours, catalogs};
    PageModel page;
    QString background;
};

TEST_F(PainterTest, PaintsBackgroundBarsLinePicturesAndCharacters)
{
    // A tall paragraph (three lines) and a short one.
    page.insertText(chinese(80) + QStringLiteral("\n") + QStringLiteral("国"));
    layoutPage(page);
    const auto ps = paras();
    ASSERT_EQ(ps.size(), 2u);
    Chunk* tall = ps[0];
    ASSERT_GT(tall->bottom - tall->y, 80);
    const QImage image = paint();

    // Background: an empty corner of the page.
    EXPECT_TRUE(near(image.pixelColor(5, 590), Paper))
        << image.pixelColor(5, 590).name().toStdString();

    // Bar: 30 x 300 picture, paragraph height minus paraSpacing, left of the text.
    const int barHeight = tall->bottom - page.paraSpacing() - tall->y;
    const int barWidth = barHeight * 30 / 300;
    const QPoint barPixel(page.body()->x - barWidth / 2, tall->y + barHeight / 2);
    EXPECT_TRUE(near(image.pixelColor(barPixel), Bar))
        << image.pixelColor(barPixel).name().toStdString();

    // Line picture under the first line, in the row gap below the characters.
    const Chunk* line = tall->firstChild;
    const int lineY = line->bottom - page.rowSpacing();
    const QPoint linePixel(page.body()->x + 50, lineY);
    EXPECT_TRUE(near(image.pixelColor(linePixel), Line))
        << image.pixelColor(linePixel).name().toStdString();

    // A character: dark ink inside the cell of 国.
    const Chunk* shortLine = ps[1]->firstChild;
    const CharCell* guo = shortLine->firstCell;
    const QRect cell(int(guo->x), int(guo->y) - 0, guo->size, int(guo->bottom - guo->y));
    EXPECT_GT(countPixels(image, cell, [](QColor c) { return c.lightness() < 80; }), 20);

    // The short paragraph has a line picture but no bars at its sides.
    const int shortMid = (ps[1]->y + ps[1]->bottom) / 2;
    EXPECT_TRUE(near(image.pixelColor(page.body()->x - 5, shortMid), Paper));
    EXPECT_TRUE(
        near(image.pixelColor(page.body()->x + 50, shortLine->bottom - page.rowSpacing()), Line));
    image.save(QStringLiteral(LUMORA_BINARY_DIR "/painter_test.png"));
}

TEST_F(PainterTest, ShortParagraphRulesAndSeparators)
{
    settings.separatorHeight = 6;
    // Short, tall, short: the first paragraph's last line has no line picture
    // since a tall paragraph follows; the tall one gets a separator and bars.
    page.insertText(QStringLiteral("甲乙\n") + chinese(80) + QStringLiteral("\n丙"));
    layoutPage(page);
    const auto ps = paras();
    ASSERT_EQ(ps.size(), 3u);
    const QImage image = paint();
    const Chunk* first = ps[0]->firstChild;
    const int x = page.body()->x + 200; // beyond the two characters
    EXPECT_FALSE(near(image.pixelColor(x, first->bottom - page.rowSpacing()), Line));
    // Separator of the tall paragraph: y = top - separatorHeight / 2 - 1 over 6 rows.
    const int sepTop = ps[1]->y - page.paraSpacing() / 2 - 2 - 3 - 1;
    EXPECT_TRUE(near(image.pixelColor(x, sepTop + 3), Line));
    EXPECT_GE(ps[1]->barIndex, 0);
    EXPECT_EQ(ps[0]->barIndex, -1); // short paragraphs choose no bar nor separator
    EXPECT_EQ(ps[0]->separatorIndex, -1);
    EXPECT_GE(ps[0]->linePictureIndex, 0);
}

TEST_F(PainterTest, BackgroundFallsBackToPageColour)
{
    page.insertText(u"字");
    layoutPage(page);
    colours.bg = 0x00302010; // BGR
    const QString png = tmp.path() + "/bg/paper.png";
    solidPicture(png, 8, 8, Qt::yellow);
    for (const QString& path : {QString(), png, tmp.path() + "/bg/missing.jpg"}) {
        background = path;
        const QImage image = paint();
        EXPECT_EQ(image.pixelColor(5, 590), QColor(0x10, 0x20, 0x30)) << path.toStdString();
    }
}

TEST_F(PainterTest, SelectedCellIsWhiteOnBlack)
{
    colours.text = 0x0000FF; // red text
    page.insertText(u"国国");
    layoutPage(page);
    CharCell* first = page.body()->firstChild->firstChild->firstCell;
    first->selected = 1;
    const QImage image = paint();
    const QRect selected(int(first->x) + 2, int(first->y) + 2, first->size - 4,
                         int(first->bottom - first->y) - 4);
    const int area = selected.width() * selected.height();
    EXPECT_GT(countPixels(image, selected, [](QColor c) { return c.lightness() < 30; }), area / 3);
    EXPECT_GT(countPixels(image, selected, [](QColor c) { return c.lightness() > 220; }), 10);
    const CharCell* second = first->next;
    const QRect plain(int(second->x) + 2, int(second->y) + 2, second->size - 4,
                      int(second->bottom - second->y) - 4);
    EXPECT_GT(countPixels(image, plain, [](QColor c) { return c.red() > 180 && c.green() < 80; }),
              10);
}

TEST_F(PainterTest, PaintsOnlyTheVisibleBandAndCachesPictures)
{
    QString text;
    for (int i = 0; i < 60; ++i)
        text += chinese(40, i) + u'\n';
    page.insertText(text);
    layoutPage(page);
    paint();
    const qsizetype decodes = catalogs.cache().decodeCount();
    const QImage scrolled = paint(1200);
    EXPECT_EQ(catalogs.cache().decodeCount(), decodes);
    // Paragraphs far below the window were never decorated.
    EXPECT_EQ(paras().back()->linePictureIndex, -1);
    // A character visible after scrolling by 1200 pixels.
    for (Chunk* p : paras()) {
        if (p->y >= 1300) {
            const CharCell* c = p->firstChild->firstCell;
            const QRect cell(int(c->x), int(c->y) - 1200, c->size, int(c->bottom - c->y));
            EXPECT_GT(countPixels(scrolled, cell, [](QColor q) { return q.lightness() < 80; }), 20);
            break;
        }
    }
}

TEST_F(PainterTest, AlternatingSchemesChangeAfterFourteenLines)
{
    colours.alternate = 1;
    colours.schemes = {
        {"a", 0x111111, 0x010101}, {"b", 0x222222, 0x020202}, {"c", 0x333333, 0x030303}};
    QString text;
    for (int i = 0; i < 12; ++i)
        text += chinese(50, i) + u'\n'; // two lines each
    page.insertText(text);
    layoutPage(page);
    QImage surface(1000, 6000, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&surface);
    ASSERT_TRUE(painter.paintPage(p, page, {0, surface.size(), {}}));
    const auto ps = paras();
    EXPECT_EQ(ps[0]->schemeIndex, 0);
    EXPECT_EQ(ps[6]->schemeIndex, 0); // 14 lines so far: no change yet
    EXPECT_EQ(ps[7]->schemeIndex, 1); // the count exceeds 14
    EXPECT_EQ(ps[8]->schemeIndex, 1);

    colours.alternate = 0;
    painter.paintPage(p, page, {0, surface.size(), {}});
    EXPECT_EQ(ps[7]->schemeIndex, -1);
}

TEST_F(PainterTest, AlternatingSchemesFillEachParagraphWithItsOwnBackground)
{
    // The first paragraph in scheme "a", the second in "b"; the page colour
    // itself is neither.
    colours.bg = 0x00FFFFFF;
    const auto ps = twoSchemeParagraphs();
    ASSERT_EQ(ps.size(), 2u);
    background.clear();
    QImage surface(1000, 900, QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::magenta);
    {
        QPainter p(&surface);
        ASSERT_TRUE(painter.paintPage(p, page, {0, surface.size(), {}}));
    }
    ASSERT_EQ(ps[0]->schemeIndex, 0);
    ASSERT_EQ(ps[1]->schemeIndex, 1);
    // Beside the text and between characters alike: each paragraph's band
    // shows its scheme's background, also above the first and below the last.
    const QColor a(0xF0, 0xE0, 0xA0), b(0x20, 0x30, 0x50);
    for (int y : {5, ps[0]->y + 40, ps[0]->bottom - 3})
        EXPECT_EQ(surface.pixelColor(5, y), a) << y;
    for (int y : {ps[1]->y + 3, ps[1]->y + 40, 890})
        EXPECT_EQ(surface.pixelColor(5, y), b) << y;
    // Inside the body, right of the short last line.
    const Chunk* last = lines(ps[1]).back();
    EXPECT_EQ(surface.pixelColor(int(last->lastCell->right) + 20, last->y + 5), b);
}

TEST_F(PainterTest, BoldParagraphPaintsVisiblyDifferentFromNormalText)
{
    background.clear(); // plain page colour: only the characters differ
    settings.linePictureHeight = 0;
    page.insertText(chinese(40));
    layoutPage(page);
    Chunk* para = page.body()->firstChild;
    const QRect text(page.body()->x, para->y, int(page.body()->right - page.body()->x),
                     para->bottom - para->y);
    const auto ink = [&](const QImage& image) {
        return countPixels(image, text, [](QColor c) { return c.lightness() < 100; });
    };
    const QImage normal = paint();
    para->fontName = QStringLiteral("隶书"); // what 粗体 gives a paragraph
    layoutPage(page);
    const QImage bold = paint();
    EXPECT_NE(normal, bold);
    // A heavier face: clearly more ink on the same characters.
    EXPECT_GT(ink(bold), ink(normal) * 5 / 4) << ink(bold) << " " << ink(normal);
}

TEST_F(PainterTest, AlternatingBandsOverAPictureKeepEachSchemeReadable)
{
    // The light scheme and the dark one over the light picture: inside the
    // text column each paragraph lies on its own scheme's background, beside
    // it the picture shows.
    catalogs.clear(PictureKind::Bar);
    const auto ps = twoSchemeParagraphs();
    ASSERT_EQ(ps.size(), 2u);
    QImage surface(1000, 900, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&surface);
        ASSERT_TRUE(painter.paintPage(p, page, {0, surface.size(), background}));
    }
    ASSERT_EQ(ps[1]->schemeIndex, 1);
    const QColor a(0xF0, 0xE0, 0xA0), b(0x20, 0x30, 0x50);
    const Chunk* last = lines(ps[1]).back();
    const int x = int(last->lastCell->right) + 20;
    EXPECT_EQ(surface.pixelColor(x, last->y + 5), b);
    EXPECT_EQ(surface.pixelColor(int(page.body()->x) + 2, ps[0]->y + 30), a);
    // A little beyond the text's left edge too, so that no stroke of the
    // dark paragraph's light text meets the light picture.
    EXPECT_EQ(surface.pixelColor(int(page.body()->x) - 5, ps[1]->y + 30), b);
    EXPECT_TRUE(near(surface.pixelColor(5, ps[1]->y + 40), Paper));
    EXPECT_TRUE(near(surface.pixelColor(995, ps[0]->y + 40), Paper));
}

TEST_F(PainterTest, DarkPageRecoloursPicturesSoNothingLightStandsOut)
{
    // Pictures made for white paper: a light paper background, a bar and a
    // line picture of black ink with light grey fringes the colour key keeps.
    const QString d = tmp.path();
    solidPicture(d + "/bg/paper.bmp", 64, 64, QColor(236, 230, 214));
    QImage bar(30, 300, QImage::Format_RGB32);
    bar.fill(QColor(190, 190, 190));
    for (int y = 0; y < 300; ++y)
        for (int x = 10; x < 20; ++x)
            bar.setPixelColor(x, y, Qt::black);
    ASSERT_TRUE(bar.save(d + "/bars/a.bmp"));
    QImage line(100, 4, QImage::Format_RGB32);
    line.fill(QColor(180, 180, 185));
    for (int x = 0; x < 100; ++x)
        line.setPixelColor(x, 1, Qt::black);
    ASSERT_TRUE(line.save(d + "/lines/a.bmp"));
    settings.separatorHeight = 6;
    page.insertText(chinese(80) + u'\n' + chinese(80, 100));
    layoutPage(page);

    colours.bg = 0x001E1E1E;
    colours.text = 0x00B0B0B0;
    const QColor ink(0xB0, 0xB0, 0xB0);
    const QImage dark = paint();
    // Not one pixel lighter than the text, and the page is the page colour
    // where the paper was.
    EXPECT_EQ(countPixels(dark, dark.rect(),
                          [&](QColor c) { return c.lightness() > ink.lightness() + 6; }),
              0);
    EXPECT_TRUE(near(dark.pixelColor(5, 590), QColor(30, 30, 30), 20))
        << dark.pixelColor(5, 590).name().toStdString();
    // The ink of the bars and lines is drawn in the text colour.
    EXPECT_GT(countPixels(dark, QRect(0, 0, int(page.body()->x), 600),
                          [&](QColor c) { return near(c, ink, 12); }),
              200);
    // Pictures are recoloured once, not on every paint.
    const qsizetype decodes = catalogs.cache().decodeCount();
    paint(10);
    EXPECT_EQ(catalogs.cache().decodeCount(), decodes);

    // Back on a light page the pictures are as they were.
    colours.bg = 0x00FFFFFF;
    colours.text = 0;
    const QImage light = paint();
    EXPECT_TRUE(near(light.pixelColor(5, 590), QColor(236, 230, 214)));
}

TEST_F(PainterTest, PickSchemeAndFonts)
{
    EXPECT_EQ(painter.pickScheme(0), -1); // fewer than two schemes
    colours.schemes = {{"a", 1, 2}, {"b", 3, 4}};
    EXPECT_EQ(painter.pickScheme(1), 1);
    EXPECT_EQ(colours.bg, 3);
    EXPECT_EQ(colours.text, 4);
    EXPECT_EQ(painter.pickScheme(7), 0); // past the end after the last pick
    EXPECT_EQ(painter.pickScheme(-3), 1);

    EXPECT_EQ(PagePainter::fontPixelSize(22), 21); // 16 points
    page.insertText(u"国a");
    Chunk* para = page.body()->firstChild;
    const CharCell* guo = para->firstChild->firstCell;
    EXPECT_EQ(PagePainter::faceFor(page, *guo), QStringLiteral("方正楷体S-超大字符集"));
    EXPECT_EQ(PagePainter::faceFor(page, *guo->next), QStringLiteral("宋体"));
    page.setViewFontName("楷体");
    EXPECT_EQ(PagePainter::faceFor(page, *guo), QStringLiteral("楷体"));
    para->fontName = QStringLiteral("隶书");
    EXPECT_EQ(PagePainter::faceFor(page, *guo->next), QStringLiteral("隶书"));
}

} // namespace

TEST_F(PainterTest, LatinLettersStandAtTheirOwnAdvances)
{
    // Laid out by the widths the painter draws with: a wide letter takes
    // more than half a cell, a narrow one less, and a run of wide letters is
    // drawn as wide as their advances add up to, none over the next.
    page.setMetrics(&painter);
    page.insertText(QStringLiteral("WWWWWWWWWW iiiiiiiiii"));
    layoutPage(page);
    Chunk* line = paras()[0]->firstChild;
    const CharCell* w = line->firstCell;
    const double wide = w->right - w->x;
    CharCell* i = line->firstCell;
    while (i->unit != u'i')
        i = i->next;
    EXPECT_GT(wide, 14);
    EXPECT_LT(i->right - i->x, 11);

    // Black on white, no pictures.
    background.clear();
    colours.bg = 0xFFFFFF;
    colours.text = 0;
    settings.lineFolder = tmp.path() + "/none";
    catalogs.buildStandard(PictureKind::Line, settings);
    const QImage image = paint(0);
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = int(w->y); y < int(w->bottom); ++y)
            if (qGray(image.pixel(x, y)) < 100 && x < int(w->x + 10 * wide)) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    ASSERT_GE(right, 0);
    EXPECT_GE(right - left, int(9 * wide)) << "ink from " << left << " to " << right;
}
