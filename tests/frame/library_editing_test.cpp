// The library tree's editing commands over a real library folder.
#include "../library/LibraryFixture.h"
#include "frame/ChapterSwitcher.h"
#include "frame/LibraryEditor.h"
#include "library/PageText.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;
using Mode = LibraryEditor::Mode;
using Outcome = LibraryEditor::Outcome;

namespace {

// Fixture library on disk: two pages in 书, one page in 书2, the page 页.xml at the root and the
// empty folder 空, so the root shows four children. The tree is loaded only after every entry
// exists.
struct Library {
    Library()
    {
        page.setBodyWidth(1300);
        // Each page holds one distinct character, so a later text() check shows which file a
        // page's content ended up in.
        writePage(QStringLiteral("书/0001_a.xml"), QStringLiteral("甲"));
        writePage(QStringLiteral("书/0002_b.xml"), QStringLiteral("乙"));
        writePage(QStringLiteral("书2/0001_a.xml"), QStringLiteral("丙"));
        writePage(QStringLiteral("页.xml"), QStringLiteral("丁"));
        lib.add(QStringLiteral("空/"));
        tree.loadLibrary(lib.root());
        // Starting on the root means no page is open until a test selects one.
        tree.selectItem(tree.root());
    }
    // Each page is built in its own PageModel rather than in the fixture's open page, so writing
    // it opens nothing in the switcher. mkpath creates the parent folders that writePageFile
    // needs. The ASSERT_TRUE ends only this helper on failure.
    void writePage(const QString& relative, const QString& text)
    {
        PageModel m;
        m.setBodyWidth(1300);
        m.newEmptyPage();
        m.insertText(text);
        const QString path = lib.root() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writePageFile(m, QFileInfo(path).path(), path));
    }
    // Walks the path one label at a time and expands each level before searching it, so children
    // not yet listed are still found. Lookup ignores letter case, a missing label gives nullptr
    // and an empty path gives the root. File labels carry their .xml ending.
    LibraryItem* item(const QString& path)
    {
        LibraryItem* it = tree.root();
        for (const QString& label : path.split(u'/', Qt::SkipEmptyParts)) {
            tree.expandLibraryItem(it);
            it = LibraryTreeModel::findChildIgnoringCase(it, label);
            if (!it)
                return nullptr;
        }
        return it;
    }
    // Selecting goes through the tree, whose observer is the switcher. The tests rely on this: a
    // selected page opens, and the open page's edits are written when the selection moves
    // elsewhere.
    void select(const QString& path) { tree.selectItem(item(path)); }
    // Every file and folder below the root, as a sorted relative path (the root and its slash are
    // cut off). Two snapshots are equal only if nothing on disk was added, removed or renamed.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(lib.root(), QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(lib.root().size() + 1);
        out.sort();
        return out;
    }
    // Reads a page's text back from disk. A missing or unreadable page fails the test, names its
    // path and yields an empty string.
    QString text(const QString& relative) const
    {
        const auto t = readPageText(lib.root() + u'/' + relative);
        EXPECT_TRUE(t) << qPrintable(relative);
        return t.value_or(QString());
    }
    // Labels of a tree item's children, in tree order; an empty list if the folder is not found.
    QStringList labels(const QString& folder)
    {
        QStringList out;
        LibraryItem* it = item(folder);
        for (int i = 0; it && i < it->childCount(); ++i)
            out << it->child(i)->label();
        return out;
    }

    // Members are built in declaration order, which this order needs: page binds to view's model,
    // and switcher and editor take tree and view, so they come last. messages records every text
    // shown to the reader.
    test::RecordingMessages messages;
    LibraryFolder lib;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    PageModel& page = view.page();
    ChapterSwitcher switcher{tree, view};
    LibraryEditor editor{tree, switcher};
};

} // namespace

