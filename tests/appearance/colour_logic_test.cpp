// Colour and decoration dialog logic: random colours, schemes, picture
// folders.

#include "appearance/ColourDialogLogic.h"
#include "appearance/DialogTestUtil.h"
#include "page/PageController.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderContext.h"
#include "support/RecordingDisplay.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::RecordingDisplay;
using lumora::test::touchFile;

namespace {

// Byte n of a colour, with n = 0 the lowest; for 0x00ABCDEF, channel 1 is 0xCD.
int channel(int colour, int n)
{
    return (colour >> (8 * n)) & 0xFF;
}

} // namespace

TEST(RandomColours, SameSecondSamePairAndNoChannelReaches255)
{
    // The pair depends only on the seed: equal seeds give equal pairs, and these two neighbouring
    // seeds give different backgrounds.
    EXPECT_EQ(randomColourPair(1700000000).bg, randomColourPair(1700000000).bg);
    EXPECT_EQ(randomColourPair(1700000000).text, randomColourPair(1700000000).text);
    EXPECT_NE(randomColourPair(1700000000).bg, randomColourPair(1700000001).bg);

    // Across 3000 seeds, every colour keeps its top byte zero and the largest channel seen is
    // exactly 254, so 254 is reached and 255 never is.
    int highest = 0;
    for (quint64 seed = 0; seed < 3000; ++seed) {
        const ColourPair p = randomColourPair(seed);
        for (int colour : {p.bg, p.text}) {
            ASSERT_EQ(colour & 0xFF000000, 0);
            for (int n = 0; n < 3; ++n)
                highest = std::max(highest, channel(colour, n));
        }
    }
    EXPECT_EQ(highest, 254);
}

TEST(Schemes, SelectionMatchesExactNameAndAlwaysEndsAlternation)
{
    ColourSchemes state;
    state.schemes = {{"Night", 1, 2}, {"night", 3, 4}, {"Night", 5, 6}};
    state.alternate = 1;
    // Names match with letter case, so "night" picks the second scheme and its 3 and 4.
    EXPECT_TRUE(selectScheme(state, "night"));
    EXPECT_EQ(state.bg, 3);
    EXPECT_EQ(state.text, 4);
    EXPECT_EQ(state.alternate, 0);

    state.alternate = 1;
    EXPECT_TRUE(selectScheme(state, "Night")); // the first of two equal names
    EXPECT_EQ(state.bg, 1);

    state.alternate = 1;
    // A miss returns false and leaves bg and text as they were, but still sets alternate to 0.
    EXPECT_FALSE(selectScheme(state, "gone"));
    EXPECT_EQ(state.bg, 1);
    EXPECT_EQ(state.text, 2);
    EXPECT_EQ(state.alternate, 0);
}

TEST(Schemes, DisplayOrderIgnoresCaseFirst)
{
    std::vector<ColourScheme> schemes = {
        {"beta", 0, 0}, {"Alpha", 0, 0}, {"alpha", 0, 0}, {"护眼", 0, 0}, {"Gamma", 0, 0}};
    // Names are ordered ignoring case first, so Alpha and alpha sit together before beta, with
    // Alpha ahead of alpha; the Chinese name comes after the Latin ones. sortedPosition gives the
    // place a name would take: "b" goes between Alpha and beta, at 1.
    EXPECT_EQ(sortedSchemeNames(schemes), QStringList({"Alpha", "alpha", "beta", "Gamma", "护眼"}));
    EXPECT_EQ(sortedPosition({"Alpha", "beta"}, "b"), 1);
}

