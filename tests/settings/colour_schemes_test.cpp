/*
 * Tests the colour-scheme file. Saving writes UTF-16 little-endian XML with no mark or
 * declaration. Parsing fills a ColourSchemes from a Page element and its CORLOR children, and
 * leaves the initial state when the bytes are not such a file. Loading from an application folder
 * also sets damaged files aside under .bad names and reports where. That result then builds the
 * message shown to the user.
 */
#include "settings/ColourSchemes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Little-endian UTF-16 code units, low byte first, with the FF FE mark in front when bom is set.
QByteArray utf16(const QString& text, bool bom = false)
{
    QByteArray bytes = bom ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

ColourSchemes parsed(const QString& xml, bool bom = false)
{
    ColourSchemes state;
    // parseColourXml fills the given state, which starts from ColourSchemes' own initial values.
    parseColourXml(utf16(xml, bom), state);
    return state;
}

TEST(ColourSchemes, SaveWritesUtf16WithoutMarkAndLoadsBack)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + u'/';
    QDir().mkpath(app + "control");
    ColourSchemes state;
    state.bg = 0x00ABCDEF;
    state.text = 255;
    state.alternate = 1;
    // Duplicate names and characters that XML must escape both have to come back unchanged and in
    // order.
    state.schemes = {{"夜读", 0, 16777215}, {"a \"q\" <&>", 1, 2}, {"夜读", 3, 4}};
    ASSERT_TRUE(saveColourSchemes(app, state));

    QFile f(colourFilePath(app));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file starts straight with < as UTF-16, so there is no byte-order mark.
    EXPECT_EQ(bytes.left(2), QByteArray("<\0", 2));
    EXPECT_FALSE(bytes.contains(QByteArray("<\0?\0", 4))); // no declaration

    ColourSchemes back;
    loadColourSchemes(app, back);
    EXPECT_EQ(back.bg, state.bg);
    EXPECT_EQ(back.text, 255);
    EXPECT_EQ(back.alternate, 1);
    ASSERT_EQ(back.schemes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.schemes[i].Name, state.schemes[i].Name);
        EXPECT_EQ(back.schemes[i].Bg, state.schemes[i].Bg);
        EXPECT_EQ(back.schemes[i].Text, state.schemes[i].Text);
    }
}

TEST(ColourSchemes, EmptyListSavesCountZeroWithoutChildren)
{
    ColourSchemes state;
    state.bg = 5;
    state.alternate = 1;
    const QByteArray bytes = colourXmlBytes(state);
    // No CORLOR child is written, only Count 0.
    EXPECT_FALSE(bytes.contains(utf16("CORLOR")));
    EXPECT_TRUE(bytes.contains(utf16("Count=\"0\"")));
    ColourSchemes back;
    parseColourXml(bytes, back);
    EXPECT_TRUE(back.schemes.empty());
    EXPECT_EQ(back.bg, 5);
    // Text was never set and reads back as 0.
    EXPECT_EQ(back.text, 0);
    EXPECT_EQ(back.alternate, 1);
}

TEST(ColourSchemes, CountDecidesWhetherSchemesAreRead)
{
    const QString children = R"(<CORLOR Name="x" Bg="1" Text="2"/><CORLOR Bg="3"/></Page>)";
    // With Count 0 the children are ignored even though they are present.
    EXPECT_TRUE(parsed(R"(<Page Count="0" Bg="7" Text="8">)" + children).schemes.empty());
    const ColourSchemes one = parsed(R"(<Page Count="1" Bg="7" Text="8">)" + children);
    ASSERT_EQ(one.schemes.size(), 2u); // every child, not just Count of them
    // A child without Name gets the default name, and one without Text gets 0.
    EXPECT_EQ(one.schemes[1].Name, "未命名");
    EXPECT_EQ(one.schemes[1].Bg, 3);
    EXPECT_EQ(one.schemes[1].Text, 0);
    EXPECT_EQ(one.bg, 7);
}

TEST(ColourSchemes, MissingAttributesAndMarkedFiles)
{
    ColourSchemes state;
    state.alternate = 1;
    parseColourXml(utf16(R"(<Page Text="12" Balternate=""/>)"), state);
    EXPECT_EQ(state.bg, 0); // a missing Bg reads as black
    EXPECT_EQ(state.text, 12);
    EXPECT_EQ(state.alternate, 1); // an empty flag keeps its value

    // The same parse succeeds with the FF FE mark in front.
    const ColourSchemes marked =
        parsed(R"(<Page Count="1" Bg="9"><CORLOR Name="n"/></Page>)", true);
    EXPECT_EQ(marked.bg, 9);
    ASSERT_EQ(marked.schemes.size(), 1u);
}

