/*
 * Runs loadReaderSettings, saveReaderSettings and writeTextSettings end to end on a temporary
 * application folder with a control subfolder. The tests cover initial values when no file exists,
 * file defaults for missing or blank keys, and lenient number parsing with bounds. They also cover
 * picture folders stored relative to each kind's base folder, how the background catalog and
 * picture are chosen, and saves that keep unrelated content. Failure cases include a missing
 * control folder, an unreadable file, garbage files and the shipped default control folder.
 * Loading returns false only when there is no file, and then leaves the struct's initial values
 * untouched.
 */
#include "SettingsTestUtil.h"
#include "platform/IniFile.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderSettings.h"
#include "support/FilesBelow.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumora;
using lumora::test::writePicture;

namespace {

class SettingsTest : public lumora::test::AppFolderTest {
protected:
    // Fills the fixture's settings, text view and catalogs from the fixture's folder.
    bool load() { return loadReaderSettings(app, settings, view, catalogs); }

    ReaderSettings settings;
    ViewTextSettings view;
    PictureCatalogs catalogs;
};

TEST_F(SettingsTest, NoFileKeepsInitialValuesAndSaveWritesThem)
{
    writePicture(pictureBaseFolder(app, PictureKind::Line) + "/a.bmp", 10, 2, Qt::red);
    // Without a file, load reports false, and the struct values (text size 28, separator 5) differ
    // from the file defaults seen in the next test.
    EXPECT_FALSE(load());
    EXPECT_EQ(view.textSize, 28);
    EXPECT_TRUE(view.fontName.isEmpty());
    EXPECT_TRUE(view.backgroundPicture.isEmpty());
    // The catalogs stay empty even though a line picture exists in the base folder.
    EXPECT_EQ(catalogs.size(PictureKind::Line), 0); // nothing is built without a file
    EXPECT_EQ(settings.randomLineScope, 2);
    EXPECT_EQ(settings.separatorHeight, 5);

    // An empty version string is written as an empty Version value.
    ASSERT_TRUE(saveReaderSettings(app, settings, QString()));
    EXPECT_EQ(stored(u"Version", u"Version"), "");
    EXPECT_EQ(stored(u"Background", u"Background"), "");
    EXPECT_EQ(stored(u"Background", u"verticalDir"), "");
    EXPECT_EQ(stored(u"Background", u"Index"), "0");
    EXPECT_EQ(stored(u"Background", u"Count"), "0");
    const std::pair<const char16_t*, const char*> color[] = {
        {u"bLineMode", "0"}, {u"nLineMode", "1"},        {u"bPramMode", "0"},
        {u"nPramMode", "1"}, {u"bVerticalMode", "0"},    {u"nVerticalMode", "1"},
        {u"nPramLen", "6"},  {u"nPramWidth", "5"},       {u"nHorize", "3"},
        {u"nVertical", "0"}, {u"nVerticalWidth", "200"}, {u"nSelect", "2"},
    };
    for (const auto& [key, value] : color)
        EXPECT_EQ(stored(u"Color", key), value) << QString::fromUtf16(key).toStdString();
    EXPECT_EQ(stored(u"Page", u"nPageWidth"), "1000");
}

TEST_F(SettingsTest, MissingAndEmptyKeysTakeTheFileDefaults)
{
    writeIni("[Page]\nnPageWidth=800\n");
    ASSERT_TRUE(load());
    // A file that lacks these keys gives 22 and 3 rather than the struct's initial 28 and 5.
    EXPECT_EQ(view.textSize, 22);
    EXPECT_EQ(view.rowSpacing, 0);
    // A missing FontName reads as the text "0", which is not the word that means the default font.
    EXPECT_EQ(view.fontName, "0"); // a missing key is the face "0", not the default font
    EXPECT_EQ(settings.randomLineScope, 0);
    EXPECT_EQ(settings.separatorHeight, 3);
    EXPECT_EQ(settings.separatorOverhangPercent, 0);
    EXPECT_EQ(settings.barInsetPercent, 3);
    EXPECT_EQ(settings.commonLineIndex, 1);
    EXPECT_EQ(settings.pageWidth, 800);
    // Against 900, limitPageWidth turns 800 into 700, and the save stores the limited value.
    settings.pageWidth = limitPageWidth(settings.pageWidth, 900);
    EXPECT_EQ(settings.pageWidth, 700);
    ASSERT_TRUE(saveReaderSettings(app, settings, "2.0"));
    EXPECT_EQ(stored(u"Page", u"nPageWidth"), "700");
    EXPECT_EQ(stored(u"Version", u"Version"), "2.0");

    // Empty and blank values also take the defaults: nHorize gives 3, nVerticalWidth 200,
    // nLineMode 1 and nPageWidth 1000.
    writeIni("[Color]\nnHorize=\nnVerticalWidth=\nnLineMode= \n[Page]\nnPageWidth=\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(settings.linePictureHeight, 3);
    EXPECT_EQ(settings.pairedBarMaxWidth, 200);
    EXPECT_EQ(settings.commonLineIndex, 1);
    EXPECT_EQ(settings.pageWidth, 1000);
}

TEST_F(SettingsTest, PageWidthBelowTheNarrowestPageFallsBackToTheDefault)
{
    // Values below 400, text that is not a number, and a negative value too large for an int all
    // fall back to 1000.
    const std::pair<const char*, int> cases[] = {
        {"0", 1000},  {"-300", 1000}, {"1", 1000},       {"399", 1000},
        {"400", 400}, {"1500", 1500}, {"garbage", 1000}, {"-99999999999", 1000},
    };
    for (const auto& [value, expected] : cases) {
        writeIni(QByteArray("[Page]\nnPageWidth=") + value + "\n");
        ASSERT_TRUE(load());
        EXPECT_EQ(settings.pageWidth, expected) << value;
    }
    // What Save writes back is the usable width, not the hand-edited one.
    writeIni("[Page]\nnPageWidth=0\n");
    ASSERT_TRUE(load());
    // Saving writes the corrected 1000, not the 0 found in the file.
    ASSERT_TRUE(saveReaderSettings(app, settings, QString()));
    EXPECT_EQ(stored(u"Page", u"nPageWidth"), "1000");
}

TEST_F(SettingsTest, ValuesAreReadWithLeadingDigitsAndAbsurdTextSettingsFallBack)
{
    writeIni("[Color]\nnHorize= 7px\nnVertical=-20\nnLineMode=abc\nnVerticalWidth=99999999999\n"
             "[Size]\nTextSize=-4\n[Distance]\nRow=-3\nPram=12\n");
    ASSERT_TRUE(load());
    // " 7px" reads as 7: leading spaces are skipped and trailing text is ignored.
    EXPECT_EQ(settings.linePictureHeight, 7);
    EXPECT_EQ(settings.barInsetPercent, -20);
    // "abc" reads as 0 here, unlike a blank value, which took the default of 1.
    EXPECT_EQ(settings.commonLineIndex, 0);
    // A number too large for an int reads as INT_MAX, since this key has no bound.
    EXPECT_EQ(settings.pairedBarMaxWidth, INT_MAX);
    // Text size -4 falls back to 22 and row -3 to 0, while paragraph 12 is kept.
    EXPECT_EQ(view.textSize, 22);
    EXPECT_EQ(view.rowSpacing, 0);
    EXPECT_EQ(view.paraSpacing, 12);
}

TEST_F(SettingsTest, FontNameDefaultWordAndLength)
{
    writeIni("[FontName]\nFontName=默认\n");
    ASSERT_TRUE(load());
    // The stored word 默认 means the default font and reads as an empty name.
    EXPECT_TRUE(view.fontName.isEmpty());
    writeIni("[FontName]\nFontName=" + QByteArray(150, 'F') + "\n");
    ASSERT_TRUE(load());
    // A 150-character name is cut to 99 characters.
    EXPECT_EQ(view.fontName.size(), 99);
}

TEST_F(SettingsTest, FolderValuesRoundTrip)
{
    const QString base = pictureBaseFolder(app, PictureKind::Background);
    struct Case {
        QString stored, folder;
    };
    // A stored empty value means the kind's base folder with a trailing slash, a plain name means
    // a folder under it, and absolute paths stay as they are.
    const Case cases[] = {
        {"", base + "/"},
        {"夜色", base + "/夜色"},
        {"/mnt/pictures/sky", "/mnt/pictures/sky"},
        {app + "control/IMG/背景x/a", app + "control/IMG/背景x/a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(folderFromStored(app, PictureKind::Background, c.stored), c.folder);
        EXPECT_EQ(folderToStored(app, PictureKind::Background, c.folder), c.stored);
    }
    // The base comparison is exact: another kind's base is a full path.
    EXPECT_EQ(folderToStored(app, PictureKind::Bar, base + "/夜色"), base + "/夜色");

    writeIni("[Background]\nBackground=夜色\nverticalDir=/opt/bars\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(settings.backgroundFolder, base + "/夜色");
    EXPECT_EQ(settings.barFolder, "/opt/bars");
    // A missing lineDir gives the Line base folder, which is saved back as an empty value.
    EXPECT_EQ(settings.lineFolder, pictureBaseFolder(app, PictureKind::Line) + "/");
    ASSERT_TRUE(saveReaderSettings(app, settings, {}));
    EXPECT_EQ(stored(u"Background", u"Background"), "夜色");
    EXPECT_EQ(stored(u"Background", u"verticalDir"), "/opt/bars");
    EXPECT_EQ(stored(u"Background", u"lineDir"), "");
}

TEST_F(SettingsTest, BackgroundCatalogIndexAndPicture)
{
    const QString sky = pictureBaseFolder(app, PictureKind::Background) + "/sky";
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        writePicture(sky + "/" + name, 4, 4, Qt::blue);

    // Count 0: the catalog stays empty although the folder has pictures.
    writeIni("[Background]\nBackground=sky\nCount=0\nIndex=1\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(catalogs.size(PictureKind::Background), 0);
    EXPECT_TRUE(view.backgroundPicture.isEmpty());

    // Count is replaced by what is found; Img "0" (missing) is no file.
    writeIni("[Background]\nBackground=sky\nCount=1\nIndex=1\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(settings.backgroundCount, 3);
    EXPECT_EQ(view.backgroundPicture, sky + "/b.jpg");

    // An Index beyond the catalog shows the first picture and is saved as 0.
    writeIni("[Background]\nBackground=sky\nCount=9\nIndex=7\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(settings.backgroundIndex, 0);
    EXPECT_EQ(view.backgroundPicture, sky + "/a.jpg");
    writeIni("[Background]\nBackground=sky\nCount=9\nIndex=-2\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(settings.backgroundIndex, 0);

    // An existing Img file wins over the catalog.
    const QString own = app + "own.bmp";
    writePicture(own, 4, 4, Qt::green);
    // An existing Img file is used instead of the catalog picture; a missing one falls back to the
    // catalog's c.jpg at Index 2.
    writeIni(("[Background]\nBackground=sky\nCount=3\nIndex=2\n[Img]\nImg=" + own + "\n").toUtf8());
    ASSERT_TRUE(load());
    EXPECT_EQ(view.backgroundPicture, own);
    writeIni("[Background]\nBackground=sky\nCount=3\nIndex=2\n[Img]\nImg=/no/such.jpg\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(view.backgroundPicture, sky + "/c.jpg");
}

TEST_F(SettingsTest, SaveKeepsOtherSectionsAndReadsServer)
{
    // The leading comment, the Update and Size sections and the unrelated Mine section must all
    // survive a save.
    writeIni("; reader settings\n[Update]\nServer=http://books.example\n[Size]\nTextSize=30\n"
             "[Mine]\nkeep=yes\n");
    ASSERT_TRUE(load());
    EXPECT_EQ(settings.updateServer, "http://books.example");
    settings.linePictureHeight = 9;
    ASSERT_TRUE(saveReaderSettings(app, settings, "1.0"));
    EXPECT_EQ(stored(u"Mine", u"keep"), "yes");
    EXPECT_EQ(stored(u"Update", u"Server"), "http://books.example");
    EXPECT_EQ(stored(u"Size", u"TextSize"), "30");
    // nHorize is written from linePictureHeight.
    EXPECT_EQ(stored(u"Color", u"nHorize"), "9");
    EXPECT_TRUE(IniFile::load(settingsFilePath(app)).toBytes().startsWith("; reader settings"));
}

TEST_F(SettingsTest, SaveWithoutControlFolderFailsQuietly)
{
    QDir(app + "control").removeRecursively();
    // With no control folder, the save fails without creating one or the file.
    EXPECT_FALSE(saveReaderSettings(app, settings, {}));
    EXPECT_FALSE(QFile::exists(settingsFilePath(app)));
}

TEST_F(SettingsTest, AnUnreadableFileIsNeverReplaced)
{
    // Root can read the file despite cleared permissions, so the test would not exercise the
    // failure.
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    writeIni("[Update]\nServer=http://books.example\n[Size]\nTextSize=30\n");
    const QString path = settingsFilePath(app);
    const QByteArray before = IniFile::load(path).toBytes();
    QFile::setPermissions(path, QFileDevice::Permissions());
    EXPECT_FALSE(saveReaderSettings(app, settings, "1.0"));
    EXPECT_FALSE(writeTextSettings(app, {20, 1, 1, QString()}));
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Both writes refused, and the file's content is unchanged once it can be read again.
    EXPECT_EQ(IniFile::load(path).toBytes(), before);
}

TEST_F(SettingsTest, InstalledVersionAndTextSettings)
{
    // With no file there is no installed version; a file without a Version key reads as "1.0".
    EXPECT_EQ(readInstalledVersion(app), std::nullopt);
    writeIni("[Color]\nnHorize=5\n");
    EXPECT_EQ(readInstalledVersion(app), QString("1.0"));

    ASSERT_TRUE(writeTextSettings(app, {30, 4, 8, QString()}));
    EXPECT_EQ(stored(u"Size", u"TextSize"), "30");
    EXPECT_EQ(stored(u"Distance", u"Row"), "4");
    EXPECT_EQ(stored(u"Distance", u"Pram"), "8");
    // An empty font name is not written, and the helper reports the key as "<missing>".
    EXPECT_EQ(stored(u"FontName", u"FontName"), "<missing>");
    // Writing the text settings leaves the Color section in place.
    EXPECT_EQ(stored(u"Color", u"nHorize"), "5");
    ASSERT_TRUE(writeTextSettings(app, {30, 4, 8, "默认"}));
    EXPECT_EQ(stored(u"FontName", u"FontName"), "默认");
}

TEST(SettingsFile, GarbageFilesNeverBreakLoading)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + u'/';
    QDir().mkpath(app + "control");
    // The inputs are an empty file, stray bytes, an unclosed section header, extreme Count and
    // Index values, thousands of empty lines and a UTF-16 file. Each must still load, with text
    // size at least 1 and a non-negative background index.
    const QByteArray files[] = {
        "",
        "\xFF\xFE",
        "[Background",
        "[Background]\nCount=2147483647\nIndex=2147483647\nBackground=\n",
        QByteArray(5000, '\n'),
        QByteArray("\xFF\xFE[\0S\0i\0z\0e\0]\0\n\0T\0e\0x\0t\0S\0i\0z\0e\0=\0"
                   "3\0",
                   36),
    };
    for (const QByteArray& bytes : files) {
        QFile f(settingsFilePath(app));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ReaderSettings settings;
        ViewTextSettings view;
        PictureCatalogs catalogs;
        EXPECT_TRUE(loadReaderSettings(app, settings, view, catalogs));
        EXPECT_GE(view.textSize, 1);
        EXPECT_GE(settings.backgroundIndex, 0);
    }
}

} // namespace

namespace {

using test::copyTree;

TEST(DefaultControlFolder, FirstStartIsDecorated)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + u'/';
    // Starts from the control folder shipped in the source tree, as on a first start.
    copyTree(QStringLiteral(LUMORA_SOURCE_DIR "/res/control"), app + "control");
    ReaderSettings settings;
    ViewTextSettings view;
    PictureCatalogs catalogs;
    ASSERT_TRUE(loadReaderSettings(app, settings, view, catalogs));
    EXPECT_GE(catalogs.size(PictureKind::Background), 2);
    EXPECT_GE(catalogs.size(PictureKind::Bar), 2);
    EXPECT_TRUE(catalogs.barsPaired());
    EXPECT_GE(catalogs.size(PictureKind::Line), 2);
    EXPECT_FALSE(QImage(view.backgroundPicture).isNull()) << view.backgroundPicture.toStdString();
    EXPECT_TRUE(view.fontName.isEmpty());
    EXPECT_TRUE(settings.updateServer.isEmpty());
    // Two further subfolders of the shipped pictures must each list at least two bar pictures.
    for (const QString& kind : {QStringLiteral("竖栏/竹节"), QStringLiteral("行线/花边")}) {
        settings.barFolder = app + "control/IMG/" + kind;
        catalogs.buildStandard(PictureKind::Bar, settings);
        EXPECT_GE(catalogs.size(PictureKind::Bar), 2) << kind.toStdString();
    }
}

} // namespace

TEST_F(SettingsTest, ReadingModeIsRemembered)
{
    struct Case {
        QByteArray file;
        bool expected;
    };
    // Reading is the default: no key or an empty one; 0 edits, anything
    // else reads.
    const Case cases[] = {{"[Page]\n", true},
                          {"[Page]\nbReadMode=\n", true},
                          {"[Page]\nbReadMode=0\n", false},
                          {"[Page]\nbReadMode=1\n", true},
                          {"[Page]\nbReadMode=7\n", true}};
    for (const Case& c : cases) {
        writeIni(c.file);
        // Resetting the settings before each case keeps an earlier case's mode from carrying over.
        settings = ReaderSettings{};
        ASSERT_TRUE(load());
        EXPECT_EQ(settings.readingMode, c.expected) << c.file.toStdString();
    }
    settings.readingMode = true;
    ASSERT_TRUE(saveReaderSettings(app, settings, "1.0"));
    // Reading mode is stored as "1" and loads back as true.
    EXPECT_EQ(stored(u"Page", u"bReadMode"), "1");
    ReaderSettings next;
    ASSERT_TRUE(loadReaderSettings(app, next, view, catalogs));
    EXPECT_TRUE(next.readingMode);
}
