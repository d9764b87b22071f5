/*
 * Drives PageModel edits directly and checks the chunk tree they leave behind. The tree has the
 * body at level 1, paragraphs at level 2 and lines at level 3, and each line's cells are doubly
 * linked and closed by one end-of-line mark. The tests cover inserting and wrapping text, typing,
 * Enter, Backspace, Delete and selections, removing chunks and clearing the page. They also cover
 * tree navigation, batches that hold back layout and repaints, and the error reported for a
 * missing chunk. Each test calls setUpPage first to get a body, a current line and a caret.
 */
#include "PageTestUtil.h"

#include "settings/ReaderContext.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Counts repaint requests, calls that turn input on (turning it off is not counted), and batch
// ends.
struct CountingObserver : PageObserver {
    int repaints = 0;
    int enabled = 0;
    void repaintRequested() override { ++repaints; }
    void inputEnabled(bool on) override { enabled += on ? 1 : 0; }
    int batchEnds = 0;
    void batchEnded() override { ++batchEnds; }
};

// Every line ends with its mark, levels and links agree.
void expectWellFormed(const PageModel& page)
{
    ASSERT_NE(page.body(), nullptr);
    EXPECT_EQ(page.body()->level, 1);
    for (Chunk* p : paragraphs(page)) {
        EXPECT_EQ(p->parent, page.body());
        EXPECT_NE(p->firstChild, nullptr);
        EXPECT_EQ(p->level, 2);
        for (Chunk* l : lines(p)) {
            EXPECT_EQ(l->parent, p);
            EXPECT_EQ(l->level, 3);
            // This is asserted rather than expected so that a line without cells stops the check
            // before lastCell is read.
            ASSERT_NE(l->lastCell, nullptr);
            EXPECT_TRUE(l->lastCell->isEndOfLine());
            // Requires exactly one mark per line, so a second mark inside the line fails even when
            // the last cell is a mark.
            int marks = 0;
            for (CharCell* c = l->firstCell; c; c = c->next) {
                EXPECT_EQ(c->owner, l);
                if (c->next) {
                    EXPECT_EQ(c->next->prev, c);
                }
                marks += c->isEndOfLine() ? 1 : 0;
            }
            EXPECT_EQ(marks, 1);
        }
    }
    if (page.caret()) {
        EXPECT_EQ(page.caret()->owner, page.current());
    }
}

} // namespace

TEST(PageModel, NewEmptyPageHasOneLineWithItsMark)
{
    PageModel page;
    CountingObserver obs;
    page.setObserver(&obs);
    setUpPage(page);
    // A fresh page is version 2 and holds one paragraph with one line containing only its mark,
    // where the caret sits; input is turned on once.
    EXPECT_EQ(page.pageVersion(), 2);
    ASSERT_EQ(paragraphs(page).size(), 1u);
    EXPECT_EQ(shown(page.current()), "|");
    EXPECT_EQ(page.caret(), page.current()->firstCell);
    EXPECT_EQ(obs.enabled, 1);
    EXPECT_GE(obs.repaints, 1);
    expectWellFormed(page);
}

TEST(PageModel, InsertTextCutsParagraphsAtLineFeeds)
{
    PageModel page;
    setUpPage(page);
    // The carriage return is dropped. The line feed opens the second paragraph and stays as its
    // first cell, so paragraphText gives it back.
    page.insertText(u"A\r\nB");
    auto paras = paragraphs(page);
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(shown(paras[0]->firstChild), "A|");
    EXPECT_EQ(shown(paras[1]->firstChild), "\nB|");
    EXPECT_EQ(PageModel::paragraphText(paras[1]), "\nB");
    expectWellFormed(page);
}

