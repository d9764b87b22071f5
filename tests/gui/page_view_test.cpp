// The page view on its own: wheel scrolling, page width limits, caret keys
// and the internal-error report.

#include "appearance/PresetLogic.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/PageHistory.h"
#include "page/TextPosition.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/RecordingMessages.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

// Each test calls makeView, which replaces the folder, context and view. cleanup drops the view
// before the folder it works in.
class PageViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<PageView> view_;

    // A shown view whose client area is `clientWidth` wide, holding a new
    // page with `text`.
    void makeView(const QString& text, int clientWidth = 1000)
    {
        dir_ = std::make_unique<QTemporaryDir>();
        // The control subfolder is created before the context is made on this folder.
        QDir().mkpath(dir_->filePath(QStringLiteral("control")));
        context_ = std::make_unique<ReaderContext>(dir_->path());
        view_ = std::make_unique<PageView>(*context_);
        // The frame is added on both sides so that the client area is exactly clientWidth;
        // pageWidthCommands checks for 1200.
        view_->resize(clientWidth + 2 * view_->frameWidth(), 500);
        view_->show();
        // The view is exposed before initialUpdate runs and before a page is opened in it.
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        view_->initialUpdate();
        // An editing view: reading mode has a test of its own.
        view_->controller().setReadingMode(false);
        view_->controller().openPage(dir_->path(), dir_->filePath(QStringLiteral("p.xml")));
        view_->controller().insertText(text);
        // Inserting the text and refreshing leaves the page laid out, so scroll ranges and cell
        // positions are known when the test starts.
        view_->controller().refresh();
    }

    PageModel& page() { return view_->controller().page(); }

    // Sends an angle-only vertical wheel event at (10, 10) of the viewport, with no pixel delta,
    // no buttons and no inversion. Qt counts 120 units as one notch, and a negative delta scrolls
    // down.
    void wheel(int delta)
    {
        QWidget* port = view_->viewport();
        const QPointF at(10, 10);
        QWheelEvent e(at, port->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(port, &e);
    }

private Q_SLOTS:
    void cleanup()
    {
        view_.reset();
        dir_.reset();
    }

    void wheelMovesTwentyFivePixelsANotch()
    {
        // 6000 copies of one CJK character make a page far taller than the 500-pixel view.
        makeView(QString(6000, QChar(0x4E2D)));
        QScrollBar* v = view_->verticalScrollBar();
        QVERIFY(v->maximum() > 100);
        v->setValue(0);
        // The steps run as follows. One notch down gives 25. Two more give 75. One up gives 50.
        // Four quarter notches add up to one notch and give 75. Ten notches up ask for −250 and
        // stop at 0.
        wheel(-120);
        QCOMPARE(v->value(), 25);
        wheel(-240);
        QCOMPARE(v->value(), 75);
        wheel(120);
        QCOMPARE(v->value(), 50);
        // Fine steps of a touchpad add up to whole notches either way.
        for (int i = 0; i < 4; ++i)
            wheel(-30);
        QCOMPARE(v->value(), 75);
        wheel(1200);
        QCOMPARE(v->value(), 0);
    }

    // A single character leaves no scroll range, so a notch down keeps the value at 0.
    void shortPageDoesNotScroll()
    {
        makeView(QStringLiteral("短"));
        wheel(-120);
        QCOMPARE(view_->verticalScrollBar()->value(), 0);
    }

    // The rows pin down the limits. Narrower takes 50 off only while the width is above 450, so
    // 451 becomes 401 and 450 stays. Wider adds 50 only while the width is below the client width
    // minus 50 (1150), so 1149 becomes 1199 and 1150 stays.
    void pageWidthCommands_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("expected");
        QTest::newRow("450 narrower stays") << 450 << Command::NarrowerPage << 450;
        QTest::newRow("451 narrower") << 451 << Command::NarrowerPage << 401;
        QTest::newRow("client-50 wider stays") << 1150 << Command::WiderPage << 1150;
        QTest::newRow("client-51 wider") << 1149 << Command::WiderPage << 1199;
    }
    void pageWidthCommands()
    {
        QFETCH(int, width);
        QFETCH(Command, command);
        QFETCH(int, expected);
        makeView(QString(300, QChar(0x5B57)), 1200);
        QCOMPARE(view_->controller().geometry().clientWidth, 1200);
        page().setPageWidth(width);
        // The stored setting starts equal to the page's width, so the check below shows the
        // command writing its result back.
        context_->settings.pageWidth = width;
        view_->controller().run(command);
        QCOMPARE(page().pageWidth(), expected);
        QCOMPARE(context_->settings.pageWidth, expected);
        // With a width of 401 and a scroll bar w pixels wide, the left margin must be (1200 − 401
        // − w) / 2 = (799 − w) / 2.
        if (expected != width) {
            // Re-wrapped to the new width, without the lower margin bound.
            QCOMPARE(page().marginLeft(),
                     (1200 - expected - view_->controller().geometry().scrollBarWidth) / 2);
            // The first paragraph is laid out again to fit the new width, within 40 pixels.
            QVERIFY(page().body()->firstChild->width <= expected + 40);
        }
    }

    void caretKeysWalkLinesAndParagraphs()
    {
        makeView(QStringLiteral("甲乙\n丙丁"));
        Chunk* first = PageModel::firstBlock(page().body());
        // first->parent is the first paragraph; its next sibling is the second paragraph, and
        // `second` is that paragraph's first line.
        Chunk* second = PageModel::firstBlock(first->parent->next);
        QVERIFY(second);
        page().setCurrent(first);
        page().setCaret(first->firstCell);
        view_->setFocus();
        // At the start of the page Left changes nothing.
        QTest::keyClick(view_.get(), Qt::Key_Left);
        QCOMPARE(page().caret(), first->firstCell);
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QCOMPARE(page().caret(), first->firstCell->next);
        // Down goes to the end-of-line mark of the next paragraph's first line.
        QTest::keyClick(view_.get(), Qt::Key_Down);
        QCOMPARE(page().current(), second);
        QVERIFY(page().caret()->isEndOfLine());
        // The second paragraph has only one line, so a further Down stays on it.
        QTest::keyClick(view_.get(), Qt::Key_Down);
        QCOMPARE(page().current(), second);
        // Right from the last mark stays; Left at a line's start goes to the
        // previous line's mark.
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QCOMPARE(page().caret(), PageModel::lastCell(second));
        page().setCaret(second->firstCell);
        QTest::keyClick(view_.get(), Qt::Key_Left);
        QCOMPARE(page().current(), first);
        QCOMPARE(page().caret(), PageModel::lastCell(first));
        QVERIFY(!view_->caretRect().isEmpty());
        QCOMPARE(view_->caretRect().width(), 2);
    }

    void bracketHighlightFollowsTheCaretKeys()
    {
        makeView(QStringLiteral("甲(乙丙)丁"));
        view_->setFocus();
        Chunk* line = PageModel::firstBlock(page().body());
        page().setCurrent(line);
        page().setCaret(line->firstCell);
        // The caret is shown and the viewport repainted, so the surface holds a finished frame
        // before the first check.
        view_->showCaret();
        view_->viewport()->repaint();
        const CharCell* open = line->firstCell->next;
        // Counts pixels painted exactly (255, 232, 140) in the box of the '(' cell. The box is
        // half the cell size wide and the full size tall, with y shifted by the scroll. More than
        // 10 such pixels counts as highlighted.
        const auto highlighted = [&] {
            QCoreApplication::processEvents();
            const QImage& shown = view_->surface();
            const QRect cell(int(open->x), int(open->y) - view_->scrollY(), open->size / 2,
                             open->size);
            int n = 0;
            for (int y = cell.top(); y <= cell.bottom(); ++y)
                for (int x = cell.left(); x <= cell.right(); ++x)
                    n += shown.pixelColor(x, y) == QColor(255, 232, 140) ? 1 : 0;
            return n > 10;
        };
        QVERIFY(!highlighted());
        // From before 甲, two Rights put the caret just after '('. Three more put it just after
        // ')'.
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QTest::keyClick(view_.get(), Qt::Key_Right); // before 乙: inside the pair
        QVERIFY(highlighted());
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(view_.get(), Qt::Key_Right); // before 丁: outside again
        QVERIFY(!highlighted());
    }

    void widthAndTextSizeKeepTheReadersPlace()
    {
        makeView(QString(8000, QChar(0x56FD)), 1200);
        QScrollBar* v = view_->verticalScrollBar();
        // The caret is placed on the page's first character, far above the middle that the scroll
        // bar is moved to.
        page().setCurrent(PageModel::firstBlock(page().body()));
        page().setCaret(page().current()->firstCell); // far above the window
        v->setValue(v->maximum() / 2);
        // The first line shown, and where on the screen it is.
        const auto firstShown = [&] {
            const CharCell* found = nullptr;
            for (Chunk* l = PageModel::firstBlock(page().body()); l && !found;
                 l = l->next ? l->next : PageModel::firstBlock(PageModel::nextInOrder(l)))
                if (l->bottom > v->value())
                    found = l->firstCell;
            return found;
        };
        struct Step {
            const char* name;
            std::function<void()> change;
        };
        const Step steps[] = {
            {"narrower",
             [&] {
                 view_->controller().run(Command::NarrowerPage);
             }},
            {"wider",
             [&] {
                 view_->controller().run(Command::WiderPage);
             }},
            {"text size",
             [&] {
                 page().setTextSize(36);
                 relayoutAfterPreset(view_->controller(), true);
             }},
        };
        // For each change, the character at the top of the window must stay at the same distance
        // from the viewport's top edge. The view may show the page start only if it did so before.
        for (const Step& s : steps) {
            const CharCell* before = firstShown();
            const TextPos anchor = positionOf(page(), before);
            const int onScreen = int(before->y) - v->value();
            const int scrolledBefore = v->value();
            s.change();
            const CharCell* again = cellAt(page(), anchor);
            QVERIFY2(again, s.name);
            QCOMPARE(int(again->y) - v->value(), onScreen);
            QVERIFY2(v->value() != 0 || scrolledBefore == 0, s.name);
            // The caret keeps its character and the window stays.
            QCOMPARE(positionOf(page(), page().caret()), (TextPos{0, 0, false}));
        }
    }

    void readingModeKeepsThePageAndTurnsScreens()
    {
        makeView(QString(6000, QChar(0x4E2D)));
        view_->setFocus();
        QSignalSpy next(&view_->controller(), &PageController::nextPageRequested);
        // Turning reading mode on is also written to the settings.
        view_->controller().run(Command::ReadingMode);
        QVERIFY(view_->controller().readingMode());
        QCOMPARE(context_->settings.readingMode, true);

        Chunk* line = PageModel::firstBlock(page().body());
        page().setCurrent(line);
        page().setCaret(line->firstCell->next);
        const QString text = PageModel::paragraphText(page().body());
        // Every editing path follows: typed letters, a wide key event, Backspace, Delete, Return,
        // Tab, committed input-method text, Paste, Select All with Cut, and Undo. None of them
        // changes the text or adds history steps, and the view stops taking input-method events.
        const size_t steps = page().history().stepCount();
        QTest::keyClicks(view_.get(), QStringLiteral("ab"));
        QKeyEvent wide(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("字"));
        QApplication::sendEvent(view_.get(), &wide);
        for (Qt::Key key : {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab})
            QTest::keyClick(view_.get(), key);
        QInputMethodEvent ime;
        ime.setCommitString(QStringLiteral("中文"));
        QApplication::sendEvent(view_.get(), &ime);
        QGuiApplication::clipboard()->setText(QStringLiteral("粘贴"));
        view_->controller().run(Command::Paste);
        view_->controller().run(Command::SelectAll);
        view_->controller().run(Command::Cut);
        view_->controller().run(Command::Undo);
        QCOMPARE(PageModel::paragraphText(page().body()), text);
        QCOMPARE(page().history().stepCount(), steps);
        QVERIFY(!view_->testAttribute(Qt::WA_InputMethodEnabled));

        // Space turns a screen less a line, Shift+Space turns back; at the
        // chapter's end Space goes on to the next chapter.
        page().clearSelection();
        QScrollBar* v = view_->verticalScrollBar();
        v->setValue(0);
        QTest::keyClick(view_.get(), Qt::Key_Space);
        // One line is the text size plus the row spacing, so Space scrolls by the viewport height
        // less that amount.
        const int line0 = page().textSize() + page().rowSpacing();
        QCOMPARE(v->value(), view_->viewport()->height() - line0);
        QTest::keyClick(view_.get(), Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(v->value(), 0);
        QCOMPARE(next.count(), 0);
        // At the bottom of the page Space emits nextPageRequested once, instead of scrolling.
        v->setValue(v->maximum());
        QTest::keyClick(view_.get(), Qt::Key_Space);
        QCOMPARE(next.count(), 1);

        // Back to editing: keys type again.
        view_->controller().run(Command::ReadingMode);
        QVERIFY(!view_->controller().readingMode());
        QCOMPARE(context_->settings.readingMode, false);
        QTest::keyClicks(view_.get(), QStringLiteral("a"));
        QVERIFY(PageModel::paragraphText(page().body()) != text);
    }

    void internalErrorIsLoggedAndEndsTheProgram()
    {
        makeView(QStringLiteral("文"));
        RecordingMessages messages;
        QSignalSpy closing(&view_->controller(), &PageController::closeRequested);
        // Code 1 is written as a named kind and code 9 as unknown. Each entry is the page path,
        // the kind text and CR LF, in call order.
        view_->controller().reportInternalError(1);
        view_->controller().reportInternalError(9);
        QFile log(view_->controller().errorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        // The log is read as UTF-16 code units in host byte order, one unit per two bytes.
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        const QString path = page().pagePath();
        QCOMPARE(text, path + QStringLiteral("错误类型：Chunk等于NULL\r\n") + path +
                           QStringLiteral("错误类型：未知\r\n"));
        // Only the known kinds announce themselves and end the program.
        QCOMPARE(messages.texts,
                 QStringList{QStringLiteral("程序发生异常，查看错误日志并联系管理员")});
        QCOMPARE(closing.count(), 1);
    }
};

QTEST_MAIN(PageViewTest)
#include "page_view_test.moc"
