// The main window while books are read and imported: PageDown and PageUp
// through a whole library, an import's progress and its cancel, a page that
// cannot be saved, the open chapter deleted.

#include "frame/ChapterSwitcher.h"
#include "frame/CommandTable.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/ReadingSession.h"
#include "library/ImportChoice.h"
#include "library/ItemLookup.h"
#include "library/LibraryListing.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "library/TxtImporter.h"
#include "library/widgets/ImportNovelDialog.h"
#include "library/widgets/ImportProgress.h"
#include "library/widgets/LibraryItemModel.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/BooksBeforeStart.h"
#include "support/GeneratedBooks.h"
#include "support/ReaderWindow.h"
#include "support/RecordingMessages.h"
#include "support/TestNovels.h"

#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <functional>
#include <memory>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace lumora;
using lumora::test::body;
using lumora::test::bookOfChapters;
using lumora::test::novelPath;
using lumora::test::pagesInOrder;
using lumora::test::RecordingMessages;
using lumora::test::showReaderWindow;

namespace {

// Stands in for the file picker: the TXT pick returns whatever `files` holds and the folder pick
// returns an empty string, so pressing 浏览 in the import dialog gets a fixed answer.
struct ScriptedChooser : FileChooser {
    QStringList files;
    QStringList chooseTxtFiles() override { return files; }
    QString chooseFolder() override { return {}; }
};

} // namespace

// Each test gets a new temporary directory and ReaderContext in init(). The window is built only
// when a test calls makeFrame, so books placed with importBooks are already on disk when it
// starts.
class WindowImportTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Built again in each init() on the new temporary directory's path; makeFrame builds the
    // window from it.
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<MainWindow> frame_;
    // Tests set `answers` to reply to the questions the window asks, and read `texts` for what it
    // said; `texts` is emptied in every init().
    RecordingMessages messages_;

    // The library folder under the temporary directory, named by libraryFolderName(); every
    // expected page path in these tests is built on it.
    QString root() const { return dir_->filePath(libraryFolderName()); }

    // Books imported as lumora-import would, before the window starts.
    void importBooks(const QList<std::pair<QString, QString>>& books)
    {
        QCOMPARE(test::importBooksBeforeStart(root(), books), ImportStatus::Imported);
    }

    void makeFrame()
    {
        // The wait until the window is exposed matters: the key clicks, repaints and grabs that
        // follow need a window that is really on screen.
        frame_ = showReaderWindow(*context_);
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }

    // Writes an import source as UTF-8 under "<tmp>/in/", outside the library, creating its folder
    // first. For example, input("typed.txt", "甲") gives "<tmp>/in/typed.txt".
    QString input(const QString& name, const QString& text) const
    {
        const QString path = dir_->filePath(QStringLiteral("in/") + name);
        QDir().mkpath(QFileInfo(path).path());
        writeFileAtomically(path, text.toUtf8());
        return path;
    }

    // Both forward to the window, so they may be used only after makeFrame.
    LibraryTreeModel& library() const { return frame_->library(); }
    ChapterSwitcher& chapters() const { return frame_->chapters(); }

