// Merging chapters into the one before and splitting a chapter at a line, on
// small generated books: the book's text stays byte for byte, paragraphs keep
// their styles, the other names stay, and refusals change no file.
#include "LibraryFixture.h"
#include "library/ChapterCheck.h"
#include "library/ChapterEdits.h"
#include "library/LibraryListing.h"
#include "library/PageText.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "support/RecordingMessages.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include <gtest/gtest.h>

using namespace lumora;
using test::RecordingMessages;

namespace {

// Converts UTF-8 literals in the source into QString.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// A page as the importer makes it: the text typed into an empty page.
void writePage(const QString& path, const QString& text)
{
    // The page is written through PageModel, so the file on disk has the same form as an imported
    // page. The ASSERT returns only from this helper.
    QDir().mkpath(QFileInfo(path).path());
    PageModel page;
    page.newEmptyPage();
    page.insertText(text);
    ASSERT_TRUE(writePageFile(page, QFileInfo(path).path(), path)) << path.toStdString();
}

QString pageText(const QString& path)
{
    // An unreadable page records a failed expectation and counts as empty text.
    const auto text = readPageText(path);
    EXPECT_TRUE(text) << path.toStdString();
    return text.value_or(QString());
}

// Every page of the book in tree order, joined.
QString bookText(const QString& book)
{
    // The tests compare this string before and after an edit, to show that no character of the
    // book moved, appeared or was lost.
    QString all;
    for (const PageFileInfo& p : pagesBelow(book))
        all += pageText(p.path);
    return all;
}

QStringList names(const QString& folder)
{
    QStringList out;
    for (const LibraryEntry& e : listLibraryFolder(folder))
        out << e.name;
    return out;
}

std::vector<QString> chapterNames(const QString& book)
{
    std::vector<QString> out;
    // A book that listBookChapters cannot list gives an empty vector, not a failure.
    for (const ChapterEntry& c : listBookChapters(book).value_or(std::vector<ChapterEntry>{}))
        out.push_back(c.name);
    return out;
}

// Hash of every file below a folder, with its relative path.
QByteArray folderDigest(const QString& folder)
{
    // Entries are taken in name order, so the digest does not depend on the order the disk lists
    // them in. Each name is hashed before its content, so a rename changes the digest as a content
    // change would.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QStringList files =
        QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& f : files) {
        hash.addData(f.toUtf8());
        const QString path = folder + u'/' + f;
        if (QFileInfo(path).isDir()) {
            // A subfolder adds the digest of everything below it, so the whole tree counts.
            hash.addData(folderDigest(path));
            continue;
        }
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    }
    return hash.result();
}

QString chapter(const char* heading, int lines)
{
    // A heading line, then numbered body paragraphs, each ending in CRLF. The tests strip '\r'
    // before comparing with page text read back.
    QString text = u(heading) + u("\r\n");
    for (int i = 0; i < lines; ++i)
        text += u("　　正文第%1段，说的是%2。\r\n").arg(i + 1).arg(u(heading));
    return text;
}

struct Book {
    QTemporaryDir dir;
    // dir is declared first, so it exists when path is built. The temporary folder and the whole
    // book go away when the Book is destroyed.
    QString path = dir.path() + u("/书");

    void page(const QString& name, const QString& text) { writePage(path + u'/' + name, text); }
    // A chapter stored as a folder of parts.
    void parts(const QString& name, const QStringList& texts)
    {
        // Part files sit inside the chapter folder and are named after it, such as name_0001.xml,
        // numbered from one.
        for (int i = 0; i < texts.size(); ++i)
            writePage(path + u'/' + name + u'/' + name + QString::asprintf("_%04d.xml", i + 1),
                      texts[i]);
    }
};

// Styles a paragraph and a character of a page file, so that a test can see
// them survive.
void styleParagraph(const QString& path, int paragraph, const QString& font, int16_t frameStyle)
{
    PageModel page;
    ASSERT_TRUE(readPageFile(page, path));
    // Walks to the paragraph by index, starting from the first paragraph of the body at index 0.
    Chunk* p = page.body()->firstChild;
    for (int i = 0; i < paragraph; ++i)
        p = p->following();
    p->fontName = font;
    p->indent = 2;
    // The frame style goes on the cell just before the last one of the paragraph's first block.
    // lookOf reads the same cell, so the two helpers must agree on it.
    PageModel::firstBlock(p)->lastCell->prev->frameStyle = frameStyle;
    ASSERT_TRUE(writePageFile(page, QFileInfo(path).path(), path));
}