TEST(ColourSchemes, BrokenFilesLeaveTheInitialState)
{
    const QByteArray files[] = {
        QByteArray(),
        QByteArray("<"),                                   // odd length
        utf16("<Other Bg=\"1\"/>"),                        // no Page
        utf16("<Page Bg=\"1\" Count=\"1\"><CORLOR Name="), // truncated
        QByteArray("<Page Bg=\"5\"/>"),                    // 8-bit text, not UTF-16
        QByteArray(64, '\0'),
    };
    for (const QByteArray& bytes : files) {
        ColourSchemes state;
        parseColourXml(bytes, state);
        // 16777215 and 0 are the state's initial bg and text, so each broken input left it
        // untouched.
        EXPECT_EQ(state.bg, 16777215);
        EXPECT_EQ(state.text, 0);
        EXPECT_TRUE(state.schemes.empty());
    }
    QTemporaryDir tmp;
    ColourSchemes state;
    // A folder with no colour file loads nothing and keeps the initial state.
    loadColourSchemes(tmp.path() + "/", state);
    EXPECT_EQ(state.bg, 16777215);
    EXPECT_FALSE(saveColourSchemes(tmp.path() + "/missing/", state));
}

// A missing file reads as <missing>, so a comparison shows absence rather than empty bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ColourSchemes, DamagedFileIsKeptAsideAndTheStateStartsFresh)
{
    const QByteArray damaged[] = {
        utf16("<Page Bg=\"1\" Count=\"1\"><CORLOR Name="), // cut short
        utf16("<Other Bg=\"1\"/>"),                        // not a colour file
        QByteArray("<Page Bg=\"5\"/>"),                    // 8-bit text
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"),
    };
    for (const QByteArray& bytes : damaged) {
        QTemporaryDir tmp;
        const QString app = tmp.path() + u'/';
        QDir().mkpath(app + "control");
        const QString path = colourFilePath(app);
        writeFile(path, bytes);

        ColourSchemes state;
        // Damaged input is renamed to the colour file's path plus .bad with its bytes unchanged,
        // and the state keeps its defaults.
        const ColourLoadResult result = loadColourSchemes(app, state);
        EXPECT_EQ(result.status, ColourFileStatus::Damaged);
        EXPECT_EQ(result.keptAs, path + ".bad");
        EXPECT_EQ(fileBytes(path + ".bad"), bytes);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(state.bg, 16777215);
        EXPECT_TRUE(state.schemes.empty());
        EXPECT_EQ(damagedColourFileMessage(app, result), "配色文件已损坏，无法读取：" + path +
                                                             "\n原文件已另存为 " + path +
                                                             ".bad，本次使用默认配色。");

        // The save at exit writes a fresh file; a second damage keeps both copies.
        ASSERT_TRUE(saveColourSchemes(app, state));
        writeFile(path, "broken again");
        // With .bad already taken, the next damaged file becomes .bad.2, and the first copy is
        // kept.
        EXPECT_EQ(loadColourSchemes(app, state).keptAs, path + ".bad.2");
        EXPECT_EQ(fileBytes(path + ".bad"), bytes);
    }

    // An empty file holds nothing to keep; a good one is read as before.
    QTemporaryDir tmp;
    const QString app = tmp.path() + u'/';
    QDir().mkpath(app + "control");
    // An empty file counts as missing and stays where it is rather than being set aside.
    writeFile(colourFilePath(app), QByteArray());
    ColourSchemes state;
    EXPECT_EQ(loadColourSchemes(app, state).status, ColourFileStatus::Missing);
    EXPECT_TRUE(QFile::exists(colourFilePath(app)));
    state.bg = 42;
    ASSERT_TRUE(saveColourSchemes(app, state));
    ColourSchemes back;
    EXPECT_EQ(loadColourSchemes(app, back).status, ColourFileStatus::Read);
    EXPECT_EQ(back.bg, 42);
}

TEST(ColourSchemes, DamagedFileThatCannotBeMovedIsLeftWhereItIs)
{
    // Every name it could be kept under is taken (as good as a folder that
    // cannot be written, and the same for root).
    QTemporaryDir tmp;
    const QString app = tmp.path() + u'/';
    QDir().mkpath(app + "control");
    writeFile(colourFilePath(app), "not xml");
    writeFile(colourFilePath(app) + ".bad", "old");
    // With .bad and .bad.2 through .bad.100 all taken, the file cannot be set aside. keptAs stays
    // empty, the damaged bytes stay in place, and the message takes its other wording.
    for (int n = 2; n <= 100; ++n)
        writeFile(colourFilePath(app) + ".bad." + QString::number(n), "old");
    ColourSchemes state;
    const ColourLoadResult result = loadColourSchemes(app, state);
    EXPECT_EQ(result.status, ColourFileStatus::Damaged);
    EXPECT_TRUE(result.keptAs.isEmpty());
    EXPECT_EQ(fileBytes(colourFilePath(app)), "not xml");
    EXPECT_EQ(damagedColourFileMessage(app, result),
              "配色文件已损坏，无法读取：" + colourFilePath(app) +
                  "\n本次使用默认配色，退出时不会覆盖这个文件。");
}

} // namespace
