// Bookmarks and reading places through the library's edits as the window
// runs them: after a rename, a delete, a merge or a split each still points
// at the same words of the book.
#include "../library/LibraryFixture.h"
#include "frame/ChapterFixer.h"
#include "frame/ChapterSwitcher.h"
#include "frame/LibraryEditor.h"
#include "library/Bookmarks.h"
#include "library/PageText.h"
#include "library/ReadingPlaces.h"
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

// Turns a UTF-8 literal into a QString, so the Chinese names and texts below can be written as
// plain literals.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

QString chapter(const QString& heading, int lines)
{
    QString text = heading + u("\r\n");
    for (int i = 0; i < lines; ++i)
        text += u("　　%1的第%2段正文。\r\n").arg(heading).arg(i + 1);
    return text;
}

// Each test builds one World, whose members are declared so that each is built after what it is
// handed: view before the page reference into it, tree and switcher before fixer and editor.
struct World {
    World()
    {
        page.setBodyWidth(1300);
        // The reading places are the switcher's own store, and both places and bookmarks are
        // registered as followers, so the renames, deletes, merges and splits run through fixer
        // and editor move them too.
        switcher.setReadingPlaces(&places);
        switcher.placeFollowers().add(&places);
        switcher.placeFollowers().add(&marks);
    }
    // Writes a page under the book folder, making any missing folders first; the ASSERT only
    // returns from this helper, so a failed write does not stop the calling test by itself.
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
    QString pathOf(const QString& name) const { return book() + u'/' + name; }
    // A bookmark at the words `words` of a page.
    QUuid markAt(const QString& name, const QString& words)
    {
        // The bookmark's offset is the first match of `words` in the page's text, and its
        // remembered text is `words` itself; a missing match only fails the expectation, and the
        // bookmark is still added at offset -1.
        const QString text = *readPageText(pathOf(name));
        const qsizetype at = text.indexOf(words);
        EXPECT_GE(at, 0) << words.toStdString();
        return marks.add(pathOf(name), at, {}, words);
    }
    // The words a bookmark points at now.
    QString wordsAt(const QUuid& id)
    {
        // Gives "(gone)" once the bookmark was removed and "(no page)" when its page cannot be
        // read; otherwise the slice of the page's current text at the bookmark's offset, as long
        // as its remembered words, so it equals those words only while the bookmark still points
        // at them.
        const Bookmark* m = marks.find(id);
        if (!m)
            return u("(gone)");
        const auto text = readPageText(marks.pagePath(*m));
        return text ? text->mid(m->offset, m->text.size()) : u("(no page)");
    }
    BookCheck check() { return *ChapterFixer::checkBook(book()); }
    // Gives the first finding of `kind`; when there is none it records a failure and gives null,
    // which the callers catch with ASSERT_TRUE.
    const ChapterFinding* finding(const BookCheck& c, FindingKind kind)
    {
        for (const ChapterFinding& f : c.findings) {
            if (f.kind == kind)
                return &f;
        }
        ADD_FAILURE() << "no finding";
        return nullptr;
    }
    void select(const QString& path) { tree.selectItem(fixer.itemOf(path)); }

    RecordingMessages messages;
    LibraryFolder lib;
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    PageModel& page = view.page();
    ChapterSwitcher switcher{tree, view};
    ChapterFixer fixer{tree, switcher};
    LibraryEditor editor{tree, switcher};
    ReadingPlaces places{lib.root(), lib.appDir() + u("control/ReadingPlaces.txt")};
    Bookmarks marks{lib.root(), lib.appDir() + u("control/Bookmarks.txt")};
};

// Chapters 1 to 3 go to 0001 to 0003 and chapters 4 to 6 to 0005 to 0007, since i + (i > 3) skips
// a number; 0004 holds a heading out of order, which the check reports as an Order finding to
// merge into 0003.
TEST(BookmarkFollow, AMergeShiftsTheJoinedPagesBookmarksAndPlace)
{
    World w;
    for (int i = 1; i <= 6; ++i)
        w.writePage(QString::asprintf("%04d_", i + (i > 3)) + u("第%1回.xml").arg(i),
                    chapter(u("第%1回").arg(i), 6));
    const QString joined = u("0004_第三十八回 菊花诗.xml");
    w.writePage(joined, chapter(u("第三十八回 菊花诗"), 3));
    w.tree.loadLibrary(w.lib.root());
    const QUuid inTarget = w.markAt(u("0003_第3回.xml"), u("第3回的第2段"));
    const QUuid inJoined = w.markAt(joined, u("第三十八回 菊花诗的第3段"));
    // This bookmark sits on the joined page's heading line itself, the first words the merge
    // moves.
    const QUuid atJoinedTop = w.markAt(joined, u("第三十八回 菊花诗\n"));
    const QUuid untouched = w.markAt(u("0005_第4回.xml"), u("第4回的第1段"));
    w.places.setPlace(w.pathOf(joined), w.marks.find(inJoined)->offset);

    const BookCheck check = w.check();
    const ChapterFinding* f = w.finding(check, FindingKind::Order);
    ASSERT_TRUE(f);
    ASSERT_TRUE(w.fixer.merge(check, *f));

    ASSERT_FALSE(QFile::exists(w.pathOf(joined)));
    // Every bookmark, moved or not, must still read its own words; one that vanished would read
    // "(gone)" and fail.
    for (const QUuid& id : {inTarget, inJoined, atJoinedTop, untouched})
        EXPECT_EQ(w.wordsAt(id), w.marks.find(id) ? w.marks.find(id)->text : QString());
    EXPECT_EQ(w.marks.find(inJoined)->page, u("书/0003_第3回.xml"));
    EXPECT_TRUE(w.marks.tombstones().empty()); // moved, not deleted
    // The reading place went along into the merged page.
    EXPECT_EQ(w.places.placeOf(w.pathOf(joined)), 0);
    EXPECT_EQ(w.places.placeOf(w.pathOf(u("0003_第3回.xml"))), w.marks.find(inJoined)->offset);
}

