// Reading a whole library with 下一页 and back with 上一页: books imported
// for real (split chapters at the start and at the end of a book), the tree
// loaded again from the disk as at the next start, every page visited once,
// in tree order.
#include "ImportWorld.h"
#include "settings/ReaderContext.h"
#include "support/GeneratedBooks.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::bookOfChapters;
using lumora::test::pagesInOrder;

namespace {

struct Walk : test::ImportWorld {
    Walk()
    {
        page.beginBatch();
        tree.loadLibrary(lib.root());
        const auto import = [&](LibraryItem* folder, const QString& name, const QString& text) {
            tree.selectItem(folder);
            EXPECT_EQ(importer.importBookText(name, text, QString()), ImportStatus::Imported);
        };
        import(tree.root(), QStringLiteral("甲书"), bookOfChapters({45000, 3000, 2000, 30000}));
        import(tree.root(), QStringLiteral("乙书"), QStringLiteral("一页就完的短篇。"));
        LibraryItem* group = tree.insertItem(tree.root(), QStringLiteral("丛书"));
        import(group, QStringLiteral("丙书"), bookOfChapters({25000, 4000}));
        import(group, QStringLiteral("丁书"), bookOfChapters({3000, 4000, 21000}));
        page.endBatch();
        // Empty folders anywhere are passed over.
        lib.add(QStringLiteral("丛书/空/"));
        lib.add(QStringLiteral("丛书/丙书/空章/"));
        lib.add(QStringLiteral("0空/只有空的/空/"));
        pagesInOrder(lib.root(), expected);
    }

    QStringList expected;
};

TEST(LibraryWalk, EveryPageOnceInTreeOrderForwardAndBack)
{
    Walk w;
    ASSERT_GT(w.expected.size(), 15);
    // As at the next start: a tree of two levels, folders listed when needed.
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    ChapterSwitcher switcher(tree, view);
    tree.loadLibrary(w.lib.root());
    tree.selectItem(tree.root());

    QStringList forward;
    for (int i = 0; i < 200; ++i) {
        switcher.nextChapter();
        const QString now = switcher.currentFilePath();
        if (!forward.isEmpty() && forward.last() == now)
            break;
        forward << now;
        ASSERT_TRUE(tree.selectedItem()->isPage());
    }
    EXPECT_EQ(forward, w.expected);

    QStringList back{switcher.currentFilePath()};
    for (int i = 0; i < 200; ++i) {
        switcher.previousChapter();
        const QString now = switcher.currentFilePath();
        if (back.last() == now)
            break;
        back << now;
    }
    std::reverse(back.begin(), back.end());
    EXPECT_EQ(back, w.expected);
    EXPECT_TRUE(w.messages.texts.isEmpty()) << qPrintable(w.messages.texts.join(u'\n'));
}

TEST(LibraryWalk, FromAFolderTheNextPageIsItsFirst)
{
    Walk w;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    ChapterSwitcher switcher(tree, view);
    tree.loadLibrary(w.lib.root());
    LibraryItem* group =
        LibraryTreeModel::findChildIgnoringCase(tree.root(), QStringLiteral("丛书"));
    ASSERT_NE(group, nullptr);
    tree.selectItem(group);
    switcher.nextChapter();
    EXPECT_EQ(switcher.currentFilePath(),
              w.lib.root() + QStringLiteral("/丛书/丁书/0001_第1章 标题.xml"));
    // Before the book 甲书 lies the single page 乙书.
    tree.selectItem(LibraryTreeModel::findChildIgnoringCase(tree.root(), QStringLiteral("甲书")));
    switcher.previousChapter();
    EXPECT_EQ(switcher.currentFilePath(), w.lib.root() + QStringLiteral("/乙书.xml"));
}

} // namespace
