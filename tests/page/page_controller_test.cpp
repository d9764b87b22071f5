// The page controller without a widget: saving and its counts, the page
// width within the client area, reading mode and an edit round trip.

#include "PageTestUtil.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/RecordingDisplay.h"

#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using namespace lumora::test;

namespace {

// Fixture that gives each test a controller on a ReaderContext rooted in a fresh temporary folder,
// with a recording display and a fake clipboard, and with every problem signal collected in order.
class PageControllerTest : public ::testing::Test {
protected:
    // Wires the display, the problem signal and the clipboard, then calls initialUpdate, so each
    // test starts from a controller that has been updated once.
    void SetUp() override
    {
        controller.setDisplay(&display);
        QObject::connect(&controller, &PageController::problem,
                         [this](const QString& why) { problems << why; });
        controller.setClipboard(clipboard);
        controller.initialUpdate();
    }
    // Only builds the path inside the temporary folder; it creates no file.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Opens p.xml in the temporary folder, which is still absent in the tests that call this, and
    // inserts text at the caret.
    void openWith(const QString& text)
    {
        controller.openPage(dir.path(), path("p.xml"));
        controller.insertText(text);
    }
    // Sends text as a key press with no key code and no modifiers, and returns whether the
    // controller took the key. In reading mode it still returns true while the page stays the
    // same.
    bool type(const QString& text)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        return controller.keyPress(key);
    }

    // Declared first because members are built in declaration order, and context reads dir.path()
    // while it is built.
    QTemporaryDir dir;
    // The reader context is rooted at the temporary folder and given a trailing slash.
    ReaderContext context{dir.path() + u'/'};
    PageController controller{context};
    RecordingDisplay display;
    FakeClipboard clipboard;
    QStringList problems; // what the controller told, in order
};

TEST_F(PageControllerTest, SavesCountWrittenAndFailedPagesOnly)
{
    controller.openPage(dir.path(), path("p.xml"));
    EXPECT_TRUE(display.inputEnabled);
    // A new page with nothing in it is not written.
    EXPECT_TRUE(controller.savePage(dir.path(), path("p.xml")));
    EXPECT_EQ(controller.pageWrites(), 0);
    EXPECT_FALSE(QFile::exists(path("p.xml")));

    controller.insertText(u"甲乙");
    EXPECT_TRUE(controller.isPageModified());
    EXPECT_TRUE(controller.savePage(dir.path(), path("p.xml")));
    EXPECT_EQ(controller.pageWrites(), 1);
    EXPECT_FALSE(controller.isPageModified());

    // A folder where the file should be: the write fails, says why and is
    // counted, and the page stays as it is.
    QFile blocker(path("blocked"));
    // A plain file named blocked means that blocked/p.xml cannot be created, since a file cannot
    // hold another file.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    controller.insertText(u"丙");
    // The failed save returns a Status whose why() starts with the fixed save-failure text
    // followed by the target path.
    const Status failed = controller.savePage(dir.path(), path("blocked/p.xml"));
    EXPECT_FALSE(failed);
    EXPECT_TRUE(failed.why().startsWith(QStringLiteral("未能保存文件：") + path("blocked/p.xml")))
        << qPrintable(failed.why());
    // Failures have a count of their own: pageWrites stays at 1 while failedPageWrites goes to 1.
    EXPECT_EQ(controller.pageWrites(), 1);
    EXPECT_EQ(controller.failedPageWrites(), 1);
    EXPECT_TRUE(controller.isPageModified());
}

