// The reader's places: kept per page across a save and a load, following
// renames and moves, dropped with deleted pages, and a damaged file costing
// nothing but the places.
#include "LibraryFixture.h"
#include "library/ReadingPlaces.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Gives each test a fresh library folder and a ReadingPlaces bound to its root and to the places
// file under control; places is declared after lib so that lib already exists when places is built
// from it.
class Places : public testing::Test {
protected:
    QString file() const { return lib.appDir() + QStringLiteral("control/ReadingPlaces.txt"); }
    QString page(const char* relative) const
    {
        return lib.root() + u'/' + QString::fromUtf8(relative);
    }
    // Builds a second instance from the same file, so a test sees only what was written to disk.
    ReadingPlaces reload()
    {
        ReadingPlaces again(lib.root(), file());
        again.load();
        return again;
    }

    test::LibraryFolder lib;
    ReadingPlaces places{lib.root(), file()};
};

TEST_F(Places, SurviveSaveAndLoad)
{
    // load returns false when the file is absent.
    EXPECT_FALSE(places.load()); // no file yet: every page at the top
    places.setPlace(page("红楼梦/0001_第一回.xml"), 1234);
    places.setPlace(page("红楼梦/0002_第二回.xml"), 7);
    places.setPlace(page("单篇.xml"), 99);
    places.setOpenPage(page("红楼梦/0002_第二回.xml"));
    ASSERT_TRUE(places.save());
    EXPECT_FALSE(places.isDirty());

    ReadingPlaces again = reload();
    EXPECT_EQ(again.placeOf(page("红楼梦/0001_第一回.xml")), 1234);
    EXPECT_EQ(again.placeOf(QStringLiteral("红楼梦/0002_第二回.xml")), 7); // relative works too
    EXPECT_EQ(again.placeOf(page("单篇.xml")), 99);
    // A page that was never given a place reads as 0.
    EXPECT_EQ(again.placeOf(page("红楼梦/0003_第三回.xml")), 0);
    EXPECT_EQ(again.openPage(), page("红楼梦/0002_第二回.xml"));

    // Back at the top: the page is forgotten, not kept at 0.
    again.setPlace(page("单篇.xml"), 0);
    EXPECT_TRUE(again.isDirty());
    ASSERT_TRUE(again.save());
    // Setting a place to 0 removed that entry, so only two of the three pages come back.
    EXPECT_EQ(reload().size(), 2);
}

// After a save, setting the same place and an empty open page again is no change, so the next save
// writes no file and the deleted file stays gone.
TEST_F(Places, NothingChangedWritesNothing)
{
    places.setPlace(page("a/1.xml"), 5);
    ASSERT_TRUE(places.save());
    QFile::remove(file());
    places.setPlace(page("a/1.xml"), 5);
    places.setOpenPage(QString());
    // A save with nothing to write still reports success.
    EXPECT_TRUE(places.save());
    EXPECT_FALSE(QFile::exists(file()));
}

TEST_F(Places, FollowRenamesAndMoves)
{
    places.setPlace(page("书/卷一/0001_a.xml"), 10);
    places.setPlace(page("书/卷一/0002_b.xml"), 20);
    places.setPlace(page("书/卷一二/0001_c.xml"), 30); // a sibling whose name starts alike
    places.setOpenPage(page("书/卷一/0002_b.xml"));

    // moved rewrites every place under the old folder, and the open page too; 卷一二 keeps its place,
    // so a match needs a whole path component, not just a string prefix.
    places.moved(page("书/卷一"), page("书/第一卷"));
    EXPECT_EQ(places.placeOf(page("书/第一卷/0001_a.xml")), 10);
    EXPECT_EQ(places.placeOf(page("书/第一卷/0002_b.xml")), 20);
    EXPECT_EQ(places.placeOf(page("书/卷一/0001_a.xml")), 0);
    EXPECT_EQ(places.placeOf(page("书/卷一二/0001_c.xml")), 30);
    EXPECT_EQ(places.openPage(), page("书/第一卷/0002_b.xml"));

    // moved also works on a single page.
    places.moved(page("书/第一卷/0001_a.xml"), page("书/第一卷/0001_甲.xml"));
    EXPECT_EQ(places.placeOf(page("书/第一卷/0001_甲.xml")), 10);
    ASSERT_TRUE(places.save());
    EXPECT_EQ(reload().placeOf(page("书/第一卷/0001_甲.xml")), 10);
}

