/*
 * Tests ChapterSwitcher, which reacts to selections in a LibraryTreeModel by driving a page view:
 * it saves the open page, clears the view and opens the newly selected page file. Most tests share
 * a Fixture that builds a small library on disk, loads it into the tree and wires the switcher to
 * a FakeView. FakeView logs each call as text, with the library root shown as "~", so expectations
 * read as call logs. The tests cover folder selection, folders made on disk only when their first
 * page appears, chapter stepping across books, saving, names on disk versus labels, a round trip
 * through a real PageController, and a failed save that blocks any switch.
 */
#include "../library/LibraryFixture.h"
#include "frame/ChapterSwitcher.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;

namespace {

// Records what the switcher asks of the page view, with paths relative to
// the library root.
struct FakeView : PageViewPort {
    explicit FakeView(QString root) : root(std::move(root)) {}
    // Works on a copy because replace mutates, and swaps every occurrence of root; with root
    // "/tmp/x", "/tmp/x/书/a.xml" becomes "~/书/a.xml".
    QString rel(const QString& p) const { return QString(p).replace(root, QStringLiteral("~")); }
    void openPage(const QString& folder, const QString& file) override
    {
        calls << QStringLiteral("open %1 %2").arg(rel(folder), rel(file));
        // Keeps the opened file so openPagePath reports it until clearPage empties it.
        open = file;
    }
    Status savePage(const QString& folder, const QString& file) override
    {
        calls << QStringLiteral("save %1 %2").arg(rel(folder), rel(file));
        // With failSaves set, the attempt is still logged but a failing Status is returned, so a
        // test can see what the switcher does after a save it cannot complete.
        return failSaves ? Status::failure(QStringLiteral("写不进去")) : Status();
    }
    QString openPagePath() const override { return open; }
    void clearPage() override
    {
        calls << QStringLiteral("clear");
        open.clear();
    }
    // Text is dropped here; the test that needs real text uses PageController instead.
    void insertText(QStringView) override {}
    PageModel& page() override { return model; }
    PageModel model;
    QString root;
    QStringList calls;
    QString open;
    bool failSaves = false;
};

struct Fixture {
    Fixture()
    {
        // Two books of two pages each, plus one page directly under the root whose name has an
        // uppercase Z for the case-insensitive lookups below.
        for (const char* p : {"书/a.xml", "书/b.xml", "书2/0001.xml", "书2/0002.xml", "页Z.xml"})
            lib.add(QString::fromUtf8(p));
        tree.loadLibrary(lib.root());
        // Clearing the log here means each test sees only the calls its own steps cause.
        view.calls.clear();
    }
    // Walks the path one label at a time, expanding each level before the lookup so its children
    // are listed; the lookup ignores case, so "页z.xml" finds "页Z.xml". Returns nullptr at the
    // first label not found.
    LibraryItem* item(const QString& path)
    {
        LibraryItem* it = tree.root();
        for (const QString& label : path.split(u'/')) {
            tree.expandLibraryItem(it);
            it = LibraryTreeModel::findChildIgnoringCase(it, label);
            if (!it)
                return nullptr;
        }
        return it;
    }
    LibraryFolder lib;
    LibraryTreeModel tree;
    // Members are built in declaration order, so lib exists before view reads its root, and tree
    // and view exist before the switcher is given them.
    FakeView view{lib.root()};
    ChapterSwitcher switcher{tree, view};
};

TEST(ChapterSwitcher, SelectingAPageSavesTheOpenOneAndOpensIt)
{
    Fixture f;
    QStringList titles;
    f.switcher.setTitleHandler([&](const QString& t) { titles << t; });
    f.tree.selectItem(f.item(QStringLiteral("书/a.xml")));
    // Nothing was open yet, so there is no save and no clear before the open.
    EXPECT_EQ(f.view.calls, QStringList({"open ~/书 ~/书/a.xml"}));
    f.tree.selectItem(f.item(QStringLiteral("书/b.xml")));
    // A switch always runs save of the old page, then clear, then open of the new one.
    EXPECT_EQ(f.view.calls, QStringList({"open ~/书 ~/书/a.xml", "save ~/书 ~/书/a.xml", "clear",
                                         "open ~/书 ~/书/b.xml"}));
    // The title is the banner, the folder label, a run of dashes, and the page label without
    // ".xml".
    EXPECT_EQ(f.switcher.windowTitle(),
              ChapterSwitcher::chapterBanner() + QStringLiteral("书------b"));
    // The handler was called once for each of the two pages opened.
    EXPECT_EQ(titles.size(), 2);
    EXPECT_EQ(f.switcher.openPage().labels(), QStringList({"书", "b.xml"}));
    EXPECT_EQ(f.switcher.openPage().folderLabel(), QStringLiteral("书"));

    // A page directly below the root: its parent label is the library root.
    f.tree.selectItem(f.item(QStringLiteral("页z.xml")));
    // The view is given the name as it is on disk, while the title below uses the label looked up
    // in lowercase.
    EXPECT_EQ(f.view.calls.last(), QStringLiteral("open ~ ~/页Z.xml"));
    EXPECT_EQ(f.switcher.windowTitle(),
              ChapterSwitcher::chapterBanner() + f.lib.root() + QStringLiteral("------页z"));
}

TEST(ChapterSwitcher, SelectingAFolderChangesNothing)
{
    Fixture f;
    f.tree.selectItem(f.item(QStringLiteral("书/a.xml")));
    f.view.calls.clear();
    const QString title = f.switcher.windowTitle();
    f.tree.selectItem(f.item(QStringLiteral("书2")));
    // Selecting a folder neither saves nor opens anything, and the page stays open.
    EXPECT_TRUE(f.view.calls.isEmpty());
    EXPECT_EQ(f.switcher.windowTitle(), title);
    EXPECT_EQ(f.switcher.openPage().pageLabel(), QStringLiteral("a.xml"));
}

TEST(ChapterSwitcher, NewFolderComesIntoBeingWhenItsPageIsSelected)
{
    Fixture f;
    f.tree.selectItem(f.tree.root());
    f.tree.insertLibraryItem(QStringLiteral("新"));
    // Inserting a folder alone writes nothing to disk.
    EXPECT_FALSE(f.lib.exists(QStringLiteral("新")));
    f.tree.insertLibraryItem(QStringLiteral("文.xml"));
    // The folder is created on disk only once a page is inserted into it, and that page is opened.
    EXPECT_TRUE(QDir(f.lib.root() + QStringLiteral("/新")).exists());
    EXPECT_EQ(f.view.calls, QStringList({"open ~/新 ~/新/文.xml"}));
}

TEST(ChapterSwitcher, NextAndPreviousChapterAcrossBooks)
{
    Fixture f;
    // Strips the library root so selections read as "/书2/0001.xml".
    const auto selected = [&] {
        return f.tree.libraryItemPath(f.tree.selectedItem()).mid(f.lib.root().size());
    };
    f.tree.selectItem(f.item(QStringLiteral("书/b.xml")));
    f.switcher.nextChapter(); // last page of a book: first page of the next book
    EXPECT_EQ(selected(), QStringLiteral("/书2/0001.xml"));
    f.switcher.nextChapter();
    EXPECT_EQ(selected(), QStringLiteral("/书2/0002.xml"));
    f.switcher.nextChapter(); // next sibling of the book: the top-level page
    EXPECT_EQ(selected(), QStringLiteral("/页Z.xml"));
    f.switcher.nextChapter(); // the end: nothing happens
    EXPECT_EQ(selected(), QStringLiteral("/页Z.xml"));

    f.switcher.previousChapter(); // previous sibling 书2 has children: its last page
    EXPECT_EQ(selected(), QStringLiteral("/书2/0002.xml"));
    f.switcher.previousChapter();
    EXPECT_EQ(selected(), QStringLiteral("/书2/0001.xml"));
    f.switcher.previousChapter();
    EXPECT_EQ(selected(), QStringLiteral("/书/b.xml"));
    f.switcher.previousChapter();
    f.switcher.previousChapter(); // first page of the first book: nothing
    EXPECT_EQ(selected(), QStringLiteral("/书/a.xml"));
}

TEST(ChapterSwitcher, PreviousIntoAnUnexpandedFolderListsItAndTakesItsLastPage)
{
    LibraryFolder lib;
    for (const char* p : {"a/0001.xml", "a/0002.xml", "b/0001.xml"})
        lib.add(QString::fromUtf8(p));
    LibraryTreeModel tree;
    FakeView view(lib.root());
    ChapterSwitcher switcher(tree, view);
    LibraryItem* root = tree.loadLibrary(lib.root());
    // Selects b/0001.xml, the first page of the second book, so stepping back has to reach into a,
    // which has not been expanded yet.
    tree.selectItem(root->child(1)->child(0));
    switcher.previousChapter();
    // Two children show the previous step listed the folder's pages before taking the last one.
    EXPECT_EQ(root->child(0)->childCount(), 2);
    EXPECT_EQ(tree.selectedItem(), root->child(0)->child(1));
}

TEST(ChapterSwitcher, SaveWritesTheOpenPageAndKeepsItOpen)
{
    Fixture f;
    f.switcher.save(); // nothing open: nothing happens
    EXPECT_TRUE(f.view.calls.isEmpty());
    f.tree.selectItem(f.item(QStringLiteral("书/a.xml")));
    QDir(f.lib.root() + QStringLiteral("/书")).removeRecursively(); // deleted behind our back
    f.switcher.save();
    // Saving makes the page's folder again before writing.
    EXPECT_TRUE(QDir(f.lib.root() + QStringLiteral("/书")).exists());
    EXPECT_EQ(f.view.calls.last(), QStringLiteral("save ~/书 ~/书/a.xml"));
    // Saving alone leaves the page open.
    EXPECT_TRUE(f.switcher.isPageOpen());
    f.tree.selectItem(f.item(QStringLiteral("书/b.xml")));
    // Index 0 is the open and index 1 the explicit save; index 2 shows that switching still saves
    // a first.
    EXPECT_EQ(f.view.calls.mid(2, 1), QStringList({"save ~/书 ~/书/a.xml"}));
}

TEST(ChapterSwitcher, PathsUseTheActualNamesOnDisk)
{
    LibraryFolder lib;
    lib.add(QStringLiteral("MyBook/Chapter1.xml"));
    LibraryTreeModel tree;
    FakeView view(lib.root());
    ChapterSwitcher switcher(tree, view);
    tree.loadLibrary(lib.root());
    tree.selectItem(tree.root()->child(0)->child(0));
    // Labels are held in lowercase, while the view and currentFilePath use the names as they are
    // on disk.
    EXPECT_EQ(switcher.openPage().labels()[0], QStringLiteral("mybook"));
    EXPECT_EQ(view.calls, QStringList({"open ~/MyBook ~/MyBook/Chapter1.xml"}));
    EXPECT_EQ(switcher.currentFilePath(), lib.root() + QStringLiteral("/MyBook/Chapter1.xml"));
    switcher.renameLabel(2, QStringLiteral("mybook"), QStringLiteral("other"));
    // After the folder label is renamed, currentFilePath follows into the renamed folder.
    EXPECT_EQ(switcher.currentFilePath(), lib.root() + QStringLiteral("/other/Chapter1.xml"));
    switcher.forgetOpenPage();
    EXPECT_FALSE(switcher.isPageOpen());
}

TEST(ChapterSwitcher, RealPagesReachTheirFiles)
{
    // Captures any message shown, so the final check proves the round trip raised none.
    test::RecordingMessages messages;
    LibraryFolder lib;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    PageModel& page = view.page();
    ChapterSwitcher switcher(tree, view);
    tree.loadLibrary(lib.root());
    tree.selectItem(tree.root());
    tree.insertLibraryItem(QStringLiteral("书"));
    tree.insertLibraryItem(QStringLiteral("甲.xml"));
    // The CRLF splits the text into two lines, which must both come back after a save and a
    // reopen.
    view.insertText(QStringLiteral("第一行\r\n第二行"));
    tree.insertLibraryItem(QStringLiteral("乙.xml")); // saves 甲
    EXPECT_TRUE(lib.exists(QStringLiteral("书/甲.xml")));
    EXPECT_FALSE(lib.exists(QStringLiteral("书/乙.xml"))); // empty pages are not written

    tree.selectItem(tree.root()->child(0)->child(0)); // reopen 甲
    ASSERT_NE(page.body(), nullptr);
    QString text;
    // Joins each paragraph of the body with a bar so a failure message shows where paragraphs
    // break.
    for (Chunk* p = page.body()->firstChild; p; p = p->next)
        text += PageModel::paragraphText(p) + u'|';
    EXPECT_TRUE(text.contains(QStringLiteral("第一行"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral("第二行"))) << qPrintable(text);
    EXPECT_TRUE(messages.texts.isEmpty()) << qPrintable(messages.texts.join(u'\n'));
}

TEST(ChapterSwitcher, APageThatCannotBeSavedStaysOpenAndSelected)
{
    Fixture f;
    f.tree.selectItem(f.item(QStringLiteral("书/a.xml")));
    const QString title = f.switcher.windowTitle();
    f.view.calls.clear();
    // From here every save fails, so the switch to b must stop after the save attempt.
    f.view.failSaves = true;
    f.tree.selectItem(f.item(QStringLiteral("书/b.xml")));
    // Saved (and failed), but neither cleared nor replaced by b.
    EXPECT_EQ(f.view.calls, QStringList({"save ~/书 ~/书/a.xml"}));
    // The selection goes back to a, since a cannot be left unsaved.
    EXPECT_EQ(f.tree.selectedItem(), f.item(QStringLiteral("书/a.xml")));
    EXPECT_EQ(f.switcher.openPage().pageLabel(), QStringLiteral("a.xml"));
    EXPECT_EQ(f.switcher.windowTitle(), title);
    // Stepping to the next chapter is blocked in the same way.
    f.switcher.nextChapter();
    EXPECT_EQ(f.tree.selectedItem(), f.item(QStringLiteral("书/a.xml")));
    EXPECT_FALSE(f.switcher.save());

    // Once it can be written, the reader goes on.
    f.view.failSaves = false;
    // Once saving succeeds, chapter stepping works again and reaches b.
    EXPECT_TRUE(f.switcher.save());
    f.switcher.nextChapter();
    EXPECT_EQ(f.switcher.openPage().pageLabel(), QStringLiteral("b.xml"));
}

} // namespace
