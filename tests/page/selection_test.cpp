/*
 * Drives page selection, clipboard copy, cut and paste, and typing against a laid-out PageModel
 * and checks the results through cell flags, pageText and a FakeClipboard. Each test builds a
 * Page, which sets the page up, inserts text and lays it out, in that order. It then calls the
 * free functions for mouse, shift keys, clipboard and keys, or InputMethodText::commit. In the
 * expected texts each line's end mark reads as "|", and a paragraph's leading line feed is part of
 * its first line.
 */
#include "PageTestUtil.h"

#include "page/Clipboard.h"
#include "page/EditInput.h"
#include "page/Selection.h"
#include "support/RecordingMessages.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Two paragraphs of wrapped Chinese text: about nine characters a line.
struct Page {
    // By default the page holds two paragraphs of thirty characters each, split by one line feed.
    explicit Page(const QString& text = chinese(30) + u'\n' + chinese(30, 100))
    {
        setUpPage(model, 22, 200);
        model.insertText(text);
        // Layout runs last, so that every cell has the coordinates that centre() and the hit tests
        // read.
        layoutPage(model);
    }
    // Indexes without a check: i must be below the paragraph count, and l below that paragraph's
    // line count.
    Chunk* para(int i) { return paragraphs(model)[size_t(i)]; }
    Chunk* line(int p, int l) { return lines(para(p))[size_t(l)]; }
    // Takes the middle of the cell and adds 5 to both axes, in step with the 5-pixel shift of hit
    // extents noted below. For x 100 to 122 and y 40 to 62 the point is (116, 56).
    static QPoint centre(const CharCell* c)
    {
        return QPoint(int((c->x + c->right) / 2) + 5, int(c->y + c->bottom) / 2 + 5);
    }
    // Follows next pointers i times from the first cell, so cell 0 is the first; i must stay below
    // the line's cell count.
    static CharCell* cell(Chunk* line, int i)
    {
        CharCell* c = line->firstCell;
        while (i-- > 0)
            c = c->next;
        return c;
    }
    QString text() const { return pageText(model); }
    // The current line is set before the caret, and the caret must be a cell of that line.
    void caretAt(Chunk* line, CharCell* cell)
    {
        model.setCurrent(line);
        model.setCaret(cell);
    }
    PageModel model;
};

} // namespace

TEST(Selection, HitBlockAndHitCellFindTheCellUnderThePointer)
{
    Page p;
    Chunk* l = p.line(0, 1);
    CharCell* third = Page::cell(l, 2);
    EXPECT_EQ(hitBlock(p.model, Page::centre(third)), l);
    EXPECT_EQ(hitCell(p.model, l, Page::centre(third).x()), third);
    // Points left of the margin or far past the right edge clamp to the line's first and last
    // cells instead of missing.
    EXPECT_EQ(hitCell(p.model, l, p.model.marginLeft() - 3), l->firstCell);
    EXPECT_EQ(hitCell(p.model, l, 5000), l->lastCell);
    // The extent is moved 5 pixels down: just below a line still hits it.
    EXPECT_EQ(hitBlock(p.model, QPoint(100, l->bottom + 4)), l);
    // A point below every line hits no line at all.
    EXPECT_EQ(hitBlock(p.model, QPoint(100, 100000)), nullptr);
}

TEST(Selection, DraggingCellByCellSelectsAndFastDragClears)
{
    Page p;
    Chunk* l = p.line(0, 0);
    // A press only places the caret; nothing is selected yet.
    mousePress(p.model, Page::centre(Page::cell(l, 1)));
    EXPECT_EQ(p.model.caret(), Page::cell(l, 1));
    mouseDrag(p.model, Page::centre(Page::cell(l, 2)));
    // The selection runs from the pressed cell up to the cell before the pointer: press on 1, then
    // drag over 2 and 3, selects cells 1 and 2, with one underline each.
    const SelectionFeedback fb = mouseDrag(p.model, Page::centre(Page::cell(l, 3)));
    ASSERT_EQ(p.model.selection().size(), 2u);
    EXPECT_EQ(p.model.selection()[0], Page::cell(l, 1));
    EXPECT_EQ(p.model.selection()[1], Page::cell(l, 2));
    EXPECT_EQ(fb.underlines.size(), 2u);
    // Back one cell unselects it again.
    mouseDrag(p.model, Page::centre(Page::cell(l, 2)));
    EXPECT_EQ(p.model.selection().size(), 1u);
    EXPECT_FALSE(Page::cell(l, 2)->selected);
    // A jump over several cells starts again.
    const SelectionFeedback jump = mouseDrag(p.model, Page::centre(Page::cell(l, 7)));
    EXPECT_TRUE(p.model.selection().empty());
    EXPECT_TRUE(jump.repaint);
    // Outside the pressed line: a guide line and nothing selected.
    const SelectionFeedback out = mouseDrag(p.model, Page::centre(Page::cell(p.line(1, 0), 1)));
    ASSERT_TRUE(out.guide.has_value());
    // The guide line starts at the pressed line's left edge.
    EXPECT_EQ(out.guide->x1(), l->x);
    EXPECT_TRUE(p.model.selection().empty());
    // Releasing in the pressed line selects nothing more.
    mouseRelease(p.model, Page::centre(Page::cell(l, 5)));
    EXPECT_TRUE(p.model.selection().empty());
}

