// 日间, 护眼 and 夜间 through the real window: one click on the toolbar (or
// the page's menu, or a key) gives the page the look's colours, a dark page
// darkens the whole window, and the choice is kept like a scheme picked in
// the colour dialog. Screenshots of each look are left under the build
// folder (screenshots/looks-*.png) for people to look at.

#include "app/widgets/ReaderApplication.h"
#include "appearance/PageLooks.h"
#include "appearance/widgets/AppearanceDialog.h"
#include "appearance/widgets/ColourButton.h"
#include "frame/CommandTable.h"
#include "frame/widgets/ChapterCheckPanel.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/SearchBar.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/PagePainter.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ColourSchemes.h"
#include "settings/ReaderContext.h"
#include "support/Pixels.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::countPixels;
using lumora::test::dominantColour;
using lumora::test::near;

namespace {

QByteArray describe(const QColor& c)
{
    return c.name().toLatin1();
}

} // namespace

class LooksTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderApplication> app_;
    test::RecordingMessages messages_;

    MainWindow* window() const { return app_->mainWindow(); }
    PageView* view() const { return window()->pageView(); }
    ColourSchemes& colours() const { return app_->context().colours; }

    // A fresh install; `pictures` false takes the background picture away,
    // so that the page shows its own colour.
    void install(bool pictures)
    {
        dir_ = std::make_unique<QTemporaryDir>();
        test::installFresh(*dir_);
        if (!pictures) {
            const QString ini = dir_->filePath(QStringLiteral("control/preSet.ini"));
            QByteArray text = readWholeFile(ini).value_or(QByteArray());
            QVERIFY(text.contains("Count=3"));
            text.replace("Count=3", "Count=0");
            QVERIFY(writeFileAtomically(ini, text));
        }
    }

    void start()
    {
        app_ = std::make_unique<ReaderApplication>(test::readerOptionsIn(*dir_));
        QVERIFY(app_->initInstance());
        window()->setUpdateCheckWait({});
        // Wide enough for every toolbar button.
        window()->resize(1800, 900);
        window()->showAsLeft();
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QVERIFY(view()->controller().hasPage());
    }

    void stop() { test::endReader(app_); }

    void clickButton(Command id) const
    {
        QWidget* button = window()->toolBar()->widgetForAction(window()->commandAction(id));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // The window as the screen would show it, the pending paints done.
    QImage shot() const
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return window()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    QRect areaOf(const QWidget* widget) const
    {
        return QRect(widget->mapTo(window(), QPoint(0, 0)), widget->size());
    }

    static void save(const QImage& image, const QString& name)
    {
        // For people to look at; nothing below depends on it.
        const QString folder = QStringLiteral(LUMORA_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        image.save(folder + u'/' + name);
    }

    // The page in the look's colours: mostly its background, its text in
    // the text colour.
    void checkPage(const QImage& image, const ColourScheme& scheme) const
    {
        const QRect page = areaOf(view()->viewport());
        const QColor bg = colourFromRef(scheme.Bg), text = colourFromRef(scheme.Text);
        const QColor shown = dominantColour(image, page);
        QVERIFY2(near(shown, bg, 3), describe(shown) + " for " + describe(bg));
        QVERIFY2(countPixels(image, page, [&](QColor c) { return near(c, text, 24); }) > 200,
                 scheme.Name.toUtf8());
    }

    // Tree, toolbar and status bar: dark around a dark page, light around a
    // light one.
    void checkChrome(const QImage& image, bool dark) const
    {
        struct Part {
            const char* name;
            QRect area;
        };
        const Part parts[] = {{"tree", areaOf(window()->treeView()->viewport())},
                              {"toolbar", areaOf(window()->toolBar())},
                              {"status bar", areaOf(window()->statusBar())}};
        const int page = colourFromRef(colours().bg).lightness();
        for (const Part& part : parts) {
            const QColor c = dominantColour(image, part.area);
            const QByteArray what = QByteArray(part.name) + ": " + describe(c);
            if (dark)
                QVERIFY2(c.lightness() < 70 && std::abs(c.lightness() - page) < 30, what);
            else
                QVERIFY2(c.lightness() > 180, what);
        }
        // The tree's background is the page's own.
        if (dark) {
            const QColor tree = dominantColour(image, parts[0].area);
            QVERIFY2(near(tree, colourFromRef(colours().bg), 3), describe(tree));
        }
    }

private Q_SLOTS:
    void cleanup()
    {
        stop();
        dir_.reset();
        messages_.texts.clear();
    }

    void eachLookInOneClickWithTheWindowAroundIt()
    {
        install(false);
        start();
        const QPalette light = window()->palette();
        struct Case {
            Command button;
            PageLook look;
            const char* file;
        };
        const Case cases[] = {{Command::DayLook, PageLook::Day, "looks-day.png"},
                              {Command::EyeCareLook, PageLook::EyeCare, "looks-eyecare.png"},
                              {Command::NightLook, PageLook::Night, "looks-night.png"}};
        for (const Case& c : cases) {
            clickButton(c.button);
            const ColourScheme& scheme = builtInLook(c.look);
            QCOMPARE(colours().bg, scheme.Bg);
            QCOMPARE(colours().text, scheme.Text);
            QCOMPARE(colours().alternate, 0);
            // The button of the look shown stays down, the others up.
            for (const Case& other : cases)
                QCOMPARE(window()->commandAction(other.button)->isChecked(),
                         other.button == c.button);
            const QImage image = shot();
            save(image, QString::fromLatin1(c.file));
            checkPage(image, scheme);
            checkChrome(image, c.look == PageLook::Night);
        }
        // The search bar, the chapter-check panel and the page's menu take
        // the dark colours too.
        const QColor dark = colourFromRef(colours().bg);
        for (QWidget* w : std::initializer_list<QWidget*>{
                 window()->searchBar(), window()->chapterCheckPanel(), view()->contextMenu()})
            QCOMPARE(w->palette().color(QPalette::Base), dark);

        // Back to day: the platform's own light palette again.
        clickButton(Command::DayLook);
        QVERIFY(!window()->testAttribute(Qt::WA_SetPalette));
        QCOMPARE(window()->treeView()->palette().color(QPalette::Base),
                 light.color(QPalette::Base));
        checkChrome(shot(), false);
    }

    // The item named `text` of `menu`, clicked with the mouse.
    static void clickItem(QMenu* menu, const QString& text)
    {
        QTRY_VERIFY(menu->isVisible());
        for (QAction* a : menu->actions()) {
            if (a->text() == text) {
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        }
        QFAIL(qPrintable(text));
    }

    void nightOverTheDefaultPicturesLeavesNothingLight()
    {
        install(true);
        start();
        clickButton(Command::NightLook);
        // With the search bar and the chapter check open too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(window()->searchBar()->isVisible());
        LibraryTreeView* tree = window()->treeView();
        const QPoint item = tree->visualRect(tree->currentIndex()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, item,
                                tree->viewport()->mapToGlobal(item));
        QApplication::sendEvent(tree->viewport(), &event);
        clickItem(window()->libraryCommands()->menu(), QStringLiteral("检查章节"));
        QTRY_VERIFY(window()->chapterCheckPanel()->isVisible());

        const QImage image = shot();
        save(image, QStringLiteral("looks-night-pictures.png"));
        for (QWidget* w : {static_cast<QWidget*>(window()->searchBar()),
                           static_cast<QWidget*>(window()->chapterCheckPanel())}) {
            const QColor c = dominantColour(image, areaOf(w));
            QVERIFY2(c.lightness() < 70, w->metaObject()->className() + (": " + describe(c)));
        }
        const QRect page = areaOf(view()->viewport());
        const QColor text = colourFromRef(colours().text);
        QVERIFY(dominantColour(image, page).lightness() < 60);
        // Paper, bars and lines: nothing lighter than the text itself (the
        // caret aside).
        const QRect caret = view()->caretRect().translated(page.topLeft());
        const int light = countPixels(
            image, page, [&](QColor c) { return c.lightness() > text.lightness() + 12; });
        QVERIFY2(light <= caret.width() * caret.height(), QByteArray::number(light));
        checkChrome(image, true);
    }

    void theKeysAndThePagesMenuChooseToo()
    {
        install(false);
        start();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(colours().bg, builtInLook(PageLook::Night).Bg);
        // The page's menu, picked with the mouse while it is open.
        QMenu* menu = view()->contextMenu();
        QAction* eyeCare = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("护眼"))
                eyeCare = a;
        QVERIFY(eyeCare);
        QTimer::singleShot(0, menu, [menu, eyeCare] {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(eyeCare).center());
        });
        const QPoint middle = view()->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, middle,
                                view()->viewport()->mapToGlobal(middle));
        QApplication::sendEvent(view()->viewport(), &event);
        QCOMPARE(colours().bg, builtInLook(PageLook::EyeCare).Bg);
        QVERIFY(!window()->testAttribute(Qt::WA_SetPalette));
    }

    void anOpenColourDialogShowsTheChosenLook()
    {
        install(false);
        start();
        clickButton(Command::Colours);
        AppearanceDialog* dialog = colourDialog(view());
        QVERIFY(dialog && dialog->isVisible());
        clickButton(Command::NightLook);
        const ColourScheme& night = builtInLook(PageLook::Night);
        QCOMPARE(dialog->backgroundButton()->colour(), night.Bg);
        QCOMPARE(dialog->textButton()->colour(), night.Text);
        QCOMPARE(dialog->schemeList()->currentText(), QStringLiteral("夜间"));
        // Closing it (交替配色) keeps the look's colours rather than the old ones.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCOMPARE(colours().bg, night.Bg);
        QCOMPARE(colours().text, night.Text);
    }

    void theLookIsKeptAndTheNextStartOpensDark()
    {
        install(false);
        start();
        clickButton(Command::NightLook);
        stop();
        // Stored as the dialog stores a choice: the page colours, the
        // alternating mode off and each look once in the list.
        ColourSchemes stored;
        QVERIFY(parseColourXml(
            readWholeFile(dir_->filePath(QStringLiteral("control/Color.xml"))).value_or(""),
            stored));
        QCOMPARE(stored.bg, builtInLook(PageLook::Night).Bg);
        QCOMPARE(stored.text, builtInLook(PageLook::Night).Text);
        QCOMPARE(stored.alternate, 0);
        QStringList names;
        for (const ColourScheme& s : stored.schemes)
            names << s.Name;
        QCOMPARE(names, (QStringList{"日间", "护眼", "夜间"}));

        start();
        QVERIFY(window()->testAttribute(Qt::WA_SetPalette));
        QVERIFY(window()->commandAction(Command::NightLook)->isChecked());
        checkChrome(shot(), true);
    }
};

QTEST_MAIN(LooksTest)
#include "looks_test.moc"