TEST(LibraryEditing, NewArticleOpensAnEmptyPageThatIsSavedUnderItsName)
{
    Library l;
    l.select(QStringLiteral("书/0001_a.xml")); // a page: the article goes beside it
    EXPECT_EQ(l.editor.applyName(Mode::NewArticle, QStringLiteral("序")), Outcome::Done);
    ASSERT_NE(l.tree.selectedItem(), nullptr);
    EXPECT_EQ(l.tree.selectedItem()->label(), QStringLiteral("序.xml"));
    EXPECT_EQ(l.switcher.currentFilePath(), l.lib.root() + QStringLiteral("/书/序.xml"));
    // The new page is the open one, so typed text goes into it. Selecting another item next writes
    // it to disk under 书/序.xml.
    l.view.insertText(QStringLiteral("新的文字"));
    l.select(QStringLiteral("页.xml"));
    EXPECT_EQ(l.text(QStringLiteral("书/序.xml")), QStringLiteral("新的文字"));

    // The same name in the same folder collides; in another folder it does not.
    l.select(QStringLiteral("书"));
    // The collision is reported once through messages, and the tree still holds a single 序.xml.
    EXPECT_EQ(l.editor.applyName(Mode::NewArticle, QStringLiteral("序")), Outcome::AskAgain);
    EXPECT_EQ(l.messages.texts, QStringList{LibraryEditor::collisionMessage()});
    EXPECT_EQ(l.labels(QStringLiteral("书")).count(QStringLiteral("序.xml")), 1);
    l.select(QStringLiteral("书2"));
    EXPECT_EQ(l.editor.applyName(Mode::NewArticle, QStringLiteral("序")), Outcome::Done);
    EXPECT_TRUE(l.labels(QStringLiteral("书2")).contains(QStringLiteral("序.xml")));
}

TEST(LibraryEditing, NewFolderLivesInTheTreeAndCanBeRenamedBeforeItIsOnDisk)
{
    Library l;
    l.select(QStringLiteral("书"));
    EXPECT_EQ(l.editor.applyName(Mode::NewFolder, QStringLiteral("卷一")), Outcome::Done);
    EXPECT_EQ(l.tree.selectedItem()->label(), QStringLiteral("卷一"));
    // The new folder exists only in the tree; nothing is created on disk yet.
    EXPECT_FALSE(l.lib.exists(QStringLiteral("书/卷一")));
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("卷二")), Outcome::Done);
    EXPECT_EQ(l.tree.selectedItem()->label(), QStringLiteral("卷二"));
    // An article in it reaches the disk under the new folder name.
    EXPECT_EQ(l.editor.applyName(Mode::NewArticle, QStringLiteral("一")), Outcome::Done);
    l.view.insertText(QStringLiteral("文"));
    // Saving the article creates the renamed folder on disk together with the page.
    l.switcher.save();
    EXPECT_EQ(l.text(QStringLiteral("书/卷二/一.xml")), QStringLiteral("文"));
    EXPECT_TRUE(l.messages.texts.isEmpty());
}

TEST(LibraryEditing, RenameMovesTheFileAndIgnoresLetterCase)
{
    Library l;
    l.select(QStringLiteral("书/0001_a.xml"));
    // A name that differs only in letter case counts as no change, and the file stays where it
    // was.
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("0001_A")), Outcome::Unchanged);
    EXPECT_TRUE(l.lib.exists(QStringLiteral("书/0001_a.xml")));
    // The .xml ending is added to the typed name, so "b" becomes b.xml and the page's content
    // moves with it.
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("b")), Outcome::Done);
    EXPECT_FALSE(l.lib.exists(QStringLiteral("书/0001_a.xml")));
    EXPECT_EQ(l.text(QStringLiteral("书/b.xml")), QStringLiteral("甲"));
    EXPECT_EQ(l.tree.selectedItem()->label(), QStringLiteral("b.xml"));
    // A sibling's name collides; a folder may take a child's name.
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("0002_B")), Outcome::AskAgain);
    l.select(QStringLiteral("书"));
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("书2")), Outcome::AskAgain);
    EXPECT_EQ(l.messages.texts, QStringList(2, LibraryEditor::collisionMessage()));
    // A folder name ending in .xml is refused as a bad name, not as a collision, and nothing on
    // disk moves.
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("b.xml")), Outcome::AskAgain);
    EXPECT_EQ(l.messages.texts.last(), LibraryEditor::badNameMessage());
    EXPECT_TRUE(l.lib.exists(QStringLiteral("书/b.xml")));
}