TEST(Selection, PressAndReleaseThreeLinesLowerCopiesLinesAndParagraphBreak)
{
    Page p;
    const auto first = lines(p.para(0));
    // At least three lines are needed so that the press line is not the first line, which the test
    // checks stays unselected.
    ASSERT_GE(first.size(), 3u);
    Chunk* from = first[first.size() - 2];
    Chunk* to = p.line(1, 1);
    mousePress(p.model, Page::centre(Page::cell(from, 2)));
    mouseRelease(p.model, Page::centre(Page::cell(to, 3)));
    // The whole of each line in the range is selected, including the cells before the press point
    // and after the release point.
    for (Chunk* l : {from, first.back(), p.line(1, 0), to})
        for (CharCell* c = l->firstCell; c; c = c->next)
            EXPECT_TRUE(c->selected);
    EXPECT_FALSE(first[0]->firstCell->selected);

    FakeClipboard clip;
    ASSERT_TRUE(copySelection(p.model, clip));
    // The new paragraph's first character, the line feed, becomes "\r\n";
    // the lines' end marks are not text.
    const QString expected = PageModel::blockText(from) + PageModel::blockText(first.back()) +
                             "\r\n" + PageModel::blockText(p.line(1, 0)).mid(1) +
                             PageModel::blockText(to);
    EXPECT_EQ(clip.content, expected);
    // A successful copy opens and closes the clipboard exactly once.
    EXPECT_EQ(clip.closes, 1);
}

