// The chapter check in the reader's window: the status line and the 章节检查
// panel after an import, the tree menu's "检查章节", a click that opens the
// chapter, and the panel's fixes keeping the book's text, the tree, the open
// page and the title in step. Every question is answered through the
// recording message sink.

#include "frame/ChapterFixer.h"
#include "frame/ChapterSwitcher.h"
#include "frame/widgets/ChapterCheckPanel.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "library/ChapterEdits.h"
#include "library/LibraryListing.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "library/TxtImporter.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/BooksBeforeStart.h"
#include "support/ReaderWindow.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;
using lumora::test::showReaderWindow;

namespace {

// Drives the reader's window through the chapter check and its fixes. Books are imported either
// before the window starts or by a drop through the library commands. Each test then reads the
// status line, the panel's finding rows and the recorded messages. The fixture rebuilds a
// temporary folder, a ReaderContext over it and, through makeFrame, the shown window for every
// test. The helpers compare a book three ways, as pages on disk, as tree children and as its
// joined page text, so a fix must keep all three in step without changing the text. This function
// builds one heading line and then `lines` indented body lines, each naming its heading, so a
// page's text shows which chapter it came from.
QString chapter(const QString& heading, int lines)
{
    QString text = heading + u'\n';
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("　　%1的第%2段正文，写得不长也不短。\n").arg(heading).arg(i + 1);
    return text;
}

// The loops here start at 1, so Chinese[n] is the numeral for chapter n and slot 0 is never read.
const QString Chinese[] = {QString(),
                           QStringLiteral("一"),
                           QStringLiteral("二"),
                           QStringLiteral("三"),
                           QStringLiteral("四"),
                           QStringLiteral("五"),
                           QStringLiteral("六"),
                           QStringLiteral("七"),
                           QStringLiteral("八")};

} // namespace

// Every member is rebuilt per test; messages_ collects each question and notice the window raises,
// in order.
class ChapterCheckWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderContext> context_;
    // Made by makeFrame rather than init, so a test can import a book first and find it in the
    // tree when the window starts.
    std::unique_ptr<MainWindow> frame_;
    RecordingMessages messages_;

    // Path of the library folder inside this test's temporary directory; every book is a subfolder
    // of it.
    QString root() const { return dir_->filePath(libraryFolderName()); }
    LibraryTreeModel& library() const { return frame_->library(); }
    ChapterSwitcher& chapters() const { return frame_->chapters(); }
    ChapterCheckPanel* panel() const { return frame_->chapterCheckPanel(); }
    // The check reports its count here, for example "发现 1 处可能有误" or "没有发现问题".
    QString status() const { return frame_->statusBar()->currentMessage(); }

    void makeFrame()
    {
        // The window is shown and waited on, so mouse clicks land on a laid-out, exposed viewport.
        frame_ = showReaderWindow(*context_);
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }

    QString input(const QString& name, const QString& text) const
    {
        // Source files go under "in/", apart from the library folder, and the folder is made
        // before the write.
        const QString path = dir_->filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFileAtomically(path, text.toUtf8());
        return path;
    }

    // A book imported before the window starts, as lumora-import would.
    void importBook(const QString& name, const QString& text)
    {
        // Fails the test unless the pre-start import reports Imported.
        QCOMPARE(test::importBooksBeforeStart(root(), {{name, text}}), ImportStatus::Imported);
    }

    // Joins every page's text in the order pagesBelow gives; a page that cannot be read adds
    // nothing. A fix that loses or repeats a character makes the before and after strings differ.
    QString bookText(const QString& book) const
    {
        QString all;
        for (const PageFileInfo& p : pagesBelow(root() + u'/' + book)) {
            all += readPageText(p.path).value_or(QString());
        }
        return all;
    }

    // The book's children as the tree shows them, in tree order; an unknown book gives an empty
    // list, because the loop stops while b is null.
    QStringList shown(const QString& book) const
    {
        QStringList out;
        LibraryItem* b = LibraryTreeModel::findChildIgnoringCase(library().root(), book);
        for (int i = 0; b && i < b->childCount(); ++i)
            out << b->child(i)->name();
        return out;
    }

    // Page names as the folder listing reports them; comparing them with shown() proves the tree
    // was rebuilt after a fix.
    QStringList onDisk(const QString& book) const
    {
        QStringList out;
        for (const LibraryEntry& e : listLibraryFolder(root() + u'/' + book))
            out << e.name;
        return out;
    }

    // The open page: the tree's selection, the view's file, the title.
    void verifyOpen(const QString& book, const QString& name)
    {
        const QString path = root() + u'/' + book + u'/' + name;
        // The switcher, the view's controller, the tree selection, the title and the loaded model
        // must all name the same file.
        QCOMPARE(chapters().currentFilePath(), path);
        QCOMPARE(frame_->pageView()->controller().openPagePath(), path);
        QCOMPARE(library().selectedItem()->name(), name);
        // The title ends in six dashes and the name without its last suffix, so "0004_第三十八回
        // 菊花诗.xml" gives "------0004_第三十八回 菊花诗".
        QVERIFY2(frame_->windowTitle().endsWith(QStringLiteral("------") +
                                                QFileInfo(name).completeBaseName()),
                 qUtf8Printable(frame_->windowTitle()));
        const auto file = readPageText(path);
        QVERIFY(file);
        // The model's text must equal the file's text, so the view shows the page as it is on disk
        // now, not as it was before a fix.
        QCOMPARE(pageModelText(frame_->pageView()->controller().page()), *file);
    }

    // Top-level rows group findings by book and their children are the findings: column 0 is the
    // kind, 1 the chapter, 2 a text holding the suspect line.
    QTreeWidgetItem* findingRow(int book, int finding) const
    {
        return panel()->list()->topLevelItem(book)->child(finding);
    }

