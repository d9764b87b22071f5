// The preset dialog, driven offscreen over a real page view: validation
// messages in field order, the four values written on "确定", re-flow on a
// new text size, the font list, and the page-width buttons.

#include "appearance/widgets/TextPresetDialog.h"
#include "page/Command.h"
#include "page/TextPosition.h"
#include "page/widgets/PageView.h"
#include "platform/IniFile.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;
using namespace lumora::test;

namespace {

// qFatal ends the whole test run here, because every scripted step below reads fields through the
// preset dialog's own accessors and cannot go on with any other dialog.
TextPresetDialog* preset(QDialog& d)
{
    auto* dlg = qobject_cast<TextPresetDialog*>(&d);
    if (!dlg)
        qFatal("not the preset dialog");
    return dlg;
}

// Sets only the three numeric fields, in the dialog's field order; the keyword field keeps its
// text, so a caller that wants it changed clears it separately.
void setFields(TextPresetDialog* dlg, const QString& size, const QString& row, const QString& pram)
{
    dlg->textSizeEdit()->setText(size);
    dlg->rowSpacingEdit()->setText(row);
    dlg->paraSpacingEdit()->setText(pram);
}

// Walks each paragraph chunk under the page body and counts every child chunk of it as one line,
// so re-laying the same text at a larger size makes this number grow.
int lineCount(const PageModel& page)
{
    int n = 0;
    for (Chunk* p = page.body()->firstChild; p; p = p->following())
        for (Chunk* l = p->firstChild; l; l = l->following())
            ++n;
    return n;
}

// Counts the paints of the widgets it watches.
class PaintCounter : public QObject {
public:
    int count = 0;
    // Returning false lets every event, paints included, reach the watched widget unchanged; the
    // filter only counts.
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

// init builds a fresh temporary folder, context and shown view before each test, so settings
// written by one test never reach the next.
class PresetDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        context = std::make_unique<ReaderContext>(dir->path());
        // Made before the view exists, so writes below the application folder find the folder in
        // place.
        QDir().mkpath(context->appDir() + "control");
        view = std::make_unique<PageView>(*context);
        // 1200 pixels wide leaves the width test room to widen the page by 50 and still stay below
        // the client width.
        view->resize(1200, 700);
        view->show();
        view->initialUpdate();
        // The dialog shows this keyword at open, which the first test expects in the fourth field.
        keyword = "回";
        view->viewport()->installEventFilter(&paints);
    }
    // Only the view is dropped here: it was built over the context, so it has to go before init
    // replaces the context and folder.
    void cleanup() { view.reset(); }

