// The library tree's menu, the name dialog, the import dialog and drops,
// driven through their real widgets.

#include "frame/ChapterSwitcher.h"
#include "frame/LibraryEditor.h"
#include "frame/widgets/ItemNameDialog.h"
#include "frame/widgets/LibraryCommands.h"
#include "library/ImportChoice.h"
#include "library/LibraryTreeModel.h"
#include "library/widgets/ImportNovelDialog.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

struct ScriptedChooser : FileChooser {
    QStringList files;
    QString folder;
    QStringList chooseTxtFiles() override { return files; }
    QString chooseFolder() override { return folder; }
};

// Builds a fresh library in a temporary folder for each test: one book "书" holding a single page
// 0001.xml with the text "甲". It loads that library into the tree, selects the root and wires
// LibraryCommands to the tree, switcher, view and window with the scripted chooser.
struct Setup {
    Setup()
    {
        // Answers the browse button with whatever the test stored in files or folder, so no native
        // file dialog opens; an empty list or string is handed back as is.
        root = dir.path() + QStringLiteral("/书籍库");
        QDir().mkpath(root + QStringLiteral("/书"));
        PageModel m;
        m.setBodyWidth(1200);
        m.newEmptyPage();
        m.insertText(u"甲");
        // This saved page is what the collision test hits with the name "0001" and what the rename
        // and delete test later renames and removes.
        writePageFile(m, root + QStringLiteral("/书"), root + QStringLiteral("/书/0001.xml"));
        page.setBodyWidth(1200);
        tree.loadLibrary(root);
        // With the root selected, a command run without choosing an item acts at the top level, as
        // the cancel and folder import tests expect.
        tree.selectItem(tree.root());
        // Built in the body rather than as a member initializer, because it needs the tree already
        // loaded and the other members already constructed.
        commands = std::make_unique<LibraryCommands>(tree, switcher, view, &window);
        commands->setFileChooser(&chooser);
    }
    // Writes UTF-8 text under the temp folder's "in" directory, outside the library, creating
    // subfolders such as "卷" for "卷/x.txt". The path is returned even if the write fails, which
    // lets a test name a file that is not there yet.
    QString input(const QString& name, const QString& text)
    {
        const QString path = dir.path() + QStringLiteral("/in/") + name;
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
        return path;
    }
    // A null item or a leaf gives an empty list; the labels come in the tree's child order, which
    // the import tests compare against.
    QStringList labels(const LibraryItem* item) const
    {
        QStringList out;
        for (int i = 0; item && i < item->childCount(); ++i)
            out << item->child(i)->label();
        return out;
    }
    // Matches the label without regard to case, so a test can find a top-level entry whatever case
    // the importer gave it.
    LibraryItem* top(const QString& label) const
    {
        return LibraryTreeModel::findChildIgnoringCase(tree.root(), label);
    }

    // Members are built in this order and destroyed in reverse: pageContext before view, view
    // before page and switcher, and commands torn down first, while everything it refers to still
    // exists.
    RecordingMessages messages;
    QTemporaryDir dir;
    QString root;
    QWidget window;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    // A reference into the view's own model, so edits and batch checks made through it act on the
    // page the switcher opens and saves.
    PageModel& page = view.page();
    ChapterSwitcher switcher{tree, view};
    ScriptedChooser chooser;
    std::unique_ptr<LibraryCommands> commands;
};

} // namespace

// Each slot builds its own Setup, so no library, dialog or message log carries over from one test
// to the next.
class LibraryCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newArticleAndFolderThroughTheNameDialog();
    void collisionShowsTheDialogAgainWithTheName();
    void cancelClearsTheName();
    void renameAndDeleteWithTheirMessages();
    void importDialogFileMode();
    void importDialogFolderModeAndCancel();
    void importKeepsTheWindowPainting();
    void dropsImportAfterTheDrop();
};

