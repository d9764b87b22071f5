// Preset and font dialog logic: number fields, the font list, applying the
// preset and paragraph fonts.

#include "appearance/DialogTestUtil.h"
#include "appearance/FontDialogLogic.h"
#include "appearance/PresetLogic.h"
#include "page/PageController.h"
#include "page/PageHistory.h"
#include "page/TextPosition.h"
#include "platform/IniFile.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/RecordingDisplay.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::fillPage;
using lumora::test::pageParagraphs;
using lumora::test::RecordingDisplay;

// Each case runs integerFieldError on the text with inclusive bounds lo..hi. Surrounding spaces
// and a leading plus are accepted. Text that is not a plain decimal integer gets the generic
// message: empty, letters, a fraction, hex, Chinese numerals, or more digits than an int holds. A
// whole number outside the bounds gets the message naming the range instead.
TEST(IntegerField, RefusesNonNumbersAndOutOfRange)
{
    struct Case {
        const char* text;
        int lo, hi;
        // When null, the text must be accepted; otherwise this is the exact message expected.
        const char* error; // nullptr: accepted
    };
    const Case cases[] = {
        {"22", 22, 100, nullptr},
        {"100", 22, 100, nullptr},
        {" 50 ", 22, 100, nullptr},
        {"+30", 22, 100, nullptr},
        {"0", 0, 100, nullptr},
        {"21", 22, 100, "请输入 22 到 100 之间的整数。"},
        {"101", 22, 100, "请输入 22 到 100 之间的整数。"},
        {"-1", 0, 100, "请输入 0 到 100 之间的整数。"},
        {"99999999999999999999", 1, 1000, "请输入一个整数。"},
        {"", 1, 1000, "请输入一个整数。"},
        {"12a", 1, 1000, "请输入一个整数。"},
        {"1.5", 1, 1000, "请输入一个整数。"},
        {"二十", 1, 1000, "请输入一个整数。"},
        {"0x10", 1, 1000, "请输入一个整数。"},
        {"0", 1, 1000, "请输入 1 到 1000 之间的整数。"},
        {"1001", 1, 1000, "请输入 1 到 1000 之间的整数。"},
    };
    for (const Case& c : cases) {
        const std::optional<QString> error =
            integerFieldError(QString::fromUtf8(c.text), c.lo, c.hi);
        // value_or("accepted") turns a wrongly accepted text into a readable mismatch instead of
        // reading an empty optional.
        if (c.error)
            EXPECT_EQ(error.value_or("accepted"), QString::fromUtf8(c.error)) << c.text;
        else
            EXPECT_FALSE(error.has_value()) << c.text << " " << error->toStdString();
    }
}

// The expected list drops the "@" name, the raster and other-kind faces, the faces marked false in
// the third field, and the exact duplicate "Arial". It keeps "Arial" and "arial", which differ
// only in letter case. The rest are sorted without regard to letter case, with the Latin names
// before 宋体, and "默认" first.
TEST(FontList, ChineseTrueTypeNamesOnceSortedWithDefaultFirst)
{
    using K = FontFace::Kind;
    const std::vector<FontFace> faces = {
        {"宋体", K::TrueType},          {"Arial", K::TrueType},      {"@宋体", K::TrueType},
        {"Fixed", K::Raster},           {"Arial", K::TrueType},      {"Courier", K::Other},
        {"Symbol", K::Other},           {"WenQuanYi", K::TrueType},  {"arial", K::TrueType},
        {"DejaVu", K::TrueType, false}, {"Bitmap", K::Other, false},
    };
    const FontList list = buildFontList(faces, "WenQuanYi");
    EXPECT_EQ(list.entries, QStringList({"默认", "", "Arial", "arial", "WenQuanYi", "宋体"}));
    // Index 4 counts "默认" and the empty entry ahead of the sorted names, so it lands on
    // "WenQuanYi".
    EXPECT_EQ(list.selected, 4);
    // With no faces and no current font, the list holds "默认" alone.
    EXPECT_EQ(buildFontList({}, "").entries, QStringList({"默认"}));
}

