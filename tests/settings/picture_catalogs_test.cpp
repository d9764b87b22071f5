/*
 * Tests how PictureCatalogs lists picture files from folders, steps through background pictures,
 * and paints bar and line pictures. Each test uses a temporary folder, a fresh ReaderSettings and
 * a catalog whose random source always returns n - 1, so any random choice takes the last index.
 * Drawing goes through drawn(), which paints onto an 800 × 600 transparent surface. The returned
 * opaque bounding box is compared with the rectangle the settings should produce. The cache test
 * calls beginPaint before each lookup and expects one decode for an unchanged file, but fresh
 * content once the file is rewritten or removed.
 */
#include "SettingsTestUtil.h"
#include "settings/PictureCatalogs.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        dir = tmp.path();
        // With two line pictures this source yields index 1, which CommonModePicksOnceAndKeepsIt
        // relies on to see a blue line.
        catalogs.setRandomSource([](int n) { return n - 1; });
    }

    // Draws into a fresh transparent surface and gives the opaque box.
    template <typename F> QRect drawn(F&& paint, QImage* out = nullptr)
    {
        QImage surface = transparentSurface(800, 600);
        // Every draw in these tests is preceded by beginPaint on the catalog's cache, as a real
        // paint would be.
        catalogs.cache().beginPaint();
        {
            QPainter p(&surface);
            paint(p);
        }
        if (out)
            *out = surface;
        return opaqueBounds(surface);
    }

    QTemporaryDir tmp;
    QString dir;
    ReaderSettings settings;
    PictureCatalogs catalogs;
};

TEST_F(CatalogTest, StandardBuildListsPictureFilesInNameOrder)
{
    settings.backgroundFolder = dir + "/bg";
    // The .txt file must be left out of the listing.
    for (const char* name : {"c.jpg", "a.bmp", "b.txt", "d.tif"})
        writePicture(dir + "/bg/" + name, 2, 2, Qt::red);
    // A folder whose name ends in .jpg must not be listed as a picture.
    QDir().mkpath(dir + "/bg/sub.jpg");
    catalogs.buildStandard(PictureKind::Background, settings);
    // Entries are sorted by name, not by the order the files were written.
    EXPECT_EQ(catalogs.entries(PictureKind::Background), QStringList({"a.bmp", "c.jpg", "d.tif"}));
    // buildStandard writes the number of entries back into the settings.
    EXPECT_EQ(settings.backgroundCount, 3);

    // A folder that does not exist gives an empty catalog and a count of 0.
    settings.backgroundFolder = dir + "/none";
    catalogs.buildStandard(PictureKind::Background, settings);
    EXPECT_EQ(settings.backgroundCount, 0);
}

TEST_F(CatalogTest, BrowsedBuildMatchesExtensionsExactly)
{
    // The expected list leaves out a.JPG and e.png but keeps c.jpg.bak and d.tiff.
    for (const char* name : {"a.JPG", "b.jpg", "c.jpg.bak", "d.tiff", "e.png"})
        writePicture(dir + "/pick/" + name, 2, 2, Qt::red);
    catalogs.buildBrowsed(PictureKind::Line, dir + "/pick", settings);
    // A browsed build also stores the chosen folder in the settings for its kind.
    EXPECT_EQ(settings.lineFolder, dir + "/pick");
    EXPECT_EQ(catalogs.entries(PictureKind::Line), QStringList({"b.jpg", "c.jpg.bak", "d.tiff"}));
}

TEST_F(CatalogTest, NextAndPreviousBackgroundWrap)
{
    settings.backgroundFolder = dir + "/bg";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        writePicture(dir + "/bg/" + name, 2, 2, Qt::red);
    catalogs.buildStandard(PictureKind::Background, settings);
    // Index 2 is the last of three entries: next wraps to 0 (a.jpg), and previous from 0 wraps
    // back to 2 (c.jpg).
    settings.backgroundIndex = 2;
    EXPECT_EQ(catalogs.nextBackground(settings), dir + "/bg/a.jpg");
    EXPECT_EQ(settings.backgroundIndex, 0);
    EXPECT_EQ(catalogs.previousBackground(settings), dir + "/bg/c.jpg");
    EXPECT_EQ(settings.backgroundIndex, 2);
    // The stored count, not the entry list, decides whether there is anything to step to.
    settings.backgroundCount = 0;
    EXPECT_EQ(catalogs.nextBackground(settings), std::nullopt);
}

