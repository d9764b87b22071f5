// The colour and decoration dialog, driven offscreen: colours, schemes,
// random colours, picture folders, sliders, check boxes, the two closing
// buttons, and the painted page.

#include "appearance/widgets/AppearanceDialog.h"
#include "appearance/widgets/ColourButton.h"
#include "appearance/widgets/SchemeNameDialog.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/PagePainter.h"
#include "page/widgets/PageView.h"
#include "settings/ColourSchemes.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/RecordingDisplay.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;
using namespace lumora::test;

namespace {

// Drives the colour dialog with no main window. Each test builds a PageController over a fresh
// ReaderContext, a RecordingDisplay that counts redraws, and a one-paragraph page whose bar, line
// and separator picture indices are 4, so any re-pick shows. The dialog is opened as a child of a
// plain widget through openColourDialog, and later openings must return the same dialog; deleting
// that widget in cleanup must delete it too. Scripted pickers, folder browsers, modals and message
// sinks answer for the user. This function writes an 8 by 8 image of one colour, making its folder
// first.
void writePicture(const QString& path, QColor colour)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(colour);
    image.save(path);
}

// Picks an entry the way a user does: the list shows it and reports it.
void choose(QComboBox* box, const QString& entry)
{
    // Exact match only; the test fails and names the entry when the list lacks it.
    const int index = box->findText(entry, Qt::MatchExactly);
    QVERIFY2(index >= 0, qPrintable(entry));
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which Qt sends only for a user's pick, so it
    // is emitted by hand.
    Q_EMIT box->activated(index);
}