void LibraryCommandsTest::newArticleAndFolderThroughTheNameDialog()
{
    Setup s;
    s.tree.selectItem(s.top(QStringLiteral("书")));
    s.commands->run(Command::NewFolder);
    ItemNameDialog* dlg = s.commands->nameDialog();
    QVERIFY(dlg && dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("设置名称"));
    dlg->nameEdit()->setText(QStringLiteral("卷一"));
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    // The new folder becomes the selection, so the next NewArticle goes inside it and the file
    // lands at 书/卷一/序.xml.
    QCOMPARE(s.tree.selectedItem()->label(), QStringLiteral("卷一"));

    s.commands->run(Command::NewArticle);
    // The same dialog object is reused, and it comes back empty rather than still showing "卷一".
    QVERIFY(dlg->nameEdit()->text().isEmpty());
    dlg->nameEdit()->setText(QStringLiteral("序"));
    // Return in the field accepts just as the OK button does.
    QTest::keyClick(dlg->nameEdit(), Qt::Key_Return);
    QCOMPARE(s.tree.selectedItem()->label(), QStringLiteral("序.xml"));
    QVERIFY(s.switcher.isPageOpen());
    s.page.insertText(u"文");
    s.switcher.save();
    QVERIFY(QFile::exists(s.root + QStringLiteral("/书/卷一/序.xml")));
    QVERIFY(s.messages.texts.isEmpty());
}

// "0001" meets the existing 0001.xml, so the name is refused with the collision message; the
// dialog stays open with the text kept, and the book still has one child.
void LibraryCommandsTest::collisionShowsTheDialogAgainWithTheName()
{
    Setup s;
    s.tree.selectItem(s.top(QStringLiteral("书")));
    s.commands->run(Command::NewArticle);
    ItemNameDialog* dlg = s.commands->nameDialog();
    dlg->nameEdit()->setText(QStringLiteral("0001"));
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    QCOMPARE(s.messages.texts, QStringList{LibraryEditor::collisionMessage()});
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("0001"));
    QCOMPARE(s.top(QStringLiteral("书"))->childCount(), 1);

    dlg->nameEdit()->setText(QStringLiteral("../逃"));
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    QCOMPARE(s.messages.texts.last(), LibraryEditor::badNameMessage());
    QVERIFY(dlg->isVisible());
    // A name that climbs out with "../" is refused with the bad-name message, and the dialog stays
    // open for another try.
    QVERIFY(!QFile::exists(s.dir.path() + QStringLiteral("/逃.xml")));
}

void LibraryCommandsTest::cancelClearsTheName()
{
    Setup s;
    s.commands->run(Command::NewFolder);
    ItemNameDialog* dlg = s.commands->nameDialog();
    dlg->nameEdit()->setText(QStringLiteral("x"));
    QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QVERIFY(dlg->nameEdit()->text().isEmpty());
    // Cancel hides the dialog and clears its field, and the root still has only its one book.
    QCOMPARE(s.tree.root()->childCount(), 1);
}

void LibraryCommandsTest::renameAndDeleteWithTheirMessages()
{
    Setup s;
    s.tree.selectItem(s.tree.root());
    s.commands->run(Command::Delete);
    s.tree.selectItem(s.top(QStringLiteral("书")));
    s.tree.expandLibraryItem(s.top(QStringLiteral("书")));
    s.commands->run(Command::Delete);
    // Deleting the root and deleting a book that still holds a page are both refused, and their
    // messages are recorded in that order.
    QCOMPARE(s.messages.texts,
             QStringList({LibraryEditor::rootDeleteMessage(), LibraryEditor::notEmptyMessage()}));

    // Rename starts with the name there is; typing replaces it, OK alone
    // changes nothing.
    s.commands->run(Command::Rename);
    ItemNameDialog* dlg = s.commands->nameDialog();
    QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("书"));
    // The whole current name starts out selected, so inserting text replaces it instead of
    // appending to it.
    QCOMPARE(dlg->nameEdit()->selectedText(), QStringLiteral("书"));
    dlg->nameEdit()->insert(QStringLiteral("新书")); // as typing would
    QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("新书"));
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    QVERIFY(QFile::exists(s.root + QStringLiteral("/新书/0001.xml")));
    QCOMPARE(s.labels(s.tree.root()), QStringList{"新书"});

    s.tree.selectItem(s.top(QStringLiteral("新书"))->child(0));
    s.commands->run(Command::Rename);
    // An article is offered without its extension; OK with the name left unchanged keeps the same
    // file.
    QCOMPARE(dlg->nameEdit()->text(), QStringLiteral("0001")); // without ".xml"
    QTest::mouseClick(dlg->okButton(), Qt::LeftButton);
    QVERIFY(QFile::exists(s.root + QStringLiteral("/新书/0001.xml")));
    s.commands->run(Command::NewArticle);
    QVERIFY(dlg->nameEdit()->text().isEmpty());
    QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
    // Delete acts on the article that is still selected after the cancelled NewArticle, and
    // because that article was open, the page closes with it.
    s.commands->run(Command::Delete);
    QVERIFY(!QFile::exists(s.root + QStringLiteral("/新书/0001.xml")));
    QVERIFY(!s.switcher.isPageOpen());
}