TEST_F(CatalogTest, PairedBarGeometry)
{
    settings.barFolder = dir + "/bars";
    // Pictures under L and R subfolders form pairs; b.bmp exists only under L and is still listed.
    writePicture(dir + "/bars/L/a.bmp", 60, 600, Qt::red);
    writePicture(dir + "/bars/R/a.bmp", 60, 600, Qt::blue);
    writePicture(dir + "/bars/L/b.bmp", 60, 600, Qt::green); // no right partner
    catalogs.buildStandard(PictureKind::Bar, settings);
    ASSERT_TRUE(catalogs.barsPaired());
    EXPECT_EQ(catalogs.entries(PictureKind::Bar), QStringList({"a.bmp", "b.bmp"}));

    struct Case {
        int inside;
        int leftX, rightX; // where the left and right bars begin
    };
    // A 300-pixel paragraph with a 60 x 600 picture gives 30-pixel bars.
    for (const Case c : {Case{0, 70, 500}, Case{100, 100, 470}, Case{50, 85, 485}}) {
        settings.barInsetPercent = c.inside;
        QImage surface;
        const QRect box =
            drawn([&](QPainter& p) { catalogs.drawBarPictures(p, 100, 50, 500, 350, 0, settings); },
                  &surface);
        // The box runs from the left bar's start to the right bar's end (rightX + 30), and its
        // height is the 300-pixel paragraph.
        EXPECT_EQ(box, QRect(c.leftX, 50, c.rightX + 30 - c.leftX, 300)) << c.inside;
        // Sampling the middle of each bar checks that the left bar shows the L picture and the
        // right bar the R picture.
        EXPECT_EQ(surface.pixelColor(c.leftX + 15, 200), QColor(Qt::red));
        EXPECT_EQ(surface.pixelColor(c.rightX + 15, 200), QColor(Qt::blue));
    }
    settings.barInsetPercent = 0;
    QImage surface;
    drawn([&](QPainter& p) { catalogs.drawBarPictures(p, 100, 50, 500, 350, 1, settings); },
          &surface);
    // x 515 is the middle of the right bar (500–530); green shows that the unpaired b.bmp is used
    // on both sides.
    EXPECT_EQ(surface.pixelColor(515, 200), QColor(Qt::green)); // left picture on both sides

    // The left bar is limited by pairedBarMaxWidth; the right one by 200.
    writePicture(dir + "/bars/L/a.bmp", 600, 600, Qt::red);
    // The rewritten 600 × 600 pictures would be 300 wide at this height; the same catalog picks
    // them up without a rebuild.
    writePicture(dir + "/bars/R/a.bmp", 600, 600, Qt::blue);
    settings.pairedBarMaxWidth = 250;
    settings.barInsetPercent = 100;
    drawn([&](QPainter& p) { catalogs.drawBarPictures(p, 100, 50, 500, 350, 0, settings); },
          &surface);
    EXPECT_EQ(opaqueBounds(surface), QRect(100, 50, 400, 300));
    EXPECT_EQ(surface.pixelColor(299, 200), QColor(Qt::red));
    // The left bar spans 100–350 at width 250 and the right bar 300–500 at width 200. The right
    // bar covers the overlap, so x 299 is red and x 301 is blue.
    EXPECT_EQ(surface.pixelColor(301, 200), QColor(Qt::blue));
}

TEST_F(CatalogTest, SingleBarsAndColourKey)
{
    settings.barFolder = dir + "/bars";
    // A picture whose right half is near-white: that half is keyed out.
    QImage picture(40, 100, QImage::Format_RGB32);
    picture.fill(QColor(230, 240, 250));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixelColor(x, y, QColor(10, 20, 30));
    QDir().mkpath(dir + "/bars");
    picture.save(dir + "/bars/a.bmp");
    // The copy ends in .bmp, so it is listed as a second picture; with no L and R subfolders, the
    // bars are single rather than paired.
    QFile::copy(dir + "/bars/a.bmp", dir + "/bars/b.tif.bmp");
    catalogs.buildStandard(PictureKind::Bar, settings);
    EXPECT_FALSE(catalogs.barsPaired());

    settings.barInsetPercent = 0;
    QImage surface;
    const QRect box = drawn(
        [&](QPainter& p) { catalogs.drawBarPictures(p, 100, 0, 400, 100, 1, settings); }, &surface);
    EXPECT_EQ(surface.pixelColor(65, 50), QColor(10, 20, 30));
    EXPECT_EQ(qAlpha(surface.pixel(95, 50)), 0);
    // The picture is 100 high, so it is drawn unscaled at 40 wide: left bar 60–100 and right bar
    // 400–440. In each bar only the dark left half (60–80 and 400–420) stays opaque, which makes
    // the box 60–420.
    EXPECT_EQ(box, QRect(60, 0, 360, 100)); // 40-pixel bars touching the rectangle outside

    // Out-of-range indexes and broken pictures draw nothing.
    writePicture(dir + "/bars/c.bmp", 1, 1, Qt::red);
    QFile broken(dir + "/bars/c.bmp");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a picture");
    broken.close();
    catalogs.buildStandard(PictureKind::Bar, settings);
    // With a.bmp, b.tif.bmp and c.bmp listed, index 2 is the broken file, while -1, 3 and 1000 lie
    // outside the list.
    for (int index : {-1, 2, 3, 1000}) {
        EXPECT_TRUE(drawn([&](QPainter& p) {
                        catalogs.drawBarPictures(p, 100, 0, 400, 100, index, settings);
                    }).isEmpty())
            << index;
    }
}

