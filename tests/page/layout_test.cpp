/*
 * Lays out small pages and checks the geometry layout produces. It covers body and paragraph
 * widths, where lines, paragraphs and cells sit, and how row and paragraph spacing depend on the
 * page version. It also covers how an indent shifts a paragraph, how the margin and scroll extent
 * follow the view width, and how rewrapping cuts lines anew. Each test fills a fresh PageModel
 * with insertText, runs layoutPage or rewrapAll, and then reads positions off the chunks.
 */
#include "PageTestUtil.h"

#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Keeps the last scroll extent the page reported and counts how many reports came.
struct SurfaceObserver : PageObserver {
    QSize extent;
    int changes = 0;
    void scrollExtentChanged(QSize e) override
    {
        extent = e;
        ++changes;
    }
};

// Finds the widest line over every paragraph, as measured by width(); it returns zero for a page
// with no lines.
int widestLine(const PageModel& page)
{
    int w = 0;
    for (Chunk* p : paragraphs(page))
        for (Chunk* l : lines(p))
            w = std::max(w, width(page, l));
    return w;
}

} // namespace

TEST(Layout, BodyIsWiderThanTheWidestLineByVersion)
{
    struct Case {
        int version;
        int extra;
    };
    // Version 1 pads the body 12 beyond its widest line and version 2 pads it only 6; each case
    // rebuilds the page from scratch.
    for (Case c : {Case{1, 12}, Case{2, 6}}) {
        PageModel page;
        setUpPage(page);
        page.insertText(chinese(30) + QStringLiteral("\n") + chinese(100));
        page.setPageVersion(c.version);
        layoutPage(page);
        EXPECT_EQ(page.body()->width, widestLine(page) + c.extra) << "version " << c.version;
        for (Chunk* p : paragraphs(page))
            EXPECT_EQ(p->width, page.body()->width);
        EXPECT_EQ(page.body()->x, page.marginLeft());
        EXPECT_EQ(page.body()->y, page.marginTop());
    }
}

TEST(Layout, LinesAndParagraphsStackDownwards)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(50) + QStringLiteral("\nabc"));
    layoutPage(page);
    auto paras = paragraphs(page);
    auto ls = lines(paras[0]);
    EXPECT_EQ(ls[0]->y, page.marginTop());
    // At the default text size a line is 22 high, and each following line or paragraph starts at
    // the bottom of the one before it.
    EXPECT_EQ(ls[0]->height, 22);
    EXPECT_EQ(ls[1]->y, ls[0]->bottom);
    EXPECT_EQ(paras[1]->y, paras[0]->bottom);
    // Cells lie where they are drawn: without font metrics a half-width
    // character (the line feed too) takes half a cell.
    const CharCell* a = paras[1]->firstChild->firstCell->next;
    EXPECT_EQ(a->unit, u'a');
    EXPECT_DOUBLE_EQ(a->x, paras[1]->x + 11.0);
    EXPECT_DOUBLE_EQ(a->right - a->x, 11.0);
    EXPECT_DOUBLE_EQ(a->y, paras[1]->y);
    EXPECT_DOUBLE_EQ(drawnLeft(a), a->x);
    EXPECT_DOUBLE_EQ(drawnWidth(a), 11.0);
}

TEST(Layout, SpacingCountsOnlyInVersionTwo)
{
    for (int version : {1, 2}) {
        PageModel page;
        setUpPage(page);
        page.insertText(chinese(60));
        page.setPageVersion(version);
        page.setRowSpacing(10);
        page.setParaSpacing(20);
        layoutPage(page);
        Chunk* para = paragraphs(page)[0];
        auto ls = lines(para);
        ASSERT_EQ(ls.size(), 2u);
        // Sixty characters make two lines. In version 2 a line is 22 + 10 = 32 and the paragraph
        // is 2 × 32 + 20 = 84. In version 1 both spacings are ignored, giving 22 and 44.
        const int row = version == 2 ? 10 : 0;
        const int paraExtra = version == 2 ? 20 : 0;
        EXPECT_EQ(ls[0]->height, 22 + row);
        EXPECT_EQ(para->height, 2 * (22 + row) + paraExtra);
    }
}