void LibraryCommandsTest::importDialogFileMode()
{
    Setup s;
    s.chooser.files = {s.input(QStringLiteral("b.txt"), QStringLiteral("乙")),
                       s.input(QStringLiteral("a.txt"), QStringLiteral("甲"))};
    // A book is selected: the new books go beside it.
    s.tree.selectItem(s.top(QStringLiteral("书")));
    s.commands->run(Command::ImportNovel);
    ImportNovelDialog* dlg = s.commands->importDialog();
    QVERIFY(dlg && dlg->isVisible());
    QCOMPARE(dlg->windowTitle(), QStringLiteral("导入小说"));
    // The defaults are the chapter keyword "第" and source index 0, which picks files; index 1
    // picks a folder.
    QCOMPARE(dlg->keywordEdit()->text(), QStringLiteral("第"));
    QCOMPARE(dlg->sourceList()->currentIndex(), 0);
    QCOMPARE(dlg->sourceList()->itemText(1), QStringLiteral("加载文件夹"));
    QCOMPARE(dlg->browseButton()->text(), QStringLiteral("。。。"));

    QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
    // Both files were chosen, but the field shows the last one, a.txt; the import still takes b
    // then a, in the chooser's order.
    QCOMPARE(dlg->pathEdit()->text(), s.chooser.files.last());
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QVERIFY(!s.page.inBatch());
    // With a book selected, the new books go beside it at the root, not inside 书, which keeps its
    // single page.
    QCOMPARE(s.labels(s.tree.root()), QStringList({"书", "b.xml", "a.xml"}));
    QCOMPARE(s.top(QStringLiteral("书"))->childCount(), 1);
    // The first book is open, at its top.
    QCOMPARE(s.tree.selectedItem(), s.top(QStringLiteral("b.xml")));
    QCOMPARE(positionOf(s.page, s.page.caret()), (TextPos{0, 0}));

    // Shown again: the path starts empty, import only hides.
    s.commands->run(Command::ImportNovel);
    QVERIFY(dlg->isVisible());
    QVERIFY(dlg->pathEdit()->text().isEmpty());
    // An empty path only hides the dialog: nothing is added and no message is shown.
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(s.tree.root()->childCount(), 3);
    QVERIFY(s.messages.texts.isEmpty());

    // A typed path that is not there is said; the dialog stays for the fix.
    s.commands->run(Command::ImportNovel);
    const QString typo = s.dir.path() + QStringLiteral("/in/c.txt");
    QTest::keyClicks(dlg->pathEdit(), typo);
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    // The recorded message names the typed path; once the file exists, the same click imports it.
    QCOMPARE(s.messages.texts, QStringList{ImportChoice::missingPathMessage(typo)});
    QVERIFY(dlg->isVisible());
    QCOMPARE(dlg->pathEdit()->text(), typo);
    s.input(QStringLiteral("c.txt"), QStringLiteral("丙"));
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QCOMPARE(s.labels(s.tree.root()), QStringList({"书", "b.xml", "a.xml", "c.xml"}));
}