private Q_SLOTS:
    void init()
    {
        // A fresh folder and context per test, so no book or setting carries over between tests.
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        // Counts of messages start at zero and no scripted answers are left from an earlier test.
        messages_.texts.clear();
        messages_.answers.clear();
    }
    void cleanup()
    {
        // The window goes first, then the context it was built on, then the folder holding its
        // files.
        frame_.reset();
        context_.reset();
        dir_.reset();
    }

    void anImportReportsItsCheckAndTheFixMergesTheFalseHeading()
    {
        makeFrame();
        // The panel stays closed until a check has something to report.
        QVERIFY(!panel()->isVisible());
        // A body line of chapter 3 starts like a heading.
        QString text;
        // Six chapters of 150 lines each, plus a two-line "第三十八回 菊花诗" after chapter 3. The import
        // cuts that line as its own page, and the numbers 三, 三十八, 四 break the order, which gives
        // the one 顺序 finding.
        for (int n = 1; n <= 6; ++n) {
            text += chapter(QStringLiteral("第%1回 标题").arg(Chinese[n]), 150);
            if (n == 3)
                text += chapter(QStringLiteral("第三十八回 菊花诗"), 2);
        }
        const QString txt = input(QStringLiteral("红楼.txt"), text);
        library().selectItem(library().root());
        QVERIFY(frame_->libraryCommands()->importDropNow({QUrl::fromLocalFile(txt)}, QString()));

        // The import runs the check at once and opens the panel because it found something.
        QCOMPARE(status(), QStringLiteral("检查章节：发现 1 处可能有误"));
        QVERIFY(panel()->isVisible());
        QCOMPARE(panel()->list()->topLevelItemCount(), 1);
        QTreeWidgetItem* row = findingRow(0, 0);
        QVERIFY(row);
        QCOMPARE(row->text(0), QStringLiteral("顺序"));
        QCOMPARE(row->text(1), QStringLiteral("第三十八回 菊花诗"));
        QVERIFY(row->text(2).contains(QStringLiteral("第三十八回")));

        // A click opens the chapter.
        const QRect cell = panel()->list()->visualItemRect(row);
        // The false heading became the fourth page, so the click must open the page with the 0004
        // prefix.
        QTest::mouseClick(panel()->list()->viewport(), Qt::LeftButton, {}, cell.center());
        verifyOpen(QStringLiteral("红楼"), QStringLiteral("0004_第三十八回 菊花诗.xml"));

        // Snapshot of the whole book's text, used to prove that the merge moves lines and loses
        // none.
        const QString before = bookText(QStringLiteral("红楼"));
        QCOMPARE(panel()->fixButton()->text(), QStringLiteral("并入前一章"));
        QTest::mouseClick(panel()->fixButton(), Qt::LeftButton);

        // The only message is the confirmation question; with no scripted answers the merge goes
        // ahead.
        QCOMPARE(messages_.texts.size(), 1); // the question, answered yes
        QVERIFY(messages_.texts[0].startsWith(QStringLiteral("把“第三十八回 菊花诗”并入前一章")));
        QCOMPARE(bookText(QStringLiteral("红楼")), before);
        QCOMPARE(shown(QStringLiteral("红楼")), onDisk(QStringLiteral("红楼")));
        // Seven pages before the merge, the six real chapters after it.
        QCOMPARE(onDisk(QStringLiteral("红楼")).size(), 6);
        // The open page follows the merged lines into the chapter before them, 0003.
        verifyOpen(QStringLiteral("红楼"), QStringLiteral("0003_第三回 标题.xml"));
        // The fix runs the check again, so the status line and the panel both show the repaired
        // book.
        QCOMPARE(status(), QStringLiteral("检查章节：没有发现问题"));
        QCOMPARE(panel()->findingCount(), 0);
    }

    // Six chapters headed 第1章 to 第6章 in order give no finding: the status line says so, and the
    // panel and message list stay empty.
    void aCleanImportSaysSoAndLeavesThePanelClosed()
    {
        makeFrame();
        QString text;
        for (int n = 1; n <= 6; ++n)
            text += chapter(QStringLiteral("第%1章").arg(n), 150);
        const QString txt = input(QStringLiteral("好书.txt"), text);
        library().selectItem(library().root());
        QVERIFY(frame_->libraryCommands()->importDropNow({QUrl::fromLocalFile(txt)}, QString()));
        QCOMPARE(status(), QStringLiteral("检查章节：没有发现问题"));
        QVERIFY(!panel()->isVisible());
        QVERIFY(messages_.texts.isEmpty());
    }

    void theTreeMenuChecksABookAndTheSplitFilesTheMissedChapter()
    {
        // Chapter 5's heading is written so that no heading rule reads it,
        // nor the check: a line too long for a heading.
        const QString hidden = QStringLiteral("第5章:") + QStringLiteral("风起").repeated(60);
        QString text;
        for (int n = 1; n <= 8; ++n) {
            // Chapter 5 has only 60 body lines, while the others have 150 each.
            text += n == 5 ? chapter(hidden, 60) : chapter(QStringLiteral("第%1章").arg(n), 150);
        }
        // Imported before the window starts, so the tree already holds 网文 when the menu is used.
        importBook(QStringLiteral("网文"), text);
        makeFrame();
        library().selectItem(
            LibraryTreeModel::findChildIgnoringCase(library().root(), QStringLiteral("网文")));
        QAction* check = nullptr;
        // The action is found by its visible text; if two actions match, the last one wins.
        for (QAction* a : frame_->libraryCommands()->menu()->actions()) {
            if (a->text() == QStringLiteral("检查章节"))
                check = a;
        }
        QVERIFY(check);
        check->trigger();

        // Chapter 4 swallowed chapter 5: a gap, and chapter 4 too long.
        QVERIFY(panel()->isVisible());
        // Chapter 4 swallowed chapter 5, which gives two findings: 第4章 is too long at 1 + 150 + 1
        // + 60 lines, and 第6章 follows 第4章 with a number missing between them.
        QCOMPARE(status(), QStringLiteral("检查章节：发现 2 处可能有误"));
        QCOMPARE(findingRow(0, 0)->text(0), QStringLiteral("过长"));
        QCOMPARE(findingRow(0, 0)->text(1), QStringLiteral("第4章"));
        QTreeWidgetItem* row = findingRow(0, 1);
        QCOMPARE(row->text(0), QStringLiteral("缺章"));
        QCOMPARE(row->text(1), QStringLiteral("第6章"));

        // Enter on the finding opens its chapter.
        panel()->list()->setFocus();
        panel()->list()->setCurrentItem(row);
        QTest::keyClick(panel()->list(), Qt::Key_Return);
        // Pages 0001 to 0004 hold chapters 1 to 4 (with 5 inside 4), so 第6章 is the fifth page,
        // 0005.
        verifyOpen(QStringLiteral("网文"), QStringLiteral("0005_第6章.xml"));

        // The split belongs to the chapter before the gap: it is opened, and
        // the reader told to put the caret on the line.
        QCOMPARE(panel()->fixButton()->text(), QStringLiteral("在光标处拆分"));
        QTest::mouseClick(panel()->fixButton(), Qt::LeftButton);
        // Without a caret in place the first click only opens the chapter and posts the pick-line
        // message; nothing is split yet.
        QCOMPARE(messages_.texts, QStringList{ChapterFixer::pickLineMessage()});
        verifyOpen(QStringLiteral("网文"), QStringLiteral("0004_第4章.xml"));

        PageModel& page = frame_->pageView()->controller().page();
        Chunk* p = page.body()->firstChild;
        // The paragraph's text begins with a line break before the heading, so the prefix searched
        // for includes that "\n".
        while (p && !PageModel::paragraphText(p).startsWith(QStringLiteral("\n第5章:")))
            p = p->following();
        QVERIFY(p);
        // Caret at the first cell of the heading's first block: the split line is the start of the
        // hidden heading.
        page.setCurrent(PageModel::firstBlock(p));
        page.setCaret(page.current()->firstCell);
        const QString before = bookText(QStringLiteral("网文"));
        messages_.texts.clear();
        // The second click finds the caret set, so it asks the split question instead of the
        // pick-line message.
        QTest::mouseClick(panel()->fixButton(), Qt::LeftButton);

        // The name is derived from the neighbouring pages and the heading, so it sorts between
        // 0004 and 0005.
        const QString newName = splitPageName(QStringLiteral("0004_第4章.xml"),
                                              QStringLiteral("0005_第6章.xml"), hidden);
        QCOMPARE(messages_.texts, QStringList{ChapterFixer::splitQuestion(hidden, newName)});
        QCOMPARE(bookText(QStringLiteral("网文")), before);
        QCOMPARE(shown(QStringLiteral("网文")), onDisk(QStringLiteral("网文")));
        // Index 4 in tree order: pages 0001 to 0004 fill indices 0 to 3, and the new page follows
        // them.
        QCOMPARE(shown(QStringLiteral("网文")).indexOf(newName), 4);
        verifyOpen(QStringLiteral("网文"), newName);
        // The split runs the check again, and the gap and the overlong chapter are both gone.
        QCOMPARE(status(), QStringLiteral("检查章节：没有发现问题"));
    }

    void aHeadingTheCheckFindsIsSplitOffWithOneClick()
    {
        // Chapter 5's heading starts with a quote and holds a colon: the
        // heading rules pass it over, the check finds it in chapter 4.
        QString text;
        for (int n = 1; n <= 8; ++n) {
            text += n == 5 ? chapter(QStringLiteral("“第5章:风起”"), 150)
                           : chapter(QStringLiteral("第%1章").arg(n), 150);
        }
        const QString txt = input(QStringLiteral("网文.txt"), text);
        makeFrame();
        library().selectItem(library().root());
        QVERIFY(frame_->libraryCommands()->importDropNow({QUrl::fromLocalFile(txt)}, QString()));

        QCOMPARE(status(), QStringLiteral("检查章节：发现 1 处可能有误"));
        QTreeWidgetItem* row = findingRow(0, 0);
        QCOMPARE(row->text(0), QStringLiteral("缺章"));
        QVERIFY2(row->text(2).contains(QStringLiteral("“第5章:风起”")),
                 qUtf8Printable(row->text(2)));
        panel()->list()->setFocus();
        panel()->list()->setCurrentItem(row);
        // A heading the check has already found needs no caret, so the button offers to split
        // right there.
        QCOMPARE(panel()->fixButton()->text(), QStringLiteral("在找到的标题处拆分"));
        const QString before = bookText(QStringLiteral("网文"));

        QTest::mouseClick(panel()->fixButton(), Qt::LeftButton);

        // The split-off page takes the 0004 prefix plus "b", so it sorts after 0004_第4章 and before
        // 0005.
        const QString newName = QStringLiteral("0004b_“第5章:风起”.xml");
        QCOMPARE(messages_.texts,
                 QStringList{ChapterFixer::splitQuestion(QStringLiteral("“第5章:风起”"), newName)});
        // The split only moves lines into a new page, so the joined text is unchanged.
        QCOMPARE(bookText(QStringLiteral("网文")), before);
        QCOMPARE(shown(QStringLiteral("网文")), onDisk(QStringLiteral("网文")));
        QCOMPARE(shown(QStringLiteral("网文")).indexOf(newName), 4);
        verifyOpen(QStringLiteral("网文"), newName);
        QCOMPARE(status(), QStringLiteral("检查章节：没有发现问题"));
    }
};

QTEST_MAIN(ChapterCheckWindowTest)
#include "chapter_check_window_test.moc"
