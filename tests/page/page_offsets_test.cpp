// Offsets in the page text against the cells of a laid-out page.
#include "PageTestUtil.h"
#include "page/Layout.h"
#include "page/PageOffsets.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

TEST(PageOffsets, EveryCharacterMapsToItsPlaceInThePageText)
{
    PageModel page;
    test::setUpPage(page, 22, 200); // narrow: paragraphs run over several lines
    const QString text =
        test::chinese(30) + u'\n' + QStringLiteral("ab😀cd") + u'\n' + test::chinese(12, 100);
    page.insertText(text);
    layoutPage(page);
    const QString pageText = PageModel::paragraphText(page.body());
    ASSERT_EQ(pageText, text);

    int lines = 0;
    for (Chunk* b = PageModel::firstBlock(page.body()); b;
         b = PageModel::firstBlock(PageModel::nextInOrder(b))) {
        ++lines;
        for (CharCell* c = b->firstCell; c; c = c->next) {
            const qsizetype at = textOffsetOf(page, c);
            if (c->isEndOfLine()) {
                // The mark stands where the line's next character goes.
                EXPECT_GE(at, 0);
                continue;
            }
            ASSERT_GE(at, 0);
            EXPECT_EQ(pageText[at], QChar(c->unit));
            const CellPlace back = cellAtTextOffset(page, at);
            EXPECT_EQ(back.cell, c);
            EXPECT_EQ(back.block, b);
        }
    }
    EXPECT_GT(lines, 3);
    // Inside a surrogate pair: its cell; past the end: the last line's mark.
    const qsizetype emoji = pageText.indexOf(QStringLiteral("😀"));
    EXPECT_EQ(cellAtTextOffset(page, emoji + 1).cell, cellAtTextOffset(page, emoji).cell);
    const CellPlace end = cellAtTextOffset(page, pageText.size() + 5);
    ASSERT_NE(end.cell, nullptr);
    EXPECT_TRUE(end.cell->isEndOfLine());
    EXPECT_EQ(end.cell->next, nullptr);
    EXPECT_EQ(textOffsetOf(page, nullptr), -1);
}

} // namespace