    void refusesBadFieldsInOrderThenWritesTheFourValues()
    {
        RecordingMessages messages;
        ScriptedModals modals;
        PageModel& page = view->controller().page();
        page.newEmptyPage();
        page.insertText(QString(40, QChar(0x4E00)));
        // Taken before the dialog runs, so the re-flow and the caret's position can be compared
        // afterwards.
        const int linesBefore = lineCount(page);
        const TextPos caretBefore = positionOf(page, page.caret());
        QStringList shownAtOpen;

        // A single step answers the one dialog run; it returns false, which cancels, if the wrong
        // dialog came up, and the checks after the run then fail.
        modals.steps = {[&](QDialog& d) {
            TextPresetDialog* dlg = preset(d);
            if (dlg->windowTitle() != QStringLiteral("预设置"))
                return false;
            shownAtOpen << dlg->textSizeEdit()->text() << dlg->rowSpacingEdit()->text()
                        << dlg->paraSpacingEdit()->text() << dlg->keywordEdit()->text();
            struct Try {
                const char *size, *row, *pram, *message;
            };
            // Only the first bad field in field order is reported: {"21","x","500"} gets the 22 to
            // 100 message because size is checked before the row; {"100","7.5","-3"} gets the
            // integer message for the row; and {"100","100","-1"} reaches the paragraph field,
            // whose 0 to 100 message is the one recorded.
            const Try tries[] = {
                {"21", "x", "500", "请输入 22 到 100 之间的整数。"},
                {"101", "0", "0", "请输入 22 到 100 之间的整数。"},
                {"abc", "0", "0", "请输入一个整数。"},
                {"100", "7.5", "-3", "请输入一个整数。"},
                {"100", "101", "0", "请输入 0 到 100 之间的整数。"},
                {"100", "100", "-1", "请输入 0 到 100 之间的整数。"},
            };
            for (const Try& t : tries) {
                setFields(dlg, t.size, t.row, t.pram);
                // accept runs the validation, which records one message for each refused try; with
                // six tries, six messages are expected after the run.
                dlg->accept();
                if (messages.texts.isEmpty() || messages.texts.back() != t.message)
                    return false;
                // After a refusal the dialog must stay open, not reach the Accepted result.
                if (dlg->result() == QDialog::Accepted)
                    return false;
            }
            // Nothing was stored while a field was refused.
            if (QFile::exists(settingsFilePath(context->appDir())))
                return false;
            // Spaces around the size are accepted and stored as 60; row 100 and paragraph 0 sit on
            // the ends of the 0 to 100 range and pass.
            setFields(dlg, " 60 ", "100", "0");
            dlg->keywordEdit()->clear();
            return true;
        }};
        // Pending paints from showing the view are handled first and the count is then zeroed, so
        // only paints after the dialog's change are counted.
        QCoreApplication::processEvents();
        paints.count = 0;
        // Blocks until the scripted step has answered the dialog; the checks below read what it
        // stored.
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QCOMPARE(shownAtOpen, QStringList({"28", "0", "0", "回"}));
        QCOMPARE(messages.texts.size(), 6);
        QCOMPARE(modals.runs, 1);

        QCOMPARE(page.textSize(), 60);
        QCOMPARE(page.rowSpacing(), 100);
        QCOMPARE(page.paraSpacing(), 0);
        QCOMPARE(context->titleKeyword, QString()); // an empty keyword replaces the old one
        const IniFile ini = IniFile::load(settingsFilePath(context->appDir()));
        QCOMPARE(ini.value(u"Size", u"TextSize", "?"), QStringLiteral("60"));
        QCOMPARE(ini.value(u"Distance", u"Row", "?"), QStringLiteral("100"));
        QCOMPARE(ini.value(u"Distance", u"Pram", "?"), QStringLiteral("0"));
        // With the font list untouched, no FontName key is written.
        QVERIFY(!ini.value(u"FontName", u"FontName").has_value()); // no font was chosen
        // The larger size re-flowed the page; the caret keeps its character.
        QVERIFY(lineCount(page) > linesBefore);
        QCOMPARE(positionOf(page, page.caret()), caretBefore);
        // The repaint comes through the event loop, so the count is polled rather than read once.
        QTRY_VERIFY(paints.count >= 1);
    }