TEST(FontList, TheCurrentFontIsAlwaysSelected)
{
    const std::vector<FontFace> faces = {
        {"Arial"}, {"宋体"}, {"DejaVu", FontFace::Kind::TrueType, false}};
    struct Case {
        const char* current;
        QStringList entries;
        int selected;
    };
    // Both the empty name and "默认" stand for the default font, so each selects index 0 and adds no
    // entry of its own.
    const Case cases[] = {
        {"", {"默认", "Arial", "宋体"}, 0},
        {"默认", {"默认", "Arial", "宋体"}, 0},
        {"宋体", {"默认", "Arial", "宋体"}, 2},
        // Not in the list (not installed, no Chinese, or another letter
        // case): shown on its own after "默认", and kept.
        {"Gone Sans", {"默认", "Gone Sans", "Arial", "宋体"}, 1},
        {"DejaVu", {"默认", "DejaVu", "Arial", "宋体"}, 1},
        {"ARIAL", {"默认", "ARIAL", "Arial", "宋体"}, 1},
    };
    for (const Case& c : cases) {
        const FontList list = buildFontList(faces, QString::fromUtf8(c.current));
        EXPECT_EQ(list.entries, c.entries) << c.current;
        EXPECT_EQ(list.selected, c.selected) << c.current;
    }
}

// Each test gets a fresh temporary app folder. Settings are read back from
// settingsFilePath(appDir), and the "control" folder is created before any apply writes there.
class PresetApply : public ::testing::Test {
protected:
    void SetUp() override
    {
        appDir = dir.path() + "/";
        QDir().mkpath(appDir + "control");
        controller.setDisplay(&display);
    }
    // An absent key reads as "<missing>", so a value that was never written fails the comparison
    // visibly instead of matching an empty string.
    QString ini(const char* section, const char* key) const
    {
        return IniFile::load(settingsFilePath(appDir))
            .value(QString::fromUtf8(section), QString::fromUtf8(key), "<missing>");
    }

    QTemporaryDir dir;
    QString appDir;
    ReaderContext context;
    PageController controller{context};
    // Members initialise in declaration order, so the controller exists before page binds to its
    // model.
    PageModel& page = controller.page();
    RecordingDisplay display;
    // A reference to the live counter, so each read sees the redraws made so far.
    const int& repaints = display.redraws;
    // Starts as "第" so a test can see an applied empty keyword replace it.
    QString keyword = "第";
};

TEST_F(PresetApply, WritesTheFourValuesAndTakesTheKeyword)
{
    fillPage(page, "一二三");
    page.setViewFontName("Old");
    PresetValues v = currentPresetValues(controller, keyword);
    // After fillPage with no size given, the page reports 22, and the preset starts from the
    // page's current values.
    EXPECT_EQ(v.textSize, 22);
    EXPECT_EQ(v.fontName, "Old");
    EXPECT_EQ(v.titleKeyword, "第");

    v.textSize = 30;
    v.rowSpacing = 4;
    v.paraSpacing = 9;
    v.fontName = "默认";
    v.titleKeyword = "";
    // Size, both spacings, font and keyword all change here, and the call reports true.
    EXPECT_TRUE(applyPresetValues(v, controller, keyword, appDir));
    EXPECT_EQ(keyword, ""); // an empty keyword replaces the old one
    EXPECT_EQ(page.textSize(), 30);
    EXPECT_EQ(page.rowSpacing(), 4);
    EXPECT_EQ(page.paraSpacing(), 9);
    EXPECT_EQ(page.viewFontName(), ""); // the default font
    // The controller's own copy of the text settings follows.
    EXPECT_EQ(controller.textSettings().textSize, 30);
    EXPECT_EQ(controller.textSettings().rowSpacing, 4);
    // Each value lands in its own section and key of the settings file. "默认" is stored by name
    // while the view gets the empty default.
    EXPECT_EQ(ini("Size", "TextSize"), "30");
    EXPECT_EQ(ini("Distance", "Row"), "4");
    EXPECT_EQ(ini("Distance", "Pram"), "9");
    EXPECT_EQ(ini("FontName", "FontName"), "默认");

    // The empty entry: the view uses the default font, the file keeps "默认".
    v.fontName = "";
    page.setViewFontName("Old");
    // The size stays 30 from the apply above, and the result is false even though the view font
    // changes from "Old".
    EXPECT_FALSE(applyPresetValues(v, controller, keyword, appDir));
    EXPECT_EQ(page.viewFontName(), "");
    EXPECT_EQ(ini("FontName", "FontName"), "默认");

    // A face that is not installed is kept as given in both the view and the file.
    v.fontName = "Uninstalled Face";
    applyPresetValues(v, controller, keyword, appDir);
    EXPECT_EQ(page.viewFontName(), "Uninstalled Face");
    EXPECT_EQ(ini("FontName", "FontName"), "Uninstalled Face");
}