TEST(Selection, CopyKeepsDocumentOrderWhateverTheDrag)
{
    // A drag that selects a few cells in the pressed line, one way or the
    // other, then lets go in another line: the copy reads top to bottom.
    struct Case {
        const char* name;
        // Indexes of cells in the pressed line; the press itself is on cell 4.
        std::vector<int> moves; // cells of the pressed line passed over
        bool releaseBelow;
    };
    const Case cases[] = {
        {"right, then down", {5, 6}, true},
        {"left, then down", {3, 2}, true},
        {"right and back, then down", {5, 6, 5}, true},
        {"left, then up", {3, 2}, false},
        {"right, then up", {5, 6}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page p;
        Chunk* pressed = p.line(0, 2);
        // Every case presses in the third line of the first paragraph.
        mousePress(p.model, Page::centre(Page::cell(pressed, 4)));
        for (int cell : c.moves)
            mouseDrag(p.model, Page::centre(Page::cell(pressed, cell)));
        Chunk* released = c.releaseBelow ? p.line(1, 1) : p.line(0, 0);
        mouseRelease(p.model, Page::centre(Page::cell(released, 3)));

        QString expected;
        // The whole pressed line is copied whatever the drag inside it did. The list assumes the
        // first paragraph wraps into exactly four lines.
        const std::vector<Chunk*> shown =
            c.releaseBelow ? std::vector<Chunk*>{pressed, p.line(0, 3), p.line(1, 0), p.line(1, 1)}
                           : std::vector<Chunk*>{p.line(0, 0), p.line(0, 1), pressed};
        for (Chunk* l : shown)
            expected += l == p.line(1, 0) ? "\r\n" + PageModel::blockText(l).mid(1)
                                          : PageModel::blockText(l);
        FakeClipboard clip;
        ASSERT_TRUE(copySelection(p.model, clip));
        EXPECT_EQ(clip.content, expected);
    }
}

TEST(Selection, ReleaseInAnotherSingleLineParagraphSelectsWholeParagraphs)
{
    Page p(QStringLiteral("一二三\n四五六\n七八九"));
    mousePress(p.model, Page::centre(Page::cell(p.line(0, 0), 1)));
    // Releasing two paragraphs lower selects the middle paragraph too, so the copy joins all three
    // with "\r\n".
    mouseRelease(p.model, Page::centre(Page::cell(p.line(2, 0), 1)));
    FakeClipboard clip;
    copySelection(p.model, clip);
    EXPECT_EQ(clip.content, QStringLiteral("一二三\r\n四五六\r\n七八九"));
}

TEST(Selection, ShiftKeysSelectInReadingOrder)
{
    Page p(QStringLiteral("甲乙丙丁戊"));
    Chunk* l = p.line(0, 0);
    FakeClipboard clip;

    p.caretAt(l, l->firstCell);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(extendSelectionForward(p.model));
    copySelection(p.model, clip);
    EXPECT_EQ(clip.content, QStringLiteral("甲乙丙"));

    p.model.clearSelection();
    // The last cell is the end mark, so stepping back from it selects the three characters before
    // it.
    p.caretAt(l, l->lastCell);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(extendSelectionBackward(p.model));
    copySelection(p.model, clip);
    EXPECT_EQ(clip.content, QStringLiteral("丙丁戊"));
    // Shrinking again unselects: the cell is not copied any more.
    EXPECT_TRUE(extendSelectionForward(p.model));
    copySelection(p.model, clip);
    EXPECT_EQ(clip.content, QStringLiteral("丁戊"));

    // Both stay within the line.
    p.caretAt(l, l->firstCell);
    // Stepping back from the first cell, or forward from the end mark, returns false.
    EXPECT_FALSE(extendSelectionBackward(p.model));
    p.caretAt(l, l->lastCell);
    EXPECT_FALSE(extendSelectionForward(p.model));
}

TEST(Selection, SelectAllTakesTheCurrentParagraphOnceAndDoubleClick)
{
    Page p;
    p.caretAt(p.line(1, 1), p.line(1, 1)->firstCell);
    selectParagraph(p.model);
    selectParagraph(p.model); // again: the cells are not copied twice
    FakeClipboard clip;
    copySelection(p.model, clip);
    QString expected;
    for (Chunk* l : lines(p.para(1)))
        expected += PageModel::blockText(l);
    // Here the selection starts at the paragraph, so the copy drops its line feed, whereas the
    // copies above, which cross into a paragraph, turn it into "\r\n".
    expected.remove(0, 1); // the paragraph's leading line feed
    EXPECT_EQ(clip.content, expected);
    EXPECT_FALSE(p.line(0, 0)->firstCell->selected);

    // Double click in the body: the line; left of it: the paragraph.
    Chunk* l = p.line(1, 1);
    mouseDoubleClick(p.model, Page::centre(Page::cell(l, 1)));
    // A double click on a character selects as many cells as cellCount reports for the line.
    EXPECT_EQ(p.model.selection().size(), size_t(cellCount(l)));
    // The point is 2 pixels left of the body, level with line l.
    mouseDoubleClick(p.model, QPoint(p.model.body()->x - 2, l->y + 5));
    size_t all = 0;
    for (Chunk* each : lines(p.para(1)))
        all += size_t(cellCount(each));
    EXPECT_EQ(p.model.selection().size(), all);
}

TEST(Selection, CutOfAWholeLineKeepsItsMark)
{
    Page p(QStringLiteral("甲乙丙\n丁戊"));
    Chunk* l = p.line(1, 0);
    p.caretAt(l, l->firstCell);
    p.model.selectChunk(l);
    FakeClipboard clip;
    ASSERT_TRUE(cutSelection(p.model, clip));
    // A cut that starts at the paragraph keeps its leading line feed as a bare "\n".
    EXPECT_EQ(clip.content, QStringLiteral("\n丁戊"));
    // The characters leave the page, but the line keeps its end mark.
    EXPECT_EQ(shown(p.line(1, 0)), "|");
    // Only the mark stays selected.
    ASSERT_EQ(p.model.selection().size(), 1u);
    EXPECT_TRUE(p.model.selection()[0]->isEndOfLine());
}

TEST(Selection, ClipboardFailuresSayWhyAndKeepThePage)
{
    struct Case {
        const char* name;
        bool failOpen, failEmpty, failSet;
        QString message;
    };
    const Case cases[] = {
        {"open", true, false, false, clipmsg::cannotOpen()},
        {"empty", false, true, false, clipmsg::cannotEmpty()},
        {"set", false, false, true, clipmsg::cannotSet()},
    };
    for (const Case& c : cases) {
        for (bool cut : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (cut ? " cut" : " copy"));
            Page p(QStringLiteral("甲乙丙丁"));
            const QString before = p.text();
            p.model.selectChunk(p.line(0, 0));
            const size_t selected = p.model.selection().size();
            FakeClipboard clip;
            clip.failOpen = c.failOpen;
            clip.failEmpty = c.failEmpty;
            clip.failSet = c.failSet;
            // Captures the messages sent while it is alive, which shows that failures are only
            // returned and never shown.
            RecordingMessages messages;
            const Status done = cut ? cutSelection(p.model, clip) : copySelection(p.model, clip);
            EXPECT_FALSE(done);
            EXPECT_EQ(done.why(), c.message);
            EXPECT_TRUE(messages.texts.isEmpty()); // the caller tells the reader
            EXPECT_EQ(p.text(), before);
            EXPECT_EQ(p.model.selection().size(), selected);
            // The clipboard is closed once whenever it was opened, even when a later step failed.
            EXPECT_EQ(clip.closes, c.failOpen ? 0 : 1);
        }
    }
}