TEST_F(CatalogTest, LineAndSeparatorGeometry)
{
    settings.lineFolder = dir + "/lines";
    writePicture(dir + "/lines/a.bmp", 50, 4, Qt::red);
    writePicture(dir + "/lines/b.bmp", 50, 4, Qt::blue);
    catalogs.buildStandard(PictureKind::Line, settings);

    settings.linePictureHeight = 5;
    EXPECT_EQ(drawn([&](QPainter& p) {
                  catalogs.drawLinePicture(p, 100, 40, 600, 70, 0, false, settings);
              }),
              QRect(100, 68, 500, 5)); // y = bottom - 5 / 2
    settings.linePictureHeight = 1;
    // A line height of 1 is expected to draw nothing.
    EXPECT_TRUE(drawn([&](QPainter& p) {
                    catalogs.drawLinePicture(p, 100, 40, 600, 70, 0, false, settings);
                }).isEmpty());

    settings.separatorHeight = 6;
    settings.separatorOverhangPercent = 50;
    EXPECT_EQ(drawn([&](QPainter& p) {
                  catalogs.drawLinePicture(p, 100, 40, 600, 70, 1, true, settings);
              }),
              QRect(50, 36, 600, 6)); // reaches half the left margin beyond each side
    settings.separatorHeight = 0;
    EXPECT_TRUE(drawn([&](QPainter& p) {
                    catalogs.drawLinePicture(p, 100, 40, 600, 70, 1, true, settings);
                }).isEmpty());

    // Absurd sizes draw without exhausting memory.
    settings.linePictureHeight = 2000000000;
    drawn([&](QPainter& p) { catalogs.drawLinePicture(p, 100, 40, 600, 70, 0, false, settings); });
}

TEST_F(CatalogTest, CommonModePicksOnceAndKeepsIt)
{
    settings.lineFolder = dir + "/lines";
    writePicture(dir + "/lines/a.bmp", 50, 4, Qt::red);
    writePicture(dir + "/lines/b.bmp", 50, 4, Qt::blue);
    catalogs.buildStandard(PictureKind::Line, settings);
    settings.useCommonLine = 1;
    // An index of -1 in common mode makes the first draw choose a picture and store its index.
    settings.commonLineIndex = -1;
    QImage surface;
    drawn([&](QPainter& p) { catalogs.drawLinePicture(p, 0, 0, 100, 10, 0, false, settings); },
          &surface);
    EXPECT_EQ(settings.commonLineIndex, 1); // the test's random source gives the last index
    EXPECT_EQ(surface.pixelColor(50, 9), QColor(Qt::blue));
    // Changing the random source afterwards must not change the stored choice.
    catalogs.setRandomSource([](int) { return 0; });
    drawn([&](QPainter& p) { catalogs.drawLinePicture(p, 0, 0, 100, 10, 0, false, settings); },
          &surface);
    EXPECT_EQ(settings.commonLineIndex, 1);
    EXPECT_EQ(surface.pixelColor(50, 9), QColor(Qt::blue));
}

TEST_F(CatalogTest, CacheDecodesOnceAndSeesChangedFiles)
{
    PictureCache& cache = catalogs.cache();
    const QString path = dir + "/p.bmp";
    writePicture(path, 8, 8, Qt::red);
    cache.beginPaint();
    // The second argument is passed as -1 in every lookup here.
    EXPECT_EQ(cache.picture(path, -1).pixelColor(1, 1), QColor(Qt::red));
    cache.beginPaint();
    EXPECT_EQ(cache.picture(path, -1).pixelColor(1, 1), QColor(Qt::red));
    // Two lookups across two paints of an unchanged file decode it only once.
    EXPECT_EQ(cache.decodeCount(), 1);

    // The pause and the different width make the rewritten file differ in time stamp and
    // dimensions from the first one.
    QThread::msleep(20);
    writePicture(path, 9, 8, Qt::green);
    cache.beginPaint();
    EXPECT_EQ(cache.picture(path, -1).pixelColor(1, 1), QColor(Qt::green));
    QFile::remove(path);
    cache.beginPaint();
    // Once the file is removed, the lookup yields a null image rather than the earlier picture.
    EXPECT_TRUE(cache.picture(path, -1).isNull());
}

} // namespace