TEST(LibraryEditing, TheOpenPageFollowsARenameOfItselfOrItsFolder)
{
    Library l;
    l.select(QStringLiteral("书/0001_a.xml"));
    // insertText puts the text before the existing 甲, so the saved page reads 改甲.
    l.view.insertText(QStringLiteral("改"));
    // Renaming the folder of the open page while it holds unsaved edits.
    l.select(QStringLiteral("书"));
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("新书")), Outcome::Done);
    EXPECT_EQ(l.switcher.currentFilePath(), l.lib.root() + QStringLiteral("/新书/0001_a.xml"));
    // The title shows the folder, a dash run, an asterisk for unsaved edits and the page label
    // without its ending.
    EXPECT_EQ(l.switcher.windowTitle(),
              ChapterSwitcher::chapterBanner() + QStringLiteral("新书------*0001_a"));
    l.switcher.save();
    EXPECT_EQ(l.text(QStringLiteral("新书/0001_a.xml")), QStringLiteral("改甲"));
    // The rename moved the whole folder; the old name is gone from disk.
    EXPECT_FALSE(l.lib.exists(QStringLiteral("书")));

    // Renaming the open page itself.
    l.select(QStringLiteral("新书/0001_a.xml"));
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("第一章")), Outcome::Done);
    // No asterisk here, because the save above cleared the unsaved state.
    EXPECT_EQ(l.switcher.windowTitle(),
              ChapterSwitcher::chapterBanner() + QStringLiteral("新书------第一章"));
    l.view.insertText(QStringLiteral("再"));
    l.select(QStringLiteral("页.xml"));
    EXPECT_EQ(l.text(QStringLiteral("新书/第一章.xml")), QStringLiteral("再改甲"));
    EXPECT_FALSE(l.lib.exists(QStringLiteral("新书/0001_a.xml")));
}

TEST(LibraryEditing, RenamingAPageOfTheSameLabelElsewhereLeavesTheOpenPageAlone)
{
    Library l;
    l.select(QStringLiteral("书/0001_a.xml"));
    l.view.insertText(QStringLiteral("改"));
    l.tree.selectItem(l.item(QStringLiteral("书2")));
    l.tree.expandLibraryItem(l.item(QStringLiteral("书2")));
    // Select 书2/0001_a.xml without opening it: rename acts on the selection.
    LibraryItem* other = l.item(QStringLiteral("书2/0001_a.xml"));
    // With the switcher detached, selecting 书2's page does not open it. The open page stays
    // 书/0001_a.xml, and the rename acts only on the selection, even though the label is the same.
    l.tree.removeObserver(&l.switcher);
    l.tree.selectItem(other);
    l.tree.addObserver(&l.switcher);
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("x")), Outcome::Done);
    EXPECT_EQ(l.switcher.currentFilePath(), l.lib.root() + QStringLiteral("/书/0001_a.xml"));
    l.switcher.save();
    EXPECT_EQ(l.text(QStringLiteral("书/0001_a.xml")), QStringLiteral("改甲"));
    EXPECT_EQ(l.text(QStringLiteral("书2/x.xml")), QStringLiteral("丙"));
}

TEST(LibraryEditing, RenameNeverMovesOverAnEntryTheTreeDoesNotShow)
{
    Library l;
    l.select(QStringLiteral("书/0002_b.xml"));
    // Hidden.xml is written after the tree was loaded, so the tree does not show it. The rename to
    // "hidden" is still refused by an on-disk check that matches it regardless of letter case, and
    // the page and selection are left as they were.
    l.lib.add(QStringLiteral("书/Hidden.xml"), "keep");
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("hidden")), Outcome::AskAgain);
    EXPECT_EQ(l.messages.texts, QStringList{LibraryEditor::onDiskMessage()});
    EXPECT_EQ(l.text(QStringLiteral("书/0002_b.xml")), QStringLiteral("乙"));
    EXPECT_EQ(l.tree.selectedItem()->label(), QStringLiteral("0002_b.xml"));
}