TEST_F(PresetApply, NewTextSizeResizesEveryCharacterAndKeepsTheCaret)
{
    // A page read at one size and set to another: every character takes the
    // new size first, so no line runs past the page, and the caret stays on
    // its character.
    struct Case {
        int from, to;
    };
    // One case shrinks the text and one grows it, so the wrapping is checked in both directions.
    for (const Case c : {Case{30, 22}, Case{22, 60}}) {
        // Sixty wide characters and two narrow ones make a paragraph that wraps at either size.
        // The second paragraph uses another character, so the caret's character can be told apart
        // at 289.
        fillPage(page, QString(60, QChar(0x4E00)) + "ab\n" + QString(10, QChar(0x4E01)), c.from);
        const auto before = pageParagraphs(page);
        ASSERT_EQ(before.size(), 2u);
        page.setCurrent(before[1]->firstChild);
        page.setCaret(page.current()->firstCell->next->next);
        // The caret is recorded as a text position, which does not depend on where lines break, so
        // it can be compared after the relayout.
        const TextPos caret = positionOf(page, page.caret());

        PresetValues v = currentPresetValues(controller, keyword);
        v.textSize = c.to;
        const bool changed = applyPresetValues(v, controller, keyword, appDir);
        // relayoutAfterPreset is given the result of applyPresetValues.
        relayoutAfterPreset(controller, changed);
        EXPECT_EQ(positionOf(page, page.caret()), caret) << c.from << "->" << c.to;
        EXPECT_EQ(page.caret()->unit, 0x4E01);
        EXPECT_GE(repaints, 1);
        for (Chunk* p : pageParagraphs(page)) {
            for (Chunk* l = p->firstChild; l; l = l->following()) {
                int width = 0;
                for (CharCell* cell = l->firstCell; cell; cell = cell->next) {
                    EXPECT_EQ(cell->size, c.to);
                    // Full-width cells count their size and others half of it. The line's last
                    // cell is left out of the sum.
                    if (cell != l->lastCell)
                        width += cell->isFullWidth() ? cell->size : cell->size / 2;
                }
                // Without its last character a line fits the page width.
                EXPECT_LE(width - (l->lastCell->prev ? c.to : 0), page.pageWidth());
                // A line's right edge may run past the page's right margin by at most two
                // characters.
                EXPECT_LE(l->right, page.marginLeft() + page.pageWidth() + 2 * c.to);
            }
        }
    }
}

TEST_F(PresetApply, NoPageNoLayoutAndNoRedrawWhileImporting)
{
    // With nothing on the page, even a reported change draws nothing.
    relayoutAfterPreset(controller, true); // no page: nothing to lay out
    EXPECT_EQ(repaints, 0);
    fillPage(page, "一二三");
    const int filled = repaints;
    // beginBatch stands in for an import under way; inside it, relayoutAfterPreset draws nothing.
    page.beginBatch();
    relayoutAfterPreset(controller, false);
    EXPECT_EQ(repaints, filled);
    page.endBatch(); // the end of the import draws the page once
    const int afterImport = repaints;
    relayoutAfterPreset(controller, false);
    // Outside a batch, a call with no reported change still redraws exactly once.
    EXPECT_EQ(repaints, afterImport + 1);
}

// ---- paragraph fonts --------------------------------------------------------

TEST(ParagraphFont, CaretParagraphWithoutSelection)
{
    PageModel page;
    fillPage(page, "一二\n三四\n五六");
    auto paras = pageParagraphs(page);
    ASSERT_EQ(paras.size(), 3u);
    paras[1]->fontName = "隶书";
    paras[1]->size = 40;
    page.setCurrent(paras[1]->firstChild);
    page.setCaret(page.current()->firstCell);

    // With no selection, the target is the caret's paragraph alone. Its size and font are the
    // dialog's starting values.
    ParagraphFontTarget target;
    ASSERT_TRUE(paragraphFontTarget(page, target));
    EXPECT_EQ(target.height, 40);
    EXPECT_EQ(target.fontName, "隶书");
    ASSERT_EQ(target.paragraphs.size(), 1u);

    // "默认" clears the paragraph's font to no value. The size goes to the paragraph and its first
    // line, and 1000 is taken as given.
    applyParagraphFont(page, target, 1000, "默认");
    EXPECT_EQ(paras[1]->size, 1000);
    EXPECT_EQ(paras[1]->firstChild->size, 1000);
    EXPECT_FALSE(paras[1]->fontName.has_value());
    EXPECT_NE(paras[0]->size, 1000);

    // Any other name, even one not installed, is stored as given, and a size of 1 is accepted.
    applyParagraphFont(page, target, 1, "Gone Face");
    EXPECT_EQ(paras[1]->fontName.value_or(""), "Gone Face");

    // Without a current line there is no target, and the call returns false.
    page.setCurrent(nullptr);
    EXPECT_FALSE(paragraphFontTarget(page, target));
}