struct ParagraphLook {
    QString text;
    QString font;
    int indent = 0;
    int frameStyle = 0;
};

ParagraphLook lookOf(const QString& path, const QString& startsWith)
{
    PageModel page;
    EXPECT_TRUE(readPageFile(page, path));
    // Returns the first paragraph whose text starts with the prefix. If none matches, it returns a
    // default ParagraphLook with empty text and zero values.
    for (Chunk* p = page.body()->firstChild; p; p = p->following()) {
        const QString text = PageModel::paragraphText(p);
        if (!text.startsWith(startsWith))
            continue;
        return {text, p->fontName.value_or(QString()), p->indent,
                PageModel::firstBlock(p)->lastCell->prev->frameStyle};
    }
    return {};
}

} // namespace

TEST(ChapterEdits, SplitPageNamesSortBetweenTheirNeighbours)
{
    struct Case {
        const char* entry;
        const char* next;
        const char* heading;
        const char* name; // "" when no name fits
    };
    // A new name keeps the entry's number and adds a letter that sorts after the entry and before
    // next. For example, 0012 gives 0012b, 0012b gives 0012c, and when next is 0012b, 0012ab is
    // used. A '/' in the heading becomes '／'. Names with no number, or with no letter that fits
    // between, give an empty name.
    const Case cases[] = {
        {"0012_第十二章 雪.xml", "0013_第十四章.xml", "第十三章 风", "0012b_第十三章 风.xml"},
        {"0012_第十二章 雪.xml", "", "第十三章", "0012b_第十三章.xml"},
        {"0012b_第十三章.xml", "0013_第十四章.xml", "第十三章半", "0012c_第十三章半.xml"},
        {"0012_第十二章 雪.xml", "0012b_第十四章.xml", "第十三章", "0012ab_第十三章.xml"},
        {"0012z_x.xml", "0013_y.xml", "第九章", "0012zb_第九章.xml"},
        {"0012_第十二章 雪", "0013_第十四章", "第十三章", "0012b_第十三章.xml"}, // a folder
        {"00012.xml", "00013.xml", "第十三章", "00012b_第十三章.xml"},
        {"0012_a.xml", "0013_b.xml", "卷/一", "0012b_卷／一.xml"},
        {"序.xml", "0001_第一章.xml", "第零章", ""},
        {"0012_a.xml", "0012a_b.xml", "第十三章", ""}, // no letters sort between
        {"0012_b.xml", "0012_c.xml", "第十三章", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(splitPageName(u(c.entry), u(c.next), u(c.heading)), u(c.name)) << c.entry;
}

TEST(ChapterEdits, MergingAFalseHeadingJoinsItsTextAndKeepsStyles)
{
    RecordingMessages messages;
    Book b;
    b.page(u("0001_第一回.xml"), chapter("第一回", 3));
    b.page(u("0002_第二回.xml"), chapter("第二回", 3));
    b.page(u("0003_第三十八回 重阳.xml"), chapter("第三十八回 重阳", 2));
    b.page(u("0004_第三回.xml"), chapter("第三回", 3));
    styleParagraph(b.path + u("/0003_第三十八回 重阳.xml"), 1, u("楷体"), 3);
    const QString before = bookText(b.path);

    // The last two arguments are entry indices into the chapter list. Entries 2 to 2 join entry 1,
    // the 第二回 page, which r.page names.
    const ChapterEditResult r = mergeChapters(b.path, chapterNames(b.path), 2, 2);

    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.removed, QStringList{u("0003_第三十八回 重阳.xml")});
    EXPECT_EQ(r.page, b.path + u("/0002_第二回.xml"));
    EXPECT_EQ(bookText(b.path), before);
    EXPECT_EQ(names(b.path),
              (QStringList{u("0001_第一回.xml"), u("0002_第二回.xml"), u("0004_第三回.xml")}));
    EXPECT_EQ(pageText(r.page),
              chapter("第二回", 3).remove(u'\r') + chapter("第三十八回 重阳", 2).remove(u'\r'));
    // The styled paragraph 1 of the removed page must keep its font, indent and frame style on the
    // page that received it.
    const ParagraphLook look = lookOf(r.page, u("\n　　正文第1段，说的是第三十八回"));
    EXPECT_EQ(look.font, u("楷体"));
    EXPECT_EQ(look.indent, 2);
    EXPECT_EQ(look.frameStyle, 3);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

TEST(ChapterEdits, MergingRunsAndSplitFoldersKeepTheTextInOrder)
{
    RecordingMessages messages;
    Book b;
    // A contents run: 0001 and 0002 hold only headings that come back.
    b.page(u("0001_第一章.xml"), u("第一章\r\n"));
    b.page(u("0002_第二章.xml"), u("第二章\r\n"));
    b.page(u("0003_第三章.xml"), u("第三章\r\n"));
    b.page(u("0004_第一章.xml"), chapter("第一章", 5));
    b.parts(u("0005_第二章"), {chapter("第二章", 4), u("　　后半段。\r\n")});
    b.page(u("0006_第三章.xml"), chapter("第三章", 5));
    const QString before = bookText(b.path);

    // Entries 1 to 3, the two other contents pages and the real first chapter, join the first
    // contents page.
    ChapterEditResult r = mergeChapters(b.path, chapterNames(b.path), 1, 3);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.removed,
              (QStringList{u("0002_第二章.xml"), u("0003_第三章.xml"), u("0004_第一章.xml")}));
    EXPECT_EQ(bookText(b.path), before);

    // A split chapter joins as its parts, in order.
    r = mergeChapters(b.path, chapterNames(b.path), 1, 1);
    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.removed, QStringList{u("0005_第二章")});
    EXPECT_FALSE(QFileInfo::exists(b.path + u("/0005_第二章")));
    EXPECT_EQ(bookText(b.path), before);
    EXPECT_EQ(names(b.path), (QStringList{u("0001_第一章.xml"), u("0006_第三章.xml")}));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

TEST(ChapterEdits, MergingIntoASplitChapterFillsItsLastPart)
{
    RecordingMessages messages;
    Book b;
    b.parts(u("0001_第一章"), {chapter("第一章", 4), u("　　后半段。\r\n")});
    b.page(u("0002_第一章 续.xml"), chapter("第一章 续", 2));
    const QString before = bookText(b.path);

    // The receiving chapter is a folder, so the merged text goes into its last part and not into
    // the first.
    const ChapterEditResult r = mergeChapters(b.path, chapterNames(b.path), 1, 1);

    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.page, b.path + u("/0001_第一章/0001_第一章_0002.xml"));
    EXPECT_EQ(bookText(b.path), before);
    EXPECT_EQ(names(b.path), QStringList{u("0001_第一章")});
}

