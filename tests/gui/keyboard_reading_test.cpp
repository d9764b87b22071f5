// Reading with the keys alone, through the real window from a fresh
// install: every key goes to whatever has the focus, as a reader's would,
// and reading never changes a file of the library.

#include "app/widgets/ReaderApplication.h"
#include "frame/ChapterSwitcher.h"
#include "frame/CommandTable.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/SearchBar.h"
#include "library/LibraryTreeModel.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/PageModel.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/FilesBelow.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// The chapter the title names, without the banner and the book.
QString chapterOf(const QString& title)
{
    // section() returns everything after the first "------", so "A------B" gives "B", and a title
    // without that separator gives an empty string.
    return title.section(QStringLiteral("------"), 1);
}

} // namespace

// Every test installs into its own temporary folder and starts a reader there; cleanup ends the
// reader and removes the folder, so no test sees another's settings or library.
class KeyboardReadingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Replaced on each start(), so a test can stop and start again on the same folder.
    std::unique_ptr<ReaderApplication> app_;
    // Cleared in cleanup so that what one test recorded never shows up in the next.
    RecordingMessages messages_;

    MainWindow* window() const { return app_->mainWindow(); }
    PageView* view() const { return window()->pageView(); }
    QString title() const { return window()->windowTitle(); }

    void install()
    {
        // A new folder each time, so a test that installs again starts from nothing.
        dir_ = std::make_unique<QTemporaryDir>();
        test::installFresh(*dir_);
    }

    void start(const QStringList& files = {})
    {
        // The options point the reader at dir_, so install() must come before start().
        ReaderApplication::Options options = test::readerOptionsIn(*dir_);
        options.openFiles = files;
        app_ = std::make_unique<ReaderApplication>(options);
        // initInstance has to succeed before mainWindow() is used.
        QVERIFY(app_->initInstance());
        window()->setUpdateCheckWait({});
        // Only a start with no saved geometry gets the fixed 1000 by 700 size; a restart keeps
        // what the last run saved, which theWindowComesBackAsItWasLeft relies on.
        if (app_->context().settings.windowGeometry.isEmpty())
            window()->resize(1000, 700);
        window()->showAsLeft();
        window()->activateWindow();
        // Without an active window no widget has the keyboard focus, and press() would find
        // nothing to send keys to.
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }

    // Also runs in cleanup after every test, including tests that already stopped and started
    // again.
    void stop() { test::endReader(app_); }

    // A key as the reader presses it: to whatever has the keyboard focus.
    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A failed check here returns from press alone; the test is still marked as failed.
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, "nothing has the keyboard focus");
        QTest::keyClick(focus, key, modifiers);
    }

    // A click on a toolbar button, which takes no focus.
    void clickButton(Command id) const
    {
        // The tool button that shows the command's action; null when the action is not on the
        // toolbar.
        QWidget* button = window()->toolBar()->widgetForAction(window()->commandAction(id));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    void turnReadingModeOff()
    {
        // A fresh start opens in reading mode, so this fails if called a second time or after the
        // mode was already turned off.
        QVERIFY(view()->controller().readingMode());
        clickButton(Command::ReadingMode);
        QVERIFY(!view()->controller().readingMode());
    }

private Q_SLOTS:
    void cleanup()
    {
        // The reader ends before its folder is removed, since its options point into that folder.
        stop();
        dir_.reset();
        messages_.texts.clear();
        messages_.answers.clear();
    }

    void aFreshStartReadsTheGuideWithThePageInFocus()
    {
        install();
        start();
        QVERIFY(view()->controller().readingMode());
        // A fresh library opens at the guide's first chapter.
        QCOMPARE(chapterOf(title()), QStringLiteral("01 欢迎"));
        QCOMPARE(QApplication::focusWidget(), view());
        // PageDown right after start moves exactly one chapter, and so on.
        press(Qt::Key_PageDown);
        QCOMPARE(chapterOf(title()), QStringLiteral("02 导入小说"));
        press(Qt::Key_PageDown);
        QCOMPARE(chapterOf(title()), QStringLiteral("03 阅读与翻页"));
        press(Qt::Key_PageUp);
        QCOMPARE(chapterOf(title()), QStringLiteral("02 导入小说"));
        // From the tree too, once the reader has clicked into it.
        LibraryTreeView* tree = window()->treeView();
        // Clicking the centre of the current row moves the focus into the tree without choosing
        // another chapter, as the title check after it shows.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                          tree->visualRect(tree->currentIndex()).center());
        QCOMPARE(QApplication::focusWidget(), tree);
        QCOMPARE(chapterOf(title()), QStringLiteral("02 导入小说"));
        press(Qt::Key_PageDown);
        QCOMPARE(chapterOf(title()), QStringLiteral("03 阅读与翻页"));
        // The page key moves the chapter and gives the focus back to the page.
        QCOMPARE(QApplication::focusWidget(), view());
        QVERIFY(messages_.texts.isEmpty());
    }

    void spaceReadsOnThroughTheChaptersAndWritesNothing()
    {
        install();
        start({QStringLiteral(LUMORA_TEST_DATA_DIR "/aqzhengzhuan.utf8.txt")});
        // The file given at start is opened; QTRY waits until its first chapter is showing.
        QTRY_VERIFY(chapterOf(title()).contains(QStringLiteral("第一章")));
        QCOMPARE(view()->verticalScrollBar()->value(), 0);
        QCOMPARE(QApplication::focusWidget(), view());
        // Reading must leave every byte of the library as it was.
        const auto before = test::fileBytesBelow(window()->libraryRoot());
        QStringList seen{chapterOf(title())};
        // Sixty presses of Space; seen keeps each chapter once, in the order reached, adding a
        // title only when it differs from the last one.
        for (int i = 0; i < 60; ++i) {
            press(Qt::Key_Space);
            // Checked after every press, so a '*' at any moment fails and prints the title.
            QVERIFY2(!title().contains(u'*'), qPrintable(title()));
            if (seen.last() != chapterOf(title()))
                seen << chapterOf(title());
        }
        // Three entries mean Space carried on from the first chapter through two more, and the
        // next two checks pin their order.
        QVERIFY2(seen.size() >= 3, qPrintable(seen.join(u'|')));
        QVERIFY(seen[1].contains(QStringLiteral("第二章")));
        QVERIFY(seen[2].contains(QStringLiteral("第三章")));
        // Stopping first lets anything written on exit count in the second snapshot.
        stop();
        // The window is gone after stop(), so the folder is named through dir_; it has to be the
        // same folder that libraryRoot() gave before the presses.
        auto after = test::fileBytesBelow(dir_->filePath(libraryFolderName()));
        // Comparing the counts first gives a plainer failure when a file was added or removed.
        QCOMPARE(after.size(), before.size());
        QVERIFY(after == before);
    }

    void readingKeysScrollAndTheWheelReadsOnOnlyOnPurpose()
    {
        install();
        start({QStringLiteral(LUMORA_TEST_DATA_DIR "/aqzhengzhuan.utf8.txt")});
        QTRY_VERIFY(chapterOf(title()).contains(QStringLiteral("第一章")));
        QScrollBar* bar = view()->verticalScrollBar();
        // The chapter must be taller than the view, or no key could move the bar.
        QVERIFY(bar->maximum() > 0);
        // The caret is kept as a pointer; the same pointer after the loop shows the keys scrolled
        // the view without moving the caret.
        const CharCell* caret = view()->controller().page().caret();
        struct Step {
            Qt::Key key;
            bool down;
        };
        // From the top, End must go down and Home back up, then Down and Up one step each; each
        // key's expected direction depends on where the one before left the bar.
        for (const Step s : {Step{Qt::Key_End, true}, Step{Qt::Key_Home, false},
                             Step{Qt::Key_Down, true}, Step{Qt::Key_Up, false}}) {
            const int at = bar->value();
            press(s.key);
            // The failure message names the key, e.g. "End".
            QVERIFY2(s.down ? bar->value() > at : bar->value() < at,
                     qPrintable(QKeySequence(s.key).toString()));
        }
        QCOMPARE(view()->controller().page().caret(), caret);

        // At the end, one stray notch stays; a deliberate push reads on.
        press(Qt::Key_End);
        const QString first = title();
        const QPoint middle = view()->viewport()->rect().center();
        // One wheel notch down: an angle delta of -120 is one standard step, sent straight to the
        // viewport.
        auto notch = [&] {
            QWheelEvent wheel(middle, view()->viewport()->mapToGlobal(middle), {}, {0, -120},
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(view()->viewport(), &wheel);
        };
        // At the bottom a single notch leaves the chapter, and so the title, unchanged.
        notch();
        QCOMPARE(title(), first);
        notch();
        // After the third notch in a row the reader has moved on to the next chapter.
        notch();
        QVERIFY(chapterOf(title()).contains(QStringLiteral("第二章")));
    }

    void keysStayWhereTheReaderIsAfterSavesAndDialogs()
    {
        install();
        start();
        turnReadingModeOff();
        // The selected item and the page text are kept to check that saving, typing and undo leave
        // the tree alone and give the page back its text.
        LibraryItem* chapter = window()->library().selectedItem();
        const QString original = PageModel::paragraphText(view()->controller().page().body());
        // Ctrl+S, then typing: the text goes into the page, not the tree.
        press(Qt::Key_S, Qt::ControlModifier);
        // The letters go to whatever has the focus after Ctrl+S, which has to be the page for them
        // to land in the body.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(window()->library().selectedItem(), chapter);
        QVERIFY(PageModel::paragraphText(view()->controller().page().body())
                    .contains(QStringLiteral("abc")));
        // 字体 closed with Esc: Ctrl+Z still undoes the last edit.
        QTimer::singleShot(0, [] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // The zero timer queued above fires inside the dialog's own event loop once it is open and
        // presses Esc on it; without it this click would not return.
        clickButton(Command::FontDialog);
        // The desktop hands the activation back to the window.
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        // Once the window is active again, the focus has to be back on the page.
        QCOMPARE(QApplication::focusWidget(), view());
        // One Ctrl+Z must bring back the original text, so the three typed letters count here as a
        // single edit.
        press(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(PageModel::paragraphText(view()->controller().page().body()), original);
        QCOMPARE(window()->library().selectedItem(), chapter);
    }

    void searchKeepsTheKeysAndEscGivesThemBack()
    {
        install();
        start();
        turnReadingModeOff();
        press(Qt::Key_F, Qt::ControlModifier);
        // The bar's line edit is found as its child.
        auto* field = window()->searchBar()->findChild<QLineEdit*>();
        QVERIFY(field);
        QCOMPARE(QApplication::focusWidget(), field);
        // A query typed with pauses, as with an input method: each pause
        // starts a search (which saves the open page) and the keys stay.
        for (const QString& part : {QStringLiteral("阅"), QStringLiteral("读")}) {
            // Key_unknown with a text delivers characters without a key code, the way an input
            // method commits them.
            QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, part,
                                Qt::NoModifier);
            QTest::qWait(700);
        }
        // Both parts end up in the field, so the search started by the first pause neither cleared
        // nor replaced it.
        QCOMPARE(field->text(), QStringLiteral("阅读"));
        QCOMPARE(QApplication::focusWidget(), field);
        // Esc from the page closes the bar too, and the page keeps the keys.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          view()->viewport()->rect().center());
        // The click gives the page the focus while the bar is still open.
        QCOMPARE(QApplication::focusWidget(), view());
        press(Qt::Key_Escape);
        QVERIFY(!window()->searchBar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), view());
        // F11 goes full screen and back.
        // F11 goes full screen and back; there the chapter and the place
        // stay in sight in a corner.
        press(Qt::Key_F11);
        QVERIFY(window()->fullScreenOn());
        // The note is kept so the test can check that it hides again on leaving full screen.
        QLabel* note = window()->fullScreenNote();
        QVERIFY(note->isVisible());
        // The note has to start with the open chapter's name and hold a '%'.
        QVERIFY2(note->text().startsWith(QStringLiteral("01 欢迎")) &&
                     note->text().contains(QStringLiteral("章")) && note->text().contains(u'%'),
                 qPrintable(note->text()));
        press(Qt::Key_F11);
        QVERIFY(!window()->fullScreenOn());
        QVERIFY(!note->isVisible());
    }

    void autoScrollRunsOnAndAnyKeyStopsIt()
    {
        install();
        start();
        QScrollBar* bar = view()->verticalScrollBar();
        AutoScroller& scroll = view()->autoScroller();
        // F9 starts the scrolling, and the status bar shows the current speed.
        press(Qt::Key_F9);
        QVERIFY(scroll.running());
        QVERIFY(window()->statusBar()->currentMessage().contains(QString::number(scroll.speed())));
        const int speed = scroll.speed();
        press(Qt::Key_Plus);
        QVERIFY(scroll.running());
        QVERIFY(scroll.speed() > speed);
        // The raised speed is written to the settings straight away.
        QCOMPARE(app_->context().settings.autoScrollSpeed, scroll.speed());
        // It reaches the chapter's end and goes on into the next chapter.
        for (int i = 0; i < 40 && scroll.speed() < FastestAutoScroll; ++i)
            press(Qt::Key_Plus);
        // The loop before it stops after 40 presses or at the top speed, whichever comes first;
        // this checks that the top speed was reached.
        QCOMPARE(scroll.speed(), FastestAutoScroll);
        const QString first = chapterOf(title());
        // At top speed the scroll must reach the chapter's end within 15 s and carry on into the
        // next chapter, still running.
        QTRY_VERIFY_WITH_TIMEOUT(chapterOf(title()) != first, 15000);
        QVERIFY(scroll.running());
        // A plain letter stops the scrolling, so any key does.
        press(Qt::Key_A);
        QVERIFY(!scroll.running());
        const int at = bar->value();
        // The bar must not move in the next 100 ms, so the scrolling really stopped and not only
        // the running flag.
        QTest::qWait(100);
        QCOMPARE(bar->value(), at);
        QVERIFY(!title().contains(u'*'));
    }

    void theWindowComesBackAsItWasLeft()
    {
        install();
        start();
        // Leaving the maximized state first, so the geometry set next is what the restart has to
        // restore.
        window()->showNormal();
        window()->setGeometry(60, 50, 900, 640);
        // The window system may apply the size later, so QTRY waits for it.
        QTRY_COMPARE(window()->geometry().size(), QSize(900, 640));
        press(Qt::Key_PageDown);
        const QString left = title();
        // Stop and start again on the same folder, so only what the first run saved can bring the
        // chapter and the size back.
        stop();
        start();
        QCOMPARE(title(), left);
        QVERIFY(!window()->isMaximized());
        // Only the size is compared, not the position.
        QCOMPARE(window()->geometry().size(), QSize(900, 640));
        QCOMPARE(QApplication::focusWidget(), view());
    }

    void helpAndVersionPrintWithoutAWindow()
    {
        for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--version")}) {
            QProcess lumora;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // With no display variables, any attempt to open a window would fail, so a zero exit
            // shows that both options print and quit before that.
            env.remove(QStringLiteral("DISPLAY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
            env.remove(QStringLiteral("QT_QPA_PLATFORM"));
            lumora.setProcessEnvironment(env);
            // Runs the built program, not the installed one.
            lumora.start(QStringLiteral(LUMORA_BINARY_DIR "/app/lumora"), {option});
            QVERIFY(lumora.waitForFinished(10000));
            QCOMPARE(lumora.exitCode(), 0);
            const QString out = QString::fromUtf8(lumora.readAllStandardOutput());
            // Each option is checked for the text it is expected to print, and the whole output is
            // shown on failure.
            QVERIFY2(out.contains(option == QStringLiteral("--help") ? QStringLiteral("用法")
                                                                     : QStringLiteral("Lumora 1.")),
                     qPrintable(out));
        }
    }
};

// QTEST_MAIN creates a full QApplication, which the widgets and the focus checks need.
QTEST_MAIN(KeyboardReadingTest)
#include "keyboard_reading_test.moc"