// Written behind: a save counts at once and its bytes follow; waiting
// tells how the write went, a failure once, and turning it off waits too.
TEST_F(PageControllerTest, WritesBehindAreWaitedForAndTheirFailuresToldOnce)
{
    QFile blocker(path("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Turned on before the page opens, so every save in this test goes through the writes behind.
    controller.setWritesBehind(true);
    openWith(QStringLiteral("甲乙"));
    // With writes behind, savePage returns at once and clears the modified flag before the bytes
    // are on disk. It is awaitWrites that reports how the write went.
    ASSERT_TRUE(controller.savePage(dir.path(), path("p.xml")));
    EXPECT_FALSE(controller.isPageModified());
    EXPECT_TRUE(controller.awaitWrites());
    EXPECT_EQ(controller.pageWrites(), 1);
    PageModel back;
    ASSERT_TRUE(readPageFile(back, path("p.xml")));
    // The expected text ends in '|', the form pageText gives the end of the text; the round-trip
    // test strips it out before comparing characters.
    EXPECT_EQ(pageText(back), QStringLiteral("甲乙|"));

    controller.insertText(u"丙");
    // The write into blocked is only queued here, so savePage itself succeeds. The failure comes
    // out of awaitWrites instead.
    EXPECT_TRUE(controller.savePage(dir.path(), path("blocked/p.xml")));
    const Status failed = controller.awaitWrites();
    EXPECT_FALSE(failed);
    EXPECT_TRUE(failed.why().startsWith(QStringLiteral("未能保存文件：") + path("blocked/p.xml")))
        << qPrintable(failed.why());
    EXPECT_EQ(controller.failedPageWrites(), 1);
    // A second wait succeeds because the failure was handed out once and then dropped.
    EXPECT_TRUE(controller.awaitWrites());

    // A failure nobody waited for fails the next save, and is counted once.
    controller.insertText(u"丁");
    // This failing write is never waited for, so the next save returns its failure, even though
    // that save goes to a good path. The count then reaches 2, not 3.
    EXPECT_TRUE(controller.savePage(dir.path(), path("blocked/p.xml")));
    controller.insertText(u"戊");
    EXPECT_FALSE(controller.savePage(dir.path(), path("p.xml")));
    EXPECT_EQ(controller.failedPageWrites(), 2);
    // The save that returned the failure did not clear the modified flag.
    EXPECT_TRUE(controller.isPageModified());

    // Off waits for the write in hand.
    EXPECT_TRUE(controller.savePage(dir.path(), path("p.xml")));
    // Turning writes behind off waits for the queued save, so the count and the file can be
    // checked right after.
    controller.setWritesBehind(false);
    EXPECT_EQ(controller.pageWrites(), 2);
    ASSERT_TRUE(readPageFile(back, path("p.xml")));
    // The file holds every insert, including the ones whose own saves failed, because each save
    // writes the whole page.
    EXPECT_EQ(pageText(back), QStringLiteral("甲乙丙丁戊|"));

    // Leaving a page hands the page itself over: it closes here at once,
    // and its file follows, the same as a save writes it.
    controller.setWritesBehind(true);
    controller.openPage(dir.path(), path("q.xml"));
    controller.insertText(u"己\n庚");
    // The bytes a save would write, taken before leaving, so they can be compared with the file
    // that leavePage's write produces later.
    const QByteArray bytes = encodePageFileBytes(pageDocumentText(controller.page()));
    EXPECT_TRUE(controller.leavePage(dir.path(), path("q.xml")));
    // leavePage closes the page at once: no path is open even while its write may still be
    // pending.
    EXPECT_TRUE(controller.openPagePath().isEmpty());
    EXPECT_TRUE(controller.awaitWrites());
    // Three successful writes: the first save, the save waited for by turning writes behind off,
    // and the page left here.
    EXPECT_EQ(controller.pageWrites(), 3);
    EXPECT_EQ(readWholeFile(path("q.xml")), bytes);
    controller.setWritesBehind(false);
}

TEST_F(PageControllerTest, OpeningADamagedOrForeignFileSaysSoOnce)
{
    // A well-formed file whose root is not Page gives exactly one problem, the fixed
    // not-our-format message.
    ASSERT_TRUE(writeFileAtomically(path("foreign.xml"), "<Book/>"));
    controller.openPage(dir.path(), path("foreign.xml"));
    EXPECT_EQ(problems,
              QStringList{QStringLiteral("不是Lumora所需XML格式！请删掉XML文件,重新建立！")});

    problems.clear();
    openWith(chinese(300) + QStringLiteral("\n") + chinese(300));
    ASSERT_TRUE(controller.savePage(dir.path(), path("p.xml")));
    QFile file(path("p.xml"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray bytes = file.readAll();
    file.close();
    bytes.chop(bytes.size() / 3); // the tail is lost
    ASSERT_TRUE(writeFileAtomically(path("p.xml"), bytes));
    controller.openPage(dir.path(), path("p.xml"));
    // The truncated file still opens but is marked damaged. problems was cleared above, so the
    // only message expected is the one for this file.
    EXPECT_TRUE(controller.page().damaged());
    EXPECT_EQ(problems, QStringList{damagedPageMessage(path("p.xml"))});
}

TEST_F(PageControllerTest, PageWidthStaysWithinTheClientAreaAndFollowsItsSize)
{
    display.size = PageGeometry{1200, 700, 17, 1200};
    // resized is called after each change to display.size so that the controller reads the new
    // geometry.
    controller.resized();
    openWith(QString(300, QChar(0x5B57)));
    struct Case {
        int width;
        Command command;
        int expected;
    };
    // The page width moves in steps of 50 and stays within bounds. At 450 NarrowerPage keeps 450,
    // and 451 becomes 401. At 1150 WiderPage keeps 1150, and 1149 becomes 1199.
    const Case cases[] = {
        {450, Command::NarrowerPage, 450},
        {451, Command::NarrowerPage, 401},
        {1150, Command::WiderPage, 1150},
        {1149, Command::WiderPage, 1199},
    };
    for (const Case& c : cases) {
        controller.page().setPageWidth(c.width);
        // Settings are set to the same width as the page, so the command starts from one value;
        // the checks below show that both are updated.
        context.settings.pageWidth = c.width;
        EXPECT_TRUE(controller.run(c.command));
        EXPECT_EQ(controller.page().pageWidth(), c.expected) << c.width;
        EXPECT_EQ(context.settings.pageWidth, c.expected) << c.width;
    }
    // A smaller window narrows the page; the chosen width comes back when
    // the window grows again.
    display.size.clientWidth = 900;
    controller.resized();
    EXPECT_EQ(controller.page().pageWidth(), 700);
    display.size.clientWidth = 1600;
    controller.resized();
    EXPECT_EQ(controller.page().pageWidth(), 1199);
}

TEST_F(PageControllerTest, ReadingModeLeavesThePageAsItIsAndIsRemembered)
{
    openWith(QStringLiteral("甲乙"));
    const QString text = pageText(controller.page());
    // Counts every readingModeChanged signal, so the number of flips can be checked against the
    // number announced.
    int announced = 0;
    QObject::connect(&controller, &PageController::readingModeChanged,
                     [&announced](bool) { ++announced; });
    // A new reader starts reading; the command turns editing on and back.
    EXPECT_TRUE(controller.readingMode());
    EXPECT_TRUE(controller.run(Command::ReadingMode));
    EXPECT_FALSE(controller.readingMode());
    EXPECT_FALSE(context.settings.readingMode);
    EXPECT_TRUE(controller.run(Command::ReadingMode));
    EXPECT_TRUE(controller.readingMode());
    EXPECT_TRUE(context.settings.readingMode);
    EXPECT_EQ(announced, 2);

    // Typing is swallowed, paste and undo change nothing.
    EXPECT_TRUE(type(QStringLiteral("x")));
    clipboard.content = QStringLiteral("粘贴");
    // The results of Paste and Undo are ignored here; the only check is that the text is
    // unchanged.
    controller.run(Command::Paste);
    controller.run(Command::Undo);
    EXPECT_EQ(pageText(controller.page()), text);

    // The third flip turns editing on, and the same key now changes the page.
    controller.run(Command::ReadingMode);
    EXPECT_FALSE(context.settings.readingMode);
    EXPECT_TRUE(type(QStringLiteral("x")));
    EXPECT_NE(pageText(controller.page()), text);
}

TEST_F(PageControllerTest, CutPasteUndoAndRedoRoundTrip)
{
    openWith(QStringLiteral("甲乙\n丙丁"));
    // The controller starts in reading mode, so editing has to be turned on before the edits can
    // take effect.
    controller.setReadingMode(false);
    const QString text = pageText(controller.page());
    EXPECT_TRUE(controller.run(Command::SelectAll));
    EXPECT_TRUE(controller.run(Command::Cut));
    const QString cut = pageText(controller.page());
    EXPECT_NE(cut, text);
    // Cut has to fill the clipboard, or the Paste below would have nothing to put back.
    ASSERT_TRUE(clipboard.content.has_value());
    EXPECT_TRUE(controller.run(Command::Undo));
    EXPECT_EQ(pageText(controller.page()), text);
    EXPECT_TRUE(controller.run(Command::Redo));
    EXPECT_EQ(pageText(controller.page()), cut);
    // Pasted back, the characters are all there again.
    EXPECT_TRUE(controller.run(Command::Paste));
    const auto characters = [](QString page) {
        return page.remove(u'|').remove(u'\n');
    };
    EXPECT_EQ(characters(pageText(controller.page())), characters(text));
    // The window's own commands are left to it.
    EXPECT_FALSE(controller.run(Command::CtrlDown));
    EXPECT_TRUE(problems.isEmpty());
}

} // namespace

// An edit noticed a chapter later can still be undone after going back, as
// long as the page's file is what it was when the page was left.
TEST_F(PageControllerTest, UndoOutlivesGoingToAnotherPageAndBack)
{
    struct Case {
        const char* name;
        bool fileRewritten;
        bool undoable;
    };
    // The same bytes are written in both cases. Even so, a rewrite drops the undo history, so the
    // check does not rest on the file's content alone.
    const Case cases[] = {{"file as left", false, true}, {"file written since", true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Editing is turned on again on each pass, since typing does nothing in reading mode.
        controller.setReadingMode(false);
        // Each case uses its own file, so the second pass cannot reopen the file of the first.
        const QString file = path(c.fileRewritten ? "rewritten.xml" : "kept.xml");
        controller.openPage(dir.path(), file);
        controller.insertText(u"甲乙");
        ASSERT_TRUE(controller.savePage(dir.path(), file));
        const QString before = pageText(controller.page());
        EXPECT_TRUE(type(QStringLiteral("x")));
        ASSERT_TRUE(controller.savePage(dir.path(), file));
        const QString typed = pageText(controller.page());
        // The page is cleared, another page is opened and that one is cleared too, so the file is
        // left and opened again from scratch.
        controller.clearPage();
        controller.openPage(dir.path(), path("other.xml"));
        controller.clearPage();
        if (c.fileRewritten) {
            const std::optional<QByteArray> bytes = readWholeFile(file);
            ASSERT_TRUE(bytes);
            // An atomic write of the very bytes read counts as the file being written since the
            // page was left.
            ASSERT_TRUE(writeFileAtomically(file, *bytes));
        }

        controller.openPage(dir.path(), file);
        EXPECT_EQ(pageText(controller.page()), typed);
        EXPECT_FALSE(controller.isPageModified());
        // When undo is possible it goes back to the saved text before the typing, and the page
        // becomes modified, since it no longer matches its file.
        controller.run(Command::Undo);
        EXPECT_EQ(pageText(controller.page()), c.undoable ? before : typed);
        EXPECT_EQ(controller.isPageModified(), c.undoable); // the title's "*"
        // Redo returns to the text just saved, so the page counts as unmodified again.
        controller.run(Command::Redo);
        EXPECT_EQ(pageText(controller.page()), typed);
        EXPECT_FALSE(controller.isPageModified());
        controller.clearPage();
    }
}

// The page's own commands, without any window: what each one changes.
TEST_F(PageControllerTest, RandomLinesRenewWhatTheirScopeSays)
{
    struct Case {
        int scope;
        bool lines;
        bool separators;
    };
    // Scope 0 renews only line pictures, 1 only separators, and 2 both. A renewed index becomes -1
    // on the paragraph and in the common setting.
    const Case cases[] = {{0, true, false}, {1, false, true}, {2, true, true}};
    openWith(QStringLiteral("甲\n乙"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        // Every pass first sets all indices to known values, so a value that stays unchanged shows
        // that the scope left it alone.
        context.settings.randomLineScope = c.scope;
        context.settings.commonLineIndex = 3;
        context.settings.commonSeparatorIndex = 3;
        Chunk* paragraph = controller.page().body()->firstChild;
        paragraph->linePictureIndex = 2;
        paragraph->separatorIndex = 2;
        EXPECT_TRUE(controller.run(Command::RandomLines));
        EXPECT_EQ(paragraph->linePictureIndex, c.lines ? -1 : 2);
        EXPECT_EQ(paragraph->separatorIndex, c.separators ? -1 : 2);
        EXPECT_EQ(context.settings.commonLineIndex, c.lines ? -1 : 3);
        EXPECT_EQ(context.settings.commonSeparatorIndex, c.separators ? -1 : 3);
    }
    Chunk* paragraph = controller.page().body()->firstChild;
    paragraph->barIndex = 1;
    context.settings.commonBarIndex = 1;
    // RandomBars resets the bar index in the same way: the paragraph and the common setting both
    // go to -1.
    EXPECT_TRUE(controller.run(Command::RandomBars));
    EXPECT_EQ(paragraph->barIndex, -1);
    EXPECT_EQ(context.settings.commonBarIndex, -1);
}

TEST_F(PageControllerTest, BoldMarksTheCaretParagraphAsOneUndoableStep)
{
    openWith(QStringLiteral("甲\n乙"));
    // Saved first, so that undoing the bold brings the page back to its saved state.
    ASSERT_TRUE(controller.savePage(dir.path(), path("p.xml")));
    Chunk* paragraph = controller.page().paragraphOf(controller.page().current());
    ASSERT_NE(paragraph, nullptr);
    EXPECT_FALSE(paragraph->fontName.has_value());
    // While reading it changes nothing.
    EXPECT_TRUE(controller.readingMode());
    EXPECT_TRUE(controller.run(Command::Bold));
    EXPECT_FALSE(paragraph->fontName.has_value());
    EXPECT_FALSE(controller.isPageModified());
    controller.setReadingMode(false);
    EXPECT_TRUE(controller.run(Command::Bold));
    // The paragraph is looked up again after the command instead of reusing the pointer taken
    // before it.
    paragraph = controller.page().paragraphOf(controller.page().current());
    // Bold sets the caret paragraph's font name to the fixed name given here.
    EXPECT_EQ(paragraph->fontName.value_or(QString()), QStringLiteral("隶书"));
    EXPECT_TRUE(controller.isPageModified());
    // A single undo removes the font again and clears the modified flag, which shows that the
    // change was one step.
    EXPECT_TRUE(controller.run(Command::Undo));
    EXPECT_FALSE(controller.page().paragraphOf(controller.page().current())->fontName.has_value());
    EXPECT_FALSE(controller.isPageModified());
}

TEST_F(PageControllerTest, FullScreenCentresThePageAndLeavingRestoresTheMargin)
{
    openWith(QStringLiteral("甲"));
    const int margin = controller.page().marginLeft();
    EXPECT_TRUE(controller.run(Command::FullScreen));
    EXPECT_TRUE(controller.isFullScreenMode());
    const PageGeometry g = display.size;
    // 20 pixels left of the centre of the whole screen.
    EXPECT_EQ(controller.page().marginLeft(),
              (g.outerWidth - controller.page().pageWidth() - g.scrollBarWidth) / 2 - 20);
    // A second FullScreen leaves full screen and restores the margin from before.
    EXPECT_TRUE(controller.run(Command::FullScreen));
    EXPECT_FALSE(controller.isFullScreenMode());
    EXPECT_EQ(controller.page().marginLeft(), margin);
}
