/*
 * Tests the library tree model against a temporary folder built by LibraryFolder. loadLibrary
 * lists the root and gives each folder one placeholder child, and expandLibraryItem lists the rest
 * of a folder when asked. Selection, insertion, removal and renaming are checked together with the
 * order of events an observer receives. Labels come back lowercased while name() and
 * libraryItemPath keep the case on disk, so the expected lists are lowercase. The last test runs
 * TxtImporter::importTarget over a table of selections to check where an import lands relative to
 * books and groups.
 */
#include "LibraryFixture.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"

#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;

namespace {

// Collects the labels of the item's direct children in row order; the tests compare these lists to
// see exactly what a fill or an expansion added.
QStringList labels(const LibraryItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->label();
    return out;
}

// Logs each observer callback as a short string so a test can compare the exact order of expand,
// select, insert and focus notifications; a null selection logs as "select " with nothing after
// it.
struct Recorder : LibraryTreeObserver {
    QStringList events;
    void libraryInserted(LibraryItem* item) override
    {
        events << QStringLiteral("insert ") + item->label();
    }
    void libraryExpanded(LibraryItem* item) override
    {
        events << QStringLiteral("expand ") + item->label();
    }
    void librarySelectionChanged(LibraryItem* item) override
    {
        events << QStringLiteral("select ") + (item ? item->label() : QString());
    }
    void libraryFocusRequested() override { events << QStringLiteral("focus"); }
};

TEST(LibraryTree, StartUpFillsTwoLevelsWithPlaceholders)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("A/0002.xml"));
    lib.add(QStringLiteral("A/0001.xml"));
    lib.add(QStringLiteral("A/Sub/0001.xml"));
    lib.add(QStringLiteral("X.xml"));
    lib.add(QStringLiteral("notes.txt"));
    lib.add(QStringLiteral("old.xml.bak"));
    lib.add(QStringLiteral("Empty/"));
    LibraryTreeModel tree;
    LibraryItem* root = tree.loadLibrary(lib.root());
    EXPECT_EQ(root->label(), lib.root());
    // Folders and pages are mixed in one alphabetical order of lowercased labels; notes.txt is
    // left out while old.xml.bak is listed as a page, and the empty folder still appears.
    EXPECT_EQ(labels(root), QStringList({"a", "empty", "old.xml.bak", "x.xml"}));
    LibraryItem* a = root->child(0);
    // The single child is the first entry in name order, 0001.xml, although 0002.xml was added to
    // the folder first.
    EXPECT_EQ(labels(a), QStringList({"0001.xml"})); // placeholder only
    EXPECT_EQ(a->name(), QStringLiteral("A"));
    EXPECT_TRUE(root->child(2)->isPage());
    EXPECT_FALSE(a->isPage());

    // Expansion keeps the existing placeholder instead of listing it twice, and gives the
    // subfolder "sub" its own placeholder.
    tree.expandLibraryItem(a);
    EXPECT_EQ(labels(a), QStringList({"0001.xml", "0002.xml", "sub"}));
    EXPECT_EQ(labels(a->child(2)), QStringList({"0001.xml"}));
    tree.expandLibraryItem(a); // a second expansion adds nothing
    EXPECT_EQ(labels(a), QStringList({"0001.xml", "0002.xml", "sub"}));
    // The path keeps the case on disk (A/Sub) even though every label on the way is lowercase.
    EXPECT_EQ(tree.libraryItemPath(a->child(2)->child(0)),
              lib.root() + QStringLiteral("/A/Sub/0001.xml"));
    EXPECT_EQ(tree.libraryItemPath(root), lib.root());
}

TEST(LibraryTree, ExpandingListsAFolderWhosePlaceholderIsAFolder)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("书/卷1/0001.xml"));
    lib.add(QStringLiteral("书/卷1/0002.xml"));
    lib.add(QStringLiteral("书/卷2/0001.xml"));
    LibraryTreeModel tree;
    LibraryItem* book = tree.loadLibrary(lib.root())->child(0);
    // Here the placeholder is a folder, and it gets no children of its own until its parent is
    // expanded.
    ASSERT_EQ(labels(book), QStringList({"卷1"}));
    EXPECT_FALSE(book->child(0)->hasChildren());
    // Expanding the book lists 卷2 and also gives each volume folder a placeholder, including 卷1,
    // which was already there.
    tree.expandLibraryItem(book);
    EXPECT_EQ(labels(book), QStringList({"卷1", "卷2"}));
    EXPECT_EQ(labels(book->child(0)), QStringList({"0001.xml"}));
    EXPECT_EQ(labels(book->child(1)), QStringList({"0001.xml"}));
}