TEST_F(Places, DeletedPagesAndFoldersDropTheirPlaces)
{
    places.setPlace(page("书/0001_a.xml"), 10);
    places.setPlace(page("书/0002_b.xml"), 20);
    places.setPlace(page("书二/0001_a.xml"), 30);
    places.setOpenPage(page("书/0002_b.xml"));

    // Removing one page leaves its sibling's place alone.
    places.removed(page("书/0001_a.xml"));
    EXPECT_EQ(places.placeOf(page("书/0001_a.xml")), 0);
    EXPECT_EQ(places.placeOf(page("书/0002_b.xml")), 20);

    // Removing a folder drops every page under it and clears the open page that lay inside; 书二 is
    // untouched though its name starts with 书.
    places.removed(page("书"));
    EXPECT_EQ(places.placeOf(page("书/0002_b.xml")), 0);
    EXPECT_EQ(places.placeOf(page("书二/0001_a.xml")), 30);
    EXPECT_TRUE(places.openPage().isEmpty());
}

TEST_F(Places, DamagedFileMeansStartAtTheTop)
{
    // Each case writes raw bytes to the places file and counts the places read back; only a file
    // that opens with the header line is read at all.
    const struct {
        const char* name;
        QByteArray bytes;
        qsizetype kept; // places read back
    } cases[] = {
        {"empty", "", 0},
        {"not ours", "offset\tpage\n12\ta.xml\n", 0},
        {"binary", QByteArray("\x00\xff\xfe\x01", 4), 0},
        {"bad lines skipped",
         "Lumora reading places 1\n"
         "12\ta.xml\n"         // kept
         "x\tb.xml\n"          // no number
         "-5\tc.xml\n"         // negative
         "17\n"                // no page
         "9\t../outside.xml\n" // leads out of the library
         "9\t/etc/passwd\n"    // absolute
         "33\td/e.xml",        // no final newline
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDir().mkpath(lib.appDir() + QStringLiteral("control"));
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        ReadingPlaces read(lib.root(), file());
        read.load();
        EXPECT_EQ(read.size(), c.kept);
        // a.xml is the first good line of the only case that keeps anything, so its place is 12
        // there and 0 elsewhere.
        EXPECT_EQ(read.placeOf(page("a.xml")), c.kept ? 12 : 0);
    }
}

TEST_F(Places, PathsOutsideTheLibraryAreIgnored)
{
    // Neither path lies under the library root followed by a separator, so both are refused and
    // nothing is marked dirty.
    places.setPlace(lib.appDir() + QStringLiteral("elsewhere.xml"), 5);
    places.setPlace(lib.root() + QStringLiteral("x/a.xml"), 5); // a sibling folder "书籍库x"
    EXPECT_EQ(places.size(), 0);
    EXPECT_FALSE(places.isDirty());
}

} // namespace

// The third tab-separated field is an optional time, and lines without one still load.
TEST(ReadingPlacesFormat, FilesWithoutTimesStillRead)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/ReadingPlaces.txt");
    ASSERT_TRUE(writeFileAtomically(
        file,
        "Lumora reading places 1\nopen\t书/1.xml\n42\t书/1.xml\n7\t书/2.xml\t1700000000000\n"));
    ReadingPlaces places(dir.path(), file);
    ASSERT_TRUE(places.load());
    EXPECT_EQ(places.placeOf(QStringLiteral("书/1.xml")), 42);
    EXPECT_EQ(places.placeOf(QStringLiteral("书/2.xml")), 7);
    // A place without a time is older than any with one.
    const QByteArray merged = ReadingPlaces::merge("Lumora reading places 1\n42\t书/1.xml\n",
                                                   "Lumora reading places 1\n9\t书/1.xml\t5\n");
    // merge keeps, for each page, the entry with the later time, so the timed 9 wins over the
    // untimed 42.
    EXPECT_EQ(merged, "Lumora reading places 1\n9\t书/1.xml\t5\n");
}
