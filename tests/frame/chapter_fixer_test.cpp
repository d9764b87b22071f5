// The chapter check's fixes as the window runs them: after a merge or a
// split the book's text is the same, the tree shows what the disk holds, and
// the open page, its file and the title agree.
#include "../library/LibraryFixture.h"
#include "frame/ChapterFixer.h"
#include "frame/ChapterSwitcher.h"
#include "library/ChapterEdits.h"
#include "library/LibraryListing.h"
#include "library/PageText.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageHistory.h"
#include "page/PageModel.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;
using lumora::test::RecordingMessages;

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese literals below stay readable.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Gives a heading line and `lines` paragraphs, each naming the heading and its number, all ending
// in CRLF; no two paragraphs of a book share their words.
QString chapter(const QString& heading, int lines)
{
    QString text = heading + u("\r\n");
    for (int i = 0; i < lines; ++i)
        text += u("　　%1的第%2段正文。\r\n").arg(heading).arg(i + 1);
    return text;
}

// Has the tree, view, switcher and fixer a window has; members are declared in the order they are
// built from one another, and no bookmarks or places are wired in.
struct World {
    World() { page.setBodyWidth(1300); }
    void writePage(const QString& relative, const QString& text)
    {
        PageModel m;
        m.newEmptyPage();
        m.insertText(text);
        const QString path = book() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writePageFile(m, QFileInfo(path).path(), path));
    }
    QString book() const { return lib.root() + u("/书"); }
    // Joins the text of every page under the book in listing order, expecting each to be readable;
    // comparing it before and after a fix shows that text moved between files but none was lost or
    // changed.
    QString bookText() const
    {
        QString all;
        for (const PageFileInfo& p : pagesBelow(book())) {
            const auto text = readPageText(p.path);
            EXPECT_TRUE(text);
            all += text.value_or(QString());
        }
        return all;
    }
    BookCheck check() { return *ChapterFixer::checkBook(book()); }
    LibraryItem* bookItem() { return fixer.itemOf(book()); }
    // The tree's items of the book, each the name on disk.
    QStringList shown()
    {
        QStringList out;
        LibraryItem* b = bookItem();
        // Stops at once when the book has no item, giving an empty list.
        for (int i = 0; b && i < b->childCount(); ++i)
            out << b->child(i)->name();
        return out;
    }
    QStringList onDisk() const
    {
        QStringList out;
        // The names the folder holds now; the tests compare them with shown() to see that the tree
        // was refreshed after a fix.
        for (const LibraryEntry& e : listLibraryFolder(book()))
            out << e.name;
        return out;
    }
    void open(const QString& name) { tree.selectItem(fixer.itemOf(book() + u'/' + name)); }
    // The open page as the view holds it and as its file holds it.
    void expectOpen(const QString& path)
    {
        // Switcher and view must name the same open file, the page's text must equal what that
        // file holds (so no unsaved edits remain), and the title must end with "------" and the
        // file's name without its last extension, as "0004b_第5章 风" for "0004b_第5章 风.xml".
        EXPECT_EQ(switcher.currentFilePath(), path);
        EXPECT_EQ(view.openPagePath(), path);
        const auto file = readPageText(path);
        ASSERT_TRUE(file);
        EXPECT_EQ(pageModelText(page), *file);
        EXPECT_TRUE(
            switcher.windowTitle().endsWith(u("------") + QFileInfo(path).completeBaseName()))
            << switcher.windowTitle().toStdString();
    }
    const ChapterFinding* finding(const BookCheck& c, FindingKind kind)
    {
        for (const ChapterFinding& f : c.findings) {
            if (f.kind == kind)
                return &f;
        }
        ADD_FAILURE() << "no finding " << findingKindName(kind).toStdString();
        return nullptr;
    }

    RecordingMessages messages;
    LibraryFolder lib;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    PageModel& page = view.page();
    ChapterSwitcher switcher{tree, view};
    ChapterFixer fixer{tree, switcher};
};

} // namespace