void LibraryCommandsTest::importDialogFolderModeAndCancel()
{
    Setup s;
    s.input(QStringLiteral("卷/x.txt"), QStringLiteral("甲"));
    s.chooser.folder = s.dir.path() + QStringLiteral("/in");
    s.commands->run(Command::ImportNovel);
    ImportNovelDialog* dlg = s.commands->importDialog();
    // Folder mode; the browse button then asks the chooser for a folder rather than for files.
    dlg->sourceList()->setCurrentIndex(1);
    QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
    QCOMPARE(dlg->pathEdit()->text(), s.chooser.folder);
    QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
    QVERIFY(!dlg->isVisible());
    QVERIFY(dlg->pathEdit()->text().isEmpty());
    QCOMPARE(s.tree.root()->childCount(), 1);

    // The field's text is what a folder import takes, typed or chosen.
    s.commands->run(Command::ImportNovel);
    QTest::keyClicks(dlg->pathEdit(), s.chooser.folder);
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    // The subfolder 卷 under "in" becomes a book holding x.xml.
    QCOMPARE(s.labels(s.top(QStringLiteral("卷"))), QStringList{"x.xml"});
}

void LibraryCommandsTest::importKeepsTheWindowPainting()
{
    Setup s;
    QString novel;
    // 400 chapters, each a "第N章 标题" heading line followed by 600 characters, so the import runs
    // long enough to be observed.
    for (int i = 1; i <= 400; ++i)
        novel += QStringLiteral("第%1章 标题\n").arg(i) + QString(600, u'字') + u'\n';
    s.chooser.files = {s.input(QStringLiteral("long.txt"), novel)};
    s.commands->run(Command::ImportNovel);
    ImportNovelDialog* dlg = s.commands->importDialog();
    QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
    bool ranDuringImport = false;
    bool buttonsOff = false;
    // A zero-delay timer fires only when the event loop runs; since the click runs the import
    // before returning, the timer firing while inBatch is true shows the import yields to events
    // and disables the import button meanwhile.
    QTimer::singleShot(0, dlg, [&] {
        ranDuringImport = s.page.inBatch();
        buttonsOff = !dlg->importButton()->isEnabled();
    });
    QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
    QVERIFY(ranDuringImport);
    QVERIFY(buttonsOff);
    QVERIFY(dlg->importButton()->isEnabled());
    // One child per chapter heading: 400, matching the loop.
    QCOMPARE(s.top(QStringLiteral("long"))->childCount(), 400);
}

void LibraryCommandsTest::dropsImportAfterTheDrop()
{
    Setup s;
    const QString one = s.input(QStringLiteral("One.TXT"), QStringLiteral("甲"));
    const QString gone = s.dir.path() + QStringLiteral("/in/gone.txt");
    s.commands->importDrop({QUrl::fromLocalFile(one), QUrl::fromLocalFile(gone)}, QString());
    // The drop is handled later, not inside importDrop, so the count is still 1 right after the
    // call.
    QCOMPARE(s.tree.root()->childCount(), 1); // not yet: the drop is still running
    QTRY_COMPARE(s.tree.root()->childCount(), 2);
    // The upper-case ".TXT" file is still imported as One.xml, and the missing gone.txt adds no
    // entry and no message.
    QCOMPARE(s.labels(s.tree.root()), QStringList({"书", "One.xml"}));
    QVERIFY(s.messages.texts.isEmpty());

    // A drop during another import waits for it to end.
    const QString two = s.input(QStringLiteral("two.txt"), QStringLiteral("乙"));
    s.page.beginBatch();
    // An open batch stands for another import in progress: importDropNow declines and returns
    // false.
    QVERIFY(!s.commands->importDropNow({QUrl::fromLocalFile(two)}, QString()));
    QTest::qWait(LibraryCommands::RetryDropMs * 2);
    // Two retry periods pass with nothing imported while the batch stays open; once it ends, a
    // later retry adds two.txt.
    QCOMPARE(s.tree.root()->childCount(), 2);
    s.page.endBatch();
    QTRY_COMPARE(s.tree.root()->childCount(), 3);
}

QTEST_MAIN(LibraryCommandsTest)
#include "library_commands_test.moc"
