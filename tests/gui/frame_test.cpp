// The main window driven as a reader would: command routing, choosing
// chapters in the tree, saving, full screen and the close sequence.

#include "appearance/PageLooks.h"
#include "frame/ChapterSwitcher.h"
#include "frame/CommandTable.h"
#include "frame/widgets/FullScreen.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/ToolbarIcons.h"
#include "library/LibraryTreeModel.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/PagePainter.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/FilesBelow.h"
#include "support/RecordingMessages.h"
#include "update/widgets/BookPackDialog.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// Builds a one-page model with a fixed text size and body width, lays it out, creates the page's
// folder and writes the file. A failing QVERIFY here returns only from this helper.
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

using test::copyTree;

// Looks through the direct children of parent only, comparing labels. It returns nullptr for a
// null parent or when no child matches.
LibraryItem* findItem(LibraryItem* parent, const QString& label)
{
    for (int i = 0; parent && i < parent->childCount(); ++i) {
        if (parent->child(i)->label() == label)
            return parent->child(i);
    }
    return nullptr;
}

} // namespace

// Each test builds its own temporary library with makeFrame. Cleanup then drops the window before
// the folder it was reading from.
class FrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // MainWindow is given *context_. Because frame_ is declared after context_, it is destroyed
    // first when the test object goes away.
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<MainWindow> frame_;
    RecordingMessages messages_;

    QString lib(const QString& rel) const
    {
        return dir_->filePath(libraryFolderName() + u'/' + rel);
    }

    // Two books of two chapters and a loose page, with the default
    // decorations beside them.
    void makeFrame(bool withControl = true)
    {
        // The context is created over the new folder and the control files are copied in. The
        // pages are written before the window is made, so its first scan finds both books.
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        if (withControl)
            copyTree(QStringLiteral(LUMORA_SOURCE_DIR "/res/control"),
                     dir_->filePath(QStringLiteral("control")));
        writePage(lib(QStringLiteral("书一/0001_第一章.xml")), QStringLiteral("书一第一章正文"));
        writePage(lib(QStringLiteral("书一/0002_第二章.xml")), QStringLiteral("书一第二章正文"));
        writePage(lib(QStringLiteral("书二/0001_开篇.xml")), QStringLiteral("书二开篇正文"));
        writePage(lib(QStringLiteral("书二/0002_终章.xml")), QStringLiteral("书二终章正文"));
        frame_ = std::make_unique<MainWindow>(*context_);
        frame_->initialUpdate(false);
        frame_->resize(1200, 800);
        frame_->show();
        // Waiting until the window is exposed gives a real client area. The page-width check in
        // buildsWindowAsDescribed depends on this.
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
    }

    PageView* view() const { return frame_->pageView(); }
    // The reader turns reading mode off to edit, as with the toolbar button.
    void startEditing()
    {
        // The command is a toggle, so it is triggered only when reading mode is on. Triggering it
        // again would turn reading mode back on.
        if (view()->controller().readingMode())
            frame_->commandAction(Command::ReadingMode)->trigger();
        QVERIFY(!view()->controller().readingMode());
    }
    LibraryTreeModel& library() const { return frame_->library(); }
    // Finds a book by its label among the root's direct children.
    LibraryItem* book(const QString& label) const { return findItem(library().root(), label); }