TEST(LibraryTree, MissingFolderAddsNothing)
{
    LibraryTreeModel tree;
    LibraryItem* root = tree.loadLibrary(QStringLiteral("/nonexistent/书籍库"));
    EXPECT_EQ(root->childCount(), 0);
    // Filling from a folder that does not exist adds nothing and raises no error.
    tree.fillLibraryLevel(QStringLiteral("/nonexistent"), root, 0, FillMode::StartUp);
    EXPECT_EQ(root->childCount(), 0);
}

TEST(LibraryTree, InsertGoesBesideASelectedPageOrIntoASelectedFolder)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("a/0001.xml"));
    LibraryTreeModel tree;
    LibraryItem* root = tree.loadLibrary(lib.root());
    Recorder rec;
    tree.addObserver(&rec);
    // With nothing selected there is no place to insert; no event is recorded either, since the
    // expected list begins with the expansion.
    EXPECT_EQ(tree.insertLibraryItem(QStringLiteral("nowhere")), nullptr); // nothing selected

    LibraryItem* a = root->child(0);
    // The folder is collapsed, so selecting its page first expands it; that is why "expand a"
    // comes before "select 0001.xml" in the log.
    tree.selectItem(a->child(0));
    EXPECT_TRUE(a->isExpanded()); // collapsed ancestors are expanded first
    // With a page selected the new item goes beside it in the same folder, becomes the selection,
    // and focus is requested.
    LibraryItem* page = tree.insertLibraryItem(QStringLiteral("new.xml"));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->parent(), a);
    EXPECT_EQ(tree.selectedItem(), page);
    // With the folder itself selected the new item goes inside it and is appended after the
    // existing children.
    tree.selectItem(a);
    LibraryItem* inner = tree.insertLibraryItem(QStringLiteral("inner"));
    EXPECT_EQ(inner->parent(), a);
    EXPECT_EQ(labels(a), QStringList({"0001.xml", "new.xml", "inner"}));
    EXPECT_EQ(rec.events,
              QStringList({"expand a", "select 0001.xml", "insert new.xml", "select new.xml",
                           "focus", "select a", "insert inner", "select inner", "focus"}));
}

TEST(LibraryTree, SelectingExpandsCollapsedAncestorsOnce)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("a/b/0001.xml"));
    lib.add(QStringLiteral("a/b/0002.xml"));
    lib.add(QStringLiteral("a/c.xml"));
    LibraryTreeModel tree;
    LibraryItem* a = tree.loadLibrary(lib.root())->child(0);
    LibraryItem* b = a->child(0);
    EXPECT_FALSE(b->hasChildren()); // a placeholder of the start-up fill
    tree.selectItem(b);
    // Selecting b expands its parent a, which lists c.xml, but leaves b with its single
    // placeholder.
    EXPECT_EQ(labels(a), QStringList({"b", "c.xml"}));
    EXPECT_EQ(labels(b), QStringList({"0001.xml"}));
    // Selecting a child of b expands b in turn.
    tree.selectItem(a->child(0)->child(0));
    EXPECT_EQ(labels(a->child(0)), QStringList({"0001.xml", "0002.xml"}));
    tree.setExpanded(a, false);
    // After a is collapsed, selecting inside it expands it again without listing the folder a
    // second time.
    tree.selectItem(a->child(1));
    EXPECT_EQ(labels(a), QStringList({"b", "c.xml"})); // never re-listed
}

TEST(LibraryTree, ItemsInsertedBeforeTheFirstExpansionAreNotListedTwice)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("a/0001.xml"));
    lib.add(QStringLiteral("a/0002.xml"));
    LibraryTreeModel tree;
    LibraryItem* a = tree.loadLibrary(lib.root())->child(0);
    // The item is inserted before a has ever been expanded, so the later expansion must match it
    // to the folder now on disk instead of adding a second "book".
    tree.insertItem(a, QStringLiteral("book"));
    lib.add(QStringLiteral("a/book/0001.xml")); // its first page was saved meanwhile
    tree.expandLibraryItem(a);
    // The inserted item keeps its row after the placeholder, and 0002.xml is appended after it
    // rather than sorted in.
    EXPECT_EQ(labels(a), QStringList({"0001.xml", "book", "0002.xml"}));
}