TEST(BookmarkFollow, ASplitTakesTheBookmarksPastTheCutToTheNewPage)
{
    World w;
    // Chapter 5 has no file of its own; its heading and paragraphs follow chapter 4's inside 0004,
    // which the check reports as a Gap.
    for (int i = 1; i <= 6; ++i) {
        if (i == 5)
            continue; // swallowed by chapter 4
        QString text = chapter(u("第%1章").arg(i), 8);
        if (i == 4)
            text += chapter(u("第5章 风"), 8);
        w.writePage(QString::asprintf("%04d_", i) + u("第%1章.xml").arg(i), text);
    }
    w.tree.loadLibrary(w.lib.root());
    const QString cut = u("0004_第4章.xml");
    const QUuid before = w.markAt(cut, u("第4章的第8段"));
    const QUuid heading = w.markAt(cut, u("第5章 风\n"));
    const QUuid after = w.markAt(cut, u("第5章 风的第7段"));
    // Selecting the page opens it in the view, so the caret can be put into its paragraphs.
    w.select(w.pathOf(cut));
    Chunk* p = w.page.body()->firstChild;
    // Paragraph 0 is the heading of chapter 4 and 1 to 8 its paragraphs, so nine steps land on the
    // missed heading of chapter 5, where the caret goes.
    for (int i = 0; i < 9; ++i)
        p = p->following();
    w.page.setCurrent(PageModel::firstBlock(p));
    w.page.setCaret(w.page.current()->firstCell);
    const BookCheck check = w.check();
    const ChapterFinding* f = w.finding(check, FindingKind::Gap);
    ASSERT_TRUE(f);

    ASSERT_TRUE(w.fixer.split(check, *f, caretParagraph(w.page).first));

    // Only the bookmark before the cut stays; the two from the heading onward move to the new
    // page, named with the old number plus "b" and the missed heading.
    EXPECT_EQ(w.marks.find(before)->page, u("书/0004_第4章.xml"));
    EXPECT_EQ(w.marks.find(heading)->page, u("书/0004b_第5章 风.xml"));
    EXPECT_EQ(w.marks.find(after)->page, u("书/0004b_第5章 风.xml"));
    for (const QUuid& id : {before, heading, after})
        EXPECT_EQ(w.wordsAt(id), w.marks.find(id)->text);
}

TEST(BookmarkFollow, RenamesCarryAndDeletesBuryThem)
{
    World w;
    w.writePage(u("0001_甲.xml"), chapter(u("甲"), 3));
    w.writePage(u("0002_乙.xml"), chapter(u("乙"), 3));
    w.tree.loadLibrary(w.lib.root());
    const QUuid a = w.markAt(u("0001_甲.xml"), u("甲的第2段"));
    const QUuid b = w.markAt(u("0002_乙.xml"), u("乙的第1段"));
    w.places.setPlace(w.pathOf(u("0002_乙.xml")), 9);

    w.select(w.book());
    // Renaming the book folder rewrites the bookmark's page, which is kept relative to the library
    // root, and carries the place of 9 to the new path.
    ASSERT_EQ(w.editor.applyName(LibraryEditor::Mode::Rename, u("新书")),
              LibraryEditor::Outcome::Done);
    EXPECT_EQ(w.marks.find(a)->page, u("新书/0001_甲.xml"));
    EXPECT_EQ(w.places.placeOf(w.lib.root() + u("/新书/0002_乙.xml")), 9);
    EXPECT_EQ(w.wordsAt(a), u("甲的第2段"));

    w.select(w.lib.root() + u("/新书/0002_乙.xml"));
    // Deleting a page drops its bookmark, keeps one tombstone with that bookmark's id and resets
    // the page's place to 0, while the other page's bookmark stays.
    w.editor.deleteSelected();
    EXPECT_EQ(w.marks.find(b), nullptr);
    ASSERT_EQ(w.marks.tombstones().size(), 1u);
    EXPECT_EQ(w.marks.tombstones()[0].id, b);
    EXPECT_EQ(w.places.placeOf(w.lib.root() + u("/新书/0002_乙.xml")), 0);
    EXPECT_NE(w.marks.find(a), nullptr);
}

} // namespace