TEST(Selection, EmptySelectionCopiesNothing)
{
    Page p;
    FakeClipboard clip;
    clip.content = QStringLiteral("old");
    RecordingMessages messages;
    const Status copied = copySelection(p.model, clip);
    const Status cut = cutSelection(p.model, clip);
    EXPECT_FALSE(copied);
    EXPECT_FALSE(cut);
    // Nothing to do is no failure to tell.
    EXPECT_TRUE(copied.why().isEmpty());
    EXPECT_TRUE(cut.why().isEmpty());
    // With nothing selected, the clipboard is never opened.
    EXPECT_EQ(clip.opens, 0);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST(Selection, PasteInsertsParagraphsAndPairs)
{
    Page p(QStringLiteral("甲乙"));
    Chunk* l = p.line(0, 0);
    p.caretAt(l, l->firstCell->next);
    FakeClipboard clip;
    // The clipboard text mixes a Windows line break, a stray end-of-line mark and a character
    // outside the BMP stored as a surrogate pair.
    clip.content =
        QStringLiteral("子\r\n丑") + QChar(EndOfLineMark) + QStringLiteral("\U00020000寅");
    RecordingMessages messages;
    ASSERT_TRUE(pasteClipboard(p.model, clip));
    EXPECT_TRUE(messages.texts.isEmpty());
    // A line feed splits the paragraph at the caret; what followed the caret
    // comes after the pasted text.
    EXPECT_EQ(p.text(), QStringLiteral("甲子|\n丑\U00020000寅乙|"));
    for (Chunk* para : paragraphs(p.model))
        for (Chunk* line : lines(para))
            EXPECT_EQ(line->lastCell->isEndOfLine(), true);
}

TEST(Selection, PasteRefusals)
{
    {
        Page p;
        const QString before = p.text();
        FakeClipboard clip;
        QStringList why;
        const auto refused = [&] {
            const Status pasted = pasteClipboard(p.model, clip);
            why << pasted.why();
            return !pasted;
        };
        // A FakeClipboard with no content set counts as no text, just as an empty string does.
        EXPECT_TRUE(refused()); // nothing on it
        clip.content = QString();
        EXPECT_TRUE(refused()); // empty text
        clip.failOpen = true;
        EXPECT_TRUE(refused());
        EXPECT_EQ(why, QStringList({clipmsg::noText(), clipmsg::noText(), clipmsg::cannotOpen()}));
        EXPECT_EQ(p.text(), before);
    }
    {
        // This model was never set up, so it has no page to paste into.
        PageModel empty;
        FakeClipboard clip;
        clip.content = QStringLiteral("x");
        const Status pasted = pasteClipboard(empty, clip);
        EXPECT_FALSE(pasted);
        EXPECT_EQ(pasted.why(), clipmsg::pasteOutside());
        // Here the paste is refused before the clipboard is opened.
        EXPECT_EQ(clip.opens, 0);
    }
}

TEST(Selection, PasteOfAWholeNovelStaysWellFormed)
{
    Page p(QStringLiteral("甲"));
    QString novel;
    for (int i = 0; i < 400; ++i)
        novel += chinese(120, i) + QStringLiteral("\r\n");
    FakeClipboard clip;
    clip.content = novel;
    ASSERT_TRUE(pasteClipboard(p.model, clip));
    // Four hundred line breaks split the one paragraph into 401.
    EXPECT_EQ(paragraphs(p.model).size(), 401u);
    for (Chunk* para : paragraphs(p.model))
        for (Chunk* line : lines(para))
            EXPECT_LE(line->right, p.model.marginLeft() + p.model.pageWidth() + p.model.textSize());
}

// ---- typing -------------------------------------------------------------------

TEST(EditInput, KeysTypeDeleteAndLeaveCommandsAlone)
{
    Page p(QStringLiteral("甲乙"));
    Chunk* l = p.line(0, 0);
    p.caretAt(l, l->lastCell);
    // The caret is on the end mark, so typed text goes in just before it.
    EXPECT_TRUE(handleEditKey(p.model, Qt::Key_A, Qt::NoModifier, u"a").handled);
    EXPECT_TRUE(handleEditKey(p.model, Qt::Key_Tab, Qt::NoModifier, u"\t").handled);
    // Ctrl+C and Escape are left for the caller's commands, but a shifted @ is typed.
    EXPECT_FALSE(handleEditKey(p.model, Qt::Key_C, Qt::ControlModifier, u"\x03").handled);
    EXPECT_FALSE(handleEditKey(p.model, Qt::Key_Escape, Qt::NoModifier, u"\x1b").handled);
    EXPECT_TRUE(handleEditKey(p.model, Qt::Key_At, Qt::ShiftModifier, u"@").handled);
    EXPECT_EQ(p.text(), QStringLiteral("甲乙a\t@|"));

    // Backspace removes the cell before the caret, and Delete removes the cell under it.
    handleEditKey(p.model, Qt::Key_Backspace, Qt::NoModifier, u"\b");
    EXPECT_EQ(p.text(), QStringLiteral("甲乙a\t|"));
    p.caretAt(l, l->firstCell);
    handleEditKey(p.model, Qt::Key_Delete, Qt::NoModifier, u"\x7f");
    EXPECT_EQ(p.text(), QStringLiteral("乙a\t|"));

    // Enter: a new paragraph that starts with four spaces.
    handleEditKey(p.model, Qt::Key_Return, Qt::NoModifier, u"\r");
    // Return starts a paragraph that holds four spaces and its own end mark.
    EXPECT_EQ(p.text(), QStringLiteral("乙a\t|    |"));
}

TEST(EditInput, SelectionIsDeletedByBackspaceAndEndedByTyping)
{
    Page p(QStringLiteral("甲乙丙丁"));
    Chunk* l = p.line(0, 0);
    p.caretAt(l, l->firstCell);
    extendSelectionForward(p.model);
    extendSelectionForward(p.model);
    // With two cells selected, Backspace removes both cells, not one character.
    handleEditKey(p.model, Qt::Key_Backspace, Qt::NoModifier, u"\b");
    EXPECT_EQ(p.text(), QStringLiteral("丙丁|"));
    EXPECT_TRUE(p.model.selection().empty());

    p.caretAt(l, l->firstCell);
    extendSelectionForward(p.model);
    // Typing does not replace the selection: 丙 stays selected until the key, then x goes in at the
    // caret before 丁 and the selection is cleared.
    handleEditKey(p.model, Qt::Key_X, Qt::NoModifier, u"x");
    EXPECT_EQ(p.text(), QStringLiteral("丙x丁|"));
    EXPECT_TRUE(p.model.selection().empty());
    EXPECT_FALSE(l->firstCell->selected);
}

TEST(EditInput, InputMethodKeepsPairsAndSkipsTheFourCharacters)
{
    Page p(QStringLiteral("甲"));
    Chunk* l = p.line(0, 0);
    p.caretAt(l, l->lastCell);
    InputMethodText ime;
    const QString pair = QStringLiteral("\U00020001");
    // The committed string loses %, @ and their full-width forms and keeps 中 and 文.
    EXPECT_TRUE(ime.commit(p.model, QStringLiteral("中%@％＠文")).handled);
    // A lone high surrogate is held as pending and reported as not handled, until its low half
    // arrives.
    EXPECT_FALSE(ime.commit(p.model, QStringView(pair).left(1)).handled);
    EXPECT_TRUE(ime.pending());
    EXPECT_TRUE(ime.commit(p.model, QStringView(pair).mid(1)).handled);
    // A high surrogate without its partner is no character.
    ime.commit(p.model, QString(QChar(0xD840)) + QStringLiteral("字"));
    EXPECT_EQ(p.text(), QStringLiteral("甲中文\U00020001字|"));
    int cells = 0;
    for (CharCell* c = l->firstCell; c; c = c->next)
        ++cells;
    // 甲, 中, 文, the paired character, 字 and the end mark make six cells.
    EXPECT_EQ(cells, 6);
}

TEST(EditInput, NothingHappensWithoutAPage)
{
    PageModel page;
    InputMethodText ime;
    // Without a page, neither keys nor input-method text are handled.
    EXPECT_FALSE(handleEditKey(page, Qt::Key_A, Qt::NoModifier, u"a").handled);
    EXPECT_FALSE(ime.commit(page, u"中").handled);
}
