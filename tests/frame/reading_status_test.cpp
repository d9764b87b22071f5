// What the status bar tells about the reader's place, and the chapter names
// the search results show.
#include "frame/ReadingStatus.h"
#include "library/LibraryTreeModel.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(ReadingStatus, ChapterNumberCountsThePagesOfTheBookInTreeOrder)
{
    LibraryTreeModel tree;
    LibraryItem* root = tree.insertRoot(QStringLiteral("/nowhere/书籍库"));
    LibraryItem* book = tree.insertItem(root, u("红楼梦"));
    LibraryItem* first = tree.insertItem(book, u("0001_第一回.xml"));
    LibraryItem* volume = tree.insertItem(book, u("卷二"));
    LibraryItem* nested = tree.insertItem(volume, u("0002_第二回.xml"));
    LibraryItem* last = tree.insertItem(book, u("0003_第三回.xml"));
    LibraryItem* single = tree.insertItem(root, u("短篇.xml"));

    EXPECT_EQ(chapterStatusText(chapterNumberOf(first)), u("第 1 / 3 章"));
    EXPECT_EQ(chapterStatusText(chapterNumberOf(nested)), u("第 2 / 3 章"));
    EXPECT_EQ(chapterStatusText(chapterNumberOf(last)), u("第 3 / 3 章"));
    EXPECT_EQ(chapterStatusText(chapterNumberOf(single)), u("第 1 / 1 章"));
    EXPECT_TRUE(chapterStatusText(chapterNumberOf(book)).isEmpty());
    EXPECT_TRUE(chapterStatusText(chapterNumberOf(nullptr)).isEmpty());
}

TEST(ReadingStatus, ShareAboveTheBottomOfTheView)
{
    const struct {
        int top, view, page, percent;
    } cases[] = {
        {0, 500, 2000, 25},                         // the first screen
        {500, 500, 2000, 50},                       // one screen down
        {1500, 500, 2000, 100}, {0, 800, 600, 100}, // a page shorter than the view
        {0, 500, 0, 100},                           // nothing laid out
    };
    for (const auto& c : cases)
        EXPECT_EQ(shareAboveBottom(c.top, c.view, c.page), c.percent)
            << c.top << ' ' << c.view << ' ' << c.page;
    EXPECT_EQ(shareStatusText(37), u("37%"));
}

TEST(ReadingStatus, ReadableChapterNames)
{
    EXPECT_EQ(readableChapterName(u("0001_第一回 甄士隐梦幻识通灵.xml")),
              u("第一回 甄士隐梦幻识通灵"));
    EXPECT_EQ(readableChapterName(u("0012.xml")), u("0012"));
    EXPECT_EQ(readableChapterName(u("随笔.xml")), u("随笔"));
    EXPECT_EQ(readableChapterName(u("长章_0002.xml")), u("长章_0002"));
}

} // namespace