QStringList items(const QComboBox* box)
{
    // Entries in the order the list shows them.
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class ColourDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        context = std::make_unique<ReaderContext>(dir->path());
        view = std::make_unique<QWidget>();
        display = std::make_unique<RecordingDisplay>();
        controller = std::make_unique<PageController>(*context);
        // Redraw requests reach this display, so the tests can count them or paint on each one.
        controller->setDisplay(display.get());
        // One paragraph whose chosen pictures show whether bars and lines
        // were picked again.
        page().newEmptyPage();
        page().insertText(u"甲");
        // The value 4 is only a marker: a dialog change that re-picks pictures turns it into
        // something else.
        paragraph()->barIndex = 4;
        paragraph()->linePictureIndex = 4;
        paragraph()->separatorIndex = 4;
    }
    PageModel& page() { return controller->page(); }
    Chunk* paragraph() { return page().body()->firstChild; }
    QString background() const { return controller->backgroundPicture(); }
    void cleanup()
    {
        // The pointer is taken first, so it can show whether deleting the parent widget deleted
        // the dialog too.
        const QPointer<AppearanceDialog> dialog = colourDialog(view.get());
        view.reset(); // takes the dialog with it
        QVERIFY(dialog.isNull());
        // The controller goes after the dialog that refers to it.
        controller.reset();
    }

    void slidersTakeRangesFirstAndWriteWhenShown()
    {
        ReaderSettings& s = context->settings;
        s.barInsetPercent = 40;
        // Below the slider's minimum of 200, so it must be raised to 200 when the dialog is shown.
        s.pairedBarMaxWidth = 150; // below the slider's range
        s.linePictureHeight = 20;  // above it
        s.separatorOverhangPercent = 70;
        s.separatorHeight = 12;
        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);
        QVERIFY(dlg->isVisible());
        QCOMPARE(dlg->windowTitle(), QStringLiteral("颜色设置"));
        // The range is set before the value; with the value set first, 150 and 20 would be clamped
        // against the wrong limits.
        QCOMPARE(dlg->slider(AppearanceDialog::VerticalWidth)->minimum(), 200);
        QCOMPARE(dlg->slider(AppearanceDialog::VerticalWidth)->maximum(), 1000);
        QCOMPARE(dlg->slider(AppearanceDialog::LineHeight)->maximum(), 13);
        QCOMPARE(dlg->slider(AppearanceDialog::SeparatorHeight)->maximum(), 50);
        QCOMPARE(dlg->slider(AppearanceDialog::VerticalIndent)->value(), 40);
        QCOMPARE(dlg->slider(AppearanceDialog::SeparatorLength)->value(), 70);
        // Shown means drawn: out-of-range settings become the slider's value.
        QCOMPARE(s.pairedBarMaxWidth, 200);
        QCOMPARE(s.linePictureHeight, 13);
        QCOMPARE(s.barInsetPercent, 40);

        const int before = display->redraws;
        // Moving a slider writes its setting at once.
        dlg->slider(AppearanceDialog::VerticalWidth)->setValue(640);
        QCOMPARE(s.pairedBarMaxWidth, 640);
        // One Right key is one step, so 12 becomes 13.
        QTest::keyClick(dlg->slider(AppearanceDialog::SeparatorHeight), Qt::Key_Right);
        QCOMPARE(s.separatorHeight, 13);
        // Each change asks for at least one redraw, two changes in all.
        QVERIFY(display->redraws >= before + 2);

        QTest::mouseClick(dlg->checkBox(AppearanceDialog::LineMode), Qt::LeftButton);
        // The line box sets only the line flag; the bar flag stays 0.
        QCOMPARE(s.useCommonLine, 1);
        QCOMPARE(s.useCommonBar, 0);
        dlg->checkBox(AppearanceDialog::SeparatorMode)->click();
        QCOMPARE(s.useCommonSeparator, 1);
        // The radio sets the random scope only; both paragraph indices keep their marker 4.
        dlg->selectRadio(1)->click();
        QCOMPARE(s.randomLineScope, 1);
        // The radio re-picks nothing now.
        QCOMPARE(paragraph()->linePictureIndex, 4);
        QCOMPARE(paragraph()->separatorIndex, 4);
    }

    void closingButtonsAndAlternation()
    {
        ScriptedColourPicker picker;
        context->colours.bg = 0x00FFFFFF;
        context->colours.text = 0;
        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);

        // The first click gets a colour and the second gets no answer, as if the picker were
        // cancelled.
        picker.answers = {0x00332211, std::nullopt};
        dlg->backgroundButton()->click();
        QCOMPARE(picker.shown.back(), 0x00FFFFFF); // the picker shows the current colour
        QCOMPARE(context->colours.bg, 0x00332211);
        QCOMPARE(dlg->backgroundButton()->colour(), 0x00332211);
        dlg->textButton()->click(); // cancelled: nothing
        QCOMPARE(context->colours.text, 0);

        // "交替配色": the button colours and alternation on, dialog hidden.
        context->colours.bg = 5;
        dlg->alternateButton()->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(context->colours.alternate, 1);
        QCOMPARE(context->colours.bg, 0x00332211);

        // "整体配色" alone leaves alternation on and changes no colour.
        QCOMPARE(openColourDialog(view.get(), *controller, *context), dlg);
        dlg->wholeButton()->click();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(context->colours.alternate, 1);
        // The dialog's copies take the buttons' colours, while alternation stays on.
        QCOMPARE(dlg->copies().bg, 0x00332211);

        // Picking a colour turns it off again.
        openColourDialog(view.get(), *controller, *context);
        picker.answers = {0x00010203};
        // Picking any colour switches alternation off.
        dlg->textButton()->click();
        QCOMPARE(context->colours.alternate, 0);
        QCOMPARE(context->colours.text, 0x00010203);

        // Esc and the close box act as "交替配色".
        QTest::keyClick(dlg, Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(context->colours.alternate, 1);
        context->colours.alternate = 0;
        openColourDialog(view.get(), *controller, *context);
        // Closing the window does the same as Escape.
        dlg->close();
        QVERIFY(!dlg->isVisible());
        QCOMPARE(context->colours.alternate, 1);
        QCOMPARE(context->colours.text, 0x00010203);
    }

    void laterOpeningsKeepControlsAndRefreshCopies()
    {
        context->settings.separatorOverhangPercent = 30;
        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);
        // Setting the slider writes 55 at once, and 整体配色 copies it.
        dlg->slider(AppearanceDialog::SeparatorLength)->setValue(55);
        dlg->wholeButton()->click();
        QCOMPARE(dlg->copies().separatorOverhangPercent, 55);
        // The settings are changed outside the dialog before it opens again.
        context->settings.separatorOverhangPercent = 10;
        context->settings.linePictureHeight = 9;
        context->colours.text = 77;
        QCOMPARE(openColourDialog(view.get(), *controller, *context), dlg);
        // The copies are refreshed from the context on each opening.
        QCOMPARE(dlg->copies().text, 77);
        QCOMPARE(dlg->slider(AppearanceDialog::SeparatorLength)->value(), 55);
        // Shown again, the sliders write the positions they kept.
        QCOMPARE(context->settings.separatorOverhangPercent, 55);
        QCOMPARE(context->settings.linePictureHeight, 3);
    }

    void schemesChooseSaveAndReplace()
    {
        RecordingMessages messages;
        ScriptedModals modals;
        ColourSchemes& state = context->colours;
        state.schemes = {{"夜间", 0x00202020, 0x00C0C0C0}, {"Beige", 0x00DCF5F5, 0}};
        state.alternate = 1;
        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);
        // The list holds the schemes' names in the order shown here, not in the order they are
        // stored, and no entry is current until one is picked.
        QCOMPARE(items(dlg->schemeList()), QStringList({"Beige", "夜间"}));
        QCOMPARE(dlg->schemeList()->currentIndex(), -1);

        const int before = display->redraws;
        choose(dlg->schemeList(), "夜间");
        // Picking a scheme sets both colours, turns alternation off, updates the buttons and the
        // copies, and asks for one redraw.
        QCOMPARE(state.bg, 0x00202020);
        QCOMPARE(state.text, 0x00C0C0C0);
        QCOMPARE(state.alternate, 0);
        QCOMPARE(dlg->backgroundButton()->colour(), 0x00202020);
        QCOMPARE(dlg->copies().text, 0x00C0C0C0);
        QCOMPARE(display->redraws, before + 1);

        // A name whose scheme is gone changes only the flag, with no redraw.
        state.schemes.erase(state.schemes.begin());
        state.alternate = 1;
        // With the scheme gone, picking its name only turns alternation off; the colours stay and
        // no redraw is asked for.
        choose(dlg->schemeList(), "夜间");
        QCOMPARE(state.alternate, 0);
        QCOMPARE(display->redraws, before + 1);

        // Builds a modal step that types a name into the scheme name dialog; any other dialog gets
        // false.
        auto name = [](const QString& n) {
            return [n](QDialog& d) {
                auto* ask = qobject_cast<SchemeNameDialog*>(&d);
                if (!ask)
                    return false;
                ask->nameEdit()->setText(n);
                return true;
            };
        };
        state.bg = 0x00112233;
        state.text = 0x00445566;
        // Three saves: a name holding markup characters, an empty name and a cancelled dialog;
        // only the first adds a scheme.
        modals.steps = {name("<晨&\"光\">"), name(""), [](QDialog&) {
                            return false;
                        }};
        dlg->saveSchemeButton()->click();
        dlg->saveSchemeButton()->click(); // empty name
        dlg->saveSchemeButton()->click(); // "取消"
        QCOMPARE(modals.runs, 3);
        QCOMPARE(state.schemes.size(), size_t(2));
        QCOMPARE(state.schemes.back().Name, QStringLiteral("<晨&\"光\">"));
        QCOMPARE(state.schemes.back().Bg, 0x00112233);
        // The list keeps 夜间 after its scheme was erased, so it shows one more entry than there are
        // schemes.
        QCOMPARE(items(dlg->schemeList()), QStringList({"<晨&\"光\">", "Beige", "夜间"}));
        QVERIFY(messages.texts.isEmpty());

        // An existing name asks first; No leaves everything, Yes replaces.
        state.bg = 0x00999999;
        // The first repeat of a name is answered No, the second Yes.
        messages.answers = {MessageAnswer::No, MessageAnswer::Yes};
        modals.steps = {name("Beige"), name("Beige"), name("beige")};
        dlg->saveSchemeButton()->click();
        QCOMPARE(messages.texts, QStringList({"有重名配色方案，是否将其替换"}));
        // No left the old colour in place.
        QCOMPARE(state.schemes[0].Bg, 0x00DCF5F5);
        dlg->saveSchemeButton()->click();
        // Yes replaced the colour and added no scheme.
        QCOMPARE(state.schemes[0].Bg, 0x00999999);
        QCOMPARE(state.schemes.size(), size_t(2));
        // Names match case-sensitively, so "beige" asks nothing and adds a third scheme, and the
        // list grows to 4.
        dlg->saveSchemeButton()->click(); // differs in case only: a new scheme
        QCOMPARE(messages.texts.size(), 2);
        QCOMPARE(state.schemes.size(), size_t(3));
        QCOMPARE(dlg->schemeList()->count(), 4);

        // The schemes reach Color.xml and come back whole.
        QDir().mkpath(context->appDir() + "control");
        QVERIFY(saveColourSchemes(context->appDir(), state));
        ColourSchemes loaded;
        loadColourSchemes(context->appDir(), loaded);
        // The names come back in the stored order, and the one with <, & and quotes comes back
        // unchanged.
        QCOMPARE(loaded.schemes.size(), size_t(3));
        QCOMPARE(loaded.schemes[1].Name, QStringLiteral("<晨&\"光\">"));
        QCOMPARE(loaded.schemes[2].Name, QStringLiteral("beige"));
    }

    void randomColoursFollowTheSecond()
    {
        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);
        qint64 now = 1'800'000'000;
        // The dialog reads time from this clock, so each test picks the second the random colours
        // follow.
        dlg->setClock([&now] { return now; });
        context->colours.alternate = 1;
        const AppearanceDialog::Copies copies = dlg->copies();
        dlg->randomButton()->click();
        const int bg = context->colours.bg, text = context->colours.text;
        // Random colours turn alternation off, update the buttons and leave the copies as they
        // were.
        QCOMPARE(context->colours.alternate, 0);
        QCOMPARE(dlg->backgroundButton()->colour(), bg);
        QCOMPARE(dlg->textButton()->colour(), text);
        QCOMPARE(dlg->copies().bg, copies.bg);
        // The same clock second gives the same pair.
        dlg->randomButton()->click(); // the same second: the same pair
        QCOMPARE(context->colours.bg, bg);
        // Across 200 seconds, no byte of bg or text is ever 0xFF.
        for (now = 0; now < 200; ++now) {
            dlg->randomButton()->click();
            for (int c : {context->colours.bg, context->colours.text})
                for (int shift : {0, 8, 16})
                    QVERIFY(((c >> shift) & 0xFF) != 0xFF);
        }
        // Moving the clock gives a different background.
        QVERIFY(context->colours.bg != bg);
    }

    void pictureFoldersFillSelectAndRebuild()
    {
        ScriptedFolderBrowser browser;
        const QString bgBase = pictureBaseFolder(context->appDir(), PictureKind::Background);
        const QString barBase = pictureBaseFolder(context->appDir(), PictureKind::Bar);
        const QString lineBase = pictureBaseFolder(context->appDir(), PictureKind::Line);
        writePicture(bgBase + "/山水/a.jpg", Qt::red);
        writePicture(bgBase + "/花鸟/b.jpg", Qt::green);
        writePicture(barBase + "/对称/L/l.bmp", Qt::blue);
        writePicture(barBase + "/对称/x.bmp", Qt::blue);
        writePicture(lineBase + "/细线/1.bmp", Qt::black);
        context->settings.backgroundFolder = bgBase + "/花鸟";
        // A bar folder outside the bar base matches no list entry.
        context->settings.barFolder = "/somewhere/else";

        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);
        QComboBox* bgList = dlg->pictureList(PictureKind::Background);
        // The list is 无, each subfolder of the base, then 自定义, and the current entry follows the
        // saved folder.
        QCOMPARE(items(bgList), QStringList({"无", "山水", "花鸟", "自定义"}));
        QCOMPARE(bgList->currentText(), QStringLiteral("花鸟"));
        QCOMPARE(dlg->pictureList(PictureKind::Bar)->currentIndex(), -1);
        QCOMPARE(items(dlg->pictureList(PictureKind::Line)), QStringList({"无", "细线", "自定义"}));

        choose(bgList, "山水");
        QCOMPARE(context->settings.backgroundFolder, bgBase + "/山水");
        // One picture in 山水 gives count 1, index 0, and that picture as the background.
        QCOMPARE(context->settings.backgroundCount, 1);
        QCOMPARE(context->settings.backgroundIndex, 0);
        QCOMPARE(background(), bgBase + "/山水/a.jpg");

        choose(bgList, "无");
        // 无 clears the count and the background.
        QCOMPARE(context->settings.backgroundCount, 0);
        QCOMPARE(background(), QString());

        // "自定义": cancelled changes nothing and the list shows "无" again.
        choose(bgList, "自定义");
        QCOMPARE(browser.calls, 1);
        QCOMPARE(bgList->currentText(), QStringLiteral("无"));
        QCOMPARE(context->settings.backgroundFolder, bgBase + "/无");
        const QString mine = dir->path() + "/mine";
        writePicture(mine + "/p.JPG", Qt::gray);
        writePicture(mine + "/q.bmp", Qt::yellow);
        // Three pictures with different suffixes; the catalog checked below takes only q.bmp from
        // them.
        writePicture(mine + "/r.png", Qt::gray);
        browser.answers = {mine};
        choose(bgList, "自定义");
        QCOMPARE(context->settings.backgroundFolder, mine);
        QCOMPARE(context->catalogs.entries(PictureKind::Background), QStringList({"q.bmp"}));
        QCOMPARE(background(), mine + "/q.bmp");

        choose(dlg->pictureList(PictureKind::Bar), "对称");
        // For 对称 the catalog lists l.bmp from its L subfolder, not x.bmp from the folder's top.
        QCOMPARE(context->catalogs.entries(PictureKind::Bar), QStringList({"l.bmp"}));
        // Choosing a bar folder sets the paragraph's bar index to -1, and a line folder does the
        // same for its index.
        QCOMPARE(paragraph()->barIndex, -1);
        choose(dlg->pictureList(PictureKind::Line), "细线");
        QCOMPARE(context->catalogs.size(PictureKind::Line), 1);
        QCOMPARE(paragraph()->linePictureIndex, -1);
        paragraph()->linePictureIndex = 4;
        // 无 on the line list also resets a hand-set index to -1.
        choose(dlg->pictureList(PictureKind::Line), "无");
        QCOMPARE(context->catalogs.size(PictureKind::Line), 0);
        QCOMPARE(paragraph()->linePictureIndex, -1);
    }

    void paintedPageShowsTheNewBackground()
    {
        // The page as the view paints it, after each change of the dialog.
        QImage surface(200, 120, QImage::Format_RGB32);
        page().newEmptyPage();
        // Every redraw repaints the surface, filled magenta first, so a pixel the painter skipped
        // would show.
        display->onRedraw = [&] {
            surface.fill(Qt::magenta);
            QPainter p(&surface);
            PaintRequest request;
            request.surface = surface.size();
            request.backgroundPicture = background();
            controller->painter().paintPage(p, page(), request);
        };
        ScriptedColourPicker picker;
        ScriptedFolderBrowser browser;
        AppearanceDialog* dlg = openColourDialog(view.get(), *controller, *context);

        picker.answers = {0x00336699}; // red 0x99, green 0x66, blue 0x33
        dlg->backgroundButton()->click();
        // A pixel near the edge shows the picked background colour.
        QCOMPARE(surface.pixel(5, 100), qRgb(0x99, 0x66, 0x33));

        const QString pictures = dir->path() + "/pics";
        writePicture(pictures + "/sky.bmp", QColor(10, 200, 30));
        browser.answers = {pictures};
        choose(dlg->pictureList(PictureKind::Background), "自定义");
        // The centre pixel shows the picture's colour once the custom folder's picture is chosen.
        QCOMPARE(surface.pixel(100, 60), qRgb(10, 200, 30));

        choose(dlg->pictureList(PictureKind::Background), "无");
        // Dropping the picture brings back the plain colour.
        QCOMPARE(surface.pixel(100, 60), qRgb(0x99, 0x66, 0x33));
    }

    void pageViewRepaintsInTheNewColour()
    {
        // A real PageView, so the colour must reach its own viewport through its own repaint.
        PageView pageView(*context);
        pageView.resize(600, 400);
        pageView.show();
        pageView.initialUpdate();
        ScriptedColourPicker picker;
        picker.answers = {0x00336699};
        // The dialog's parent here is the page view, not the fixture's widget.
        AppearanceDialog* dlg = openColourDialog(&pageView, pageView.controller(), *context);
        dlg->backgroundButton()->click();
        const QImage shot = pageView.viewport()->grab().toImage();
        // A grab of the viewport shows the new background after the pick.
        QCOMPARE(shot.pixel(30, 300), qRgb(0x99, 0x66, 0x33));
    }

private:
    // Members are destroyed in reverse order, so the controller goes first and the folder last.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ReaderContext> context;
    std::unique_ptr<QWidget> view;
    std::unique_ptr<RecordingDisplay> display;
    std::unique_ptr<PageController> controller;
};

QTEST_MAIN(ColourDialogTest)
#include "colour_dialog.moc"