TEST(Schemes, SavingAppendsReplacesOrLeavesAlone)
{
    ColourSchemes state;
    state.schemes = {{"Day", 10, 20}, {"Day", 30, 40}};
    state.bg = 111;
    state.text = 222;
    int asked = 0;
    auto yes = [&asked] {
        ++asked;
        return true;
    };
    auto no = [&asked] {
        ++asked;
        return false;
    };
    // The names as the dialog lists them, which saveScheme receives along with the name typed.
    const QStringList listed = sortedSchemeNames(state.schemes);

    // An empty name saves nothing and asks nothing.
    EXPECT_EQ(saveScheme(state, listed, "", yes), SaveSchemeResult::Unchanged);
    EXPECT_EQ(asked, 0);

    // An existing name asks once; a refusal leaves the scheme untouched.
    EXPECT_EQ(saveScheme(state, listed, "Day", no), SaveSchemeResult::Unchanged);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(state.schemes[0].Bg, 10);

    // Replacing writes the current bg and text (111, 222) into the first scheme of that name.
    EXPECT_EQ(saveScheme(state, listed, "Day", yes), SaveSchemeResult::Replaced);
    EXPECT_EQ(state.schemes[0].Bg, 111);
    EXPECT_EQ(state.schemes[0].Text, 222);
    EXPECT_EQ(state.schemes[1].Bg, 30); // only the first of that name
    EXPECT_EQ(state.schemes.size(), 2u);

    // A name differing only in letter case is a new scheme, asked nothing.
    EXPECT_EQ(saveScheme(state, listed, "day", yes), SaveSchemeResult::Appended);
    EXPECT_EQ(asked, 2);
    ASSERT_EQ(state.schemes.size(), 3u);
    EXPECT_EQ(state.schemes[2].Name, "day");
    EXPECT_EQ(state.schemes[2].Bg, 111);
}

TEST(Schemes, NamesWithMarkupCharactersSurviveSaveAndLoad)
{
    QTemporaryDir dir;
    const QString appDir = dir.path() + "/";
    QDir().mkpath(appDir + "control");
    ColourSchemes state;
    state.schemes = {{R"(<夜&"读">)", 0x102030, 0x405060}, {"a'b", 1, 2}};
    // Appends a third scheme with a markup-laden name and the state's current colours, so the file
    // round trip covers all three.
    saveScheme(state, sortedSchemeNames(state.schemes), "x<y & \"z\"", [] { return true; });
    ASSERT_TRUE(saveColourSchemes(appDir, state));

    ColourSchemes loaded;
    loadColourSchemes(appDir, loaded);
    ASSERT_EQ(loaded.schemes.size(), 3u);
    EXPECT_EQ(loaded.schemes[0].Name, R"(<夜&"读">)");
    EXPECT_EQ(loaded.schemes[0].Bg, 0x102030);
    EXPECT_EQ(loaded.schemes[1].Name, "a'b");
    EXPECT_EQ(loaded.schemes[2].Name, "x<y & \"z\"");
    EXPECT_TRUE(selectScheme(loaded, "x<y & \"z\""));
}

// ---- picture folders ------------------------------------------------------

class PictureFolders : public ::testing::Test {
protected:
    // Each test starts with default settings, redraws at 0 and one paragraph whose bar and line
    // indices are 4, so a later -1 or a single repaint can only come from the choice under test.
    void SetUp() override
    {
        appDir = dir.path() + "/";
        settings = ReaderSettings{};
        controller.setDisplay(&display);
        // One paragraph whose chosen pictures show whether bars and lines
        // were picked again.
        lumora::test::fillPage(controller.page(), "甲");
        paragraph()->barIndex = 4;
        paragraph()->linePictureIndex = 4;
        display.redraws = 0;
    }
    Chunk* paragraph() { return controller.page().body()->firstChild; }
    QString background() const { return controller.backgroundPicture(); }
    QString base(PictureKind kind) const { return pictureBaseFolder(appDir, kind); }
    bool choose(PictureKind kind, const QString& entry, std::optional<QString> browsed = {})
    {
        // Lists the kind's base folder as the dialog would and finds the entry's row (-1 when
        // absent) before choosing. The browse callback returns `browsed`, where std::nullopt plays
        // a cancelled browse.
        entries = pictureFolderEntries(base(kind));
        const int index = int(entries.indexOf(entry));
        return choosePictureFolder(
            kind, entries, index, base(kind), [browsed] { return browsed; }, settings, catalogs,
            controller);
    }

    QTemporaryDir dir;
    QString appDir;
    ReaderContext context;
    ReaderSettings& settings = context.settings;
    PictureCatalogs& catalogs = context.catalogs;
    PageController controller{context};
    RecordingDisplay display;
    // Refers to the display's counter, so it always shows the current redraw count.
    const int& repaints = display.redraws;
    QStringList entries;
};

