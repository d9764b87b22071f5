// Bookmarks in the reader's window: Ctrl+D from the page and from the tree,
// in reading mode, without a byte of the library changing; the page menu's
// "书签" panel listing the book or the library; a click that opens the
// chapter at the place; the note through the prompt; delete; and the mark
// in the page's margin.

#include "frame/BookmarkActions.h"
#include "frame/ChapterSwitcher.h"
#include "frame/widgets/BookmarkPanel.h"
#include "frame/widgets/MainWindow.h"
#include "library/Bookmarks.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "library/TxtImporter.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/PageOffsets.h"
#include "page/widgets/PageView.h"
#include "platform/TextPrompt.h"
#include "settings/ReaderContext.h"
#include "support/BooksBeforeStart.h"
#include "support/FilesBelow.h"
#include "support/Pixels.h"
#include "support/ReaderWindow.h"
#include "support/RecordingMessages.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <deque>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;
using lumora::test::showReaderWindow;

namespace {

// The heading line comes first, then `lines` paragraphs, each opened by two full-width spaces.
// Each paragraph names its heading and number, so text such as 第二回 标题的第7段 occurs once in the book
// and indexOf finds it.
QString chapter(const QString& heading, int lines)
{
    QString text = heading + u'\n';
    for (int i = 0; i < lines; ++i)
        text += QStringLiteral("　　%1的第%2段正文，写得不长也不短。\n").arg(heading).arg(i + 1);
    return text;
}

// Answers the text prompt from a script (cancel when it runs dry).
class ScriptedPrompt final : public TextPrompt {
public:
    // The prompt installs itself and keeps the one it replaced. The destructor puts that one back,
    // so the script applies only while this object lives.
    ScriptedPrompt() : previous_(setTextPrompt(this)) {}
    ~ScriptedPrompt() override { setTextPrompt(previous_); }
    // Records the label and the value offered. It then pops the next scripted answer; a queued
    // nullopt or an empty queue both mean cancel.
    std::optional<QString> ask(const QString&, const QString& label,
                               const QString& current) override
    {
        labels << label;
        shown << current;
        if (answers.empty())
            return std::nullopt;
        const std::optional<QString> a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<std::optional<QString>> answers;
    QStringList labels;
    QStringList shown;

private:
    TextPrompt* previous_;
};

// Index 0 is empty so that index n holds the numeral for n; hui and zhang expect n from 1 to 6.
const QString Chinese[] = {QString(),
                           QStringLiteral("一"),
                           QStringLiteral("二"),
                           QStringLiteral("三"),
                           QStringLiteral("四"),
                           QStringLiteral("五"),
                           QStringLiteral("六")};

QString hui(int n)
{
    return QStringLiteral("第%1回 标题").arg(Chinese[n]);
}

QString zhang(int n)
{
    return QStringLiteral("第%1章 标题").arg(Chinese[n]);
}

} // namespace

class BookmarkWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // The context, and the window built on it, are remade for each test function over a fresh
    // temporary folder.
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<MainWindow> frame_;
    // Holds the texts of the messages shown and the answers given to them; cleared in init,
    // because one test object runs every function.
    RecordingMessages messages_;

    QString root() const { return dir_->filePath(libraryFolderName()); }
    // The bookmarks file lies in the control folder beside the library, so writing it leaves the
    // library's bytes unchanged.
    QString bookmarksFile() const
    {
        return dir_->filePath(QStringLiteral("control/Bookmarks.txt"));
    }
    LibraryTreeModel& library() const { return frame_->library(); }
    PageView* view() const { return frame_->pageView(); }
    PageController& page() const { return view()->controller(); }
    BookmarkPanel* panel() const { return frame_->bookmarkPanel(); }

    // Books are imported before the window starts. A failing QCOMPARE here returns only from this
    // helper, not from the calling test.
    void importBook(const QString& name, const QString& text)
    {
        QCOMPARE(test::importBooksBeforeStart(root(), {{name, text}}), ImportStatus::Imported);
    }

