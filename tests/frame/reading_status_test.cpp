// What the status bar tells about the reader's place, and the chapter names
// the search results show.
#include "../library/LibraryFixture.h"
#include "frame/ReadingStatus.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

TEST(ReadingStatus, ChaptersAreCountedFromTheBookOnDiskWhateverTheTreeShows)
{
    test::LibraryFolder lib;
    for (const char* page : {"红楼梦/0001_第一回.xml", "红楼梦/0002_第二回/0002_第二回_0001.xml",
                             "红楼梦/0002_第二回/0002_第二回_0002.xml", "红楼梦/0003_第三回.xml",
                             "红楼梦/续书/0001.xml", "红楼梦/续书/0002.xml", "分类/聊斋/0001.xml",
                             "分类/聊斋/0002.xml", "分类/聊斋/0003.xml", "短篇.xml"})
        lib.add(QString::fromUtf8(page));
    LibraryTreeModel tree;
    tree.loadLibrary(lib.root());
    ChapterCounter counter(tree);
    const struct {
        const char* page;
        const char* status;
    } cases[] = {
        {"红楼梦/0001_第一回.xml", "第 1 / 3 章"},
        {"红楼梦/0002_第二回/0002_第二回_0002.xml", "第 2 / 3 章"}, // a split chapter is one
        {"红楼梦/0003_第三回.xml", "第 3 / 3 章"},
        {"红楼梦/续书/0002.xml", "第 2 / 2 章"}, // a book kept inside a book is its own
        {"分类/聊斋/0003.xml", "第 3 / 3 章"},   // a group is no book
        {"短篇.xml", "第 1 / 1 章"},
    };
    const auto check = [&](const char* when) {
        for (const auto& c : cases) {
            const LibraryItem* page = findLibraryItem(tree, lib.root() + u'/' + u(c.page));
            ASSERT_NE(page, nullptr) << c.page;
            EXPECT_EQ(chapterStatusText(counter.numberOf(page)), u(c.status))
                << when << ' ' << c.page;
            EXPECT_EQ(counter.numberOf(page), chapterNumberOf(page)) << c.page;
        }
    };
    // Asked before any folder is expanded, then with every one listed.
    const LibraryItem* liaozhai = findLibraryItem(tree, lib.root() + u("/分类/聊斋"));
    EXPECT_EQ(counter.numberOf(liaozhai->firstChild()), (ChapterNumber{1, 3}));
    check("listed");
    EXPECT_TRUE(chapterStatusText(counter.numberOf(liaozhai)).isEmpty());
    EXPECT_TRUE(chapterStatusText(counter.numberOf(nullptr)).isEmpty());

    // Edits through the tree are counted at once: a new article not written
    // yet, a chapter deleted.
    LibraryItem* third = findLibraryItem(tree, lib.root() + u("/红楼梦/0003_第三回.xml"));
    tree.selectItem(third);
    LibraryItem* added = tree.insertLibraryItem(u("0004_第四回.xml"));
    EXPECT_EQ(counter.numberOf(added), (ChapterNumber{4, 4}));
    EXPECT_EQ(counter.numberOf(third), (ChapterNumber{3, 4}));
    LibraryItem* first = findLibraryItem(tree, lib.root() + u("/红楼梦/0001_第一回.xml"));
    QFile::remove(tree.libraryItemPath(first));
    tree.removeItem(first);
    EXPECT_EQ(counter.numberOf(third), (ChapterNumber{2, 3}));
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
