// The page view on its own: wheel scrolling, page width limits, caret keys
// and the internal-error report.

#include "app/AppGlobals.h"
#include "app/ReaderSettings.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/widgets/CTomelyView.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QFile>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

class PageViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<CTomelyView> view_;

    // A shown view whose client area is `clientWidth` wide, holding a new
    // page with `text`.
    void makeView(const QString& text, int clientWidth = 1000)
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir_->filePath(QStringLiteral("control")));
        setAppDirectory(dir_->path());
        view_ = std::make_unique<CTomelyView>();
        view_->resize(clientWidth + 2 * view_->frameWidth(), 500);
        view_->show();
        QVERIFY(QTest::qWaitForWindowExposed(view_.get()));
        view_->initialUpdate();
        view_->openPage(dir_->path(), dir_->filePath(QStringLiteral("p.xml")));
        view_->insertText(text);
        view_->refresh();
    }

    PageModel& page() { return view_->page(); }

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
        makeView(QString(6000, QChar(0x4E2D)));
        QScrollBar* v = view_->verticalScrollBar();
        QVERIFY(v->maximum() > 100);
        v->setValue(0);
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

    void shortPageDoesNotScroll()
    {
        makeView(QStringLiteral("短"));
        wheel(-120);
        QCOMPARE(view_->verticalScrollBar()->value(), 0);
    }

    void pageWidthCommands_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("expected");
        QTest::newRow("450 narrower stays") << 450 << 33399 << 450;
        QTest::newRow("451 narrower") << 451 << 33399 << 401;
        QTest::newRow("client-50 wider stays") << 1150 << 33397 << 1150;
        QTest::newRow("client-51 wider") << 1149 << 33397 << 1199;
    }
    void pageWidthCommands()
    {
        QFETCH(int, width);
        QFETCH(int, command);
        QFETCH(int, expected);
        makeView(QString(300, QChar(0x5B57)), 1200);
        QCOMPARE(page().clientWidth, 1200);
        page().pageWidth = width;
        readerSettings().nPageWidth = width;
        view_->handleCommand(command);
        QCOMPARE(page().pageWidth, expected);
        QCOMPARE(readerSettings().nPageWidth, expected);
        if (expected != width) {
            // Re-wrapped to the new width, without the lower margin bound.
            QCOMPARE(page().marginLeft, (1200 - expected - page().scrollBarWidth) / 2);
            QVERIFY(page().body->firstChild->width <= expected + 40);
        }
    }

    void caretKeysWalkLinesAndParagraphs()
    {
        makeView(QStringLiteral("甲乙\n丙丁"));
        Chunk* first = PageModel::FirstBlock(page().body);
        Chunk* second = PageModel::FirstBlock(first->parent->next);
        QVERIFY(second);
        page().current = first;
        page().caret = first->firstCell;
        view_->setFocus();
        // At the start of the page Left changes nothing.
        QTest::keyClick(view_.get(), Qt::Key_Left);
        QCOMPARE(page().caret, first->firstCell);
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QCOMPARE(page().caret, first->firstCell->next);
        // Down goes to the end-of-line mark of the next paragraph's first line.
        QTest::keyClick(view_.get(), Qt::Key_Down);
        QCOMPARE(page().current, second);
        QVERIFY(page().caret->isEndOfLine());
        QTest::keyClick(view_.get(), Qt::Key_Down);
        QCOMPARE(page().current, second);
        // Right from the last mark stays; Left at a line's start goes to the
        // previous line's mark.
        QTest::keyClick(view_.get(), Qt::Key_Right);
        QCOMPARE(page().caret, PageModel::LastCell(second));
        page().caret = second->firstCell;
        QTest::keyClick(view_.get(), Qt::Key_Left);
        QCOMPARE(page().current, first);
        QCOMPARE(page().caret, PageModel::LastCell(first));
        QVERIFY(!view_->caretRect().isEmpty());
        QCOMPARE(view_->caretRect().width(), 2);
    }

    void internalErrorIsLoggedAndEndsTheProgram()
    {
        makeView(QStringLiteral("文"));
        RecordingMessages messages;
        QSignalSpy closing(view_.get(), &CTomelyView::closeRequested);
        view_->ReportInternalError(1);
        view_->ReportInternalError(9);
        QFile log(view_->errorLogPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray bytes = log.readAll();
        const QString text = QString::fromUtf16(
            reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2);
        const QString path = page().pagePath;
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
