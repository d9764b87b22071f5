// The search bar in the window: Ctrl+F, results filled while the search
// runs, a hit opened scrolled to and highlighted, F3 / Shift+F3 across
// chapters, the open page saved before a search, typing cancelling the
// search under way, Esc closing the bar.

#include "frame/widgets/MainWindow.h"
#include "frame/widgets/SearchBar.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/Selection.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// Lays out one page of the text at size 22 and width 1200, and writes it into a page file. The
// parent folder is created first, so library paths that do not exist yet work.
void writePage(const QString& path, const QString& text)
{
    PageModel m;
    m.setTextSize(22);
    m.setBodyWidth(1200);
    m.newEmptyPage();
    m.insertText(text);
    layoutPage(m);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writePageFile(m, QFileInfo(path).absolutePath(), path));
}

// Each paragraph is 50 copies of one character plus a line break. filler(80) pushes the next text
// screens down the page.
QString filler(int paragraphs)
{
    QString text;
    for (int i = 0; i < paragraphs; ++i)
        text += QString(u'字').repeated(50) + u'\n';
    return text;
}

} // namespace

class SearchBarTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Recreated by makeWindow in every test; cleanup drops the window before the folder it reads.
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<MainWindow> window_;
    RecordingMessages messages_;

    // Turns a path relative to the library folder into a full path under the test folder.
    QString lib(const QString& rel) const
    {
        return dir_->filePath(libraryFolderName() + u'/' + rel);
    }
    PageView* view() const { return window_->pageView(); }
    SearchBar* bar() const { return window_->searchBar(); }

    // Two books: the first holds the word twice in its first chapter (once
    // far down) and once in its third; the second once.
    void makeWindow()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        // Book 红楼梦 holds 宝玉 at the start of chapter one, again after 80 filler lines, and once in
        // chapter three. Chapter two has none.
        writePage(lib(QStringLiteral("红楼梦/0001_第一回 甄士隐.xml")),
                  QStringLiteral("宝玉出场\n") + filler(80) + QStringLiteral("后来宝玉又来\n"));
        writePage(lib(QStringLiteral("红楼梦/0002_第二回.xml")), QStringLiteral("没有他"));
        writePage(lib(QStringLiteral("红楼梦/0003_第三回.xml")), QStringLiteral("第三回的宝玉"));
        writePage(lib(QStringLiteral("另一本/0001_开篇.xml")), QStringLiteral("另一本的宝玉"));
        // Hard-wrapped: one source line per paragraph.
        writePage(lib(QStringLiteral("另一本/0002_续篇.xml")),
                  QStringLiteral("Alice 来了，ALICE 又来。贾\n　　政在此"));
        window_ = std::make_unique<MainWindow>(*context_);
        // An empty wait for the update check, and then the window's first update.
        window_->setUpdateCheckWait({});
        window_->initialUpdate(false);
        window_->resize(1200, 800);
        window_->show();
        // Waiting for the window to be exposed makes key clicks reach it and gives the view its
        // real size.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Chapter two, which has no hit, is open, so "this book" means 红楼梦.
        open(QStringLiteral("红楼梦/0002_第二回.xml"));
    }

    void open(const QString& rel)
    {
        // Opens through the library selection, as a click in the tree would, and checks that the
        // view followed.
        LibraryItem* page = findLibraryItem(window_->library(), lib(rel));
        QVERIFY(page);
        window_->library().selectItem(page);
        QCOMPARE(view()->controller().openPagePath(), lib(rel));
    }

    // Types into the bar's field one character at a time, as an input
    // method would (key clicks carry Latin-1 only).
    void type(const QString& text)
    {
        for (QChar c : text)
            bar()->field()->insert(QString(c));
    }

    // Types the text and waits for its hits.
    void search(const QString& text)
    {
        // The spy is made before the field changes, so a search that finishes at once is still
        // counted; the wait gives up after ten seconds.
        QSignalSpy done(bar(), &SearchBar::searchFinished);
        bar()->field()->clear();
        type(text);
        QVERIFY(done.wait(10000));
    }

    int rows() const { return bar()->resultList()->model()->rowCount(); }
    // Column 0 is the book. Column 1 is the chapter title without its number and extension
    // ("0001_第一回 甄士隐.xml" shows as "第一回 甄士隐"). Column 2 is the paragraph holding the hit.
    QString cell(int row, int column) const
    {
        const QAbstractItemModel* m = bar()->resultList()->model();
        return m->data(m->index(row, column)).toString();
    }

    QString selectedText() const { return cutText(view()->controller().page()); }

    // Checks the top of the first selected cell against the scrolled range [value, value +
    // viewport height); false when nothing is selected.
    bool selectionInSight() const
    {
        const auto cells = selectionInOrder(view()->controller().page());
        if (cells.empty())
            return false;
        const int top = view()->verticalScrollBar()->value();
        const double y = cells.front()->y;
        return y >= top && y < top + view()->viewport()->height();
    }