TEST(PageModel, InsertTextWrapsLinesAtPageWidth)
{
    // 45 x 22 + 11 for the mark = 1001 > 1000: the 46th character starts a line.
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(100));
    auto paras = paragraphs(page);
    ASSERT_EQ(paras.size(), 1u);
    auto ls = lines(paras[0]);
    ASSERT_EQ(ls.size(), 3u);
    // Cell counts include the mark: 45 + 45 + 10 characters give 46, 46 and 11 cells.
    EXPECT_EQ(cellCount(ls[0]), 46);
    EXPECT_EQ(cellCount(ls[1]), 46);
    EXPECT_EQ(cellCount(ls[2]), 11);
    EXPECT_EQ(PageModel::paragraphText(paras[0]), chinese(100));

    // A paragraph that starts with the line feed holds it and 45 characters.
    page.insertText(QStringLiteral("\n") + chinese(60));
    auto second = lines(paragraphs(page)[1]);
    EXPECT_EQ(cellCount(second[0]), 47);

    // Half-width letters count half: 90 letters a line.
    PageModel latin;
    setUpPage(latin);
    latin.insertText(QString(200, u'a'));
    auto ll = lines(paragraphs(latin)[0]);
    ASSERT_EQ(ll.size(), 3u);
    EXPECT_EQ(cellCount(ll[0]), 91);
    expectWellFormed(page);
}

TEST(PageModel, SurrogatePairIsOneCharacter)
{
    PageModel page;
    setUpPage(page);
    page.insertText(QString::fromUtf8("a😀b"));
    Chunk* line = page.current();
    // The cells are a, the emoji, b and the mark. The surrogate pair fills one cell, with the high
    // half in unit and the low half in low, and blockText joins the halves again.
    EXPECT_EQ(cellCount(line), 4);
    EXPECT_EQ(line->firstCell->next->unit, 0xD83D);
    EXPECT_EQ(line->firstCell->next->low, 0xDE00);
    EXPECT_EQ(PageModel::blockText(line), QString::fromUtf8("a😀b"));
}

TEST(PageModel, EnterInANormalLineStartsAnIndentedParagraph)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"abcdef");
    page.setCaret(page.current()->firstCell->next->next); // before "c"
    // Code 13 is Enter. Before c in a normal line it leaves the text whole and opens a new
    // paragraph whose line holds four blanks, with the caret on that line's mark.
    page.typeCharacter(13);
    auto paras = paragraphs(page);
    ASSERT_EQ(paras.size(), 2u);
    EXPECT_EQ(shown(paras[0]->firstChild), "abcdef|");
    EXPECT_EQ(shown(paras[1]->firstChild), "    |");
    EXPECT_EQ(page.caret(), paras[1]->firstChild->lastCell);
    expectWellFormed(page);
}

TEST(PageModel, EnterInACodeLineIndentsLikeTheLineAbove)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(50));
    Chunk* para = paragraphs(page)[0];
    para->code = 1;
    layoutPage(page);
    Chunk* first = para->firstChild;
    // Give the first line two leading blanks, then press Enter in it.
    page.setCurrent(first);
    page.setCaret(first->firstCell);
    page.typeCharacter(' ');
    page.typeCharacter(' ');
    // Enter in the first line of a code paragraph adds a line to the same paragraph carrying the
    // two leading blanks, so the paragraph goes from two lines to three.
    page.typeCharacter(13);
    auto ls = lines(para);
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(shown(ls[1]), "  |");
    EXPECT_EQ(page.current(), ls[1]);
}

TEST(PageModel, TypingAtAFullLineWrapsAtOnce)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(44));
    ASSERT_EQ(cellCount(page.current()), 45);
    page.typeCharacter(u'字');
    page.typeCharacter(u'尾');
    auto ls = lines(paragraphs(page)[0]);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(cellCount(ls[0]), 46);
    EXPECT_EQ(shown(ls[1]), "尾|");
    EXPECT_EQ(page.current(), ls[1]);
    EXPECT_EQ(page.caret(), ls[1]->lastCell);

    // Typing in the middle of a full line pushes its last character down.
    page.setCurrent(ls[0]);
    page.setCaret(ls[0]->firstCell);
    page.typeCharacter(u'新');
    ls = lines(paragraphs(page)[0]);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(ls[0]->firstCell->unit, u'新');
    EXPECT_EQ(shown(ls[1]), "字尾|");
    EXPECT_EQ(page.current(), ls[0]);
    EXPECT_EQ(page.caret(), ls[0]->firstCell->next);
    // The line may reach past the page width by at most 11, half a cell.
    EXPECT_LE(ls[0]->right, page.marginLeft() + page.pageWidth() + 11);
    expectWellFormed(page);
}