TEST(Layout, IndentMovesAndGrowsAParagraph)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"a\nb");
    layoutPage(page);
    Chunk* para = paragraphs(page)[1];
    const int y = para->y;
    const int h = para->height;
    // An indent of 2 adds 44, which is two lines of 22, both to the paragraph's top and to its
    // height.
    para->indent = 2;
    layoutPage(page);
    EXPECT_EQ(para->y, y + 44);
    EXPECT_EQ(para->height, h + 44);
}

TEST(Layout, ScrollExtentAndSurfaceFollowTheBody)
{
    PageModel page;
    SurfaceObserver obs;
    page.setObserver(&obs);
    setUpPage(page);
    page.insertText(chinese(400));
    layoutPage(page);
    EXPECT_EQ(page.scrollExtent(),
              QSize(page.marginLeft() + page.body()->width + 20, page.body()->height + 50 + 5));
    // A 1300 by 800 view gets a surface of its own size, and the observer was already told the
    // same extent that scrollExtent() returns.
    PageGeometry view{1300, 800, 17, 1300};
    EXPECT_EQ(view.surfaceFor(page.scrollExtent()), QSize(1300, 800));
    EXPECT_EQ(obs.extent, page.scrollExtent());

    view.clientWidth = 900;
    updateMargin(page, view);
    EXPECT_EQ(page.marginLeft(), 20); // never below 20 on resize
    EXPECT_EQ(view.surfaceFor(page.scrollExtent()).width(), page.scrollExtent().width());
    // The raw margin here is (900 − 1000 − 17) / 2 = −58 in integer division. updateMargin clamps
    // that to 20, and the surface width then matches the extent's width.
    EXPECT_EQ(marginFor(page, view, false), (900 - 1000 - 17) / 2);

    view.clientWidth = 1500;
    updateMargin(page, view);
    // At 1500 the margin is (1500 − 1017) / 2 = 241, and the body moves with it.
    EXPECT_EQ(page.marginLeft(), (1500 - 1000 - 17) / 2);
    EXPECT_EQ(page.body()->x, page.marginLeft());

    view.clientWidth = 1000;
    updateMarginAtStart(page, view);
    EXPECT_EQ(page.pageWidth(), 800);
}

TEST(Layout, RewrapAllCutsToTheNewWidthButKeepsCodeBlocks)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(100) + QStringLiteral("\n") + chinese(100));
    auto paras = paragraphs(page);
    paras[1]->firstChild->code = 1;
    // Styles and tags ride along when the lines are cut anew.
    CharCell* tagged = paras[0]->firstChild->firstCell->next;
    tagged->tag = 7;
    tagged->frameStyle = 3;
    const QString text0 = PageModel::paragraphText(paras[0]);
    const QString text1 = PageModel::paragraphText(paras[1]);
    // The caret on the 47th character: it keeps that character.
    page.setCurrent(lines(paras[0])[1]);
    page.setCaret(page.current()->firstCell->next);

    page.setPageWidth(500); // 23 full-width characters a line
    rewrapAll(page);
    auto ls0 = lines(paras[0]);
    // A hundred characters at 23 a line make five lines, the first holding 23 characters plus its
    // mark.
    EXPECT_EQ(ls0.size(), 5u);
    EXPECT_EQ(cellCount(ls0[0]), 24);
    EXPECT_EQ(PageModel::paragraphText(paras[0]), text0);
    EXPECT_EQ(ls0[0]->firstCell->next->tag, 7);
    EXPECT_EQ(ls0[0]->firstCell->next->frameStyle, 3);
    EXPECT_EQ(lines(paras[1]).size(), 3u); // the code block keeps its lines
    EXPECT_EQ(paras[1]->code, 1);
    EXPECT_EQ(PageModel::paragraphText(paras[1]), text1);
    // The caret's character was index 46, and 46 / 23 = 2, so after the rewrap it opens the third
    // line.
    EXPECT_EQ(page.current(), ls0[2]);
    EXPECT_EQ(page.caret(), ls0[2]->firstCell);
}

TEST(Layout, SmallTextMeasuresCellByCell)
{
    // Below 22 pixels widths come from the cells, truncated after each half.
    PageModel page;
    setUpPage(page, 15);
    page.insertText(u"ab中");
    // a: 7.5 -> 7, b: 14.5 -> 14, 中: 29, mark: 36.5 -> 36
    EXPECT_EQ(width(page, page.current()), 36);
}