TEST(ParagraphFont, SelectionAcrossThreeParagraphsWithCaretOutside)
{
    PageModel page;
    fillPage(page, "一二\n三四\n五六\n七八");
    auto paras = pageParagraphs(page);
    ASSERT_EQ(paras.size(), 4u);
    paras[3]->fontName = "黑体";
    paras[3]->size = 33;
    // Paragraphs 0 to 2 are selected one by one, while the current line lies in paragraph 3,
    // outside the selection.
    for (int i = 0; i < 3; ++i)
        page.selectChunk(paras[i]);
    page.setCurrent(paras[3]->firstChild);

    ParagraphFontTarget target;
    ASSERT_TRUE(paragraphFontTarget(page, target));
    // The expected list runs from the last selected paragraph back to the first.
    EXPECT_EQ(target.paragraphs, (std::vector<Chunk*>{paras[2], paras[1], paras[0]}));
    // The starting values come from the caret's paragraph even though it is not changed.
    EXPECT_EQ(target.height, 33);
    EXPECT_EQ(target.fontName, "黑体");

    applyParagraphFont(page, target, 50, "楷体");
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(paras[i]->size, 50);
        EXPECT_EQ(paras[i]->fontName.value_or(""), "楷体");
    }
    EXPECT_EQ(paras[3]->size, 33);
    EXPECT_EQ(paras[3]->fontName.value_or(""), "黑体");
}

TEST(ParagraphFont, HeightResizesEveryCharacterAndWrapsByItAsOneUndoStep)
{
    PageModel page;
    fillPage(page, "一二\n" + QString(60, QChar(0x4E00)) + "\n五六");
    // The history is emptied after filling, so the count at 436 sees only the font change.
    page.history().clear();
    auto paras = pageParagraphs(page);
    ASSERT_EQ(paras.size(), 3u);
    page.setCurrent(paras[1]->firstChild->next);
    page.setCaret(page.current()->firstCell->next);
    const TextPos caret = positionOf(page, page.caret());
    const auto lineCount = [](Chunk* p) {
        int n = 0;
        for (Chunk* l = p->firstChild; l; l = l->following())
            ++n;
        return n;
    };
    // Sixty 22-pixel characters wrap onto two lines before the change.
    ASSERT_EQ(lineCount(paras[1]), 2);
    // Characters, not the marks that end lines: a line's mark stays with its
    // line when the characters move on.
    const auto selectedCharacters = [&page] {
        return std::count_if(page.selection().begin(), page.selection().end(),
                             [](const CharCell* c) { return !isLineEnd(c); });
    };
    // The first line is selected only to count its characters; the selection is then cleared so
    // the target is the caret's paragraph alone.
    page.selectChunk(paras[1]->firstChild);
    const auto selected = selectedCharacters();

    ParagraphFontTarget target;
    page.clearSelection();
    ASSERT_TRUE(paragraphFontTarget(page, target));
    // Selecting the line again before applying checks that the change keeps the selection.
    page.selectChunk(paras[1]->firstChild);
    applyParagraphFont(page, target, 44, "默认");
    // 44-pixel characters: 22 and the mark in a 1000-pixel line.
    EXPECT_EQ(lineCount(paras[1]), 3);
    for (Chunk* l = paras[1]->firstChild; l; l = l->following()) {
        EXPECT_TRUE(lineFits(page, l));
        for (CharCell* c = l->firstCell; c; c = c->next)
            EXPECT_EQ(c->size, 44);
    }
    // Three lines of 44 pixels need at least 132 pixels of paragraph height.
    EXPECT_GE(paras[1]->bottom - paras[1]->y, 3 * 44);
    // Only the target paragraph changes; paragraph 0 keeps 22.
    EXPECT_EQ(paras[0]->firstChild->firstCell->size, 22);
    EXPECT_EQ(positionOf(page, page.caret()), caret);
    EXPECT_EQ(selectedCharacters(), selected); // the selected characters stay selected
    EXPECT_TRUE(page.isModified());

    // One undo restores the sizes and the two-line wrap and clears the modified flag, so the
    // change was a single step.
    ASSERT_TRUE(page.history().undo());
    // The paragraph pointer is fetched from the page again after the undo instead of being reused.
    EXPECT_EQ(lineCount(paras[1] = pageParagraphs(page)[1]), 2);
    EXPECT_EQ(paras[1]->firstChild->firstCell->size, 22);
    EXPECT_EQ(paras[1]->size, 22);
    EXPECT_FALSE(page.isModified());
    ASSERT_TRUE(page.history().redo());
    EXPECT_EQ(pageParagraphs(page)[1]->firstChild->firstCell->size, 44);

    // The same values again change nothing: no step.
    ASSERT_TRUE(paragraphFontTarget(page, target));
    applyParagraphFont(page, target, 44, "默认");
    // Repeating the same height and font adds no step, so the count stays at one.
    EXPECT_EQ(page.history().stepCount(), 1u);
}