TEST(PageModel, BackspaceAtLineStartOnlyMovesTheCaret)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"ab\ncd");
    auto paras = paragraphs(page);
    Chunk* second = paras[1]->firstChild;
    page.setCurrent(second);
    page.setCaret(second->firstCell);
    // At a line start, Backspace crosses into the previous paragraph's last line and stops on its
    // mark; nothing is deleted and the paragraphs stay apart.
    page.deleteBeforeCaret();
    EXPECT_EQ(page.current(), paras[0]->firstChild);
    EXPECT_EQ(page.caret(), paras[0]->firstChild->lastCell);
    EXPECT_EQ(paragraphs(page).size(), 2u);
    EXPECT_EQ(shown(second), "\ncd|");

    // At the start of an empty line the line goes too, with its paragraph.
    page.setCurrent(paras[1]->firstChild);
    page.setCaret(page.current()->lastCell);
    // newParagraph adds an empty third paragraph and moves the caret into it. Backspace at its
    // start then removes that line together with its paragraph, returning to the second
    // paragraph's mark.
    page.newParagraph();
    ASSERT_EQ(paragraphs(page).size(), 3u);
    page.deleteBeforeCaret();
    EXPECT_EQ(paragraphs(page).size(), 2u);
    EXPECT_EQ(page.current(), paras[1]->firstChild);
    EXPECT_EQ(page.caret(), page.current()->lastCell);
    expectWellFormed(page);
}

TEST(PageModel, BackspacePullsUpAndDeleteDoesNot)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(100)); // lines of 45, 45, 10
    Chunk* para = paragraphs(page)[0];
    auto ls = lines(para);
    const QString text = PageModel::paragraphText(para);

    page.setCurrent(ls[0]);
    page.setCaret(ls[0]->firstCell->next); // Backspace removes the first character
    page.deleteBeforeCaret();
    ls = lines(para);
    ASSERT_EQ(ls.size(), 3u);
    EXPECT_EQ(cellCount(ls[0]), 46);
    EXPECT_EQ(cellCount(ls[1]), 46);
    EXPECT_EQ(cellCount(ls[2]), 10);
    EXPECT_EQ(PageModel::paragraphText(para), text.mid(1));
    EXPECT_EQ(ls[0]->lastCell->prev->unit, text[45].unicode());

    page.setCurrent(ls[0]);
    page.setCaret(ls[0]->firstCell);
    page.deleteAtCaret();
    ls = lines(para);
    EXPECT_EQ(cellCount(ls[0]), 45);
    EXPECT_EQ(cellCount(ls[1]), 46);
    EXPECT_EQ(PageModel::paragraphText(para), text.mid(2));
    expectWellFormed(page);
}

TEST(PageModel, BackspaceAtEndPullsUpButNeverAnEndOfLineMark)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(46)); // lines of 45 and 1
    Chunk* para = paragraphs(page)[0];
    auto ls = lines(para);
    page.setCurrent(ls[0]);
    page.setCaret(ls[0]->lastCell);
    page.deleteBeforeCaret();
    ls = lines(para);
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(cellCount(ls[0]), 46);
    EXPECT_EQ(shown(ls[1]), "|");
    // The caret moved onto the character just pulled up.
    EXPECT_EQ(page.caret(), ls[0]->lastCell->prev);
    // Again: the line below has only its mark, which stays there.
    page.setCaret(ls[0]->lastCell);
    page.deleteBeforeCaret();
    ls = lines(para);
    EXPECT_EQ(cellCount(ls[0]), 45);
    EXPECT_EQ(shown(ls[1]), "|");
    expectWellFormed(page);
}