TEST(LibraryTree, NothingDeeperThanTenLevels)
{
    LibraryFolder lib;
    QString deep;
    // Builds eleven nested folders, d1 to d11, with the page at the bottom.
    for (int i = 1; i <= 11; ++i)
        deep += QStringLiteral("d%1/").arg(i);
    lib.add(deep + QStringLiteral("p.xml"));
    LibraryTreeModel tree;
    LibraryItem* item = tree.loadLibrary(lib.root())->child(0);
    int levels = 1;
    // Expands level by level until an item has no placeholder; the walk stops at d10, so d11 and
    // its page are never listed.
    while (item->hasChildren()) {
        tree.expandLibraryItem(item);
        item = item->child(0);
        ++levels;
    }
    EXPECT_EQ(levels, 10);
    EXPECT_EQ(item->depth(), 10);
    EXPECT_EQ(item->label(), QStringLiteral("d10"));
    tree.selectItem(item);
    // At the deepest level nothing can be inserted.
    EXPECT_EQ(tree.insertLibraryItem(QStringLiteral("x.xml")), nullptr);
}

TEST(LibraryTree, RemoveAndRename)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("a/0001.xml"));
    lib.add(QStringLiteral("b.xml"));
    LibraryTreeModel tree;
    LibraryItem* root = tree.loadLibrary(lib.root());
    tree.selectItem(root->child(0)->child(0));
    // Removing the folder that holds the selection clears the selection and renumbers the rows
    // that remain.
    tree.removeItem(root->child(0));
    EXPECT_EQ(tree.selectedItem(), nullptr);
    EXPECT_EQ(labels(root), QStringList({"b.xml"}));
    EXPECT_EQ(root->child(0)->row(), 0);
    // The new label also changes the path that libraryItemPath reports.
    tree.setLabel(root->child(0), QStringLiteral("c.xml"));
    EXPECT_EQ(tree.libraryItemPath(root->child(0)), lib.root() + QStringLiteral("/c.xml"));
    // The lookup matches "C.XML" to the label "c.xml", whatever the case.
    EXPECT_EQ(LibraryTreeModel::findChildIgnoringCase(root, QStringLiteral("C.XML")),
              root->child(0));
}

TEST(LibraryTree, AnImportNeverGoesInsideABook)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("分类/书甲/0001_第一章.xml"));
    lib.add(QStringLiteral("分类/书甲/0002_第二章.xml"));
    // Every chapter split: the book holds only the folders of its chapters.
    lib.add(QStringLiteral("分类/书乙/0001_长章/0001_长章_0001.xml"));
    lib.add(QStringLiteral("分类/书乙/0001_长章/0001_长章_0002.xml"));
    lib.add(QStringLiteral("短篇.xml"));
    lib.add(QStringLiteral("空/"));
    lib.add(QStringLiteral("杂/随笔.xml"));
    lib.add(QStringLiteral("杂/书丙/0001.xml"));
    LibraryTreeModel tree;
    tree.loadLibrary(lib.root());

    // Each case pairs a selection with the folder an import should go to: a group holds only
    // folders, and a book holds pages or only its chapter folders. The import goes to the nearest
    // group above a book, or to the root.
    const struct {
        const char* selected; // relative to the library; "" the root
        const char* target;
    } cases[] = {
        {"", ""},
        {"分类", "分类"}, // a group the reader made
        {"分类/书甲", "分类"},
        {"分类/书甲/0002_第二章.xml", "分类"},
        {"分类/书乙", "分类"},
        {"分类/书乙/0001_长章", "分类"},
        {"分类/书乙/0001_长章/0001_长章_0002.xml", "分类"},
        {"短篇.xml", ""},
        {"空", "空"},
        {"杂/随笔.xml", ""}, // a folder that holds pages is a book
        {"杂/书丙/0001.xml", ""},
    };
    for (const auto& c : cases) {
        const QString selected = QString::fromUtf8(c.selected);
        // An empty relative path stands for the library root itself.
        LibraryItem* item =
            findLibraryItem(tree, selected.isEmpty() ? lib.root() : lib.root() + u'/' + selected);
        ASSERT_NE(item, nullptr) << c.selected;
        const QString target = QString::fromUtf8(c.target);
        EXPECT_EQ(tree.libraryItemPath(TxtImporter::importTarget(tree, item)),
                  target.isEmpty() ? lib.root() : lib.root() + u'/' + target)
            << c.selected;
    }

    // A new article not written yet makes its folder a book too.
    LibraryItem* empty = findLibraryItem(tree, lib.root() + QStringLiteral("/空"));
    tree.selectItem(empty);
    tree.insertLibraryItem(QStringLiteral("草稿.xml"));
    // The draft page turns 空 into a book, so the import target moves up from 空 to the root.
    EXPECT_EQ(TxtImporter::importTarget(tree, empty), tree.root());
}

} // namespace