private Q_SLOTS:
    void cleanup()
    {
        frame_.reset();
        dir_.reset();
        // Clearing the recorded messages lets each test's emptiness check see only its own
        // messages.
        messages_.texts.clear();
    }

    void buildsWindowAsDescribed()
    {
        makeFrame();
        QVERIFY(QFileInfo(lib(QString())).isDir());
        QVERIFY(!frame_->menuWidget());
        QCOMPARE(frame_->windowTitle(), QStringLiteral("Lumora—"));
        const QStringList expected = {
            QStringLiteral("新建目录"),   QStringLiteral("新建文章"),   QStringLiteral("保存"),
            QStringLiteral("粗体"),       QStringLiteral("字体"),       QString(),
            QStringLiteral("配色"),       QStringLiteral("日间"),       QStringLiteral("护眼"),
            QStringLiteral("夜间"),       QStringLiteral("换竖边"),     QStringLiteral("换横线"),
            QStringLiteral("下一个背景"), QStringLiteral("上一个背景"), QStringLiteral("全屏"),
            QStringLiteral("阅读模式"),   QStringLiteral("自动滚动"),   QStringLiteral("朗读"),
            QStringLiteral("上一页"),     QStringLiteral("下一页"),     QString(),
            QStringLiteral("设置"),       QStringLiteral("书籍包"),     QStringLiteral("同步"),
            QStringLiteral("退出")};
        // Separators are recorded as empty strings so they line up with the empty entries in
        // expected.
        QStringList labels;
        for (QAction* a : frame_->toolBar()->actions())
            labels << (a->isSeparator() ? QString() : a->text());
        QCOMPARE(labels, expected);
        QCOMPARE(frame_->toolBar()->iconSize(), QSize(48, 48));
        for (QAction* a : frame_->toolBar()->actions())
            QVERIFY(a->isSeparator() || !a->icon().isNull());
        QCOMPARE(frame_->splitter()->widget(0), frame_->treeView());
        QVERIFY(frame_->splitter()->widget(1)->isAncestorOf(view()));
        // The root and the two levels below it; each book shows one
        // placeholder chapter until it is opened.
        QCOMPARE(library().root()->label(), dir_->path() + u'/' + libraryFolderName());
        QCOMPARE(library().root()->childCount(), 2);
        QCOMPARE(book(QStringLiteral("书一"))->childCount(), 1);
        // No page is open yet, so the page view is disabled.
        QVERIFY(!view()->isEnabled());
        // The page width was fitted to the real client area, not to the
        // default size of a widget that was not shown yet.
        const int available = frame_->screen()->availableGeometry().width();
        // Subtracting the tree width, margins and frame from the available width gives the lower
        // bound. On a 1280-pixel-wide screen it is min(1000, 1280 - 340) = 940.
        QVERIFY2(view()->controller().page().pageWidth() >=
                     std::min(1000, available - 80 - 200 - 60),
                 qPrintable(QString::number(view()->controller().page().pageWidth())));
    }

    // Each toolbar button shows a picture of its own at the toolbar's size:
    // one that draws (not a blank square, as a missing or unreadable file
    // would give) and is not another button's.
    void everyToolbarButtonShowsItsOwnPicture()
    {
        makeFrame();
        const QSize size = frame_->toolBar()->iconSize();
        // Counts the pixels with any opacity. A blank square gives 0.
        const auto drawnPixels = [](const QImage& image) {
            int drawn = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x)
                    drawn += qAlpha(image.pixel(x, y)) > 0;
            }
            return drawn;
        };
        QList<QImage> pictures;
        for (QAction* a : frame_->toolBar()->actions()) {
            if (a->isSeparator())
                continue;
            const QImage picture = a->icon().pixmap(size).toImage();
            QVERIFY2(!picture.isNull(), qPrintable(a->text()));
            QCOMPARE(picture.size(), size);
            // More than a tenth of the area must be drawn. At 48x48 that is over 230 of 2304
            // pixels.
            QVERIFY2(drawnPixels(picture) > size.width() * size.height() / 10,
                     qPrintable(a->text()));
            // QList::contains compares image contents, so two buttons sharing one picture fail
            // here.
            QVERIFY2(!pictures.contains(picture), qPrintable(a->text()));
            pictures << picture;
        }
        const auto layout = toolbarLayout();
        // Empty slots in toolbarLayout are the separators. Filled slots must match the number of
        // pictures checked above, one each.
        QCOMPARE(pictures.size(),
                 std::count_if(layout.begin(), layout.end(),
                               [](const CommandSlot& slot) { return slot.has_value(); }));
        // The pictures for a dark toolbar draw as well.
        for (const CommandSlot& slot : layout) {
            // The second argument asks for the dark-toolbar version of each icon.
            if (slot)
                QVERIFY(drawnPixels(toolbarIcon(*slot, true).pixmap(size).toImage()) >
                        size.width() * size.height() / 10);
        }
        QVERIFY(drawnPixels(moreButtonIcon().pixmap(QSize(16, 16)).toImage()) > 0);
        // A look's picture shows that look's paper.
        const std::pair<Command, PageLook> looks[] = {{Command::DayLook, PageLook::Day},
                                                      {Command::EyeCareLook, PageLook::EyeCare},
                                                      {Command::NightLook, PageLook::Night}};
        // Pixel (9,9) of each look's icon must be that look's built-in background colour.
        for (const auto& [command, look] : looks)
            QCOMPARE(toolbarIcon(command).pixmap(size).toImage().pixelColor(9, 9),
                     colourFromRef(builtInLook(look).Bg));
        QVERIFY(drawnPixels(frame_->windowIcon().pixmap(size).toImage()) > 0);
    }

    void pageCommandsNeedAnOpenPage()
    {
        makeFrame();
        QVERIFY(!frame_->pageViewActive());
        const QString picture = view()->controller().backgroundPicture();
        // Each of these commands needs an open page. Without one, none of them may enter full
        // screen or open a page.
        for (const Command command :
             {Command::FullScreen, Command::Colours, Command::Bold, Command::FontDialog,
              Command::RandomBars, Command::RandomLines, Command::Save, Command::LeaveFullScreen,
              Command::PrevChapter, Command::Copy, Command::CtrlDown}) {
            frame_->onCommand(command);
            QVERIFY2(!frame_->fullScreenOn(), qPrintable(commandSpec(command).label.toString()));
            QVERIFY(!view()->controller().isFullScreenMode());
            QVERIFY(!view()->controller().hasPage());
        }
        QCOMPARE(frame_->windowTitle(), QStringLiteral("Lumora—"));
        // The background commands act without a page.
        frame_->onCommand(Command::NextBackground);
        // The background commands act without a page. Previous after next returns to the picture
        // that was shown first.
        QVERIFY(view()->controller().backgroundPicture() != picture);
        frame_->onCommand(Command::PrevBackground);
        QCOMPARE(view()->controller().backgroundPicture(), picture);
        QVERIFY(messages_.texts.isEmpty());
        // Nothing was written anywhere.
        QCOMPARE(view()->controller().pageWrites(), 0);
    }

    void selectingPagesSavesOpensAndTitles()
    {
        makeFrame();
        LibraryItem* a = book(QStringLiteral("书一"));
        library().selectItem(a->firstChild());
        QVERIFY(view()->controller().hasPage());
        QVERIFY(view()->isEnabled());
        // The title is the chapter banner, then the book, six dashes and the chapter's file name
        // without .xml.
        QCOMPARE(frame_->windowTitle(),
                 ChapterSwitcher::chapterBanner() + QStringLiteral("书一------0001_第一章"));
        QCOMPARE(PageModel::paragraphText(view()->controller().page().body()->firstChild),
                 QStringLiteral("书一第一章正文"));

        // Type into the page, go on with PageDown: the change reaches the file.
        view()->controller().insertText(QStringLiteral("新加"));
        const QString first = lib(QStringLiteral("书一/0001_第一章.xml"));
        // PageDown moves to the next chapter, and the typed text must then be found in the first
        // chapter's file.
        QTest::keyClick(frame_.get(), Qt::Key_PageDown);
        QCOMPARE(frame_->windowTitle(),
                 ChapterSwitcher::chapterBanner() + QStringLiteral("书一------0002_第二章"));
        PageModel check;
        QVERIFY(readPageFile(check, first));
        QVERIFY(
            PageModel::paragraphText(check.body()->firstChild).contains(QStringLiteral("新加")));

        // Across books: the last chapter of 书一 leads to the first of 书二
        // and back; past the end nothing happens.
        QTest::keyClick(frame_.get(), Qt::Key_PageDown);
        QVERIFY(frame_->windowTitle().endsWith(QStringLiteral("书二------0001_开篇")));
        QTest::keyClick(frame_.get(), Qt::Key_PageUp);
        QVERIFY(frame_->windowTitle().endsWith(QStringLiteral("书一------0002_第二章")));
        // Starting from 第二章, two NextChapter commands cross into 书二 and reach 终章. A third
        // NextChapter at the last chapter leaves it open.
        frame_->onCommand(Command::NextChapter);
        frame_->onCommand(Command::NextChapter);
        QVERIFY(frame_->windowTitle().endsWith(QStringLiteral("书二------0002_终章")));
        frame_->onCommand(Command::NextChapter);
        QVERIFY(frame_->windowTitle().endsWith(QStringLiteral("书二------0002_终章")));

        // Selecting a folder leaves the open page open.
        library().selectItem(book(QStringLiteral("书一")));
        QVERIFY(view()->controller().hasPage());
        QVERIFY(frame_->windowTitle().endsWith(QStringLiteral("书二------0002_终章")));
        QVERIFY(messages_.texts.isEmpty());
    }

    void treeClicksOpenPagesAndPageFolderComesBack()
    {
        makeFrame();
        LibraryTreeView* tree = frame_->treeView();
        LibraryItem* chapter = book(QStringLiteral("书二"))->firstChild();
        const QModelIndex index = tree->indexOf(chapter);
        // The book is expanded and scrolled into view, and events are processed, so that
        // visualRect gives the row's real place before the click.
        tree->expand(index.parent());
        tree->scrollTo(index);
        QCoreApplication::processEvents();
        // The click lands 4 pixels in from the row's left edge, at its vertical centre.
        QTest::mouseClick(
            tree->viewport(), Qt::LeftButton, {},
            QPoint(tree->visualRect(index).left() + 4, tree->visualRect(index).center().y()));
        QCOMPARE(library().selectedItem(), chapter);
        QVERIFY(frame_->windowTitle().endsWith(QStringLiteral("书二------0001_开篇")));
        // The folder disappears behind our back; "保存" brings it back.
        view()->controller().insertText(QStringLiteral("补"));
        // The book's folder is deleted while the page is open and edited. Ctrl+S must write the
        // file again, path included.
        QVERIFY(QDir(lib(QStringLiteral("书二"))).removeRecursively());
        QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(QFile::exists(lib(QStringLiteral("书二/0001_开篇.xml"))));
        QVERIFY(view()->controller().hasPage());
        QVERIFY(view()->isEnabled());
    }

    void viewCommandsWhenThePageViewIsActive()
    {
        makeFrame();
        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        startEditing();
        // Makes the page view the active target, so onCommand goes to the page.
        frame_->activatePageView(true);
        QVERIFY(frame_->pageViewActive());
        frame_->onCommand(Command::Bold);
        Chunk* paragraph =
            view()->controller().page().paragraphOf(view()->controller().page().current());
        QVERIFY(paragraph);
        // 粗体 sets the paragraph's face to 隶书.
        QCOMPARE(paragraph->fontName.value_or(QString()), QStringLiteral("隶书"));
        // "随机换横栏" by randomLineScope: 1 renews only the separators.
        paragraph->linePictureIndex = 2;
        paragraph->separatorIndex = 2;
        // With scope 1, RandomLines resets only separatorIndex to -1 and keeps linePictureIndex.
        context_->settings.randomLineScope = 1;
        frame_->onCommand(Command::RandomLines);
        QCOMPARE(paragraph->linePictureIndex, 2);
        QCOMPARE(paragraph->separatorIndex, -1);
        paragraph->barIndex = 1;
        // RandomBars resets both the paragraph's bar and the setting's common bar to -1.
        frame_->onCommand(Command::RandomBars);
        QCOMPARE(paragraph->barIndex, -1);
        QCOMPARE(context_->settings.commonBarIndex, -1);
        // The context menu as listed, "字体" greyed.
        QStringList items;
        for (QAction* a : view()->contextMenu()->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(
            items.join(u'|'),
            QStringLiteral("全屏模式|阅读模式|自动滚动|-|上一页|下一页|-|配色设置|下一个背景|"
                           "上一个背景|随机换竖栏|随机换横栏|-|日间|护眼|夜间|-|原文|简体|繁体|-|"
                           "字体设置|粗体|字体|-|预设置|-|添加书签|书签|-|朗读|暂停朗读|朗读加快|"
                           "朗读减慢|朗读声音"));
        // Index 23 counts the separators. Entry 22 is 粗体 and 23 is 字体.
        QVERIFY(!view()->contextMenu()->actions().at(23)->isEnabled()); // 字体
    }

    void changedPageIsMarkedAndTheUndoKeysWork()
    {
        makeFrame();
        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        const QString clean =
            ChapterSwitcher::chapterBanner() + QStringLiteral("书一------0001_第一章");
        const QString changed =
            ChapterSwitcher::chapterBanner() + QStringLiteral("书一------*0001_第一章");
        QCOMPARE(frame_->windowTitle(), clean);
        startEditing();
        frame_->activatePageView(true);
        const QString text = PageModel::paragraphText(view()->controller().page().body());
        QTest::keyClicks(view(), QStringLiteral("ab"));
        // The changed mark is a * placed before the chapter's file name in the title.
        QCOMPARE(frame_->windowTitle(), changed);
        const QString typed = PageModel::paragraphText(view()->controller().page().body());

        struct Key {
            QKeyCombination combination;
            bool undone;
        };
        // The keys run undo, redo with Ctrl+Y, undo, then redo with Ctrl+Shift+Z. Undoing back to
        // the saved text also removes the * from the title.
        const Key keys[] = {
            {Qt::CTRL | Qt::Key_Z, true},
            {Qt::CTRL | Qt::Key_Y, false},
            {Qt::CTRL | Qt::Key_Z, true},
            {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, false},
        };
        for (const Key& k : keys) {
            QTest::keyClick(frame_.get(), k.combination.key(), k.combination.keyboardModifiers());
            QCOMPARE(PageModel::paragraphText(view()->controller().page().body()),
                     k.undone ? text : typed);
            QCOMPARE(frame_->windowTitle(), k.undone ? clean : changed);
        }
        // "粗体" is undone too, and a save clears the mark.
        frame_->onCommand(Command::Bold);
        Chunk* paragraph = view()->controller().page().body()->firstChild;
        QCOMPARE(paragraph->fontName.value_or(QString()), QStringLiteral("隶书"));
        // Undo removes the bold face. The title stays marked because the typed "ab" is still
        // there.
        QTest::keyClick(frame_.get(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(!view()->controller().page().body()->firstChild->fontName.has_value());
        QCOMPARE(frame_->windowTitle(), changed);
        // Saving clears the mark, and the file then holds the typed text.
        QTest::keyClick(frame_.get(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(frame_->windowTitle(), clean);
        PageModel check;
        QVERIFY(readPageFile(check, lib(QStringLiteral("书一/0001_第一章.xml"))));
        QCOMPARE(PageModel::paragraphText(check.body()), typed);
        QVERIFY(messages_.texts.isEmpty());
    }

    // 粗体 from the toolbar: the paragraph gets a face that shows, heavier
    // than the reading face, on the page as the window draws it.
    void boldFromTheToolbarShowsOnThePage()
    {
        makeFrame();
        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        startEditing();
        PageModel& page = view()->controller().page();
        const Chunk* line = page.body()->firstChild->firstChild;
        // The line's ink box runs from the first cell's x to the last cell's right edge, and from
        // the line's top to its bottom, in page coordinates.
        const QRect text(int(line->firstCell->x), line->y,
                         int(line->lastCell->right) - int(line->firstCell->x),
                         line->bottom - line->y);
        // Grabs the view and counts the dark pixels (lightness under 90) in the box. The scroll
        // offset is subtracted to turn page coordinates into widget coordinates.
        const auto ink = [&] {
            const QImage image = view()->grab().toImage();
            const QPoint scrolled(view()->scrollX(), view()->scrollY());
            int n = 0;
            for (int y = text.top(); y <= text.bottom(); ++y)
                for (int x = text.left(); x <= text.right(); ++x)
                    n += QColor(image.pixel(x - scrolled.x(), y - scrolled.y())).lightness() < 90;
            return n;
        };
        const int normal = ink();
        QVERIFY2(normal > 200, qPrintable(QString::number(normal))); // the text is in sight
        auto* toolbar = frame_->findChild<QToolBar*>();
        QVERIFY(toolbar);
        QWidget* button = toolbar->widgetForAction(frame_->commandAction(Command::Bold));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(page.body()->firstChild->fontName.value_or(QString()), QStringLiteral("隶书"));
        const int bold = ink();
        // Bold must darken at least a quarter more pixels. For example, a normal count of 400
        // needs more than 500.
        QVERIFY2(bold > normal * 5 / 4, qPrintable(QStringLiteral("%1 %2").arg(bold).arg(normal)));
    }

    void treeMenuEntries()
    {
        makeFrame();
        QStringList texts;
        for (QAction* a : frame_->libraryCommands()->menu()->actions()) {
            texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
            // No tree menu entry may be disabled when the window first opens.
            QVERIFY(a->isEnabled());
        }
        QCOMPARE(texts,
                 QStringList({"新建文章", "新建目录", "-", "更改名称", "删除", "-", "导入小说",
                              "检查章节", "-", "净化本书", "撤销净化", "-", "同步", "同步设置"}));
    }

    void readingModeButtonShowsTheMode()
    {
        makeFrame();
        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        QAction* button = frame_->commandAction(Command::ReadingMode);
        QVERIFY(button && button->isCheckable());
        // A new reader starts in reading mode, and the page's menu item at index 1 shows this too.
        QVERIFY(button->isChecked()); // a new reader starts reading
        QVERIFY(view()->controller().readingMode());
        // The page's menu shows the mode too.
        QAction* item = view()->contextMenu()->actions().at(1);
        QCOMPARE(item->text(), QStringLiteral("阅读模式"));
        QVERIFY(item->isChecked());
        frame_->activatePageView(true);
        const QString text = PageModel::paragraphText(view()->controller().page().body());
        // Typed keys and Ctrl+V leave the text unchanged, and the title gains no *.
        QTest::keyClicks(view(), QStringLiteral("xy"));
        QTest::keyClick(frame_.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(PageModel::paragraphText(view()->controller().page().body()), text);
        QVERIFY(!frame_->windowTitle().contains(u'*'));
        // What would change the page is greyed out, in the toolbar and the
        // menu, and refused however it is asked for.
        const Command edits[] = {Command::Bold, Command::FontDialog, Command::Cut, Command::Paste};
        for (const Command c : edits)
            QVERIFY2(!frame_->commandAction(c)->isEnabled(),
                     qPrintable(commandSpec(c).label.toString()));
        QVERIFY(!view()->contextMenu()->actions().at(22)->isEnabled()); // 粗体
        // Calling onCommand directly is refused as well, so no face is set.
        frame_->onCommand(Command::Bold);
        QVERIFY(!view()->controller().page().body()->firstChild->fontName.has_value());
        // The context menu switches it back; the button follows.
        view()->contextMenu()->actions().at(1)->trigger();
        QVERIFY(!view()->controller().readingMode());
        QVERIFY(!button->isChecked());
        for (const Command c : edits)
            QVERIFY(frame_->commandAction(c)->isEnabled());
    }

    void fullScreenRectangle()
    {
        // Tree pane 80 wide beside the view: the frame must start further
        // left than the tree is wide for the view to sit on the screen's edge.
        const QSize screen(1600, 900);
        const QRect frame(0, 0, 1600, 870);
        const QRect view(88, 110, 1500, 700);
        // The view sits 88 pixels in from the frame's left and 110 down from its top. The frame
        // must start at (-88,-110) and measure 1700x1070 for the view to cover the 1600x900
        // screen, which puts its left edge below -80.
        const QRect r = fullScreenRect(frame, view, screen);
        QVERIFY(r.left() < -80);
        QCOMPARE(QRect(view.topLeft() + r.topLeft() - frame.topLeft(),
                       view.size() + r.size() - frame.size()),
                 QRect(QPoint(0, 0), screen));
        // An empty frame rectangle gives the screen rectangle itself.
        QCOMPARE(fullScreenRect(QRect(), view, screen), QRect(QPoint(0, 0), screen));
        // A frame that would come out smaller than the screen is not used.
        QCOMPARE(fullScreenRect(QRect(0, 0, 100, 100), QRect(0, 0, 1600, 900), QSize(800, 600)),
                 QRect(0, 0, 800, 600));
    }

    void fullScreenOnAndOffRestoresTheFrame()
    {
        makeFrame();
        frame_->showNormal();
        frame_->setGeometry(QRect(60, 70, 1000, 700));
        // The short wait lets the window system apply the new geometry before it is read back.
        QTest::qWait(20);
        const QRect before = frame_->geometry();
        // Esc while the mode is off changes nothing.
        QTest::keyClick(frame_.get(), Qt::Key_Escape);
        QCOMPARE(frame_->geometry(), before);

        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        frame_->onCommand(Command::FullScreen);
        QVERIFY(view()->controller().isFullScreenMode());
        QVERIFY(frame_->fullScreenOn());
        QCOMPARE(frame_->savedRect(), before);
        const QRect screen = frame_->screen()->geometry();
        // The window system applies the change later, so QTRY polls until the view exactly covers
        // the screen.
        QTRY_COMPARE(QRect(view()->mapToGlobal(QPoint(0, 0)), view()->size()), screen);
        // Entering again keeps the rectangle saved first.
        frame_->enterFullScreen();
        QCOMPARE(frame_->savedRect(), before);

        frame_->onCommand(Command::FullScreen);
        QVERIFY(!view()->controller().isFullScreenMode());
        QVERIFY(!frame_->fullScreenOn());
        QTRY_COMPARE(frame_->geometry(), before);
        QVERIFY(frame_->treeView()->isVisible());
        QVERIFY(frame_->toolBar()->isVisible());

        // Maximised, left with Esc.
        frame_->showMaximized();
        // After leaving full screen, Esc from a maximised window must bring back the maximised
        // state and geometry.
        QTRY_VERIFY(frame_->isMaximized() && frame_->geometry() != before);
        const QRect maximised = frame_->geometry();
        frame_->onCommand(Command::FullScreen);
        QTRY_COMPARE(QRect(view()->mapToGlobal(QPoint(0, 0)), view()->size()), screen);
        QTest::keyClick(frame_.get(), Qt::Key_Escape);
        QVERIFY(!view()->controller().isFullScreenMode());
        QTRY_VERIFY(frame_->isMaximized());
        QTRY_COMPARE(frame_->geometry(), maximised);
        // After leaving full screen, the page's left margin is at least 20.
        QVERIFY(view()->controller().page().marginLeft() >= 20);
    }

    void closeSavesClearsThenWaits()
    {
        makeFrame();
        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        view()->controller().insertText(QStringLiteral("收尾"));
        const QString file = lib(QStringLiteral("书一/0001_第一章.xml"));
        // Deleting the file of an edited page makes the close write it back. The wait step then
        // checks that by that point the window is hidden, the file exists, the library is emptied
        // and no page is open.
        QFile::remove(file);
        QStringList steps;
        frame_->setUpdateCheckWait([&] {
            steps << QStringLiteral("wait");
            QVERIFY(!frame_->isVisible());
            QVERIFY(QFile::exists(file));
            QVERIFY(!library().root());
            QVERIFY(!view()->controller().hasPage());
        });
        messages_.texts.clear();
        connect(frame_.get(), &MainWindow::closed, this,
                [&] { steps << QStringLiteral("closed"); });
        QVERIFY(frame_->close());
        // The wait step must run before the closed signal fires.
        QCOMPARE(steps, (QStringList{QStringLiteral("wait"), QStringLiteral("closed")}));
        QCOMPARE(messages_.texts, QStringList());
    }

    void closeWaitsForARunningImport()
    {
        makeFrame();
        library().selectItem(book(QStringLiteral("书一"))->firstChild());
        view()->controller().insertText(QStringLiteral("导入中"));
        frame_->setUpdateCheckWait({});
        // While a batch is open, close is refused and the window and library stay as they were.
        // Ending the batch lets the close finish later, so QTRY polls for it, and the typed text
        // then reaches the file.
        view()->controller().page().beginBatch();
        QVERIFY(!frame_->close());
        QVERIFY(frame_->isVisible());
        QVERIFY(library().root());
        view()->controller().page().endBatch();
        QTRY_VERIFY(!frame_->isVisible());
        PageModel check;
        QVERIFY(readPageFile(check, lib(QStringLiteral("书一/0001_第一章.xml"))));
        QVERIFY(
            PageModel::paragraphText(check.body()->firstChild).contains(QStringLiteral("导入中")));
    }

    void bookPackDialogIsMadeOnce()
    {
        makeFrame();
        QVERIFY(!frame_->bookPackDialog());
        frame_->onCommand(Command::BookPacks);
        // The first BookPacks command creates the dialog. After it is hidden, a second command
        // shows the same object again.
        QPointer<BookPackDialog> first = frame_->bookPackDialog();
        QVERIFY(first && first->isVisible());
        first->hide();
        frame_->onCommand(Command::BookPacks);
        QCOMPARE(frame_->bookPackDialog(), first.data());
        QVERIFY(first->isVisible());
    }

    void exitButtonCloses()
    {
        makeFrame();
        // The 退出 command hides the window at once.
        frame_->onCommand(Command::Exit);
        QVERIFY(!frame_->isVisible());
    }
};

// QTEST_MAIN supplies main, creating the application object that these widget tests need.
QTEST_MAIN(FrameTest)
#include "frame_test.moc"
