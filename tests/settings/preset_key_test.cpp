/*
 * Checks the preset-key table returned by presetKeys() against the settings file that
 * loadReaderSettings, saveReaderSettings and writeTextSettings use. The first test requires a case
 * for every table key and no extra cases. It writes each value, loads it, and expects the two
 * writes to store it back unchanged under the same name, except the read-only Img and Update keys.
 * The second fixes the exact bytes and key order each write produces in a new file. The third
 * shows bounds being applied at load time. The tests use the AppFolderTest helpers app, writeIni
 * and fileBytes.
 */
#include "SettingsTestUtil.h"
#include "platform/IniFile.h"
#include "settings/PictureCatalogs.h"
#include "settings/PresetKey.h"
#include "settings/ReaderSettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::writePicture;

namespace {

class PresetKeyTest : public lumora::test::AppFolderTest {};

// Every stored key with a value unlike its default: read, then written back
// by its own write, each must come out as it went in, under the same name.
TEST_F(PresetKeyTest, EveryKeyRoundTripsThroughLoadAndItsWrite)
{
    // Nine background pictures make Index 7 valid and make the listed count equal the stored Count
    // of 9, so both survive the round trip.
    const QString sky = pictureBaseFolder(app, PictureKind::Background) + "/sky";
    for (int i = 0; i < 9; ++i)
        writePicture(sky + QString("/%1.bmp").arg(i), 2, 2, Qt::blue);
    // Img wins only when it names an existing file, so the test creates one.
    const QString own = app + "own.bmp";
    writePicture(own, 2, 2, Qt::green);

    struct Case {
        const char16_t* section;
        const char16_t* key;
        QString text;
    };
    // Each value differs from the key's default, so a write that fell back to a default would fail
    // the comparison.
    const Case cases[] = {
        {u"Version", u"Version", "3.1"},
        {u"Background", u"Background", "sky"},
        {u"Background", u"verticalDir", "竹节"},
        {u"Background", u"lineDir", "/opt/lines"},
        {u"Background", u"Index", "7"},
        {u"Background", u"Count", "9"}, // the catalog's size: listing replaces it
        {u"Color", u"bLineMode", "1"},
        {u"Color", u"nLineMode", "4"},
        {u"Color", u"bPramMode", "1"},
        {u"Color", u"nPramMode", "-1"},
        {u"Color", u"bVerticalMode", "2"},
        {u"Color", u"nVerticalMode", "5"},
        {u"Color", u"nPramLen", "12"},
        {u"Color", u"nPramWidth", "7"},
        {u"Color", u"nHorize", "9"},
        {u"Color", u"nVertical", "15"},
        {u"Color", u"nVerticalWidth", "260"},
        {u"Color", u"nSelect", "1"},
        {u"Page", u"nPageWidth", "1234"},
        {u"Page", u"bReadMode", "0"},
        {u"Page", u"AutoScrollSpeed", "90"},
        {u"ReadAloud", u"Rate", "-3"},
        {u"ReadAloud", u"Voice", "Chinese (Mandarin, latin as Pinyin)"},
        {u"Import", u"FoldBlankLines", "0"},
        {u"Page", u"ChineseScript", "2"},
        {u"Window", u"Geometry", QString::fromLatin1(QByteArray("\x01geometry").toBase64())},
        {u"Window", u"TreeWidth", "310"},
        {u"Window", u"Expanded", "甲\t甲/乙"},
        {u"Size", u"TextSize", "31"},
        {u"Distance", u"Row", "5"},
        {u"Distance", u"Pram", "9"},
        {u"FontName", u"FontName", "楷体"},
        {u"Img", u"Img", own},
        {u"Update", u"Server", "http://books.example"},
    };
    // A key added to the table needs its case here.
    for (const PresetKey& k : presetKeys()) {
        // Together with the size check below, this makes the table and the cases match one to one.
        const bool listed = std::any_of(std::begin(cases), std::end(cases), [&](const Case& c) {
            return k.section == QStringView(c.section) && k.key == QStringView(c.key);
        });
        EXPECT_TRUE(listed) << k.section.toString().toStdString() << "/"
                            << k.key.toString().toStdString();
    }
    EXPECT_EQ(std::size(cases), presetKeys().size());

    IniFile ini;
    for (const Case& c : cases)
        ini.setValue(c.section, c.key, c.text);
    ASSERT_TRUE(ini.save(settingsFilePath(app)));

    ReaderSettings settings;
    ViewTextSettings view;
    PictureCatalogs catalogs;
    // Loading reads every section, including Update and Img, which no write stores.
    ASSERT_TRUE(loadReaderSettings(app, settings, view, catalogs));
    EXPECT_FALSE(settings.readingMode); // stored 0: the reader chose editing
    EXPECT_EQ(settings.autoScrollSpeed, 90);
    EXPECT_EQ(settings.readAloudRate, -3);
    EXPECT_FALSE(settings.foldBlankLines); // stored 0: empty lines stay as they are
    EXPECT_EQ(settings.chineseScript, 2);
    EXPECT_EQ(settings.updateServer, "http://books.example");
    EXPECT_EQ(view.backgroundPicture, own);
    // readUpdateServer and readInstalledVersion read the same file directly, without going through
    // ReaderSettings.
    EXPECT_EQ(readUpdateServer(app), "http://books.example");
    EXPECT_EQ(readInstalledVersion(app), QString("3.1"));

    // Start from a file without them, so that only the writes can bring
    // them back.
    writeIni("");
    ASSERT_TRUE(saveReaderSettings(app, settings, "3.1"));
    ASSERT_TRUE(writeTextSettings(app, view.style()));
    const IniFile back = IniFile::load(settingsFilePath(app));
    for (const Case& c : cases) {
        const bool readOnly =
            QStringView(c.section) == u"Img" || QStringView(c.section) == u"Update";
        // Img and Update must be absent from the rewritten file; every other key must come back as
        // text equal to the case.
        EXPECT_EQ(back.value(c.section, c.key), readOnly ? std::nullopt : std::optional(c.text))
            << QString::fromUtf16(c.key).toStdString();
    }
}

// What each write stores, in order, into a file that did not exist: the
// save leaves the text settings, the picture and the server alone, and the
// window's keys wait until there is a geometry; the text write stores only
// its own keys.
TEST_F(PresetKeyTest, EachWriteStoresItsKeysInTheirOrder)
{
    // With default settings and version "2.0", the save writes six sections in this fixed order
    // and leaves out Window, Size, Distance, FontName, Img and Update.
    const QByteArray saved = "[Version]\n"
                             "Version=2.0\n"
                             "\n"
                             "[Background]\n"
                             "Background=\n"
                             "verticalDir=\n"
                             "lineDir=\n"
                             "Index=0\n"
                             "Count=0\n"
                             "\n"
                             "[Color]\n"
                             "bLineMode=0\n"
                             "nLineMode=1\n"
                             "bPramMode=0\n"
                             "nPramMode=1\n"
                             "bVerticalMode=0\n"
                             "nVerticalMode=1\n"
                             "nPramLen=6\n"
                             "nPramWidth=5\n"
                             "nHorize=3\n"
                             "nVertical=0\n"
                             "nVerticalWidth=200\n"
                             "nSelect=2\n"
                             "\n"
                             "[Page]\n"
                             "nPageWidth=1000\n"
                             "bReadMode=1\n"
                             "AutoScrollSpeed=40\n"
                             "ChineseScript=0\n"
                             "\n"
                             "[ReadAloud]\n"
                             "Rate=0\n"
                             "Voice=\n"
                             "\n"
                             "[Import]\n"
                             "FoldBlankLines=1\n";
    ReaderSettings settings;
    ASSERT_TRUE(saveReaderSettings(app, settings, "2.0"));
    EXPECT_EQ(fileBytes(), saved);

    QFile::remove(settingsFilePath(app));
    // Geometry is stored as Base64, so "g" becomes "Zw==". With a geometry set, the Window section
    // is appended last with an empty Expanded list.
    settings.windowGeometry = "g";
    settings.treeWidth = 240;
    ASSERT_TRUE(saveReaderSettings(app, settings, "2.0"));
    EXPECT_EQ(fileBytes(), saved + "\n[Window]\nGeometry=Zw==\nTreeWidth=240\nExpanded=\n");

    QFile::remove(settingsFilePath(app));
    // The fields are text size, row spacing, paragraph spacing and font name; only Size, Distance
    // and FontName are written.
    ASSERT_TRUE(writeTextSettings(app, {30, 4, 8, "默认"}));
    EXPECT_EQ(fileBytes(),
              "[Size]\nTextSize=30\n\n[Distance]\nRow=4\nPram=8\n\n[FontName]\nFontName=默认\n");
}

// Bounds apply when a value is read: below the lowest it reads as the key's
// default, above the highest as the highest.
TEST_F(PresetKeyTest, BoundsApplyOnLoad)
{
    struct Case {
        QByteArray file;
        // Each case sets one of these two pointers to members, choosing which struct the loaded
        // value is read from.
        int ReaderSettings::*setting;
        int ViewTextSettings::*text;
        int expected;
    };
    using S = ReaderSettings;
    using V = ViewTextSettings;
    const Case cases[] = {
        {"[Size]\nTextSize=0\n", nullptr, &V::textSize, 22},
        {"[Size]\nTextSize=1\n", nullptr, &V::textSize, 1},
        {"[Size]\nTextSize=1000\n", nullptr, &V::textSize, 1000},
        {"[Size]\nTextSize=1001\n", nullptr, &V::textSize, 1000},
        {"[Size]\nTextSize=\n", nullptr, &V::textSize, 22},
        {"[Distance]\nRow=-1\n", nullptr, &V::rowSpacing, 0},
        {"[Distance]\nRow=1001\n", nullptr, &V::rowSpacing, 1000},
        {"[Distance]\nPram=-5\n", nullptr, &V::paraSpacing, 0},
        {"[Distance]\nPram=99999\n", nullptr, &V::paraSpacing, 1000},
        {"[Page]\nnPageWidth=399\n", &S::pageWidth, nullptr, DefaultPageWidth},
        {"[Page]\nnPageWidth=400\n", &S::pageWidth, nullptr, 400},
        {"[Page]\nnPageWidth=99999\n", &S::pageWidth, nullptr, 99999},
        {"[Window]\nTreeWidth=-5\n", &S::treeWidth, nullptr, 0},
        {"[Window]\nTreeWidth=\n", &S::treeWidth, nullptr, 0},
        {"[Window]\nTreeWidth=250\n", &S::treeWidth, nullptr, 250},
        // A view that does not exist reads as the original text.
        {"[Page]\nChineseScript=-1\n", &S::chineseScript, nullptr, 0},
        {"[Page]\nChineseScript=\n", &S::chineseScript, nullptr, 0},
        {"[Page]\nChineseScript=1\n", &S::chineseScript, nullptr, 1},
        // Decoration numbers have no bounds: the painter copes with any.
        {"[Color]\nnVertical=-20\n", &S::barInsetPercent, nullptr, -20},
        {"[Color]\nnVerticalWidth=99999\n", &S::pairedBarMaxWidth, nullptr, 99999},
    };
    for (const Case& c : cases) {
        writeIni(c.file);
        ReaderSettings settings;
        ViewTextSettings view;
        PictureCatalogs catalogs;
        ASSERT_TRUE(loadReaderSettings(app, settings, view, catalogs));
        // The case's non-null member pointer picks the struct whose field is compared.
        EXPECT_EQ(c.setting ? settings.*c.setting : view.*c.text, c.expected)
            << c.file.toStdString();
    }
}

TEST(SettingsFilePath, OneFileWhateverTheFolderSpelling)
{
    // A trailing slash on the folder makes no difference, and an empty folder yields a relative
    // path.
    EXPECT_EQ(settingsFilePath("/opt/reader/"), "/opt/reader/control/preSet.ini");
    EXPECT_EQ(settingsFilePath("/opt/reader"), "/opt/reader/control/preSet.ini");
    EXPECT_EQ(settingsFilePath(QString()), "control/preSet.ini");
}

} // namespace
