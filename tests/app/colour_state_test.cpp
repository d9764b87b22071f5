/*
 * Tests the colour-state file format. utf16 hand-builds little-endian UTF-16 bytes, optionally
 * with a byte-order mark, so XML written in the tests can be fed to parseColourXml, and parsed
 * runs that on a fresh state. The cases cover a save-and-load round trip, the role of the Count
 * attribute, defaults for missing attributes, and broken input leaving a state at its initial
 * values.
 */
#include "app/ColourState.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Each UTF-16 unit is written low byte first, so "<" becomes 3C 00; a character outside the BMP
// comes out as its two surrogate units.
QByteArray utf16(const QString& text, bool bom = false)
{
    // FF FE is the little-endian byte-order mark.
    QByteArray bytes = bom ? QByteArray("\xFF\xFE") : QByteArray();
    for (QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Starts from a default ColourState, so anything the XML lacks keeps its default.
ColourState parsed(const QString& xml, bool bom = false)
{
    ColourState state;
    parseColourXml(utf16(xml, bom), state);
    return state;
}

TEST(ColourState, SaveWritesUtf16WithoutMarkAndLoadsBack)
{
    QTemporaryDir tmp;
    const QString app = tmp.path() + u'/';
    QDir().mkpath(app + "control");
    ColourState state;
    state.bg = 0x00ABCDEF;
    state.text = 255;
    state.alternate = 1;
    // A repeated name and a name with quotes and markup characters must come back unchanged and in
    // order.
    state.schemes = {{"夜读", 0, 16777215}, {"a \"q\" <&>", 1, 2}, {"夜读", 3, 4}};
    ASSERT_TRUE(saveColourState(app, state));

    QFile f(colourFilePath(app));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The file must open with "<" in UTF-16LE, which rules out a byte-order mark, and contain no
    // "<?", which rules out an XML declaration.
    EXPECT_EQ(bytes.left(2), QByteArray("<\0", 2));
    EXPECT_FALSE(bytes.contains(QByteArray("<\0?\0", 4))); // no declaration

    ColourState back;
    loadColourState(app, back);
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

TEST(ColourState, EmptyListSavesCountZeroWithoutChildren)
{
    ColourState state;
    state.bg = 5;
    state.alternate = 1;
    const QByteArray bytes = colourXmlBytes(state);
    // CORLOR is the child element the parser reads for each scheme, so an empty list writes none.
    EXPECT_FALSE(bytes.contains(utf16("CORLOR")));
    EXPECT_TRUE(bytes.contains(utf16("Count=\"0\"")));
    ColourState back;
    parseColourXml(bytes, back);
    EXPECT_TRUE(back.schemes.empty());
    EXPECT_EQ(back.bg, 5);
    EXPECT_EQ(back.text, 0);
    EXPECT_EQ(back.alternate, 1);
}

TEST(ColourState, CountDecidesWhetherSchemesAreRead)
{
    const QString children = R"(<CORLOR Name="x" Bg="1" Text="2"/><CORLOR Bg="3"/></Page>)";
    // Count 0 skips every child; Count 1 still reads both. The second child lacks Name and Text,
    // so it gets 未命名 and 0.
    EXPECT_TRUE(parsed(R"(<Page Count="0" Bg="7" Text="8">)" + children).schemes.empty());
    const ColourState one = parsed(R"(<Page Count="1" Bg="7" Text="8">)" + children);
    ASSERT_EQ(one.schemes.size(), 2u); // every child, not just Count of them
    EXPECT_EQ(one.schemes[1].Name, "未命名");
    EXPECT_EQ(one.schemes[1].Bg, 3);
    EXPECT_EQ(one.schemes[1].Text, 0);
    EXPECT_EQ(one.bg, 7);
}

TEST(ColourState, MissingAttributesAndMarkedFiles)
{
    ColourState state;
    // Set to 1 first so the test can tell that an empty Balternate keeps the old value.
    state.alternate = 1;
    parseColourXml(utf16(R"(<Page Text="12" Balternate=""/>)"), state);
    EXPECT_EQ(state.bg, 0); // a missing Bg reads as black
    EXPECT_EQ(state.text, 12);
    EXPECT_EQ(state.alternate, 1); // an empty flag keeps its value

    // The same XML behind a byte-order mark parses the same way.
    const ColourState marked = parsed(R"(<Page Count="1" Bg="9"><CORLOR Name="n"/></Page>)", true);
    EXPECT_EQ(marked.bg, 9);
    ASSERT_EQ(marked.schemes.size(), 1u);
}

TEST(ColourState, BrokenFilesLeaveTheInitialState)
{
    // Each input fails differently (empty, odd length, wrong root, cut short, 8-bit, all zero).
    // Every one must leave bg at its default 16777215, text at 0 and no schemes.
    const QByteArray files[] = {
        QByteArray(),
        QByteArray("<"),                                   // odd length
        utf16("<Other Bg=\"1\"/>"),                        // no Page
        utf16("<Page Bg=\"1\" Count=\"1\"><CORLOR Name="), // truncated
        QByteArray("<Page Bg=\"5\"/>"),                    // 8-bit text, not UTF-16
        QByteArray(64, '\0'),
    };
    for (const QByteArray& bytes : files) {
        ColourState state;
        parseColourXml(bytes, state);
        EXPECT_EQ(state.bg, 16777215);
        EXPECT_EQ(state.text, 0);
        EXPECT_TRUE(state.schemes.empty());
    }
    QTemporaryDir tmp;
    ColourState state;
    // A missing file leaves the defaults; saving into a folder that does not exist must fail.
    loadColourState(tmp.path() + "/", state);
    EXPECT_EQ(state.bg, 16777215);
    EXPECT_FALSE(saveColourState(tmp.path() + "/missing/", state));
}

} // namespace