// Chapters 4 to 6 are filed one number up, leaving 0004 to a heading out of order; that page is
// opened and typed into, so the merge has unsaved words to keep.
TEST(ChapterFixer, MergingAFalseHeadingThatIsOpenSavesItFirstAndOpensTheMergedPage)
{
    World w;
    for (int i = 1; i <= 6; ++i)
        w.writePage(QString::asprintf("%04d_", i + (i > 3)) + u("第%1回.xml").arg(i),
                    chapter(u("第%1回").arg(i), 6));
    w.writePage(u("0004_第三十八回 菊花诗.xml"), chapter(u("第三十八回 菊花诗"), 2));
    w.tree.loadLibrary(w.lib.root());
    w.open(u("0004_第三十八回 菊花诗.xml"));
    w.view.insertText(u("读者刚打的字"));
    const BookCheck check = w.check();
    const ChapterFinding* f = w.finding(check, FindingKind::Order);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->fix, ChapterFix::MergeIntoPrevious);

    ASSERT_TRUE(w.fixer.merge(check, *f));

    // The merge question is the only message shown, and the typed words turn up in the book, so
    // the open page was saved before its file was joined away.
    EXPECT_EQ(w.messages.texts, QStringList{ChapterFixer::mergeQuestion(check, *f)});
    EXPECT_TRUE(w.bookText().contains(u("读者刚打的字"))); // saved before the merge
    EXPECT_EQ(w.shown(), w.onDisk());
    EXPECT_FALSE(w.onDisk().contains(u("0004_第三十八回 菊花诗.xml")));
    w.expectOpen(w.book() + u("/0003_第3回.xml"));
    EXPECT_TRUE(ChapterFixer::checkBook(w.book())->findings.empty());

    // The old check is out of date now: nothing more is merged.
    w.messages.texts.clear();
    const QString after = w.bookText();
    // Run again with the same check, the merge refuses and says the book changed, so a stale
    // finding never touches the files.
    EXPECT_FALSE(w.fixer.merge(check, *f));
    EXPECT_EQ(w.messages.texts, QStringList{ChapterFixer::bookChangedMessage()});
    EXPECT_EQ(w.bookText(), after);
}

TEST(ChapterFixer, AMergeTheReaderDeclinesChangesNothing)
{
    World w;
    for (int i = 1; i <= 6; ++i)
        w.writePage(QString::asprintf("%04d_", i) + u("第%1章.xml").arg(i == 4 ? 3 : i),
                    chapter(u("第%1章").arg(i), 4));
    w.tree.loadLibrary(w.lib.root());
    w.open(u("0001_第1章.xml"));
    const QStringList before = w.onDisk();
    const BookCheck check = w.check();
    const ChapterFinding* f = w.finding(check, FindingKind::Repeat);
    ASSERT_TRUE(f);
    // The queued No declines the merge question, so the fixer gives false and leaves both the
    // files and the open page as they were.
    w.messages.answers.push_back(MessageAnswer::No);

    EXPECT_FALSE(w.fixer.merge(check, *f));

    EXPECT_EQ(w.onDisk(), before);
    w.expectOpen(w.book() + u("/0001_第1章.xml"));
}