    // Six chapters of 200 paragraphs for one book and six of 160 for the other make pages long
    // enough to scroll. The window is then shown and activated, because the key clicks go to the
    // focused widget.
    void makeFrame()
    {
        QString red, west;
        for (int n = 1; n <= 6; ++n) {
            red += chapter(hui(n), 200);
            west += chapter(zhang(n), 160);
        }
        importBook(QStringLiteral("红楼梦"), red);
        importBook(QStringLiteral("西游记"), west);
        frame_ = showReaderWindow(*context_);
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        frame_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frame_.get()));
    }

    // n counts from 1 over the book's files in name order. When n is out of range, value() gives
    // an empty name, and open() then fails to find the path.
    QString chapterPath(const QString& book, int n) const
    {
        const QStringList names = QDir(root() + u'/' + book).entryList(QDir::Files, QDir::Name);
        return root() + u'/' + book + u'/' + names.value(n - 1);
    }

    // Every book is expanded before its children are read, so its chapters are listed. Only the
    // direct children of each book are searched.
    void open(const QString& path)
    {
        library().selectItem(library().root()); // so that the page opens afresh
        LibraryItem* item = nullptr;
        for (int i = 0; i < library().root()->childCount() && !item; ++i) {
            LibraryItem* book = library().root()->child(i);
            library().expandLibraryItem(book);
            for (int j = 0; j < book->childCount(); ++j) {
                if (library().libraryItemPath(book->child(j)) == path)
                    item = book->child(j);
            }
        }
        // On failure, the message lists the library folder and the page's folder, to show what
        // names were there.
        QVERIFY2(item, qUtf8Printable(path + QStringLiteral(" | ") +
                                      QDir(root()).entryList().join(u',') + QStringLiteral(" | ") +
                                      QDir(QFileInfo(path).path()).entryList().join(u',')));
        library().selectItem(item);
        QCOMPARE(page().openPagePath(), path);
    }

    // The shortcut goes to whatever has focus, so the caller chooses between the page and the tree
    // before pressing.
    void pressCtrlD()
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::keyClick(focus, Qt::Key_D, Qt::ControlModifier);
    }

    // The line holding `offset` is the first in sight.
    void verifyShownAt(qsizetype offset)
    {
        const CellPlace place = cellAtTextOffset(page().page(), offset);
        QVERIFY(place.block);
        QCOMPARE(view()->verticalScrollBar()->value(), int(place.block->y));
    }

    // The panel's top-level rows are books and their children are bookmarks; null when that book
    // row does not exist.
    QTreeWidgetItem* row(int book, int n) const
    {
        QTreeWidgetItem* b = panel()->list()->topLevelItem(book);
        return b ? b->child(n) : nullptr;
    }

    // Clicks 40 px into the row, at its vertical centre, in viewport coordinates, as a user would.
    void click(QTreeWidgetItem* item)
    {
        QVERIFY(item);
        const QRect cell = panel()->list()->visualItemRect(item);
        QTest::mouseClick(panel()->list()->viewport(), Qt::LeftButton, {},
                          QPoint(cell.left() + 40, cell.center().y()));
    }

    // Matches the action's text exactly and fails the test when no action has it.
    void triggerPageMenu(const QString& words)
    {
        QMenu* menu = view()->contextMenu();
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == words) {
                a->trigger();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no menu item ") + words));
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        messages_.texts.clear();
        messages_.answers.clear();
    }
    // The window goes first because it was built from *context_; the context goes before the
    // folder it was made on.
    void cleanup()
    {
        frame_.reset();
        context_.reset();
        dir_.reset();
    }

    void ctrlDTakesABookmarkFromThePageAndTheTreeInReadingMode()
    {
        makeFrame();
        const QString second = chapterPath(QStringLiteral("红楼梦"), 2);
        open(second);
        // Reading mode is triggered only when it is off, then checked, so the test does not depend
        // on the starting mode.
        if (!page().readingMode())
            frame_->commandAction(Command::ReadingMode)->trigger();
        QVERIFY(page().readingMode());
        // The library's bytes are captured before any bookmark is taken, to be compared
        // afterwards.
        const auto library = test::fileBytesBelow(root());

        // Read on a little way: the bookmark takes the first line in sight.
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() / 2);
        // readingOffset is the offset of the first line in sight after scrolling halfway down.
        const qsizetype inSight = page().readingOffset();
        QVERIFY(inSight > 0);
        frame_->focusPage();
        pressCtrlD();

        Bookmarks& marks = frame_->bookmarks();
        QCOMPARE(marks.size(), 1);
        const Bookmark first = marks.list().front();
        // The page is stored relative to the library folder, as the book folder plus the file
        // name.
        QCOMPARE(first.page, QStringLiteral("红楼梦/") + QFileInfo(second).fileName());
        QCOMPARE(first.offset, inSight);
        QCOMPARE(first.chapter, hui(2));
        const QString text = *readPageText(second);
        // The bookmark's text starts the trimmed text found at its offset and has at least 10
        // characters.
        QVERIFY2(text.mid(inSight, 60).trimmed().startsWith(first.text),
                 qUtf8Printable(first.text));
        QVERIFY(first.text.size() >= 10);
        QCOMPARE(frame_->statusBar()->currentMessage(), BookmarkActions::addedLine(hui(2)));
        QVERIFY(QFile::exists(bookmarksFile()));

        // From the tree, with words selected on the page: the selection's start.
        const qsizetype selected = text.indexOf(hui(2) + QStringLiteral("的第7段"));
        // With this range standing as the selection, a bookmark from the tree takes the
        // selection's start, not the line in sight.
        QVERIFY(page().showTextRange(selected, 6));
        // Focus moves to the tree, so the next Ctrl+D is handled there.
        frame_->activatePageView(false);
        QVERIFY(!frame_->pageViewActive());
        pressCtrlD();
        QCOMPARE(marks.size(), 2);
        // front() is now the new bookmark; its offset, at paragraph 7, lies before the first
        // bookmark's.
        QCOMPARE(marks.list().front().offset, selected);
        QVERIFY(marks.list().front().text.startsWith(hui(2) + QStringLiteral("的第7段")));

        // Reading is not writing: the library is as it was, byte for byte.
        QCOMPARE(test::fileBytesBelow(root()), library);
        QVERIFY(messages_.texts.isEmpty());

        // The page marks both lines in its margin.
        QCOMPARE(page().painter().bookmarkOffsets(), (std::vector<qsizetype>{selected, inSight}));
        const CellPlace place = cellAtTextOffset(page().page(), inSight);
        QVERIFY(place.block);
        // Scrolling to 40 px above the block brings its mark into the viewport.
        view()->verticalScrollBar()->setValue(int(place.block->y) - 40);
        // The mark's rectangle is in page coordinates; subtracting both scroll values turns it
        // into viewport coordinates.
        const QRect mark = PagePainter::bookmarkMarkRect(page().page(), *place.block)
                               .translated(-view()->horizontalScrollBar()->value(),
                                           -view()->verticalScrollBar()->value());
        const auto red = [](const QColor& c) {
            return test::near(c, QColor(0xD0, 0x40, 0x30), 24);
        };
        // QTRY_VERIFY waits for the repaint; more than a third of the mark's pixels must be near
        // the mark's red, within 24.
        QTRY_VERIFY(test::countPixels(view()->viewport()->grab().toImage(), mark, red) >
                    mark.width() * mark.height() / 3);
        // None beside a line without a bookmark.
        QCOMPARE(test::countPixels(view()->viewport()->grab().toImage(),
                                   mark.translated(0, mark.height() * 3), red),
                 0);

        // Without an open page there is nothing to mark.
        frame_->chapters().closePage();
        frame_->focusPage();
        pressCtrlD();
        QCOMPARE(messages_.texts, QStringList{BookmarkActions::noPageMessage()});
        QCOMPARE(marks.size(), 2);
    }

    void thePanelListsOpensEditsAndDeletes()
    {
        makeFrame();
        // The scripted prompt stays installed for the whole test, including the note button clicks
        // below.
        ScriptedPrompt prompt;
        const QString red2 = chapterPath(QStringLiteral("红楼梦"), 2);
        const QString red3 = chapterPath(QStringLiteral("红楼梦"), 3);
        const QString west1 = chapterPath(QStringLiteral("西游记"), 1);
        Bookmarks& marks = frame_->bookmarks();
        const QString text = *readPageText(red3);
        const qsizetype deep = text.indexOf(hui(3) + QStringLiteral("的第60段"));
        // Three bookmarks: the start of 红楼梦's second chapter, paragraph 60 of its third, and
        // offset 9 in 西游记's first.
        for (const auto& [path, offset] : {std::pair{red2, qsizetype(0)}, std::pair{red3, deep},
                                           std::pair{west1, qsizetype(9)}}) {
            open(path);
            page().scrollToPlace(offset);
            // For the deep one, a selection makes the bookmark take that exact offset rather than
            // the first line in sight.
            if (offset == deep)
                QVERIFY(page().showTextRange(offset, 3));
            frame_->focusPage();
            pressCtrlD();
        }
        QCOMPARE(marks.size(), 3);

        // The page menu's "书签" shows the panel with the open book's.
        open(red2);
        QVERIFY(!panel()->isVisible());
        triggerPageMenu(QStringLiteral("书签"));
        QVERIFY(panel()->isVisible());
        QVERIFY(frame_->commandAction(Command::ShowBookmarks)->isChecked());
        QCOMPARE(panel()->list()->topLevelItemCount(), 1);
        QCOMPARE(panel()->list()->topLevelItem(0)->text(0), QStringLiteral("红楼梦"));
        QCOMPARE(panel()->list()->topLevelItem(0)->childCount(), 2);
        QCOMPARE(row(0, 1)->text(0), hui(3));
        QVERIFY(row(0, 1)->text(1).startsWith(hui(3) + QStringLiteral("的第60段")));
        // The library scope adds 西游记 as a second top-level row.
        panel()->setScope(BookmarkPanel::Scope::Library);
        QCOMPARE(panel()->list()->topLevelItemCount(), 2);

        // A click opens the chapter at the place.
        click(row(0, 1));
        QCOMPARE(page().openPagePath(), red3);
        verifyShownAt(deep);
        QVERIFY(frame_->pageViewActive());

        // The note, through the prompt.
        prompt.answers.push_back(QStringLiteral("宝玉初见黛玉"));
        panel()->list()->setCurrentItem(row(0, 1));
        QTest::mouseClick(panel()->noteButton(), Qt::LeftButton);
        // The prompt is offered the current note, empty at first; the answer becomes the row's
        // third column and the stored note.
        QCOMPARE(prompt.shown, QStringList{QString()});
        QCOMPARE(row(0, 1)->text(2), QStringLiteral("宝玉初见黛玉"));
        QCOMPARE(marks.list(red3).front().note, QStringLiteral("宝玉初见黛玉"));
        // Cancelled: the note stays.
        QTest::mouseClick(panel()->noteButton(), Qt::LeftButton);
        QCOMPARE(prompt.shown.last(), QStringLiteral("宝玉初见黛玉"));
        QCOMPARE(marks.list(red3).front().note, QStringLiteral("宝玉初见黛玉"));

        // A screenshot is saved only when LUMORA_SCREENSHOT_DIR is set; otherwise this step is
        // skipped.
        if (const QByteArray shots = qgetenv("LUMORA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            frame_->resize(1400, 800);
            QTest::qWait(50);
            frame_->grab().save(QString::fromLocal8Bit(shots) +
                                QStringLiteral("/bookmarks-panel.png"));
        }

        // Delete: gone from the list, the file and the margin; kept as a
        // tombstone.
        const QUuid id = panel()->currentId();
        QTest::mouseClick(panel()->deleteButton(), Qt::LeftButton);
        QCOMPARE(marks.size(), 2);
        QCOMPARE(marks.find(id), nullptr);
        // That was the open page's only bookmark, so its margin is left without marks.
        QVERIFY(page().painter().bookmarkOffsets().empty());
        // Reloading the file into a second Bookmarks shows that two remain and the deleted one is
        // kept as a tombstone.
        Bookmarks stored(root(), bookmarksFile());
        QVERIFY(stored.load());
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.tombstones().size(), size_t(1));
        QCOMPARE(panel()->list()->topLevelItem(0)->childCount(), 1);

        // The page menu's "书签" hides it again.
        triggerPageMenu(QStringLiteral("书签"));
        QVERIFY(!panel()->isVisible());
        QVERIFY(messages_.texts.isEmpty());
    }
};

// Generates main(), which runs each private slot as a test function, with init before and cleanup
// after each one.
QTEST_MAIN(BookmarkWindowTest)
#include "bookmark_window_test.moc"
