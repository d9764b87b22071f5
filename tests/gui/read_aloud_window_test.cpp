// "朗读" through the real window, keys sent to whatever has the focus: F8
// starts it from the page shown, the spoken sentence is marked over the
// page, Esc stops it before it leaves full screen, the toolbar and the page
// menu carry it, and no file of the library changes. A fake engine stands
// in for the speech service (tests/gui/speech_engine_test.cpp speaks for
// real).

#include "app/widgets/ReaderApplication.h"
#include "frame/CommandTable.h"
#include "frame/ReadAloud.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/ReadAloudControls.h"
#include "page/PageModel.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "support/FakeSpeechEngine.h"
#include "support/FilesBelow.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"

#include <QMenu>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::FakeEngine;
using lumora::test::RecordingMessages;

class ReadAloudWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderApplication> app_;
    RecordingMessages messages_;
    FakeEngine* engine_ = nullptr;

    MainWindow* window() const { return app_->mainWindow(); }
    PageView* view() const { return window()->pageView(); }
    ReadAloud& reader() const { return window()->readAloud().reader(); }

    void start(bool working = true)
    {
        dir_ = std::make_unique<QTemporaryDir>();
        test::installFresh(*dir_);
        ReaderApplication::Options options = test::readerOptionsIn(*dir_);
        options.openFiles = {QStringLiteral(LUMORA_TEST_DATA_DIR "/aqzhengzhuan.utf8.txt")};
        app_ = std::make_unique<ReaderApplication>(options);
        QVERIFY(app_->initInstance());
        window()->setUpdateCheckWait({});
        engine_ = new FakeEngine;
        engine_->working = working;
        window()->readAloud().setEngineFactory([this] { return engine_; });
        window()->resize(1000, 700);
        window()->showAsLeft();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTRY_VERIFY(window()->windowTitle().contains(QStringLiteral("第一章")));
    }

    static void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, "nothing has the keyboard focus");
        QTest::keyClick(focus, key, modifiers);
    }

    QString marked() const
    {
        const TextRange m = view()->controller().textMark();
        return PageModel::paragraphText(view()->controller().page().body()).mid(m.offset, m.length);
    }

private Q_SLOTS:
    void cleanup()
    {
        test::endReader(app_);
        dir_.reset();
        messages_.texts.clear();
    }

    void f8ReadsThePageShownAndEscStopsItBeforeLeavingFullScreen()
    {
        start();
        const auto before = test::fileBytesBelow(window()->libraryRoot());
        QCOMPARE(QApplication::focusWidget(), view());
        // Scrolled down a little: the reading starts in what is shown.
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() / 2);
        press(Qt::Key_F8);
        QVERIFY(reader().running());
        QVERIFY(window()->commandAction(Command::ReadAloud)->isChecked());
        QVERIFY(window()->statusBar()->currentMessage().startsWith(QStringLiteral("朗读中")));
        QCOMPARE(marked(), engine_->said.last());
        const QImage plain = view()->grab().toImage();
        // Each piece is marked while it is spoken, in sight.
        for (int i = 0; i < 8; ++i) {
            engine_->finish();
            QCOMPARE(marked(), engine_->said.last());
            const std::vector<QRect> boxes =
                textRangeRects(view()->controller().page(), view()->controller().textMark());
            QVERIFY(!boxes.empty());
            const int top = view()->verticalScrollBar()->value();
            QVERIFY(boxes.front().top() >= top);
            QVERIFY(boxes.back().bottom() <= top + view()->viewport()->height());
        }
        QVERIFY(engine_->said.size() == 9);
        // The mark shows on the page.
        QVERIFY(view()->grab().toImage() != plain);
        if (const QByteArray shots = qgetenv("LUMORA_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QDir().mkpath(QString::fromLocal8Bit(shots));
            window()->grab().save(QString::fromLocal8Bit(shots) +
                                  QStringLiteral("/read-aloud.png"));
        }

        // Shift+F8 pauses and goes on.
        press(Qt::Key_F8, Qt::ShiftModifier);
        QVERIFY(reader().paused());
        QCOMPARE(engine_->calls.last(), QStringLiteral("pause"));
        press(Qt::Key_F8, Qt::ShiftModifier);
        QVERIFY(!reader().paused());

        // In full screen, the first Esc silences the reading, the next one
        // leaves full screen.
        press(Qt::Key_F11);
        QVERIFY(window()->fullScreenOn());
        QVERIFY(reader().running());
        press(Qt::Key_Escape);
        QVERIFY(!reader().running());
        QCOMPARE(engine_->calls.last(), QStringLiteral("stop"));
        QVERIFY(view()->controller().textMark().isEmpty());
        QVERIFY(window()->fullScreenOn());
        press(Qt::Key_Escape);
        QVERIFY(!window()->fullScreenOn());
        QCOMPARE(QApplication::focusWidget(), view());

        // One way through the book at a time: F9's auto-scroll ends the
        // reading, F8 the auto-scroll.
        press(Qt::Key_F8);
        QVERIFY(reader().running());
        press(Qt::Key_F9);
        QVERIFY(view()->autoScroller().running());
        QVERIFY(!reader().running());
        press(Qt::Key_F8);
        QVERIFY(reader().running());
        QVERIFY(!view()->autoScroller().running());

        // A chapter turned by the reader stops it too.
        press(Qt::Key_PageDown);
        QVERIFY(!reader().running());
        QVERIFY(!window()->windowTitle().contains(u'*'));
        QVERIFY(messages_.texts.isEmpty());
        test::endReader(app_);
        QVERIFY(test::fileBytesBelow(dir_->filePath(libraryFolderName())) == before);
    }

    void theToolbarAndThePageMenuCarryIt()
    {
        start();
        QAction* action = window()->commandAction(Command::ReadAloud);
        QWidget* button = window()->toolBar()->widgetForAction(action);
        QVERIFY(button);
        QVERIFY(!action->icon().isNull());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(reader().running());
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!reader().running());

        QMenu* menu = view()->contextMenu();
        QStringList items;
        QMenu* voices = nullptr;
        for (QAction* a : menu->actions()) {
            items << a->text();
            if (a->menu())
                voices = a->menu();
        }
        for (const char* label : {"朗读", "暂停朗读", "朗读加快", "朗读减慢", "朗读声音"})
            QVERIFY2(items.contains(QString::fromUtf8(label)), label);
        QVERIFY(voices);
        // The voices are the engine's; the one chosen is remembered.
        Q_EMIT voices->aboutToShow();
        QStringList names;
        for (QAction* a : voices->actions())
            names << a->text();
        QCOMPARE(names, QStringList({"甲", "乙"}));
        voices->actions().at(1)->trigger();
        QCOMPARE(app_->context().settings.readAloudVoice, QStringLiteral("乙"));
        for (QAction* a : menu->actions()) {
            if (a->text() == QStringLiteral("朗读加快"))
                a->trigger();
        }
        QCOMPARE(app_->context().settings.readAloudRate, 1);
    }

    void withoutASpeechServiceOneMessageSaysWhatToInstall()
    {
        start(false);
        press(Qt::Key_F8);
        QVERIFY(!reader().running());
        QCOMPARE(messages_.texts, QStringList{ReadAloud::noEngineMessage()});
        QVERIFY(!window()->commandAction(Command::ReadAloud)->isChecked());
        // The keys still reach the page.
        QCOMPARE(QApplication::focusWidget(), view());
    }
};

QTEST_MAIN(ReadAloudWindowTest)
#include "read_aloud_window_test.moc"
