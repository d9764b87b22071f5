// 净化 in the reader's window: the tree menu's "净化本书" shows the preview,
// the reader unticks a line and a rule with the keys, the open page follows
// its file, and "撤销净化" gives every page back byte for byte. The import
// dialog's options: 导入后净化, and runs of empty lines as one paragraph
// break. Every message goes to the recording sink; the preview is the real
// dialog, shown without a modal loop.

#include "frame/ChapterSwitcher.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "library/BookCleanup.h"
#include "library/LibraryListing.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "library/TxtImporter.h"
#include "library/widgets/CleanPreviewDialog.h"
#include "library/widgets/ImportNovelDialog.h"
#include "library/widgets/QtFileChooser.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/BooksBeforeStart.h"
#include "support/ReaderWindow.h"
#include "support/RecordingMessages.h"

#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <functional>
#include <map>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;
using lumora::test::showReaderWindow;

namespace {

QString chapter(int n, const QString& junk)
{
    QString text = QStringLiteral("第%1章 标题\n").arg(n);
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("　　第%1章的第%2段正文，写得不长也不短。\n").arg(n).arg(i + 1);
    return text + junk;
}

std::map<QString, QByteArray> filesBelow(const QString& folder)
{
    // Maps each file's path to its bytes; a file that cannot be read maps to empty bytes.
    std::map<QString, QByteArray> out;
    // Hidden files and subfolders are included, so nothing under the book escapes the before and
    // after comparison.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[path] = readWholeFile(path).value_or(QByteArray());
    }
    return out;
}

// The reader at the preview: the real dialog, shown and driven with keys;
// `script` presses them. Answers whether "净化" was pressed.
struct KeyboardChooser : CleanupChooser {
    // When no script is set, the dialog is left open, and choose returns false.
    std::function<void(CleanPreviewDialog&)> script;
    // Counts previews shown; 0 proves the window never asked the reader.
    int shown = 0;
    QStringList rows; // the change list as the reader saw it

    // Shows the preview without a modal loop and returns true only when the script closed it
    // accepted. It returns false if the dialog never becomes active, stays open, or was rejected
    // with Escape.
    bool choose(CleanPreview& preview, const CleanRules& rules) override
    {
        ++shown;
        CleanPreviewDialog dialog(preview, rules);
        dialog.show();
        dialog.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog))
            return false;
        // The rows are read before the script runs, so they show the change list as it first
        // appeared, each as "chapter|line|text".
        for (int i = 0; i < dialog.changesList()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = dialog.changesList()->topLevelItem(i);
            rows << row->text(0) + u'|' + row->text(1) + u'|' + row->text(2);
        }
        if (script)
            script(dialog);
        if (dialog.isVisible() || dialog.result() != QDialog::Accepted)
            return false;
        // Only an accepted dialog copies the reader's unticked lines and rules back into the
        // preview before the clean runs.
        dialog.applyChoices(preview);
        return true;
    }
};

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    // Keys go to whichever widget has focus, as a real keyboard would send them; the test fails if
    // none has focus.
    QWidget* focus = QApplication::focusWidget();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

struct ScriptedFiles : FileChooser {
    QStringList files;
    // Returns the listed files for the txt chooser and no folder, so the import dialog gets
    // exactly these files.
    QStringList chooseTxtFiles() override { return files; }
    QString chooseFolder() override { return {}; }
};

} // namespace

class CleanWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<MainWindow> frame_;
    RecordingMessages messages_;
    KeyboardChooser chooser_;

    QString root() const { return dir_->filePath(libraryFolderName()); }
    LibraryTreeModel& library() const { return frame_->library(); }
    ChapterSwitcher& chapters() const { return frame_->chapters(); }

    void makeFrame()
    {
        frame_ = showReaderWindow(*context_);
        QVERIFY(QTest::qWaitForWindowExposed(frame_.get()));
        // The chooser is handed over after the window is built, so every 净化 request reaches
        // KeyboardChooser.
        frame_->libraryCommands()->setCleanupChooser(&chooser_);
    }

    // A book imported before the window starts, as lumora-import would.
    void importBook(const QString& name, const QString& text)
    {
        QCOMPARE(test::importBooksBeforeStart(root(), {{name, text}}), ImportStatus::Imported);
    }

    LibraryItem* book(const QString& name) const
    {
        return LibraryTreeModel::findChildIgnoringCase(library().root(), name);
    }

    void runMenu(const QString& text)
    {
        QAction* found = nullptr;
        for (QAction* a : frame_->libraryCommands()->menu()->actions()) {
            if (a->text() == text)
                found = a;
        }
        QVERIFY2(found, qUtf8Printable(text));
        found->trigger();
    }

    QString pageAt(const QString& relative) const
    {
        const Result<QString> text = readPageText(root() + u'/' + relative);
        // QVERIFY returns from the function it stands in, and pageAt returns a QString, so the
        // check sits in a lambda that returns void.
        [&] {
            QVERIFY2(text, qUtf8Printable(relative));
        }();
        return text.value_or(QString());
    }