TEST(PageModel, EndOfLineMarkSurvivesEveryDelete)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"xy");
    Chunk* line = page.current();
    page.setCaret(line->lastCell);
    page.deleteAtCaret();
    EXPECT_EQ(shown(line), "xy|");
    page.selectChunk(line);
    page.deleteSelection();
    EXPECT_EQ(shown(line), "|");
    EXPECT_EQ(page.caret(), line->lastCell);
    EXPECT_EQ(page.selection().size(), 1u); // the mark keeps its entry
    page.clearSelection();
    // On a lone empty line Backspace has no character to remove and no line before it to move to.
    page.deleteBeforeCaret();
    page.deleteBeforeCaret();
    EXPECT_EQ(shown(line), "|");
}

TEST(PageModel, DeleteSelectionKeepsCaretOnASurvivor)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"abcdef");
    Chunk* line = page.current();
    CharCell* b = line->firstCell->next;
    CharCell* c = b->next;
    page.setCaret(b);
    for (CharCell* s : {b, c, c}) { // a cell may be listed twice
        page.select(s);
    }
    page.deleteSelection();
    EXPECT_EQ(shown(line), "adef|");
    // The cell after the first entry is selected too: the line's first cell.
    EXPECT_EQ(page.caret()->unit, u'a');
    EXPECT_TRUE(page.selection().empty());
}

TEST(PageModel, RemoveChunkRelinksAndClearPageFreesAll)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"one\ntwo\nthree");
    auto paras = paragraphs(page);
    paras[0]->fontName = QStringLiteral("宋体");
    // Removing a middle paragraph links its neighbours to each other; removing the first makes the
    // next one the body's first child.
    page.removeChunk(paras[1]);
    auto left = paragraphs(page);
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0]->next, left[1]);
    EXPECT_EQ(left[1]->prev, left[0]);
    page.removeChunk(left[0]);
    EXPECT_EQ(page.body()->firstChild, left[1]);
    // clearPage leaves no body, no current line and no caret.
    page.clearPage();
    EXPECT_EQ(page.body(), nullptr);
    EXPECT_EQ(page.current(), nullptr);
    EXPECT_EQ(page.caret(), nullptr);
    // Operations without a page do nothing.
    page.typeCharacter(u'x');
    page.deleteBeforeCaret();
    page.insertText(u"x");
    EXPECT_EQ(page.body(), nullptr);
}

TEST(PageModel, NavigationHelpers)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(50) + QStringLiteral("\nxy"));
    auto paras = paragraphs(page);
    auto ls = lines(paras[0]);
    // firstBlock descends to the first line and lastLeaf to the last. nextInOrder from a
    // paragraph's last line climbs to the next paragraph rather than its line, and prevInOrder
    // from a first line returns the paragraph before.
    EXPECT_EQ(PageModel::firstBlock(page.body()), ls[0]);
    EXPECT_EQ(PageModel::lastLeaf(page.body()), paras[1]->firstChild);
    EXPECT_EQ(PageModel::nextInOrder(ls[0]), ls[1]);
    EXPECT_EQ(PageModel::nextInOrder(ls[1]), paras[1]);
    EXPECT_EQ(PageModel::nextInOrder(paras[1]->firstChild), nullptr);
    EXPECT_EQ(PageModel::prevInOrder(paras[1]->firstChild), paras[0]);
    EXPECT_EQ(PageModel::prevInOrder(ls[0]), nullptr);
    EXPECT_FALSE(PageModel::isEmptyChunk(page.body()));
    // The second line of the first paragraph holds the five characters after the first 45.
    EXPECT_EQ(PageModel::blockText(ls[1]), chinese(5, 45));
    EXPECT_EQ(page.paragraphOf(ls[1]), paras[0]);
}