private Q_SLOTS:
    void cleanup()
    {
        window_.reset();
        dir_.reset();
        messages_.texts.clear();
    }

    void ctrlFOpensTheBarAndListsTheHits()
    {
        makeWindow();
        QVERIFY(!bar()->isVisible());
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(bar()->isVisible());
        QVERIFY(bar()->field()->hasFocus());
        // The scope starts at this book.
        QCOMPARE(bar()->scopeBox()->currentIndex(), int(SearchBar::ThisBook));

        search(QStringLiteral("宝玉"));
        QCOMPARE(rows(), 3); // this book only
        QCOMPARE(cell(0, 0), QStringLiteral("红楼梦"));
        QCOMPARE(cell(0, 1), QStringLiteral("第一回 甄士隐"));
        QCOMPARE(cell(0, 2), QStringLiteral("宝玉出场"));
        QCOMPARE(cell(2, 1), QStringLiteral("第三回"));
        QCOMPARE(bar()->statusLabel()->text(), SearchBar::hitCountText(3));

        QSignalSpy done(bar(), &SearchBar::searchFinished);
        // Changing the scope searches again without retyping. The 另一本 hit is listed before those
        // of 红楼梦.
        bar()->scopeBox()->setCurrentIndex(SearchBar::WholeLibrary);
        QVERIFY(done.wait(10000));
        QCOMPARE(rows(), 4);
        QCOMPARE(cell(0, 0), QStringLiteral("另一本"));

        search(QStringLiteral("没有这几个字"));
        QCOMPARE(rows(), 0);
        QCOMPARE(bar()->statusLabel()->text(), SearchBar::noHitText());
        QVERIFY(messages_.texts.isEmpty());
    }

    void enterOpensTheHitHighlightedAndF3GoesOn()
    {
        makeWindow();
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        search(QStringLiteral("宝玉"));

        // Return opens the first hit, and its selection must be inside the visible part of the
        // view.
        QTest::keyClick(bar()->field(), Qt::Key_Return);
        QCOMPARE(view()->controller().openPagePath(),
                 lib(QStringLiteral("红楼梦/0001_第一回 甄士隐.xml")));
        QCOMPARE(selectedText(), QStringLiteral("宝玉"));
        QVERIFY(selectionInSight());

        // The second hit lies screens further down in the same chapter.
        QTest::keyClick(window_.get(), Qt::Key_F3);
        QCOMPARE(selectedText(), QStringLiteral("宝玉"));
        QVERIFY(view()->verticalScrollBar()->value() > 0);
        QVERIFY(selectionInSight());

        // F3 moves past chapter one's last hit into chapter three, and the library tree selects
        // that chapter.
        QTest::keyClick(window_.get(), Qt::Key_F3); // on into the third chapter
        QCOMPARE(view()->controller().openPagePath(),
                 lib(QStringLiteral("红楼梦/0003_第三回.xml")));
        QCOMPARE(selectedText(), QStringLiteral("宝玉"));
        QCOMPARE(window_->library().selectedItem()->name(), QStringLiteral("0003_第三回.xml"));

        QTest::keyClick(window_.get(), Qt::Key_F3, Qt::ShiftModifier); // and back
        QCOMPARE(view()->controller().openPagePath(),
                 lib(QStringLiteral("红楼梦/0001_第一回 甄士隐.xml")));
        QVERIFY(selectionInSight());

        // A click on a row opens that hit.
        QTreeView* list = bar()->resultList();
        const QRect row = list->visualRect(list->model()->index(2, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
        QCOMPARE(view()->controller().openPagePath(),
                 lib(QStringLiteral("红楼梦/0003_第三回.xml")));

        // Esc closes the bar; F3 still walks the hits.
        QTest::keyClick(bar()->field(), Qt::Key_Escape);
        QVERIFY(!bar()->isVisible());
        QVERIFY(!window_->fullScreenOn());
        // The row click left the last hit current, so F3 wraps around to the first hit in chapter
        // one.
        QTest::keyClick(window_.get(), Qt::Key_F3);
        QCOMPARE(view()->controller().openPagePath(),
                 lib(QStringLiteral("红楼梦/0001_第一回 甄士隐.xml")));
        QVERIFY(messages_.texts.isEmpty());
    }

    void theOpenPageIsSavedBeforeTheSearch()
    {
        makeWindow();
        // Typed into the open page, not yet saved.
        view()->controller().insertText(QStringLiteral("刚写下的宝玉"));
        QVERIFY(view()->controller().isPageModified());
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        search(QStringLiteral("刚写下"));
        QCOMPARE(rows(), 1);
        QVERIFY(!view()->controller().isPageModified());
        QTest::keyClick(bar()->field(), Qt::Key_Return);
        QCOMPARE(view()->controller().openPagePath(),
                 lib(QStringLiteral("红楼梦/0002_第二回.xml")));
        QCOMPARE(selectedText(), QStringLiteral("刚写下"));
    }

    void theExactMatchBoxChangesTheHits()
    {
        makeWindow();
        open(QStringLiteral("另一本/0002_续篇.xml"));
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(!bar()->exactBox()->isChecked());
        // Loose matching ignores case, so "alice" hits both Alice and ALICE in the same paragraph.
        search(QStringLiteral("alice"));
        QCOMPARE(rows(), 2);
        QCOMPARE(cell(1, 2), QStringLiteral("Alice 来了，ALICE 又来。贾"));

        // A click on the box searches again, case and all.
        QSignalSpy done(bar(), &SearchBar::searchFinished);
        QTest::mouseClick(bar()->exactBox(), Qt::LeftButton);
        QVERIFY(done.wait(10000));
        QVERIFY(bar()->exactBox()->isChecked());
        QCOMPARE(rows(), 0);
        QCOMPARE(bar()->statusLabel()->text(), SearchBar::noHitText());
        // Exact matching does not join a name across the line break and the full-width indent.
        search(QStringLiteral("贾政"));
        QCOMPARE(rows(), 0);

        // Loose again: the name across the line break and its indentation
        // is found, and opening it selects the reader's own characters.
        QTest::mouseClick(bar()->exactBox(), Qt::LeftButton);
        QVERIFY(done.wait(10000));
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 2), QStringLiteral("Alice 来了，ALICE 又来。贾政在此"));
        QTest::keyClick(bar()->field(), Qt::Key_Return);
        // The hit's column joins the paragraphs, but the selection spans the page's own
        // characters, break and indent included.
        QCOMPARE(selectedText(), QStringLiteral("贾\n　　政"));
        QVERIFY(messages_.texts.isEmpty());
    }

    void typingCancelsTheSearchUnderWay()
    {
        makeWindow();
        QTest::keyClick(window_.get(), Qt::Key_F, Qt::ControlModifier);
        QSignalSpy done(bar(), &SearchBar::searchFinished);
        QSignalSpy hits(&bar()->engine(), &BackgroundSearch::hitsFound);
        // setText with searchNow starts a search at once. Its id is taken before typing replaces
        // it.
        bar()->field()->setText(QStringLiteral("宝"));
        bar()->searchNow();
        const int cancelled = bar()->engine().currentSearch();
        type(QStringLiteral("玉又"));
        QVERIFY(bar()->isSearching());
        QVERIFY(done.wait(10000));
        // The bar reports only the search for the typed text. No hits batch, whose first argument
        // is a search id, carries the cancelled search's id.
        QCOMPARE(done.size(), 1); // the first search never finished for the bar
        for (const QList<QVariant>& batch : hits)
            QVERIFY(batch.front().toInt() != cancelled);
        // "宝玉又" occurs only in the late line of chapter one.
        QCOMPARE(rows(), 1);
        QCOMPARE(cell(0, 2), QStringLiteral("后来宝玉又来"));
    }
};

QTEST_MAIN(SearchBarTest)
#include "search_bar_test.moc"