TEST(ChapterEdits, SplittingAtAHeadingLineMakesTheChapterThatWasMissed)
{
    RecordingMessages messages;
    Book b;
    const QString swallowed = chapter("第十二章 雪", 3) + chapter("第十三章 风", 3);
    b.page(u("0012_第十二章 雪.xml"), swallowed);
    b.page(u("0013_第十四章 雨.xml"), chapter("第十四章 雨", 3));
    styleParagraph(b.path + u("/0012_第十二章 雪.xml"), 4, u("黑体"), 5);
    const QString before = bookText(b.path);

    // Paragraph 4 is "\n第十三章 风".
    const ChapterEditResult r = splitChapter(b.path, u("0012_第十二章 雪.xml"), QString(), 4);

    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.newEntry, u("0012b_第十三章 风.xml"));
    EXPECT_EQ(names(b.path), (QStringList{u("0012_第十二章 雪.xml"), u("0012b_第十三章 风.xml"),
                                          u("0013_第十四章 雨.xml")}));
    EXPECT_EQ(bookText(b.path), before);
    // Cut where the import would have cut: the new page begins with its
    // heading, the line feed before it ends the chapter before.
    EXPECT_EQ(pageText(r.page), chapter("第十三章 风", 3).remove(u'\r'));
    EXPECT_EQ(lookOf(r.page, u("第十三章")).font, u("黑体"));
    EXPECT_EQ(lookOf(r.page, u("第十三章")).frameStyle, 5);
    // With the missed chapter restored, the book must give no findings.
    EXPECT_TRUE(checkChapters(*listBookChapters(b.path)).empty());

    // Merging it back gives the page it was, paragraph for paragraph.
    PageModel original, tail;
    ASSERT_TRUE(readPageFile(original, b.path + u("/0012_第十二章 雪.xml")));
    ASSERT_TRUE(readPageFile(tail, r.page));
    // Both counts are taken before the merge, from the kept page and from the split-off page.
    const int kept = paragraphCount(original);
    const int splitOff = paragraphCount(tail);
    ASSERT_TRUE(mergeChapters(b.path, chapterNames(b.path), 1, 1).done);
    PageModel joined;
    ASSERT_TRUE(readPageFile(joined, b.path + u("/0012_第十二章 雪.xml")));
    EXPECT_EQ(pageModelText(joined), QString(swallowed).remove(u'\r'));
    // The join adds no paragraph break of its own. The kept page's last paragraph and the tail's
    // first become one, so the count is one less than the two added together.
    EXPECT_EQ(paragraphCount(joined), kept - 1 + splitOff);
    EXPECT_EQ(lookOf(b.path + u("/0012_第十二章 雪.xml"), u("\n第十三章")).font, u("黑体"));
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

