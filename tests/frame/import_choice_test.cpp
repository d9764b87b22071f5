// The import dialog's choice and the window's drops, end to end.
#include "ImportWorld.h"
#include "frame/ChapterSwitcher.h"
#include "frame/DropImport.h"
#include "library/ImportChoice.h"
#include "library/TxtImporter.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;

namespace {

// Stands in for the file dialogs, returning preset answers and counting each call in asked; an
// empty files list acts as a cancelled dialog.
struct ScriptedChooser : FileChooser {
    QStringList files;
    QString folder;
    int asked = 0;
    QStringList chooseTxtFiles() override
    {
        ++asked;
        return files;
    }
    QString chooseFolder() override
    {
        ++asked;
        return folder;
    }
};

// Starts every test with one book folder holding a single page, with the tree loaded and the root
// selected.
struct Library : test::ImportWorld {
    Library()
    {
        page.setBodyWidth(1300);
        lib.add(QStringLiteral("书/"));
        // Builds a one-line page in memory and writes it to the book folder as 0001.xml, so the
        // book has a real chapter file.
        PageModel m;
        m.newEmptyPage();
        m.insertText(u"页");
        writePageFile(m, lib.root() + QStringLiteral("/书"),
                      lib.root() + QStringLiteral("/书/0001.xml"));
        tree.loadLibrary(lib.root());
        tree.selectItem(tree.root());
    }
};

} // namespace

TEST(ImportChoice, FilesChosenByBrowsingAreImportedOnceInOrder)
{
    Library l;
    ImportChoice choice;
    EXPECT_EQ(choice.keyword, QStringLiteral("第"));
    ScriptedChooser chooser;
    chooser.files = {l.writeText(QStringLiteral("c.txt"), QStringLiteral("丙")),
                     l.writeText(QStringLiteral("a.txt"), QStringLiteral("甲")),
                     l.writeText(QStringLiteral("b.txt"), QStringLiteral("乙"))};
    // Browsing for files sets path to the last chosen file and leaves folder mode off.
    choice.browse(ImportChoice::Files, chooser);
    EXPECT_EQ(choice.path, chooser.files.last());
    EXPECT_FALSE(choice.folderMode);

    // With a chapter of a book selected, the books land beside the book.
    LibraryItem* book =
        LibraryTreeModel::findChildIgnoringCase(l.tree.root(), QStringLiteral("书"));
    l.tree.expandLibraryItem(book);
    l.tree.selectItem(book->child(0));
    // The files are imported in the order chosen, not sorted, and land beside the book because a
    // chapter inside it was selected; the batch is closed afterwards.
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view));
    EXPECT_FALSE(l.page.inBatch());
    EXPECT_EQ(l.labels(l.tree.root()), QStringList({"书", "c.xml", "a.xml", "b.xml"}));
    EXPECT_EQ(l.labels(book), QStringList({"0001.xml"}));
    // A second press finds the list empty.
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view));
    // Four children show the second import added no page.
    EXPECT_EQ(l.tree.root()->childCount(), 4);

    // A path typed over the browsed one is what is imported, a file or a folder.
    l.tree.selectItem(l.tree.root());
    // Replacing path with a typed file makes that file the one imported.
    choice.path = l.writeText(QStringLiteral("typed.txt"), QStringLiteral("丁"));
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view));
    EXPECT_EQ(l.labels(l.tree.root()), QStringList({"书", "c.xml", "a.xml", "b.xml", "typed.xml"}));
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view)); // and only once
    EXPECT_EQ(l.tree.root()->childCount(), 5);
    l.writeText(QStringLiteral("typed folder/e.txt"), QStringLiteral("戊"));
    // A typed folder path imports the text files inside it, and e.xml lands at the root.
    choice.path = l.input.path() + QStringLiteral("/typed folder");
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view));
    EXPECT_EQ(l.labels(l.tree.root()),
              QStringList({"书", "c.xml", "a.xml", "b.xml", "typed.xml", "e.xml"}));
    EXPECT_TRUE(l.messages.texts.isEmpty());
    EXPECT_TRUE(l.importer.problems().isEmpty());

    // A typed path that is not there is said, and imports nothing; so is a
    // chosen file gone since.
    choice.path = l.input.path() + QStringLiteral("/typo.txt");
    // A typed path that does not exist gives a failing Status carrying missingPathMessage, imports
    // nothing and leaves no batch open.
    const Status typo = choice.import(l.tree, l.importer, l.view);
    EXPECT_FALSE(typo);
    EXPECT_EQ(typo.why(), ImportChoice::missingPathMessage(choice.path));
    EXPECT_FALSE(l.page.inBatch());
    chooser.files = {l.writeText(QStringLiteral("gone.txt"), QStringLiteral("己"))};
    choice.browse(ImportChoice::Files, chooser);
    QFile::remove(chooser.files[0]);
    // A browsed file deleted before import does not fail the import; it is recorded among the
    // importer's problems, and the root keeps six children.
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view));
    EXPECT_EQ(l.importer.problems(),
              QStringList{ImportChoice::missingPathMessage(chooser.files[0])});
    EXPECT_EQ(l.tree.root()->childCount(), 6);

    // Cancelling the chooser keeps the earlier choice.
    chooser.files.clear();
    choice.files = {QStringLiteral("kept")};
    // An empty answer from the chooser leaves the earlier file list untouched.
    choice.browse(ImportChoice::Files, chooser);
    EXPECT_EQ(choice.files, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(l.messages.texts.isEmpty());
}