TEST(LibraryEditing, NamesThatCannotBeStoredAreRefused)
{
    // Path separators of both kinds, parent and current folder names, a control character and a
    // 200-character name.
    const QString names[] = {QStringLiteral("a/b"),  QStringLiteral("../up"),
                             QStringLiteral("a\\b"), QStringLiteral("."),
                             QStringLiteral(".."),   QStringLiteral("x\x01y"),
                             QString(200, u'字')};
    // A fresh fixture for every mode and name pair, so one refusal cannot affect the next.
    for (const Mode mode : {Mode::NewArticle, Mode::NewFolder, Mode::Rename}) {
        for (const QString& name : names) {
            // The failure trace shows the first eight characters of the name and the mode's
            // number.
            SCOPED_TRACE(qPrintable(name.left(8) + u' ' + QString::number(int(mode))));
            Library l;
            l.select(QStringLiteral("书/0001_a.xml"));
            const QStringList before = l.files();
            EXPECT_EQ(l.editor.applyName(mode, name), Outcome::AskAgain);
            EXPECT_EQ(l.messages.texts, QStringList{LibraryEditor::badNameMessage()});
            EXPECT_EQ(l.files(), before);
            // The tree, as well as the disk, is unchanged after every refusal.
            EXPECT_EQ(l.labels(QStringLiteral("书")),
                      QStringList({QStringLiteral("0001_a.xml"), QStringLiteral("0002_b.xml")}));
        }
    }
    Library l;
    l.select(QStringLiteral("书"));
    // A folder name with the page ending is refused whatever its letter case. An empty name is
    // Unchanged rather than AskAgain.
    EXPECT_EQ(l.editor.applyName(Mode::NewFolder, QStringLiteral("卷.XML")), Outcome::AskAgain);
    EXPECT_EQ(l.editor.applyName(Mode::NewFolder, QString()), Outcome::Unchanged);
}

TEST(LibraryEditing, TheRootIsNeitherRenamedNorDeleted)
{
    Library l;
    l.tree.selectItem(l.tree.root());
    EXPECT_EQ(l.editor.applyName(Mode::Rename, QStringLiteral("x")), Outcome::Unchanged);
    // Both refusals leave one message each, in call order. The root folder and its four children
    // remain.
    l.editor.deleteSelected();
    EXPECT_EQ(l.messages.texts, QStringList({LibraryEditor::rootRenameMessage(),
                                             LibraryEditor::rootDeleteMessage()}));
    EXPECT_TRUE(QDir(l.lib.root()).exists());
    EXPECT_EQ(l.tree.root()->childCount(), 4);
}

TEST(LibraryEditing, DeleteRefusesAFolderThatShowsChildrenAndRemovesEmptyOnes)
{
    Library l;
    l.select(QStringLiteral("书"));
    // Expanded, 书 shows its two pages, and delete refuses it with notEmptyMessage.
    l.tree.expandLibraryItem(l.item(QStringLiteral("书")));
    l.editor.deleteSelected();
    EXPECT_EQ(l.messages.texts, QStringList{LibraryEditor::notEmptyMessage()});
    EXPECT_TRUE(l.lib.exists(QStringLiteral("书/0001_a.xml")));

    // The record of a cleanup is no reason to keep a folder the reader emptied.
    l.lib.add(QStringLiteral("空/.lumora-cleanup"), "{}");
    l.select(QStringLiteral("空"));
    l.editor.deleteSelected();
    EXPECT_FALSE(l.lib.exists(QStringLiteral("空")));
    EXPECT_EQ(l.item(QStringLiteral("空")), nullptr);
}