private Q_SLOTS:
    void init()
    {
        // A fresh directory for each test, so no library, page or setting carries over from one
        // test to the next.
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        messages_.texts.clear();
    }
    void cleanup()
    {
        // The window goes first, so anything it does while being destroyed still finds its
        // directory; only then is the directory removed.
        frame_.reset();
        dir_.reset();
    }

    void pageDownReadsTheWholeLibraryFromTheTree()
    {
        importBooks({{QStringLiteral("甲书"), bookOfChapters({45000, 3000, 30000})},
                     {QStringLiteral("乙书"), QStringLiteral("短篇")},
                     {QStringLiteral("丙书"), bookOfChapters({3000, 21000})}});
        // The expected order is read from the disk before the window exists, so the tree is
        // checked against the files and not against itself.
        QStringList expected;
        pagesInOrder(root(), expected);
        makeFrame();
        frame_->treeView()->setFocus();
        QVERIFY(frame_->treeView()->hasFocus());
        // With the root selected, the first PageDown lands on the first page of the first book.
        library().selectItem(library().root());

        // With the tree focused, PageDown is 下一页: one page at a time, in
        // tree order, never a folder, never the tree scrolled a screenful.
        QStringList visited;
        // Stops once a PageDown leaves the open file unchanged, which happens on the last page.
        // The bound of 100 ends the loop if that never happens.
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
            const QString now = chapters().currentFilePath();
            if (!visited.isEmpty() && visited.last() == now)
                break;
            visited << now;
            // Every stop must be a page, and the tree's current index must follow the selection,
            // so keyboard focus and selection never part.
            QVERIFY(library().selectedItem()->isPage());
            QCOMPARE(frame_->treeView()->currentIndex(),
                     frame_->treeView()->indexOf(library().selectedItem()));
        }
        QCOMPARE(visited, expected);

        // Starts on the last page and presses PageUp until the file stops changing. Reversed, the
        // list must equal the forward walk, so both directions visit the same pages.
        QStringList back{chapters().currentFilePath()};
        for (int i = 0; i < 100; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp);
            const QString now = chapters().currentFilePath();
            if (back.last() == now)
                break;
            back << now;
        }
        std::reverse(back.begin(), back.end());
        QCOMPARE(back, expected);
        QVERIFY(messages_.texts.isEmpty());
    }

    void aDropImportHoldsTheWindowStillAndEndsSaved()
    {
        importBooks(
            {{QStringLiteral("旧书"), bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000})}});
        makeFrame();
        // The first chapter of 旧书 is selected; this is where the new book goes, and what the view
        // shows before the import.
        library().selectItem(library().root()->firstChild()->firstChild());
        PageView* view = frame_->pageView();
        // Repainting before the grab makes `before` show the current page rather than an older
        // frame.
        view->viewport()->repaint();
        const QImage before = view->viewport()->grab().toImage();
        const QString txt =
            input(QStringLiteral("新书.txt"),
                  bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000, 3000}));
        // A chapter of 旧书 stays selected: the new book goes beside that book.

        bool checked = false;
        // A zero timer fires only once the event loop runs. `checked` being true right after
        // importDropNow returns shows that the import runs the loop while it works, and that this
        // check ran in the middle of it.
        QTimer::singleShot(0, frame_.get(), [&] {
            checked = true;
            QVERIFY(frame_->pageView()->controller().page().inBatch());
            // No half-made page: the view shows what it showed before.
            view->viewport()->repaint();
            const QImage now = view->viewport()->grab().toImage();
            // Only the area both images share is compared, so a scroll bar that appears or goes
            // away does not fail the test.
            const QRect common = now.rect() & before.rect(); // a scroll bar may come or go
            QCOMPARE(now.copy(common), before.copy(common));
            // The tree holds still, and takes no keys meanwhile.
            QVERIFY(!frame_->treeView()->updatesEnabled());
            LibraryItem* selected = library().selectedItem();
            // Home would move the selection in a tree that takes keys; an unchanged selection
            // shows that keys are ignored during the import.
            QTest::keyClick(frame_->treeView(), Qt::Key_Home);
            QCOMPARE(library().selectedItem(), selected);
        });
        QVERIFY(frame_->libraryCommands()->importDropNow({QUrl::fromLocalFile(txt)}, QString()));
        QVERIFY(checked);
        // Once the import returns, the page batch has ended and the tree draws again.
        QVERIFY(!frame_->pageView()->controller().page().inBatch());
        QVERIFY(frame_->treeView()->updatesEnabled());
        // Every page is on disk; the first chapter is open at its top, and
        // the tree shows where it is.
        QVERIFY(QFile::exists(root() + QStringLiteral("/新书/0009_第9章 标题.xml")));
        // The selection moves to the new book's first chapter. Files are named with a four-digit
        // order prefix: chapter 1 is "0001_第1章 标题.xml", and 0009 is the last of the nine.
        QCOMPARE(library().libraryItemPath(library().selectedItem()),
                 root() + QStringLiteral("/新书/0001_第1章 标题.xml"));
        QCOMPARE(chapters().currentFilePath(),
                 root() + QStringLiteral("/新书/0001_第1章 标题.xml"));
        // Both the reading offset and the caret are at the top (paragraph 0, character 0), not
        // where the import stopped.
        QCOMPARE(view->controller().readingOffset(), 0);
        QCOMPARE(positionOf(view->controller().page(), view->controller().page().caret()),
                 (TextPos{0, 0}));
        QCOMPARE(frame_->treeView()->currentIndex(),
                 frame_->treeView()->indexOf(library().selectedItem()));
        QVERIFY(messages_.texts.isEmpty());
        // Its last chapter too opens at its top, not where the import left it.
        library().selectItem(library().selectedItem()->parent()->lastChild());
        QCOMPARE(chapters().currentFilePath(),
                 root() + QStringLiteral("/新书/0009_第9章 标题.xml"));
        QCOMPARE(view->controller().readingOffset(), 0);
    }

    // Imports a novel of 6000 chapters through the dialog and presses 取消
    // once pages are coming in; `meanwhile` runs just before. Gives the
    // progress line seen then.
    QString cancelLongImport(const std::function<void()>& meanwhile = {})
    {
        // The chooser is a local variable, and only its address is handed to the commands, so the
        // whole import must finish before this function returns.
        ScriptedChooser chooser;
        QString text;
        // Long enough to run past several rounds of progress on a fast machine
        // (a round is ImportProgress::PumpEveryMs); cancelled, it stops at once.
        for (int i = 1; i <= 6000; ++i)
            text += QStringLiteral("第%1章 标题\n").arg(i) + body(600);
        // About 6000 × 600 characters of body text, written as one source file that the chooser
        // hands to the browse button.
        chooser.files = {input(QStringLiteral("长篇.txt"), text)};
        frame_->libraryCommands()->setFileChooser(&chooser);
        // The root is selected, so the new book becomes the root's first child; the tests after
        // this rely on that.
        library().selectItem(library().root());
        frame_->libraryCommands()->run(Command::ImportNovel);
        ImportNovelDialog* dlg = frame_->libraryCommands()->importDialog();
        QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);

        QString line;
        // An interval of 0 makes the poll fire on every pass of the event loop. The import runs
        // that loop during the import click below.
        QTimer poll;
        poll.setInterval(0);
        connect(&poll, &QTimer::timeout, dlg, [&] {
            // Waits for a progress line that counts against the total of 6000 chapters, which
            // shows pages are being written; lines shown earlier are skipped.
            if (!dlg->progressLabel()->text().contains(QStringLiteral("/6000 章")))
                return;
            poll.stop();
            line = dlg->progressLabel()->text();
            if (meanwhile)
                meanwhile();
            // An immediately called lambda keeps a failing QVERIFY from returning out of the
            // enclosing code.
            [&] {
                QVERIFY(dlg->cancelButton()->isEnabled());
            }();
            // Cancel is pressed in the same pass as `meanwhile`, so nothing else the import does
            // comes between them.
            QTest::mouseClick(dlg->cancelButton(), Qt::LeftButton);
        });
        poll.start();
        // The poll fires while this click is being handled. By the time it returns, the import has
        // been cancelled and the dialog closed.
        QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
        // QVERIFY returns with no value, which cannot compile in a function that returns QString;
        // the lambda gives it a void function to return from.
        [&] {
            QVERIFY(!dlg->isVisible());
        }();
        return line;
    }

    void cancelInTheDialogStopsAfterThePageAndKeepsItWhenAsked()
    {
        makeFrame();
        // One answer, Yes, for the single question after the cancel: keep the chapters that were
        // already written.
        messages_.answers = {MessageAnswer::Yes};
        const QString line = cancelLongImport();
        QVERIFY2(line.startsWith(QStringLiteral("正在导入《长篇》：第 ")), qUtf8Printable(line));

        // Stopped after a page: what the tree shows is what is on disk.
        LibraryItem* book = library().root()->firstChild();
        QVERIFY(book);
        // Some chapters but fewer than 6000, so the cancel came in the middle of the import.
        QVERIFY(book->childCount() > 0);
        QVERIFY(book->childCount() < 6000);
        QStringList onDisk;
        pagesInOrder(root() + QStringLiteral("/长篇"), onDisk);
        // The tree and the disk agree page for page; no half-written page is shown or left behind.
        QCOMPARE(onDisk.size(), book->childCount());
        QVERIFY(book->isIncomplete());
        const QModelIndex index = frame_->treeView()->indexOf(book);
        // A book marked incomplete shows its name with incompleteSuffix() added; the folder name
        // itself does not change.
        QCOMPARE(index.data().toString(),
                 QStringLiteral("长篇") + LibraryItemModel::incompleteSuffix());
        // What stayed was said, and kept at the reader's word; its first
        // chapter is open.
        QCOMPARE(messages_.texts.size(), 1);
        // The reported count must equal the number of files on disk, so the message counts what
        // was kept, not what was planned.
        QVERIFY2(messages_.texts[0].startsWith(
                     QStringLiteral("导入已取消：《长篇》只导入了 %1/6000 章").arg(onDisk.size())),
                 qUtf8Printable(messages_.texts[0]));
        QCOMPARE(chapters().currentFilePath(), onDisk.first());
    }

    void cancelledBookIsRemovedWhenAskedLeavingTheReadersFiles()
    {
        makeFrame();
        // Answering No removes the partial book.
        messages_.answers = {MessageAnswer::No};
        const QString book = root() + QStringLiteral("/长篇");
        const QString mine = book + QStringLiteral("/我的笔记.xml");
        // Runs just before the cancel, so a file the reader wrote into the book's folder during
        // the import must survive the removal.
        cancelLongImport([&] { writeFileAtomically(mine, "x"); });
        QCOMPARE(messages_.texts.size(), 1);
        QVERIFY(messages_.texts[0].startsWith(QStringLiteral("导入已取消：《长篇》只导入了 ")));
        // Only what the import wrote went: the folder stays for the reader's page.
        QStringList left;
        pagesInOrder(book, left);
        // Only the reader's file is left, which shows the removal deletes just the files the
        // import wrote.
        QCOMPARE(left, QStringList{mine});
        // The import marker goes too, so the folder is not taken for an unfinished import again.
        QVERIFY(!QFile::exists(book + u'/' + LibraryTreeModel::importMarkerName()));
        LibraryItem* item = library().root()->firstChild();
        QCOMPARE(item->label(), QStringLiteral("长篇"));
        // Without its imported pages and marker, the folder is an ordinary book holding one page.
        QVERIFY(!item->isIncomplete());
        QCOMPARE(item->childCount(), 1);
        QCOMPARE(item->firstChild()->name(), QStringLiteral("我的笔记.xml"));
        // Nothing of the removed book is open, and closing writes nothing back.
        QVERIFY(!chapters().isPageOpen());
        // A close after the removal must not write any removed chapter back to disk; the second
        // listing checks this.
        QVERIFY(frame_->close());
        left.clear();
        pagesInOrder(book, left);
        QCOMPARE(left, QStringList{mine});
    }

    void theTreeShowsReadableNamesAndTheFilesKeepTheirs()
    {
        // The 45000-character first chapter becomes a folder of parts, so the cases cover a book,
        // a chapter folder, a part and a single-page book.
        importBooks({{QStringLiteral("甲书"), bookOfChapters({45000, 3000})},
                     {QStringLiteral("短篇"), QStringLiteral("很短")}});
        makeFrame();
        LibraryTreeView* tree = frame_->treeView();
        LibraryItem* book = library().root()->firstChild();
        library().expandLibraryItem(book);
        library().expandLibraryItem(book->firstChild());
        // The shown name drops the order prefix and ".xml", while the tooltip keeps the file name.
        // For example, "0001_第1章 标题_0002.xml" shows as "第1章 标题_0002"; the root's tooltip is its
        // full path.
        const struct {
            LibraryItem* item;
            QString shown;
            QString tip;
        } cases[] = {
            {library().root(), QStringLiteral("书籍库"), root()},
            {book, QStringLiteral("甲书"), QStringLiteral("甲书")},
            {book->child(0), QStringLiteral("第1章 标题"), QStringLiteral("0001_第1章 标题")},
            {book->child(0)->child(1), QStringLiteral("第1章 标题_0002"),
             QStringLiteral("0001_第1章 标题_0002.xml")},
            {book->child(1), QStringLiteral("第2章 标题"), QStringLiteral("0002_第2章 标题.xml")},
            {library().root()->child(1), QStringLiteral("短篇"), QStringLiteral("短篇.xml")},
        };
        for (const auto& c : cases) {
            const QModelIndex index = tree->indexOf(c.item);
            QCOMPARE(index.data().toString(), c.shown);
            QCOMPARE(index.data(Qt::ToolTipRole).toString(), c.tip);
        }
        // Shorter names in the tree leave the files on disk unchanged.
        QVERIFY(QFile::exists(root() + QStringLiteral("/甲书/0002_第2章 标题.xml")));
    }

    void theFirstStartGivesTheTreeRoomForATitle()
    {
        // Expected width of the tree for a given window width: a fifth at 1920 (384) and 800
        // (160), and 240 at both 1200 and 1000.
        const struct {
            int window, tree;
        } cases[] = {
            {1920, 384}, // a fifth of a large window
            {1200, 240},
            {1000, 240},
            {800, 160}, // a small screen keeps room for the page
        };
        for (const auto& c : cases)
            QCOMPARE(ReadingSession::firstSplitterSizes(c.window).value(0), c.tree);
        makeFrame();
        const int screen = QGuiApplication::primaryScreen()->availableGeometry().width();
        // The splitter actually shown on the primary screen must give the tree at least the
        // computed width, less 10 pixels of slack for frames and rounding.
        QVERIFY(frame_->splitter()->sizes().value(0) >=
                ReadingSession::firstSplitterSizes(screen).value(0) - 10);
    }

    void theChapterPlaceCountsTheBookWhateverTheTreeShows()
    {
        const std::optional<QByteArray> novel =
            readWholeFile(novelPath("liaozhai-partial.utf8.txt"));
        QVERIFY(novel);
        importBooks({{QStringLiteral("聊斋"), QString::fromUtf8(*novel)}});
        makeFrame();
        QLabel* place = frame_->findChild<QLabel*>(QStringLiteral("placeLabel"));
        QVERIFY(place);
        const QString book = root() + QStringLiteral("/聊斋");
        // Three volumes, each split into parts: three chapters.
        QCOMPARE(listChapterEntries(book).size(), size_t(3));
        LibraryItem* first =
            findLibraryItem(library(), book + QStringLiteral("/0001_卷一/0001_卷一_0001.xml"));
        QVERIFY(first);
        library().selectItem(first);
        QVERIFY(place->text().startsWith(QStringLiteral("第 1 / 3 章")));
        // Expanding or collapsing the whole tree must not change the place label, because it
        // counts the book on disk, not the visible rows.
        frame_->treeView()->expandAll();
        LibraryItem* later =
            findLibraryItem(library(), book + QStringLiteral("/0002_卷二/0002_卷二_0003.xml"));
        library().selectItem(later);
        QVERIFY2(place->text().startsWith(QStringLiteral("第 2 / 3 章")),
                 qUtf8Printable(place->text()));
        frame_->treeView()->collapseAll();
        library().selectItem(first);
        QVERIFY(place->text().startsWith(QStringLiteral("第 1 / 3 章")));

        // After an edit, right at once: 卷三 emptied part by part, then gone.
        LibraryItem* third = findLibraryItem(library(), book + QStringLiteral("/0003_卷三"));
        library().expandLibraryItem(third);
        // Deletes 卷三's parts from the last one until the volume is empty, then deletes the volume
        // itself.
        while (third->hasChildren()) {
            library().selectItem(third->lastChild());
            frame_->libraryCommands()->run(Command::Delete);
        }
        library().selectItem(third);
        frame_->libraryCommands()->run(Command::Delete);
        library().selectItem(later);
        // Right after the deletes, with no reload, the total drops from 3 to 2.
        QVERIFY2(place->text().startsWith(QStringLiteral("第 2 / 2 章")),
                 qUtf8Printable(place->text()));
    }

    void theProgressBoxShowsTheLineAndCancels()
    {
        makeFrame();
        ImportProgress progress(library(), frame_.get());
        const ImportStep first{QStringLiteral("书"), 0, 0, 0, 1000};
        // A step with no chapters yet, taken before ShowAfterMs has passed, shows no box, so short
        // imports never flash one.
        QVERIFY(progress.step(first));
        QVERIFY(!progress.box()); // a short import shows nothing
        QTest::qWait(ImportProgress::ShowAfterMs + 10);
        // Fields in order: book name, chapter 3 of 120, and 250 of 1000 units done, which makes
        // 25% (250 / 1000 × 100). The label and the bar both show it.
        QVERIFY(progress.step({QStringLiteral("书"), 3, 120, 250, 1000}));
        QVERIFY(progress.box() && progress.box()->isVisible());
        QCOMPARE(progress.box()->labelText(),
                 QStringLiteral("正在导入《书》：第 3/120 章，已完成 25%"));
        QCOMPARE(progress.box()->value(), 25);
        // With a chapter total of 0, the line says the book is still being read rather than giving
        // a count.
        QCOMPARE(ImportProgress::progressLine(first), QStringLiteral("正在读取《书》……"));
        QTest::mouseClick(progress.box()->findChild<QPushButton*>(), Qt::LeftButton);
        // After 取消 is pressed, step() returns false, which tells the importer to stop.
        QVERIFY(!progress.step({QStringLiteral("书"), 4, 120, 260, 1000}));
    }

    void duringAnImportOnlyItsPanelAndMessageBoxesTakeInput()
    {
        makeFrame();
        library().selectItem(library().root());
        QWidget panel;
        auto* stop = new QPushButton(QStringLiteral("取消"), &panel);
        panel.show();
        // While this object lives, only the given panel and modal dialogs take input; the
        // reporting callback does nothing here.
        ImportProgress progress(
            library(), frame_.get(), [](const QString&, int) {}, &panel);
        int stops = 0;
        connect(stop, &QPushButton::clicked, this, [&] { ++stops; });
        QTest::mouseClick(stop, Qt::LeftButton);
        QCOMPARE(stops, 1);
        // A question asked meanwhile can be answered.
        QDialog question(frame_.get());
        auto* yes = new QPushButton(QStringLiteral("是"), &question);
        question.setModal(true);
        question.show();
        int answers = 0;
        connect(yes, &QPushButton::clicked, this, [&] { ++answers; });
        QTest::mouseClick(yes, Qt::LeftButton);
        QCOMPARE(answers, 1);
        question.hide();
        // The rest of the window waits.
        QTest::keyClick(frame_->treeView(), Qt::Key_End);
        // End would select the last item if the tree took keys; the selection stays on the root.
        QCOMPARE(library().selectedItem(), library().root());
    }

    void aTypedPathIsImported()
    {
        makeFrame();
        library().selectItem(library().root());
        frame_->libraryCommands()->run(Command::ImportNovel);
        ImportNovelDialog* dlg = frame_->libraryCommands()->importDialog();
        // The path is typed rather than browsed, so no chooser is set; the text "甲" is short
        // enough to become a single page.
        QTest::keyClicks(dlg->pathEdit(), input(QStringLiteral("typed.txt"), QStringLiteral("甲")));
        QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
        // With the root selected, the page lands at the library's top level as "typed.xml".
        QVERIFY(QFile::exists(root() + QStringLiteral("/typed.xml")));
    }

    // The disk refuses Ctrl+S: the reader is told why, the text stays, and
    // the next Ctrl+S goes through once the disk takes it again.
    void aRefusedSaveSaysWhy()
    {
        importBooks(
            {{QStringLiteral("书"), bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000})}});
        const QString folder = root() + QStringLiteral("/书");
        // One way to make the disk refuse a write: `refuse` sets it up, `reason` is the text the
        // message must end with, and `allow` lifts the refusal.
        struct Refusal {
            const char* name;
            QString reason;
            std::function<bool()> refuse; // false: cannot be set up here
            std::function<void()> allow;
        };
        // The file size limit in force is kept so that both `allow` and the guard can restore it.
        rlimit unlimited{};
        ::getrlimit(RLIMIT_FSIZE, &unlimited);
        // A process that writes past RLIMIT_FSIZE is killed by SIGXFSZ by default. With the signal
        // ignored, the write fails with an error instead.
        std::signal(SIGXFSZ, SIG_IGN); // the write fails instead
        const QString filler = folder + QStringLiteral("/.filler");
        bool mounted = false;
        const QString kept = dir_->filePath(QStringLiteral("kept"));
        // Also when a check fails half-way: no disk is left mounted.
        const auto unmount = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &unlimited);
            // The folder is put back only if the unmount succeeds; otherwise the book's copy stays
            // in `kept`.
            if (mounted && ::umount(QFile::encodeName(folder).constData()) == 0) {
                QDir(folder).removeRecursively();
                QDir().rename(kept, folder);
            }
        });
        const Refusal refusals[] = {
            {"a size limit below the page's", QStringLiteral("文件超过了允许的大小"),
             [&] {
                 // A limit of 1024 bytes is below the size of any page here, since each has 3000
                 // characters.
                 rlimit tiny = unlimited;
                 tiny.rlim_cur = 1024;
                 return ::setrlimit(RLIMIT_FSIZE, &tiny) == 0;
             },
             [&] {
                 ::setrlimit(RLIMIT_FSIZE, &unlimited);
             }},
            // A small disk of its own under the book, filled up.
            {"a full disk", QStringLiteral("磁盘已满"),
             [&] {
                 // The book is moved aside and an empty folder of the same name is mounted as a
                 // 256 KiB tmpfs. Mounting needs privileges; if it fails, everything is put back
                 // and the case is skipped.
                 QDir().rename(folder, kept);
                 QDir().mkpath(folder);
                 mounted = ::mount("lumora-test", QFile::encodeName(folder).constData(), "tmpfs", 0,
                                   "size=256k") == 0;
                 if (!mounted) {
                     QDir(folder).removeRecursively();
                     QDir().rename(kept, folder);
                     return false;
                 }
                 // Only the page files are copied onto the small disk, so the open chapter has a
                 // file on it.
                 for (const QString& name : QDir(kept).entryList(QDir::Files))
                     QFile::copy(kept + u'/' + name, folder + u'/' + name);
                 QFile fill(filler);
                 fill.open(QIODevice::WriteOnly);
                 const QByteArray block(4096, 'x');
                 // Writes 4096-byte blocks until one is short, which leaves the small disk full.
                 while (fill.write(block) == block.size()) {
                 }
                 return true;
             },
             [&] {
                 QFile::remove(filler);
             }},
        };
        for (const Refusal& r : refusals) {
            const QString typed = QStringLiteral("刚写的：") + QString::fromUtf8(r.name);
            makeFrame();
            library().selectItem(library().root()->firstChild()->firstChild());
            frame_->activatePageView(true);
            frame_->pageView()->controller().insertText(typed);
            const QString page = chapters().currentFilePath();
            // A case that cannot be set up still has unsaved text; the No answer lets the window
            // close without saving it.
            if (!r.refuse()) {
                qInfo("%s: cannot be set up here", r.name);
                messages_.answers = {MessageAnswer::No};
                frame_->close();
                continue;
            }
            messages_.texts.clear();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            // The refusal is lifted before the checks, so the second Ctrl+S can go through.
            r.allow();
            QCOMPARE(messages_.texts.size(), 1);
            QVERIFY2(messages_.texts[0].startsWith(QStringLiteral("未能保存文件：")) &&
                         messages_.texts[0].endsWith(QStringLiteral("（") + r.reason +
                                                     QStringLiteral("）")),
                     qPrintable(messages_.texts[0]));
            // The failed save left the page on disk untouched.
            QVERIFY(!readPageText(page)->contains(typed));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            // The second save succeeds without a new message, and the text is now in the file.
            QCOMPARE(messages_.texts.size(), 1);
            QVERIFY(readPageText(page)->contains(typed));
            QVERIFY(frame_->close());
        }
    }

    void aPageThatCannotBeSavedKeepsTheWindowOpen()
    {
        importBooks(
            {{QStringLiteral("书"), bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000})}});
        makeFrame();
        library().selectItem(library().root()->firstChild()->firstChild());
        frame_->pageView()->controller().insertText(QStringLiteral("刚写的"));
        // Its folder turns into a file: no write can succeed, even as root.
        const QString folder = root() + QStringLiteral("/书");
        // With a file in place of the book's folder, the page path goes through a file, so every
        // write fails.
        QVERIFY(QDir().rename(folder, folder + QStringLiteral(".away")));
        writeFileAtomically(folder, "x");
        // Moving to the next chapter needs a save first; that save fails, so the first chapter
        // stays open and the tree stays on it.
        frame_->onCommand(Command::NextChapter);
        QCOMPARE(chapters().openPage().labels()[1], QStringLiteral("0001_第1章 标题.xml"));
        QCOMPARE(frame_->treeView()->currentIndex(),
                 frame_->treeView()->indexOf(library().selectedItem()));
        // Asked at the close, the reader stays to copy the text out.
        messages_.answers = {MessageAnswer::Cancel};
        // The Cancel answer keeps the window open and the unsaved text in the view.
        QVERIFY(!frame_->close());
        QVERIFY(frame_->isVisible());
        QVERIFY(PageModel::paragraphText(frame_->pageView()->controller().page().body()->firstChild)
                    .contains(QStringLiteral("刚写的")));
        // Two messages by now, the first being the failed save, whose reason ends with "（目录不存在）".
        QCOMPARE(messages_.texts.size(), 2);
        QVERIFY(messages_.texts[0].startsWith(QStringLiteral("未能保存文件：")));
        QVERIFY2(messages_.texts[0].endsWith(QStringLiteral("（目录不存在）")),
                 qPrintable(messages_.texts[0]));
        // Once the folder is back, the close goes through and keeps the text.
        QFile::remove(folder);
        QVERIFY(QDir().rename(folder + QStringLiteral(".away"), folder));
        // With the folder restored, the close saves the page, and the text is found in the file.
        QVERIFY(frame_->close());
        const auto saved = readPageText(folder + QStringLiteral("/0001_第1章 标题.xml"));
        QVERIFY(saved);
        QVERIFY(saved->contains(QStringLiteral("刚写的")));
    }

    void deletingTheOpenChapterLeavesACoherentWindow()
    {
        importBooks(
            {{QStringLiteral("书"), bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000})}});
        makeFrame();
        library().expandLibraryItem(library().root()->firstChild());
        library().selectItem(library().root()->firstChild()->child(1));
        // The title carries the chapter banner while a chapter is open.
        QVERIFY(frame_->windowTitle().startsWith(ChapterSwitcher::chapterBanner()));
        frame_->libraryCommands()->run(Command::Delete);
        // Lets any queued work from the delete finish before the window's state is checked.
        QCoreApplication::processEvents();
        LibraryItem* selected = library().selectedItem();
        LibraryTreeView* tree = frame_->treeView();
        // Either outcome is accepted: another chapter is selected and really open, or nothing is
        // open and the title goes back to the plain window banner.
        if (selected && selected->isPage()) {
            // Another chapter was chosen: it is open for real.
            QCOMPARE(chapters().currentFilePath(), library().libraryItemPath(selected));
            QVERIFY(frame_->pageView()->controller().hasPage());
        } else {
            QCOMPARE(frame_->windowTitle(), MainWindow::windowBanner());
            QVERIFY(!frame_->pageView()->controller().hasPage());
            QVERIFY(!tree->currentIndex().isValid() ||
                    tree->indexOf(selected) == tree->currentIndex());
        }
        // In both cases the tree's current index matches the selection, and the deleted file is
        // gone from the disk.
        QCOMPARE(tree->currentIndex(), tree->indexOf(selected));
        QVERIFY(!QFile::exists(root() + QStringLiteral("/书/0002_第2章 标题.xml")));
    }
};

// Builds the application object and runs each private slot as a test, with init() before it and
// cleanup() after it.
QTEST_MAIN(WindowImportTest)
#include "window_import_test.moc"