TEST_F(PictureFolders, ListShowsNoneSubfoldersAndCustom)
{
    const QString bg = base(PictureKind::Background);
    // Without the base folder, only the two fixed entries remain.
    EXPECT_EQ(pictureFolderEntries(bg), QStringList({"无", "自定义"})); // missing folder
    touchFile(bg + "/山水/a.jpg");
    touchFile(bg + "/花鸟/b.jpg");
    touchFile(bg + "/loose.jpg");
    touchFile(bg + "/.cache/c.jpg");
    const QStringList list = pictureFolderEntries(bg);
    // Only visible subfolders are listed between 无 and 自定义: loose.jpg is a file and .cache is
    // hidden.
    EXPECT_EQ(list, QStringList({"无", "山水", "花鸟", "自定义"}));

    // The row of a folder directly inside the base; the base itself, another parent or a missing
    // folder gives -1.
    EXPECT_EQ(pictureFolderSelection(list, bg + "/花鸟", bg), 2);
    EXPECT_EQ(pictureFolderSelection(list, bg + "/", bg), -1); // the base folder itself
    EXPECT_EQ(pictureFolderSelection(list, "/elsewhere/花鸟", bg), -1);
    EXPECT_EQ(pictureFolderSelection(list, bg + "/gone", bg), -1);
}

TEST_F(PictureFolders, BackgroundSetTakesItsPicturesAndShowsTheFirst)
{
    const QString bg = base(PictureKind::Background);
    touchFile(bg + "/山水/a.jpg");
    touchFile(bg + "/山水/b.bmp");
    touchFile(bg + "/山水/notes.txt");
    touchFile(bg + "/山水/sub/c.jpg");
    // Set to 5 so the test can see choosing a set reset it to 0.
    settings.backgroundIndex = 5;
    ASSERT_TRUE(choose(PictureKind::Background, "山水"));
    EXPECT_EQ(settings.backgroundFolder, bg + "/山水");
    // Only pictures directly in the folder count: notes.txt and sub/c.jpg are left out, and the
    // first picture is shown.
    EXPECT_EQ(catalogs.entries(PictureKind::Background), QStringList({"a.jpg", "b.bmp"}));
    EXPECT_EQ(settings.backgroundCount, 2);
    EXPECT_EQ(settings.backgroundIndex, 0);
    EXPECT_EQ(background(), bg + "/山水/a.jpg");
    EXPECT_EQ(repaints, 1);

    // "无" names a folder that does not exist: no pictures, none shown.
    ASSERT_TRUE(choose(PictureKind::Background, "无"));
    EXPECT_EQ(settings.backgroundFolder, bg + "/无");
    EXPECT_EQ(settings.backgroundCount, 0);
    EXPECT_TRUE(background().isEmpty());
    // Stored settings keep the folder relative to the base, here just 无.
    EXPECT_EQ(folderToStored(appDir, PictureKind::Background, settings.backgroundFolder), "无");
}

TEST_F(PictureFolders, CustomFolderKeepsOnlyPictureNamesAndCancelChangesNothing)
{
    const QString custom = dir.path() + "/mine";
    for (const char* n : {"a.JPG", "b.jpg", "c.jpg.bak", "d.bmp", "e.tif", "f.png"})
        touchFile(custom + "/" + n);
    settings.backgroundFolder = "/before";
    // A cancelled browse returns false and changes nothing: the folder stays, no background is set
    // and nothing repaints.
    EXPECT_FALSE(choose(PictureKind::Background, "自定义", std::nullopt));
    EXPECT_EQ(settings.backgroundFolder, "/before");
    EXPECT_EQ(background(), QString()); // never set
    EXPECT_EQ(repaints, 0);

    ASSERT_TRUE(choose(PictureKind::Background, "自定义", custom));
    EXPECT_EQ(settings.backgroundFolder, custom);
    // The expected list keeps b.jpg, c.jpg.bak, d.bmp and e.tif and leaves out a.JPG and f.png;
    // b.jpg becomes the shown background.
    EXPECT_EQ(catalogs.entries(PictureKind::Background),
              QStringList({"b.jpg", "c.jpg.bak", "d.bmp", "e.tif"}));
    EXPECT_EQ(settings.backgroundCount, 4);
    EXPECT_EQ(background(), custom + "/b.jpg");

    // The same folder as a named set lists the same pictures.
    QDir().mkpath(base(PictureKind::Line));
    // Moving the same folder under the line base lists the same pictures, and choosing a line set
    // resets the paragraph's line index to -1.
    QDir().rename(custom, base(PictureKind::Line) + "/mine");
    ASSERT_TRUE(choose(PictureKind::Line, "mine"));
    EXPECT_EQ(catalogs.entries(PictureKind::Line),
              QStringList({"b.jpg", "c.jpg.bak", "d.bmp", "e.tif"}));
    EXPECT_EQ(paragraph()->linePictureIndex, -1);
}

