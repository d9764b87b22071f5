// The font settings dialog, driven offscreen: the caret's paragraph, a
// selection over several paragraphs, the height bounds and the font list.

#include "appearance/widgets/ParagraphFontDialog.h"
#include "page/Layout.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/ReadingFonts.h"
#include "settings/ReaderContext.h"
#include "support/RecordingDisplay.h"
#include "support/RecordingMessages.h"
#include "support/ScriptedDialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace lumora;
using namespace lumora::test;

namespace {

// Casts the dialog handed to a scripted step. If a step is given any other dialog, qFatal ends the
// whole test run, because such a step would otherwise read and set fields that do not exist.
ParagraphFontDialog* sizeDialog(QDialog& d)
{
    auto* dlg = qobject_cast<ParagraphFontDialog*>(&d);
    if (!dlg)
        qFatal("not the font dialog");
    return dlg;
}

// Collects the body's top-level chunks in document order by following each one to the next. The
// pointers are only good while the page is not rebuilt, so init gathers them again after every
// layout.
std::vector<Chunk*> paragraphs(const PageModel& page)
{
    std::vector<Chunk*> out;
    for (Chunk* p = page.body()->firstChild; p; p = p->following())
        out.push_back(p);
    return out;
}

} // namespace

class FontDialogTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test. The page is cleared and given fixed sizes so that layout is the same
    // each time, and the redraw count goes back to zero so each test counts only its own redraws.
    void init()
    {
        page.clearPage();
        page.setTextSize(22);
        page.setPageWidth(1000);
        page.setBodyWidth(1300);
        page.newEmptyPage();
        page.insertText(QStringLiteral("第一段\n第二段\n第三段\n第四段"));
        layoutPage(page);
        paras = paragraphs(page);
        // The four newline-separated lines must give exactly four paragraphs, because the tests
        // index paras[0] to paras[3] without checking.
        QCOMPARE(paras.size(), size_t(4));
        display.redraws = 0;
        controller.setDisplay(&display);
    }

    // A caret on a paragraph chunk itself, or on no chunk at all, gives one message each time and
    // never opens the modal.
    void caretOutsideCharacterBlockIsRefused()
    {
        RecordingMessages messages;
        ScriptedModals modals;
        page.setCurrent(paras[0]); // a paragraph, not a character block
        runFontDialog(&parent, controller);
        QCOMPARE(messages.texts, QStringList({"请选择字符数据块！"}));
        QCOMPARE(modals.runs, 0);
        // With a null current chunk, a second message is added and the modal still does not run.
        page.setCurrent(nullptr);
        runFontDialog(&parent, controller);
        QCOMPARE(messages.texts.size(), 2);
        QCOMPARE(modals.runs, 0);
    }

    // The three runFontDialog calls below use the three steps in order, one step per run. A step
    // that returns true accepts the dialog and one that returns false cancels it.
    void heightBoundsAndDefaultFontForTheCaretParagraph()
    {
        RecordingMessages messages;
        ScriptedModals modals;
        // Paragraph 1 gets a height and a face that is not installed, so the dialog must show
        // values that are not in its normal lists.
        paras[1]->size = 40;
        paras[1]->fontName = QStringLiteral("No Such Face 123");
        page.setCurrent(paras[1]->firstChild);
        page.setCaret(page.current()->firstCell);
        // The view font is 宋体, so the "默认" entry's sample is drawn in whatever family ReadingFonts
        // resolves 宋体 to.
        page.setViewFontName(QStringLiteral("宋体"));
        QStringList shown;
        QString defaultSample;
        modals.steps = {
            [&](QDialog& d) {
                ParagraphFontDialog* dlg = sizeDialog(d);
                shown << dlg->windowTitle() << dlg->heightEdit()->text()
                      << QString::number(dlg->fontList()->currentIndex())
                      << dlg->fontList()->currentText() << dlg->fontList()->itemText(0);
                // "默认" is the page's font here: shown in the face 宋体 reads in.
                defaultSample =
                    dlg->fontList()->itemData(0, Qt::FontRole).value<QFont>().families().value(0);
                // "0" and "1001" fall outside 1 to 1000 and give the range message. "", "1e3" and
                // "九" are not integers and give the integer message. If any of them were accepted,
                // the step cancels, and the later size check then fails.
                for (const char* bad : {"0", "1001", "", "1e3", "九"}) {
                    dlg->heightEdit()->setText(bad);
                    dlg->accept();
                    if (dlg->result() == QDialog::Accepted)
                        return false;
                }
                // 1000 is the upper bound and is accepted. The current font entry, the uninstalled
                // face, is left as it was.
                dlg->heightEdit()->setText("1000");
                return true; // the face no longer installed stays
            },
            [&](QDialog& d) {
                ParagraphFontDialog* dlg = sizeDialog(d);
                // The lower bound 1 is accepted, and index 0 ("默认") clears the paragraph's own
                // face.
                dlg->heightEdit()->setText("1");
                dlg->fontList()->setCurrentIndex(0); // "默认"
                return true;
            },
            [&](QDialog& d) {
                // This run is cancelled, so 500 is never applied and no redraw is recorded.
                sizeDialog(d)->heightEdit()->setText("500");
                return false; // "取消"
            },
        };
        runFontDialog(&parent, controller);
        // The current index is 1 because "默认" sits at index 0 and the caret paragraph's
        // uninstalled face is inserted after it.
        QCOMPARE(shown, QStringList({"字体设置", "40", "1", "No Such Face 123", "默认"}));
        QCOMPARE(defaultSample, ReadingFonts::system().resolve(QStringLiteral("宋体")).family);
        QCOMPARE(messages.texts,
                 QStringList({"请输入 1 到 1000 之间的整数。", "请输入 1 到 1000 之间的整数。",
                              "请输入一个整数。", "请输入一个整数。", "请输入一个整数。"}));
        QCOMPARE(paras[1]->size, 1000);
        // The height is copied down to the paragraph's first line chunk as well as being set on
        // the paragraph.
        QCOMPARE(paras[1]->firstChild->size, 1000);
        QCOMPARE(paras[1]->fontName.value_or("<none>"), QStringLiteral("No Such Face 123"));
        QCOMPARE(display.redraws, 1);

        runFontDialog(&parent, controller);
        QCOMPARE(paras[1]->size, 1);
        QVERIFY(!paras[1]->fontName.has_value());
        // Paragraphs 0 and 2 were never touched, so they still have the same size as each other.
        QCOMPARE(paras[0]->size, paras[2]->size);

        runFontDialog(&parent, controller);
        QCOMPARE(paras[1]->size, 1);
        // Two accepted runs give two redraws. The cancelled third run adds none and leaves the
        // height at 1.
        QCOMPARE(display.redraws, 2);
    }

    void selectionChangesEveryParagraphItTouches()
    {
        ScriptedModals modals;
        paras[3]->size = 33;
        paras[3]->fontName = QStringLiteral("Face Of Caret");
        // From the middle of the first paragraph to the middle of the third.
        for (Chunk* line : {paras[0]->firstChild, paras[1]->firstChild, paras[2]->firstChild})
            for (CharCell* c = line->firstCell; c; c = c->next) {
                // The first cell of paragraph 0 and the end-of-line cell of paragraph 2 are
                // skipped. The selection therefore starts and ends inside paragraphs, yet it still
                // touches three of them.
                if ((line == paras[0]->firstChild && c == line->firstCell) ||
                    (line == paras[2]->firstChild && c->isEndOfLine()))
                    continue;
                page.select(c);
            }
        // The dialog fills its fields from the caret's paragraph (height 33, its face). Its
        // changes still go to the selected paragraphs only.
        page.setCurrent(paras[3]->firstChild); // the caret lies outside the selection
        QString face;
        QString shownHeight;
        modals.steps = {[&](QDialog& d) {
            ParagraphFontDialog* dlg = sizeDialog(d);
            shownHeight = dlg->heightEdit()->text();
            // "默认", the caret paragraph's face (not installed), installed faces
            const int last = dlg->fontList()->count() - 1;
            // The list holds "默认", then the caret's uninstalled face, then the installed faces. A
            // last index below 2 means no face is installed, so the step cancels and the check
            // that face is not empty fails.
            if (last < 2 || dlg->fontList()->currentText() != QStringLiteral("Face Of Caret"))
                return false;
            face = dlg->fontList()->itemText(last);
            dlg->fontList()->setCurrentIndex(last);
            dlg->heightEdit()->setText("48");
            return true;
        }};
        runFontDialog(&parent, controller);
        QCOMPARE(shownHeight, QStringLiteral("33"));
        QVERIFY(!face.isEmpty());
        // Each of the three selected paragraphs gets height 48 and the last listed face.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(paras[i]->size, 48);
            QCOMPARE(paras[i]->fontName.value_or(""), face);
        }
        // The caret paragraph lies outside the selection and keeps its own height and face.
        QCOMPARE(paras[3]->size, 33);
        QCOMPARE(paras[3]->fontName.value_or(""), QStringLiteral("Face Of Caret"));
    }

private:
    // Members are built in the order they are declared. The context must come before the
    // controller that takes it, and the controller before the page reference taken from it.
    QWidget parent;
    ReaderContext context;
    PageController controller{context};
    PageModel& page = controller.page();
    // Counts the redraws the controller asks for once init has attached it.
    RecordingDisplay display;
    std::vector<Chunk*> paras;
};

QTEST_MAIN(FontDialogTest)
#include "font_dialog.moc"