TEST(ChapterEdits, SplittingASplitChapterTakesItsLaterParts)
{
    RecordingMessages messages;
    Book b;
    b.parts(u("0003_第三章"),
            {chapter("第三章", 3), chapter("第四章", 2), u("　　第四章的后半段。\r\n")});
    b.page(u("0005_第五章.xml"), chapter("第五章", 2));
    const QString before = bookText(b.path);

    // The heading begins the second part.
    const ChapterEditResult r =
        splitChapter(b.path, u("0003_第三章"), u("0003_第三章_0002.xml"), 0);

    ASSERT_TRUE(r.done);
    EXPECT_EQ(r.newEntry, u("0003b_第四章.xml"));
    // The parts from the cut onward move into the new page and are listed as removed. The folder
    // keeps only its first part.
    EXPECT_EQ(r.removed, (QStringList{u("0003_第三章_0002.xml"), u("0003_第三章_0003.xml")}));
    EXPECT_EQ(names(b.path + u("/0003_第三章")), QStringList{u("0003_第三章_0001.xml")});
    EXPECT_EQ(bookText(b.path), before);
    EXPECT_EQ(pageText(r.page),
              QString(chapter("第四章", 2) + u("　　第四章的后半段。\r\n")).remove(u'\r'));
}

TEST(ChapterEdits, RefusedEditsChangeNoFile)
{
    Book b;
    // chapter("第一章", 2) gives paragraphs 0 to 2, and the extra CRLF makes paragraph 3 blank.
    b.page(u("0001_第一章.xml"), chapter("第一章", 2) + u("\r\n") + chapter("第二章", 1));
    b.page(u("0002_第三章.xml"), chapter("第三章", 2));
    b.page(u("序.xml"), chapter("序", 2));
    // A damaged page: its file cut in the middle.
    const QString damaged = b.path + u("/0003_第四章.xml");
    writePage(damaged, chapter("第四章", 40));
    QFile f(damaged);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting the file to half its size leaves a page that cannot be read whole.
    f.resize(f.size() / 2);
    f.close();
    // Taken after the damage, so every refused edit must leave the folder exactly as it was here.
    const QByteArray digest = folderDigest(b.path);

    struct Case {
        const char* what;
        std::function<ChapterEditResult()> edit;
        QString message;
    };
    const std::vector<Case> cases = {
        {"at the start", [&] { return splitChapter(b.path, u("0001_第一章.xml"), {}, 0); },
         splitAtStartMessage()},
        {"a blank line", [&] { return splitChapter(b.path, u("0001_第一章.xml"), {}, 3); },
         splitBlankLineMessage()},
        {"no caret", [&] { return splitChapter(b.path, u("0001_第一章.xml"), {}, -1); },
         splitNoLineMessage()},
        {"no number", [&] { return splitChapter(b.path, u("序.xml"), {}, 1); },
         splitNoNameMessage()},
        {"a damaged page", [&] { return mergeChapters(b.path, chapterNames(b.path), 2, 2); },
         damagedForEditMessage(damaged)},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so one edit's messages cannot pass into the next check.
        RecordingMessages messages;
        const ChapterEditResult result = c.edit();
        EXPECT_FALSE(result.done) << c.what;
        EXPECT_EQ(result.failure, c.message) << c.what;
        // The edit says nothing itself: the window tells the reader.
        EXPECT_TRUE(messages.texts.isEmpty()) << c.what;
        EXPECT_EQ(folderDigest(b.path), digest) << c.what;
    }
}