TEST_F(PictureFolders, CustomFolderListsTheSamePicturesAfterARestart)
{
    // Pictures among other files; the third picture is chosen, the settings
    // written at exit and read again at the next start.
    const QString custom = dir.path() + "/mine";
    for (const char* n : {"Thumbs.db", "a.jpg", "b.txt", "c.bmp", "d.jpg", "readme"})
        touchFile(custom + "/" + n);
    QDir().mkpath(appDir + "control");
    for (PictureKind kind : {PictureKind::Background, PictureKind::Bar, PictureKind::Line})
        ASSERT_TRUE(choose(kind, "自定义", custom));
    settings.backgroundIndex = 2;
    // The pictures are a.jpg, c.bmp and d.jpg, so index 2 is d.jpg.
    const QString chosen = catalogs.backgroundPath(settings, settings.backgroundIndex);
    EXPECT_EQ(chosen, custom + "/d.jpg");
    ASSERT_TRUE(saveReaderSettings(appDir, settings, "1.0"));

    ReaderSettings next;
    ViewTextSettings view;
    PictureCatalogs catalogsNext;
    ASSERT_TRUE(loadReaderSettings(appDir, next, view, catalogsNext));
    for (PictureKind kind : {PictureKind::Background, PictureKind::Bar, PictureKind::Line})
        EXPECT_EQ(catalogsNext.entries(kind), catalogs.entries(kind));
    // Count and index come back from the settings file, and the same index names the same picture.
    EXPECT_EQ(next.backgroundCount, 3);
    EXPECT_EQ(next.backgroundIndex, 2);
    EXPECT_EQ(catalogsNext.backgroundPath(next, next.backgroundIndex), chosen);
}

TEST_F(PictureFolders, BarSetWithLeftFolderUsesOnlyItsPictures)
{
    const QString bars = base(PictureKind::Bar);
    // A set with an L subfolder takes its bar pictures from L only; top.bmp beside it is ignored
    // and the set counts as paired.
    touchFile(bars + "/对称/L/a.bmp");
    touchFile(bars + "/对称/R/a.bmp");
    touchFile(bars + "/对称/top.bmp");
    ASSERT_TRUE(choose(PictureKind::Bar, "对称"));
    EXPECT_EQ(catalogs.entries(PictureKind::Bar), QStringList({"a.bmp"}));
    EXPECT_TRUE(catalogs.barsPaired());
    EXPECT_EQ(paragraph()->barIndex, -1);
    EXPECT_EQ(background(), QString()); // never set
}

TEST_F(PictureFolders, UnlistableFolderGivesEmptyCatalog)
{
    const QString lines = base(PictureKind::Line);
    touchFile(lines + "/locked/a.jpg");
    // Built while the folder is still readable, so the catalog holds one picture before access is
    // taken away.
    catalogs.buildBrowsed(PictureKind::Line, lines + "/locked", settings);
    ASSERT_EQ(catalogs.size(PictureKind::Line), 1);
    QFile::setPermissions(lines + "/locked", QFileDevice::Permissions());
    // Removing permissions may not block a privileged user, so the empty-catalog check only runs
    // when the folder really became unreadable.
    const bool stillReadable = QDir(lines + "/locked").isReadable(); // e.g. running as root
    const bool chosen = choose(PictureKind::Line, "locked");
    // Owner permissions come back before any assertion, so a failing check does not leave a folder
    // the temporary directory cannot delete.
    QFile::setPermissions(lines + "/locked",
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(paragraph()->linePictureIndex, -1);
    // Set back to 4 so choosing 无 must reset it again.
    paragraph()->linePictureIndex = 4;
    if (!stillReadable) {
        EXPECT_EQ(catalogs.size(PictureKind::Line), 0);
    }
    EXPECT_EQ(settings.lineFolder, lines + "/locked");

    ASSERT_TRUE(choose(PictureKind::Line, "无"));
    EXPECT_EQ(catalogs.size(PictureKind::Line), 0);
    EXPECT_EQ(paragraph()->linePictureIndex, -1);
}