TEST(ChapterFixer, SplittingAtTheCaretFilesTheMissedChapterAfterIt)
{
    World w;
    for (int i = 1; i <= 8; ++i) {
        if (i == 5)
            continue; // swallowed by chapter 4
        QString text = chapter(u("第%1章").arg(i), 8);
        if (i == 4)
            text += chapter(u("第5章 风"), 8);
        w.writePage(QString::asprintf("%04d_", i) + u("第%1章.xml").arg(i), text);
    }
    w.tree.loadLibrary(w.lib.root());
    w.open(u("0002_第2章.xml"));
    const QString before = w.bookText();
    const BookCheck check = w.check();
    const ChapterFinding* found = w.finding(check, FindingKind::Gap);
    ASSERT_TRUE(found);
    // The check found the line itself; the reader's way is taken when it
    // cannot (a heading it does not read), as here.
    ChapterFinding manual = *found;
    // The copy asks for the split at the caret's line, the way taken when the check cannot find
    // the line itself.
    manual.fix = ChapterFix::Split;
    const ChapterFinding* f = &manual;

    // Another chapter is open: the split opens the one it concerns and says
    // how to pick the line.
    EXPECT_FALSE(w.fixer.split(check, *f, 3));
    EXPECT_EQ(w.messages.texts, QStringList{ChapterFixer::pickLineMessage()});
    w.expectOpen(w.book() + u("/0004_第4章.xml"));

    // The caret on the heading that was missed.
    Chunk* p = w.page.body()->firstChild;
    // Heading at 0, eight paragraphs at 1 to 8, so nine steps reach the missed heading; the assert
    // checks the walk landed there.
    for (int i = 0; i < 9; ++i)
        p = p->following();
    ASSERT_TRUE(PageModel::paragraphText(p).startsWith(u("\n第5章")));
    w.page.setCurrent(PageModel::firstBlock(p));
    w.page.setCaret(w.page.current()->firstCell);
    w.messages.texts.clear();

    ASSERT_TRUE(w.fixer.split(check, *f, caretParagraph(w.page).first));

    EXPECT_EQ(w.messages.texts,
              QStringList{ChapterFixer::splitQuestion(u("第5章 风"), u("0004b_第5章 风.xml"))});
    EXPECT_EQ(w.bookText(), before);
    EXPECT_EQ(w.shown(), w.onDisk());
    // The new file lists fifth, after 0001, 0002, 0003 and 0004, since "0004b" sorts right after
    // "0004".
    EXPECT_EQ(w.shown().indexOf(u("0004b_第5章 风.xml")), 4);
    w.expectOpen(w.book() + u("/0004b_第5章 风.xml"));
    EXPECT_TRUE(ChapterFixer::checkBook(w.book())->findings.empty());
}

TEST(ChapterFixer, AHeadingTheCheckFoundIsSplitOffInOneClickSavingTheOpenPageFirst)
{
    World w;
    for (int i = 1; i <= 8; ++i) {
        if (i == 5)
            continue; // its heading, quoted, hides in chapter 4
        QString text = chapter(u("第%1章").arg(i), 8);
        // The missed heading is quoted, so the check finds its line and offers SplitAtLine, which
        // needs no caret; -1 below passes no line.
        if (i == 4)
            text += chapter(u("\"第5章 \"我今异物"), 8);
        w.writePage(QString::asprintf("%04d_", i) + u("第%1章.xml").arg(i), text);
    }
    w.tree.loadLibrary(w.lib.root());
    w.open(u("0004_第4章.xml"));
    w.view.insertText(u("读者刚打的字"));
    const BookCheck check = w.check();
    const ChapterFinding* f = w.finding(check, FindingKind::Gap);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->fix, ChapterFix::SplitAtLine);
    EXPECT_EQ(f->line, u("\"第5章 \"我今异物"));
    EXPECT_TRUE(f->explanation.contains(f->line)) << qPrintable(f->explanation);

    // Declined: nothing changes, the page stays open with what was typed.
    w.messages.answers.push_back(MessageAnswer::No);
    EXPECT_FALSE(w.fixer.split(check, *f, -1));
    EXPECT_TRUE(w.onDisk().contains(u("0004_第4章.xml")));
    // Declined, the book still has its seven files, 0001 to 0004 and 0006 to 0008.
    EXPECT_EQ(w.onDisk().size(), 7);
    w.messages.texts.clear();

    ASSERT_TRUE(w.fixer.split(check, *f, -1));

    // The new file's name keeps the heading's quotes as they are.
    const QString newName = u("0004b_\"第5章 \"我今异物.xml");
    EXPECT_EQ(w.messages.texts, QStringList{ChapterFixer::splitQuestion(f->line, newName)});
    EXPECT_TRUE(w.bookText().contains(u("读者刚打的字"))); // saved before the split
    EXPECT_EQ(w.shown(), w.onDisk());
    EXPECT_EQ(w.shown().indexOf(newName), 4);
    w.expectOpen(w.book() + u'/' + newName);
    EXPECT_TRUE(ChapterFixer::checkBook(w.book())->findings.empty());
}