    void fontListShowsChineseFacesAndTheCurrentFont()
    {
        ScriptedModals modals;
        PageModel& page = view->controller().page();
        // A face the font database does not have, so the list has to keep the current name even
        // though it is not installed.
        page.setViewFontName("No Such Face 123");
        QString firstFace;
        QStringList problems;
        bool defaultShown = false;
        const auto selected = [&](QDialog& d) {
            return preset(d)->fontList()->currentText();
        };
        // One step for each of the four runPresetDialog calls below, used in order.
        modals.steps = {
            [&](QDialog& d) {
                QComboBox* fonts = preset(d)->fontList();
                // "默认", the current face (not installed, kept), the faces.
                if (fonts->count() < 3 || fonts->itemText(0) != QStringLiteral("默认") ||
                    fonts->currentIndex() != 1 || selected(d) != "No Such Face 123")
                    return false;
                // Problems are collected rather than ending the step, so every bad entry shows in
                // the one compare after the run.
                for (int i = 0; i < fonts->count(); ++i) {
                    const QString name = fonts->itemText(i);
                    const QVariant face = fonts->itemData(i, Qt::FontRole);
                    if (!face.isValid())
                        problems << name + ": no sample face";
                    // The first two entries are the default entry and the current face, not
                    // database faces, so only the entries from index 2 on must support Chinese and
                    // draw their sample in their own family.
                    if (i < 2)
                        continue;
                    const auto systems = QFontDatabase::writingSystems(name);
                    if (!systems.contains(QFontDatabase::SimplifiedChinese) &&
                        !systems.contains(QFontDatabase::TraditionalChinese))
                        problems << name + ": no Chinese";
                    else if (face.value<QFont>().families().value(0) != name)
                        problems << name + ": sample in another face";
                }
                firstFace = fonts->itemText(2);
                // Accepting with the font untouched keeps the current name, both in the page and
                // in the settings file.
                return true;
            },
            [&](QDialog& d) {
                QComboBox* fonts = preset(d)->fontList();
                fonts->setCurrentIndex(fonts->findText(firstFace));
                return true;
            },
            [&](QDialog& d) {
                if (selected(d) != firstFace)
                    return false;
                // Choosing index 0 stores the text 默认 in the file but leaves the page's font name
                // empty.
                preset(d)->fontList()->setCurrentIndex(0);
                return true;
            },
            [&](QDialog& d) {
                defaultShown = selected(d) == QStringLiteral("默认");
                // Cancels; this step only records which entry was preselected.
                return false;
            },
        };
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QCOMPARE(problems, QStringList());
        QCOMPARE(page.viewFontName(), QStringLiteral("No Such Face 123"));
        const QString file = settingsFilePath(context->appDir());
        QCOMPARE(readProfileString(file, u"FontName", u"FontName", "?"),
                 QStringLiteral("No Such Face 123"));
        QVERIFY(!firstFace.isEmpty());
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QCOMPARE(page.viewFontName(), firstFace);
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QCOMPARE(page.viewFontName(), QString()); // the default font
        QCOMPARE(readProfileString(file, u"FontName", u"FontName", "?"), QStringLiteral("默认"));
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QVERIFY(defaultShown); // the default font is the current one
    }

    void widthButtonsActAtOnceAndSurviveCancel()
    {
        ScriptedModals modals;
        PageModel& page = view->controller().page();
        page.newEmptyPage();
        page.insertText(QString(60, QChar(0x4E00)));
        const int start = page.pageWidth();
        // Precondition: there is room for one 50-pixel widening below the client width.
        QVERIFY(start + 50 < view->controller().geometry().clientWidth);
        int seenInside = 0;
        modals.steps = {[&](QDialog& d) {
            TextPresetDialog* dlg = preset(d);
            // The width changes at once, while the dialog is still open.
            dlg->widerButton()->click();
            seenInside = page.pageWidth();
            return false; // "取消"
        }};
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QCOMPARE(seenInside, start + 50);
        // The width stays in the page and in the settings after the cancel, yet no settings file
        // is written.
        QCOMPARE(page.pageWidth(), start + 50);
        QCOMPARE(context->settings.pageWidth, start + 50);
        QVERIFY(!QFile::exists(settingsFilePath(context->appDir())));

        // Narrowing stops above 400 pixels, widening below the client width.
        modals.steps = {[&](QDialog& d) {
            // Forty clicks are enough to reach the limit, so the check below only bounds the final
            // width: above 400 and at most 450.
            for (int i = 0; i < 40; ++i)
                preset(d)->narrowerButton()->click();
            return false;
        }};
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QVERIFY(page.pageWidth() > 400 && page.pageWidth() <= 450);
        modals.steps = {[&](QDialog& d) {
            for (int i = 0; i < 40; ++i)
                preset(d)->widerButton()->click();
            return false;
        }};
        // Widening ends below the client width but within 50 pixels of it.
        runPresetDialog(view.get(), view->controller(), *context, keyword);
        QVERIFY(page.pageWidth() < view->controller().geometry().clientWidth);
        QVERIFY(page.pageWidth() + 50 >= view->controller().geometry().clientWidth);
    }

private:
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<ReaderContext> context;
    std::unique_ptr<PageView> view;
    QString keyword;
    // A member, so the filter object outlives each view that has it installed; cleanup destroys
    // the view first.
    PaintCounter paints;
};

// Creates the application and runs each private slot as a test, with init before and cleanup after
// it.
QTEST_MAIN(PresetDialogTest)
#include "preset_dialog.moc"