TEST(LibraryEditing, DeletingTheOpenPageNeverWritesItBack)
{
    Library l;
    l.select(QStringLiteral("书/0001_a.xml"));
    l.view.insertText(QStringLiteral("改"));
    QString title;
    // Captures every title the switcher reports.
    l.switcher.setTitleHandler([&](const QString& t) { title = t; });
    l.editor.deleteSelected();
    EXPECT_FALSE(l.lib.exists(QStringLiteral("书/0001_a.xml")));
    EXPECT_FALSE(l.switcher.isPageOpen());
    EXPECT_EQ(l.page.body(), nullptr);
    // Nothing open, nothing selected, and the title says so.
    EXPECT_EQ(l.tree.selectedItem(), nullptr);
    EXPECT_EQ(title, ChapterSwitcher::productBanner());
    // Moving the selection and saving afterwards must not recreate the deleted page, and the other
    // page keeps its own text.
    l.select(QStringLiteral("页.xml"));
    l.switcher.save();
    EXPECT_FALSE(l.lib.exists(QStringLiteral("书/0001_a.xml")));
    EXPECT_EQ(l.text(QStringLiteral("页.xml")), QStringLiteral("丁"));
}

TEST(LibraryEditing, DeletingAnotherItemKeepsTheOpenPagesEdits)
{
    Library l;
    l.select(QStringLiteral("书/0002_b.xml"));
    l.view.insertText(QStringLiteral("新"));
    l.select(QStringLiteral("空"));
    // Deleting 空 also closes the open page after its edit is written.
    l.editor.deleteSelected(); // another item: the edit is saved first
    EXPECT_EQ(l.text(QStringLiteral("书/0002_b.xml")), QStringLiteral("新乙"));
    EXPECT_FALSE(l.switcher.isPageOpen());
    EXPECT_EQ(l.page.body(), nullptr);
    EXPECT_FALSE(l.lib.exists(QStringLiteral("空")));
}

TEST(LibraryEditing, DeletingAFolderHoldingTheOpenPageWritesNothing)
{
    Library l;
    l.select(QStringLiteral("书2/0001_a.xml"));
    l.view.insertText(QStringLiteral("改"));
    // Only the page shows in the tree; remove it from the tree first.
    LibraryItem* folder = l.item(QStringLiteral("书2"));
    // Removing the page's item leaves the folder showing no children in the tree, though the page
    // file remains on disk.
    l.tree.removeItem(folder->child(0));
    l.tree.selectItem(folder);
    l.editor.deleteSelected();
    // The open page's edit 改 was not written; the file still holds only 丙.
    EXPECT_EQ(l.text(QStringLiteral("书2/0001_a.xml")), QStringLiteral("丙"));
    EXPECT_TRUE(l.lib.exists(QStringLiteral("书2"))); // not empty on disk: kept
}

TEST(LibraryEditing, NothingIsDeletedWhileTheOpenPageCannotBeSaved)
{
    Library l;
    l.select(QStringLiteral("书/0002_b.xml"));
    l.view.insertText(QStringLiteral("新"));
    // The page's folder became a file: no write can succeed, not even as root.
    const QString folder = l.lib.root() + QStringLiteral("/书");
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // lib.add without a trailing slash writes a file named 书 where the folder was.
    l.lib.add(QStringLiteral("书"));
    l.select(QStringLiteral("空"));
    // The save before the delete fails, so the delete is abandoned: 空 stays on disk and in the
    // tree, and the page stays open with its edit.
    l.editor.deleteSelected();
    EXPECT_TRUE(l.lib.exists(QStringLiteral("空")));
    EXPECT_NE(l.item(QStringLiteral("空")), nullptr);
    EXPECT_TRUE(l.switcher.isPageOpen());
    EXPECT_EQ(PageModel::paragraphText(l.page.body()), QStringLiteral("新乙"));
    ASSERT_EQ(l.messages.texts.size(), 1);
    // Exactly one message: the save failure.
    EXPECT_TRUE(l.messages.texts[0].startsWith(QStringLiteral("未能保存文件：")));
}
