// The window remembers where the reader was: the place in each chapter
// across switches and restarts, the page that was open, the window's size,
// splitter and expanded folders; the first start opens the guide; the
// status bar tells the chapter and the share read; the page never hides
// behind a horizontal scroll bar.

#include "app/widgets/ReaderApplication.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "library/ReadingPlaces.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// The page is laid out at size 22 and width 1200 before it is written; the QVERIFY here returns
// only from this helper, so a failed write shows as a failure while the test goes on.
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

// A chapter long enough to scroll through several screens.
QString longChapter(const QString& name)
{
    // 120 paragraphs, each of the name, its index and 60 repeated characters, give several screens
    // of text.
    QString text;
    for (int i = 0; i < 120; ++i)
        text += name + QStringLiteral("第%1段，").arg(i) + QString(u'字').repeated(60) + u'\n';
    return text;
}

} // namespace

class ReadingPlaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderApplication> app_;
    RecordingMessages messages_;

    QString lib(const QString& rel) const
    {
        return dir_->filePath(libraryFolderName() + u'/' + rel);
    }
    MainWindow* window() const { return app_->mainWindow(); }
    PageView* view() const { return window()->pageView(); }
    // Looks the item up by absolute path in the library tree; null when no such item exists, which
    // open checks.
    LibraryItem* item(const QString& rel) const
    {
        return findLibraryItem(window()->library(), lib(rel));
    }

    // Three chapters in one book and one chapter nested in a volume of a second book; the nesting
    // is what the expanded-folder test restores.
    void makeLibrary()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // As in a real program folder: the settings outlive each start only
        // through control/preSet.ini.
        QDir().mkpath(dir_->filePath(QStringLiteral("control")));
        for (const char* chapter : {"0001_第一章", "0002_第二章", "0003_第三章"})
            writePage(lib(QStringLiteral("书一/%1.xml").arg(QString::fromUtf8(chapter))),
                      longChapter(QString::fromUtf8(chapter)));
        writePage(lib(QStringLiteral("书二/卷上/0001_开篇.xml")),
                  longChapter(QStringLiteral("开篇")));
    }

    // Starts the reader over the folder, its window shown at a fixed size
    // unless the settings give one.
    void start()
    {
        // Each start builds a new application over the same folder, so a restart reads what the
        // previous stop left there.
        app_ = std::make_unique<ReaderApplication>(test::readerOptionsIn(*dir_));
        QVERIFY(app_->initInstance());
        window()->setUpdateCheckWait({});
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    // Closes the window as the reader would and ends the program.
    void stop()
    {
        // The window must accept the close; the restart test expects the places file to exist
        // after this close-and-exit sequence.
        QVERIFY(window()->close());
        app_->exitInstance();
        app_.reset();
    }

    // Selecting the item in the library opens it; the compare confirms the view switched to that
    // page.
    void open(const QString& rel)
    {
        LibraryItem* page = item(rel);
        QVERIFY(page);
        window()->library().selectItem(page);
        QCOMPARE(view()->controller().openPagePath(), lib(rel));
    }

private Q_SLOTS:
    void cleanup()
    {
        // The application goes before its folder, so anything it writes on teardown still finds
        // the folder.
        app_.reset();
        dir_.reset();
        messages_.texts.clear();
    }

    void placeKeptAcrossSwitchesAndRestart()
    {
        makeLibrary();
        start();
        const QString first = QStringLiteral("书一/0001_第一章.xml");
        const QString second = QStringLiteral("书一/0002_第二章.xml");
        open(first);
        QCOMPARE(view()->controller().readingOffset(), 0);
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() / 2);
        const qsizetype middle = view()->controller().readingOffset();
        QVERIFY(middle > 0);

        open(second);
        QCOMPARE(view()->controller().readingOffset(), 0); // never read: the top
        view()->verticalScrollBar()->setValue(300);
        const qsizetype secondPlace = view()->controller().readingOffset();
        // Within one run, switching back brings each chapter to exactly the offset it was left at.
        open(first);
        QCOMPARE(view()->controller().readingOffset(), middle);
        open(second);
        QCOMPARE(view()->controller().readingOffset(), secondPlace);

        // A restart over the same folder: the second chapter open again, at
        // its place, its book expanded and the page selected.
        open(first);
        stop();
        QVERIFY(QFileInfo::exists(
            dir_->filePath(QStringLiteral("control/") + ReadingPlaces::fileName())));
        start();
        QCOMPARE(view()->controller().openPagePath(), lib(first));
        // The page may be cut into lines anew for the new window: the line
        // holding the remembered character comes first.
        const qsizetype restored = view()->controller().readingOffset();
        // An upper bound on characters per line: page width over text size plus one, e.g. width
        // 1000 at size 22 gives 45 + 1 = 46; a restored offset may fall back to the start of its
        // line, so it lies at most this far before the saved one.
        const qsizetype perLine =
            view()->controller().page().pageWidth() / view()->controller().page().textSize() + 1;
        QVERIFY2(restored <= middle && middle - restored < perLine,
                 qPrintable(QStringLiteral("%1 for %2").arg(restored).arg(middle)));
        QCOMPARE(window()->library().selectedItem(), item(first));
        QVERIFY(window()->library().selectedItem()->parent()->isExpanded());
        open(second);
        // The second chapter is held to the same one-line tolerance after the restart.
        QVERIFY(view()->controller().readingOffset() <= secondPlace);
        QVERIFY(view()->controller().readingOffset() > secondPlace - perLine);
        QVERIFY(messages_.texts.isEmpty());
    }

    void renamedPageKeepsItsPlaceDeletedDropsIt()
    {
        makeLibrary();
        start();
        open(QStringLiteral("书一/0003_第三章.xml"));
        view()->verticalScrollBar()->setValue(400);
        const qsizetype place = view()->controller().readingOffset();
        QVERIFY(place > 0);
        open(QStringLiteral("书一/0001_第一章.xml"));

        window()->library().selectItem(item(QStringLiteral("书一")));
        QCOMPARE(window()->libraryCommands()->editor().applyName(LibraryEditor::Mode::Rename,
                                                                 QStringLiteral("改名的书")),
                 LibraryEditor::Outcome::Done);
        open(QStringLiteral("改名的书/0003_第三章.xml"));
        // The rename moved the place with the page to its new path.
        QCOMPARE(view()->controller().readingOffset(), place);

        open(QStringLiteral("改名的书/0002_第二章.xml"));
        window()->library().selectItem(item(QStringLiteral("改名的书/0003_第三章.xml")));
        window()->libraryCommands()->editor().deleteSelected();
        // Deleting drops the place; a new page written at the same path starts at 0, even after a
        // restart.
        QCOMPARE(window()->places().placeOf(lib(QStringLiteral("改名的书/0003_第三章.xml"))), 0);
        writePage(lib(QStringLiteral("改名的书/0003_第三章.xml")),
                  longChapter(QStringLiteral("新")));
        stop();
        start();
        QCOMPARE(window()->places().placeOf(lib(QStringLiteral("改名的书/0003_第三章.xml"))), 0);
    }

    void damagedPlacesFileStartsAtTheTop()
    {
        makeLibrary();
        QDir().mkpath(dir_->filePath(QStringLiteral("control")));
        QFile f(dir_->filePath(QStringLiteral("control/") + ReadingPlaces::fileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("\xff\xfe garbage\x00\x01", 12));
        f.close();
        start();
        // With a damaged places file nothing is reopened at start and no message is shown.
        QVERIFY(!view()->controller().hasPage());
        open(QStringLiteral("书一/0001_第一章.xml"));
        QCOMPARE(view()->controller().readingOffset(), 0);
        QVERIFY(messages_.texts.isEmpty());
    }

    void firstStartOpensTheGuide()
    {
        makeLibrary();
        writePage(lib(QStringLiteral("使用指南/01 欢迎.xml")), QStringLiteral("欢迎使用"));
        writePage(lib(QStringLiteral("使用指南/02 导入小说.xml")), QStringLiteral("导入"));
        start();
        // On this first start, with no places file yet, the guide's first page is opened and
        // selected.
        QCOMPARE(view()->controller().openPagePath(), lib(QStringLiteral("使用指南/01 欢迎.xml")));
        QCOMPARE(window()->library().selectedItem(), item(QStringLiteral("使用指南/01 欢迎.xml")));
    }

    void windowStateAndExpandedFoldersComeBack()
    {
        makeLibrary();
        start();
        // The page width the view fitted at start is what the settings keep.
        QVERIFY(app_->context().settings.pageWidth >= MinStoredPageWidth);
        const QSize firstSize = window()->size();
        // Back to a normal window first, so the resize sets the size that is saved.
        window()->showNormal();
        window()->resize(900, 640);
        window()->splitter()->setSizes({260, 640});
        // Read back, since the splitter may adjust the sizes it was given.
        const QList<int> sizes = window()->splitter()->sizes();
        LibraryTreeView* tree = window()->treeView();
        LibraryItem* volume = item(QStringLiteral("书二/卷上"));
        QVERIFY(volume);
        tree->expand(tree->indexOf(volume->parent()));
        tree->expand(tree->indexOf(volume));
        QVERIFY(volume->isExpanded());
        // Lets the expansions take effect before the window closes and saves its state.
        QCoreApplication::processEvents();
        stop();

        start();
        QCOMPARE(window()->size(), QSize(900, 640));
        QCOMPARE(window()->splitter()->sizes().front(), sizes.front());
        volume = item(QStringLiteral("书二/卷上"));
        QVERIFY(volume && volume->isExpanded());
        QVERIFY(volume->parent()->isExpanded());
        QVERIFY(firstSize.isValid());
    }

    void tooltipShowsTheWholeName()
    {
        makeLibrary();
        start();
        LibraryItem* page = item(QStringLiteral("书一/0001_第一章.xml"));
        QCOMPARE(window()->treeView()->model()->data(window()->treeView()->indexOf(page),
                                                     Qt::ToolTipRole),
                 QVariant(QStringLiteral("0001_第一章.xml")));
    }

    void statusBarTellsChapterAndShare()
    {
        makeLibrary();
        start();
        open(QStringLiteral("书一/0002_第二章.xml"));
        // The label updates later, so it is polled; this is the second of three chapters in its
        // book.
        QTRY_VERIFY(window()->placeLabel()->text().startsWith(QStringLiteral("第 2 / 3 章")));
        const QString atTop = window()->placeLabel()->text();
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
        // At the bottom of the page the share shown reaches 100%.
        QTRY_VERIFY(window()->placeLabel()->text().endsWith(QStringLiteral("100%")));
        QVERIFY(atTop != window()->placeLabel()->text());
        open(QStringLiteral("书二/卷上/0001_开篇.xml"));
        QTRY_VERIFY(window()->placeLabel()->text().startsWith(QStringLiteral("第 1 / 1 章")));
    }

    void pageFitsANarrowWindow()
    {
        makeLibrary();
        start();
        open(QStringLiteral("书一/0001_第一章.xml"));
        window()->showNormal();
        // Narrow, wide, then narrower again: after each resize the page fits inside the viewport,
        // with no horizontal scrolling.
        for (int width : {700, 1400, 520}) {
            window()->resize(width, 600);
            QCoreApplication::processEvents();
            QCOMPARE(view()->horizontalScrollBar()->maximum(), 0);
            QVERIFY(view()->controller().page().pageWidth() <= view()->viewport()->width());
        }
    }
};

// Runs each private slot as a test, with cleanup after each one.
QTEST_MAIN(ReadingPlaceTest)
#include "reading_place_test.moc"