TEST(ImportChoice, FolderModeImportsTheFieldsFolderAndEmptyPathOnlyHides)
{
    Library l;
    ImportChoice choice;
    ScriptedChooser chooser;
    // With nothing chosen or typed, the import fails.
    EXPECT_FALSE(choice.import(l.tree, l.importer, l.view)); // empty path
    l.writeText(QStringLiteral("卷/x.txt"), QStringLiteral("甲"));
    chooser.folder = l.input.path() + QStringLiteral("/卷");
    choice.files = {QStringLiteral("old")};
    // Browsing in folder mode turns folderMode on and drops any earlier file list.
    choice.browse(ImportChoice::Folder, chooser);
    EXPECT_TRUE(choice.folderMode);
    EXPECT_TRUE(choice.files.isEmpty());
    // The field's text is what is imported, typed or chosen.
    choice.path = l.input.path();
    // Importing the field's folder brings in its subfolder 卷 as a folder, with x.xml inside it.
    EXPECT_TRUE(choice.import(l.tree, l.importer, l.view));
    LibraryItem* folder =
        LibraryTreeModel::findChildIgnoringCase(l.tree.root(), QStringLiteral("卷"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(l.labels(folder), QStringList{"x.xml"});
}

TEST(ImportChoice, NoSecondImportWhileOneRuns)
{
    Library l;
    ImportChoice choice;
    choice.path = l.writeText(QStringLiteral("a.txt"), QStringLiteral("甲"));
    choice.files = {choice.path};
    // An open batch stands for an import already running, so both the choice and a drop are
    // refused.
    l.page.beginBatch();
    EXPECT_FALSE(choice.import(l.tree, l.importer, l.view));
    EXPECT_FALSE(importDrop(l.importer, {QUrl::fromLocalFile(choice.path)}, QString()));
    l.page.endBatch();
    // After the batch ends, the root still holds only the book, so neither refused import added
    // anything.
    EXPECT_EQ(l.tree.root()->childCount(), 1);
}

TEST(DropImport, LocalPathsInDropOrderAndVanishedFilesSayNothing)
{
    Library l;
    const QString two = l.writeText(QStringLiteral("Two.TXT"), QStringLiteral("乙"));
    const QString one = l.writeText(QStringLiteral("one.txt"), QStringLiteral("甲"));
    // Only local-file URLs are kept, in the order they were dropped.
    EXPECT_EQ(droppedLocalPaths({QUrl(QStringLiteral("https://example.com/a.txt")),
                                 QUrl::fromLocalFile(two), QUrl::fromLocalFile(one)}),
              QStringList({two, one}));
    const QList<QUrl> urls = {QUrl::fromLocalFile(two), QUrl::fromLocalFile(one),
                              QUrl::fromLocalFile(l.input.path() + QStringLiteral("/gone.txt"))};
    // A dropped file that no longer exists is skipped with no message and no problem noted; the
    // others keep their name's case, with the extension becoming ".xml".
    EXPECT_TRUE(importDrop(l.importer, urls, QString()));
    EXPECT_EQ(l.labels(l.tree.root()), QStringList({"书", "Two.xml", "one.xml"}));
    EXPECT_TRUE(l.messages.texts.isEmpty());
    EXPECT_TRUE(l.importer.problems().isEmpty());
    EXPECT_FALSE(l.page.inBatch());
    // A drop holding no local file imports nothing and returns a failing Status.
    EXPECT_FALSE(
        importDrop(l.importer, {QUrl(QStringLiteral("https://example.com/x.txt"))}, QString()));
}