TEST(PageModel, ImportingSkipsLayoutAndRepaint)
{
    PageModel page;
    CountingObserver obs;
    page.setObserver(&obs);
    setUpPage(page);
    layoutPage(page);
    const int before = obs.repaints;
    const int bottom = page.body()->bottom;
    // Inside a batch, insertText neither repaints nor lays out, so the body's bottom stays
    // unchanged until layoutPage runs.
    page.beginBatch();
    page.insertText(chinese(500, 0) + QStringLiteral("\n") + chinese(10));
    page.endBatch();
    EXPECT_EQ(obs.repaints, before);
    EXPECT_EQ(page.body()->bottom, bottom);
    layoutPage(page);
    EXPECT_GT(page.body()->bottom, bottom);
    EXPECT_EQ(paragraphs(page).size(), 2u);
}

TEST(PageModel, NewChunkBetweenCodeSiblingsTakesTheirStyle)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"a\nb");
    auto paras = paragraphs(page);
    for (Chunk* p : paras) {
        p->code = 1;
        p->inc = 3;
        p->size = 16;
    }
    paras[0]->fontName = QStringLiteral("默认");
    // The list gives parent, previous and next. The new paragraph takes code, size and inc from
    // its code neighbours but takes no font name.
    Chunk* mid = page.newChunk(ChunkGroup, 2, 22, 0, 0, 0, 0, {page.body(), paras[0], paras[1]});
    EXPECT_EQ(mid->code, 1);
    EXPECT_EQ(mid->size, 16);
    EXPECT_EQ(mid->inc, 3);
    EXPECT_FALSE(mid->fontName.has_value());
    EXPECT_EQ(paras[0]->next, mid);
    EXPECT_EQ(paras[1]->prev, mid);
}

TEST(PageModel, MissingChunkIsReportedToTheView)
{
    struct ErrorObserver : PageObserver {
        std::vector<std::pair<int, QString>> errors;
        void internalErrorReported(int kind, const QString& text) override
        {
            errors.emplace_back(kind, text);
        }
    };
    PageModel page;
    ErrorObserver obs;
    page.setObserver(&obs);
    setUpPage(page);
    // A line with no paragraph fails: null comes back and the observer gets kind 1 with its text.
    EXPECT_EQ(page.newLine(nullptr, nullptr), nullptr);
    ASSERT_EQ(obs.errors.size(), 1u);
    EXPECT_EQ(obs.errors[0].first, 1);
    EXPECT_EQ(obs.errors[0].second, QStringLiteral("Chunk等于NULL"));
    // Kinds 2 and 3 have their own texts, while an unknown kind such as 9 gets the fallback text.
    EXPECT_EQ(internalErrorKindText(2), QStringLiteral("new操作失败"));
    EXPECT_EQ(internalErrorKindText(3), QStringLiteral("malloc操作失败"));
    EXPECT_EQ(internalErrorKindText(9), QStringLiteral("未知"));
}

// Batches nest: nothing is drawn inside, and only the outermost end tells the
// observer, once; an unmatched end changes nothing.
TEST(PageModel, NestedBatchesNotifyOnceAtTheOutermostEnd)
{
    PageModel page;
    CountingObserver obs;
    page.setObserver(&obs);
    setUpPage(page);
    const int repaints = obs.repaints;
    {
        PageBatch outer(page);
        {
            PageBatch inner(page);
            page.insertText(QStringLiteral("甲乙"));
        }
        // The inner end leaves the outer batch open, so no batch end is reported and no repaint
        // has happened yet.
        EXPECT_TRUE(page.inBatch());
        EXPECT_EQ(obs.batchEnds, 0);
        page.insertText(QStringLiteral("丙"));
        EXPECT_EQ(obs.repaints, repaints);
    }
    EXPECT_FALSE(page.inBatch());
    EXPECT_EQ(obs.batchEnds, 1);
    // A further end with no batch open is ignored.
    page.endBatch();
    EXPECT_FALSE(page.inBatch());
    EXPECT_EQ(obs.batchEnds, 1);
}