private Q_SLOTS:
    void init()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        messages_.texts.clear();
        messages_.answers.clear();
        // Clears the script, the shown count and the recorded rows left from the last test.
        chooser_ = {};
    }
    void cleanup()
    {
        frame_.reset();
        context_.reset();
        dir_.reset();
    }

    void cleanBookWithPreviewThenUndoByteForByte()
    {
        // Each chapter ends with one junk line that some rule can match: a page-turn note, a plea
        // for votes and tickets, a scanner credit.
        importBook(QStringLiteral("夜雨"), chapter(1, QStringLiteral("（本章未完，请翻页）\n")) +
                                               chapter(2, QStringLiteral("求月票！求推荐！\n")) +
                                               chapter(3, QStringLiteral("本章未完，请翻页\n")) +
                                               chapter(4, QStringLiteral("亦凡图书馆扫校\n")));
        const QString bookPath = root() + QStringLiteral("/夜雨");
        // Snapshot of every file under the book, taken before the window starts and before any
        // clean.
        const std::map<QString, QByteArray> before = filesBelow(bookPath);
        makeFrame();
        // Chapter 3 is open; the reader selects the book and asks for 净化.
        LibraryItem* bookItem = book(QStringLiteral("夜雨"));
        QVERIFY(bookItem);
        library().expandLibraryItem(bookItem);
        // Selecting chapter 3 opens it; the book is selected next for the menu, while the open
        // page stays chapter 3.
        library().selectItem(bookItem->child(2));
        const QString open = chapters().currentFilePath();
        QVERIFY(open.endsWith(QStringLiteral("0003_第3章 标题.xml")));
        library().selectItem(bookItem);

        // Keys: the second line (chapter 2's plea) unticked, then the rule of
        // the scanner credit; Return presses 净化.
        chooser_.script = [](CleanPreviewDialog& dialog) {
            QCOMPARE(QApplication::focusWidget(), dialog.changesList());
            press(Qt::Key_Down);
            press(Qt::Key_Space);
            QCOMPARE(dialog.summaryLabel()->text(), QStringLiteral("共 4 处，勾选了 3 处"));
            press(Qt::Key_Tab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), dialog.rulesList());
            // Rules in the file's order: 章末提示, 求月票, 扫校.
            press(Qt::Key_Down);
            press(Qt::Key_Down);
            press(Qt::Key_Down);
            QVERIFY(dialog.rulesList()->currentItem()->text(0).startsWith(QStringLiteral("扫校")));
            press(Qt::Key_Space);
            QCOMPARE(dialog.summaryLabel()->text(), QStringLiteral("共 4 处，勾选了 2 处"));
            // Return closes the dialog accepted, so choose returns true.
            press(Qt::Key_Return);
        };
        runMenu(QStringLiteral("净化本书"));
        QCOMPARE(chooser_.shown, 1);
        QCOMPARE(chooser_.rows.size(), 4);
        QCOMPARE(chooser_.rows[0], QStringLiteral("第1章 标题|402|整行：（本章未完，请翻页）"));
        QVERIFY(chooser_.rows[1].startsWith(QStringLiteral("第2章 标题|402|")));

        QCOMPARE(messages_.texts.size(), 1);
        // Only chapters 1 and 3 lose their page-turn note; chapter 2's plea and chapter 4's credit
        // stay, as the expected page texts confirm.
        QVERIFY2(messages_.texts[0].startsWith(QStringLiteral("净化完成：改了 2 页中的 2 行")),
                 qUtf8Printable(messages_.texts[0]));
        QVERIFY(!pageAt(QStringLiteral("夜雨/0001_第1章 标题.xml"))
                     .contains(QStringLiteral("本章未完")));
        QVERIFY(
            pageAt(QStringLiteral("夜雨/0002_第2章 标题.xml")).contains(QStringLiteral("求月票")));
        QVERIFY(!pageAt(QStringLiteral("夜雨/0003_第3章 标题.xml"))
                     .contains(QStringLiteral("本章未完")));
        QVERIFY(
            pageAt(QStringLiteral("夜雨/0004_第4章 标题.xml")).contains(QStringLiteral("扫校")));
        // The open page shows its file as it is now.
        QCOMPARE(chapters().currentFilePath(), open);
        // The open page is reloaded from its cleaned file, not left showing the text from before.
        QCOMPARE(pageModelText(frame_->pageView()->controller().page()),
                 pageAt(QStringLiteral("夜雨/0003_第3章 标题.xml")));

        messages_.texts.clear();
        runMenu(QStringLiteral("撤销净化"));
        QCOMPARE(messages_.texts, QStringList{QStringLiteral("撤销净化：恢复了 2 页")});
        // The undo restores every byte under the book, so the snapshots are equal.
        QCOMPARE(filesBelow(bookPath), before);
        QCOMPARE(pageModelText(frame_->pageView()->controller().page()),
                 pageAt(QStringLiteral("夜雨/0003_第3章 标题.xml")));

        // Nothing left to undo; a cancelled preview changes nothing.
        messages_.texts.clear();
        runMenu(QStringLiteral("撤销净化"));
        // Only one clean was recorded and it is already undone, so a second undo reports that no
        // record is left.
        QCOMPARE(messages_.texts, QStringList{noRecordMessage()});
        chooser_.script = [](CleanPreviewDialog&) {
            // Escape rejects the preview, so choose returns false and no file changes, though
            // shown still counts this second preview.
            press(Qt::Key_Escape);
        };
        runMenu(QStringLiteral("净化本书"));
        QCOMPARE(chooser_.shown, 2);
        QCOMPARE(filesBelow(bookPath), before);
    }

    void theRootIsNoBook()
    {
        makeFrame();
        library().selectItem(library().root());
        runMenu(QStringLiteral("净化本书"));
        // The library root is not a book: the reader is told so and the preview never opens.
        QCOMPARE(messages_.texts, QStringList{BookCleaner::notABookMessage()});
        QCOMPARE(chooser_.shown, 0);
    }

    void importDialogFoldsEmptyLinesAndCleansWhenAsked()
    {
        makeFrame();
        // A title and blank lines first; each chapter then ends with two blank lines, a plea and
        // three more blank lines.
        QString text = QStringLiteral("书名\n\n\n");
        for (int n = 1; n <= 3; ++n)
            text += chapter(n, QStringLiteral("\n\n求月票！\n\n\n"));
        const QString txt = dir_->filePath(QStringLiteral("灯市.txt"));
        QVERIFY(writeFileAtomically(txt, text.toUtf8()));
        ScriptedFiles files;
        files.files = {txt};
        frame_->libraryCommands()->setFileChooser(&files);
        library().selectItem(library().root());
        runMenu(QStringLiteral("导入小说"));
        ImportNovelDialog* dlg = frame_->libraryCommands()->importDialog();
        // Folding empty lines starts on for a new context, and cleaning after import starts off.
        QVERIFY(dlg->foldBlankLinesBox()->isChecked()); // on for a new reader
        QVERIFY(!dlg->cleanBox()->isChecked());
        dlg->cleanBox()->setChecked(true);
        QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
        QTest::mouseClick(dlg->importButton(), Qt::LeftButton);

        // Cleaning was asked for in the dialog, so it runs without showing the preview.
        QCOMPARE(chooser_.shown, 0); // no preview: the reader asked for it
        QVERIFY2(messages_.texts.contains(
                     QStringLiteral("导入后净化：1 本书中删去了 3 行。用“撤销净化”可以原样恢复。")),
                 qUtf8Printable(messages_.texts.join(u'\n')));
        const QString first = pageAt(QStringLiteral("灯市/0001_第1章 标题.xml"));
        // With folding on, no run of blank lines survives as an empty line in the page text.
        QVERIFY(!first.contains(QStringLiteral("\n\n")));
        QVERIFY(!first.contains(QStringLiteral("求月票")));
        // The book gets a clean-up record, so 撤销净化 can undo this clean.
        QVERIFY(hasCleanupRecord(root() + QStringLiteral("/灯市")));

        // The option is kept in the settings; off, empty lines stay.
        dlg->foldBlankLinesBox()->setChecked(false);
        // The box writes the setting as soon as it changes, before any import.
        QVERIFY(!context_->settings.foldBlankLines);
        dlg->cleanBox()->setChecked(false);
        library().selectItem(library().root());
        runMenu(QStringLiteral("导入小说"));
        QTest::mouseClick(dlg->browseButton(), Qt::LeftButton);
        QTest::mouseClick(dlg->importButton(), Qt::LeftButton);
        // The second import of the same file lands in "灯市 (2)" beside the first book.
        const QString kept = pageAt(QStringLiteral("灯市 (2)/0001_第1章 标题.xml"));
        // With folding off and no clean, the blank lines around the plea stay as written.
        QVERIFY2(kept.contains(QStringLiteral("\n\n求月票！\n\n")), qUtf8Printable(kept.right(40)));
    }
};

QTEST_MAIN(CleanWindowTest)
#include "clean_window_test.moc"
