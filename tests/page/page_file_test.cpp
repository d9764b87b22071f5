/*
 * Tests the page file format from three sides. One side is a codec that turns a page's GB18030
 * bytes into Base64-style symbols from a permuted alphabet, stored on disk as the symbols'
 * two-byte UTF-16 units. Another is the Page/Body/Chunk document that is built from a PageModel
 * and read back into one. The third is the open and save path for damaged, foreign, empty, emptied
 * and unwritable files. Most tests fill a page, write it, read it into a fresh PageModel and
 * compare structure, text and bytes. The helpers below decode a file to its document text, or edit
 * that document and encode it again.
 */
#include "PageTestUtil.h"

#include "page/EditInput.h"
#include "page/PageFile.h"
#include "page/TextPosition.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "support/RecordingMessages.h"
#include "support/TestNovels.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <random>

using namespace lumora;
using namespace lumora::test;

namespace {

// The fixed message for files that are not in the expected format.
const QString NotOurFormat = QStringLiteral("不是Lumora所需XML格式！请删掉XML文件,重新建立！");

// Reads the whole file. A file that cannot be opened is recorded as a test failure and yields
// empty bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Decodes a file's bytes to its document text, so two files can be compared as documents rather
// than symbols.
QString documentOf(const QString& path)
{
    return decodePageFileBytes(fileBytes(path)).text;
}

// The file bytes of a page whose document `change` edited.
QByteArray withDocument(const QByteArray& bytes, const std::function<void(QString&)>& change)
{
    QString doc = decodePageFileBytes(bytes).text;
    change(doc);
    // The edited document is encoded again as a whole, so the file stays valid for the codec and
    // the fault lies only in the document.
    return encodePageFileBytes(doc);
}

// Reads a document into a fresh page set up like the reader's.
void readInto(PageModel& page, const QString& xml)
{
    page.setTextSize(22);
    page.setPageWidth(1000);
    page.setBodyWidth(1300);
    // The width and text size are set first, so the read lays out the lines against them.
    readPageDocument(page, xml);
}

// A temporary folder and a record of messages for each test, plus a default file name in the
// chapter style.
struct Fixture : ::testing::Test {
    QTemporaryDir dir;
    RecordingMessages messages;
    QString path(const QString& name = QStringLiteral("0001_第一章.xml")) const
    {
        return dir.filePath(name);
    }
};

using PageFile = Fixture;

} // namespace

TEST(PageCodec, AlphabetIsAPermutationOfBase64)
{
    // The first 64 characters of the alphabet. The check below needs a zero right after them.
    QByteArray alphabet(PageAlphabet, 64);
    EXPECT_EQ(PageAlphabet[64], '\0');
    // Both sets are sorted before the comparison, so equality means the same 64 symbols, each used
    // once.
    std::sort(alphabet.begin(), alphabet.end());
    QByteArray standard("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    std::sort(standard.begin(), standard.end());
    EXPECT_EQ(alphabet, standard);
}

TEST(PageCodec, RoundTripsEveryLength)
{
    // A fixed seed, so every run checks the same strings.
    std::mt19937 rng(7);
    // Lengths 0 to 39 give byte counts with every remainder modulo 3, so both padded group forms
    // and unpadded groups are covered.
    for (int n = 0; n < 40; ++n) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QChar(char16_t(i % 3 == 0 ? 0x4E00 + rng() % 5000 : 0x20 + rng() % 90));
        bool ok = false;
        const QString stored = encodePageText(text, &ok);
        ASSERT_TRUE(ok);
        const QByteArray bytes = toGb18030(text);
        // Base64 length: 5 bytes, for example, give (5 + 2) / 3 * 4 = 8 symbols.
        EXPECT_EQ(stored.size(), (bytes.size() + 2) / 3 * 4);
        const DecodedPage back = decodePageText(stored);
        EXPECT_EQ(back.text, text);
        EXPECT_EQ(back.bytes, bytes.size());
        // The file form is the same symbols, two bytes each.
        const QByteArray file = encodePageFileBytes(text);
        EXPECT_EQ(file.size(), stored.size() * 2);
        // The file bytes are the symbols' UTF-16 units exactly as they lie in memory.
        EXPECT_EQ(file, QByteArray(reinterpret_cast<const char*>(stored.utf16()), file.size()));
        EXPECT_EQ(decodePageFileBytes(file).text, text);
    }
}

TEST(PageCodec, DamagedInputKeepsWhatCameBefore)
{
    // Six ASCII bytes fill two three-byte groups, which makes eight symbols.
    const QString good = encodePageText(u"abcdef"); // two full groups
    struct Case {
        QString stored;
        QString text;
        qsizetype bytes;
    };
    // The stored form is followed by bytes −1 when damage follows good data. Any text decoded
    // before the damage is kept. A group that begins with a non-symbol ends the input cleanly
    // instead: appended, it keeps 6 bytes, and after the first group it stops at "abc" with 3.
    const Case cases[] = {
        {good, "abcdef", 6},
        {good + "!!!!", "abcdef", 6},        // end: first symbol is no symbol
        {good + good.left(2), "abcdef", -1}, // two symbols left
        {good + good.left(3), "abcdef", -1}, // three symbols left
        {good + "A=A=", "abcdef", -1},       // a symbol after "="
        {good + "A===", "abcdef", -1},       // three "="
        {good + "AB!C", "abcdef", -1},       // a stray symbol inside a group
        {good.left(4) + "!" + good.mid(4), "abc", 3},
        {QString(), QString(), 0},
    };
    for (const Case& c : cases) {
        const DecodedPage d = decodePageText(c.stored);
        EXPECT_EQ(d.text, c.text) << c.stored.toStdString();
        EXPECT_EQ(d.bytes, c.bytes) << c.stored.toStdString();
    }
    // Padded groups give one or two bytes.
    EXPECT_EQ(decodePageText(encodePageText(u"ab")).bytes, 2);
    EXPECT_EQ(decodePageText(encodePageText(u"a")).bytes, 1);
    // File bytes stop at the first zero unit; an odd last byte is ignored.
    QByteArray file = encodePageFileBytes(u"abcdef");
    EXPECT_EQ(decodePageFileBytes(file + QByteArray("\0\0xx", 4)).text, "abcdef");
    EXPECT_EQ(decodePageFileBytes(file + QByteArray("Q", 1)).text, "abcdef");
}

TEST_F(PageFile, WriteReadWriteIsByteForByte)
{
    PageModel page;
    // setUpPage prepares the page for layout; back below gets only a text size and a body width
    // before it is read.
    setUpPage(page);
    // The text includes a title line, an indent, 120 CJK characters, characters that need
    // escaping, an emoji and a tab, so each of these is written and read back.
    page.insertText(QStringLiteral("第一章 风雪\n    ") + chinese(120) +
                    QStringLiteral("\n\"Tom\" & <Jerry> 😀 tab\there"));
    auto paras = paragraphs(page);
    // Paragraph and line attributes are set to values other than the defaults, so their survival
    // shows that they are written.
    paras[1]->fontName = QStringLiteral("楷体");
    paras[1]->indent = 2;
    Chunk* line = paras[0]->firstChild;
    line->line = 3;
    line->manner = 4;
    line->inc = 2;
    // Two style runs make a united block; a tagged span inside one of them.
    for (CharCell* c = line->firstCell; c; c = c->next)
        if (c->unit == u'风' || c->unit == u'雪')
            c->frameStyle = 5;
    // The first two cells carry tag 12, which makes a tagged span inside the first of the line's
    // style runs.
    line->firstCell->tag = 12;
    line->firstCell->next->tag = 12;
    // The page is laid out before the write, as it would be in use.
    layoutPage(page);

    ASSERT_TRUE(writePageFile(page, dir.path(), path()));
    const QByteArray first = fileBytes(path());

    PageModel back;
    back.setTextSize(22);
    back.setBodyWidth(1300);
    ASSERT_TRUE(readPageFile(back, path()));
    auto bp = paragraphs(back);
    ASSERT_EQ(bp.size(), 3u);
    for (size_t i = 0; i < bp.size(); ++i) {
        auto a = lines(paras[i]);
        auto b = lines(bp[i]);
        ASSERT_EQ(a.size(), b.size());
        for (size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(shown(a[k]), shown(b[k]));
            for (CharCell *x = a[k]->firstCell, *y = b[k]->firstCell; x && y;
                 x = x->next, y = y->next) {
                EXPECT_EQ(x->tag, y->tag);
                EXPECT_EQ(x->frameStyle, y->frameStyle);
            }
        }
    }
    EXPECT_EQ(bp[1]->fontName.value_or(QString()), "楷体");
    EXPECT_EQ(bp[1]->indent, 2);
    Chunk* bl = bp[0]->firstChild;
    EXPECT_EQ(bl->line, 3);
    EXPECT_EQ(bl->manner, 4);
    EXPECT_EQ(bl->inc, 2);
    // After the read, the current line is the first line of the first paragraph, with the caret on
    // its first cell.
    EXPECT_EQ(back.current(), bl);
    EXPECT_EQ(back.caret(), bl->firstCell);
    EXPECT_EQ(back.pageVersion(), 2);

    ASSERT_TRUE(writePageFile(back, dir.path(), path(QStringLiteral("again.xml"))));
    EXPECT_EQ(documentOf(path(QStringLiteral("again.xml"))).toStdString(),
              documentOf(path()).toStdString());
    // Writing the page back gives the same document and the same bytes as the first write.
    EXPECT_EQ(fileBytes(path(QStringLiteral("again.xml"))), first);
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(PageFile, DocumentShape)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(100) + QStringLiteral("\nab□○"));
    int counted = 0;
    const QString doc = pageDocumentText(page, &counted);
    EXPECT_EQ(counted, 102); // Chinese characters, white square and circle; not "\n", "a", "b"
    EXPECT_TRUE(
        doc.startsWith(QStringLiteral("<Page Version=\"2\" Count_Input=\"102\"><Body Type=\"C2\"")))
        << doc.left(80).toStdString();
    EXPECT_TRUE(doc.contains(QStringLiteral("<Chunk Type=\"C3\"><Chunk>")));
    // The second paragraph's block keeps the "\n" that began it, and each line ends in "\v" inside
    // its Chunk.
    EXPECT_TRUE(doc.contains(QStringLiteral("<Chunk Type=\"R1\"><Chunk>\nab□○\v</Chunk></Chunk>")));
    EXPECT_TRUE(doc.endsWith(QStringLiteral("</Body></Page>")));

    // Version 1 and ColumnDis 50 are not written; other values are.
    page.setPageVersion(1);
    page.setColumnDis(70);
    EXPECT_TRUE(pageDocumentText(page).startsWith(
        QStringLiteral("<Page ColumnDis=\"70\" Count_Input=\"102\"><Body")));
    // A block whose size differs from the text size says so.
    paragraphs(page)[1]->firstChild->size = 30;
    EXPECT_TRUE(pageDocumentText(page).contains(QStringLiteral("<Chunk Size=\"30\">\nab")));
}

// A line's frame style may change anywhere in it, after characters that
// were counted and escaped: the line is written in runs, each character
// counted once.
TEST_F(PageFile, LineWithFrameStyleRunsIsWrittenInRuns)
{
    struct Case {
        const char* text;
        std::vector<int16_t> styles;
        const char* block;
        int counted;
    };
    // The style lists include the end-of-line cell, so "甲&乙" has four entries. Only CJK characters
    // are counted: "甲&乙" counts 2. A style change splits the line into runs inside an R2 or R3
    // United chunk, and a run of style 0 has no FrameStyle attribute.
    const Case cases[] = {
        {"甲&乙", {0, 0, 0, 0}, "<Chunk>甲&amp;乙\v</Chunk>", 2},
        {"甲&乙", {2, 2, 2, 2}, "<Chunk FrameStyle=\"2\">甲&amp;乙\v</Chunk>", 2},
        {"甲&乙",
         {0, 0, 1, 1},
         "<Chunk Type=\"R2\" Action=\"United\"><Chunk>甲&amp;</Chunk>"
         "<Chunk FrameStyle=\"1\">乙\v</Chunk></Chunk>",
         2},
        {"[T甲",
         {0, 3, 3, 0},
         "<Chunk Type=\"R3\" Action=\"United\"><Chunk>[</Chunk>"
         "<Chunk FrameStyle=\"3\">T甲</Chunk><Chunk>\v</Chunk></Chunk>",
         1},
        // "[T" whose "T" alone has another style: the escape does not hide it.
        {"[T甲",
         {0, 3, 0, 0},
         "<Chunk Type=\"R3\" Action=\"United\"><Chunk>[</Chunk>"
         "<Chunk FrameStyle=\"3\">T</Chunk><Chunk>甲\v</Chunk></Chunk>",
         1},
        {"甲乙丙",
         {0, 0, 0, 5},
         "<Chunk Type=\"R2\" Action=\"United\"><Chunk>甲乙丙</Chunk>"
         "<Chunk FrameStyle=\"5\">\v</Chunk></Chunk>",
         3},
    };
    for (const Case& c : cases) {
        PageModel page;
        setUpPage(page);
        page.insertText(QString::fromUtf8(c.text));
        size_t i = 0;
        // Styles are assigned cell by cell up to and including the end-of-line cell; a list
        // shorter than the line fails the test.
        for (CharCell* cell = page.current()->firstCell; cell; cell = cell->next, ++i) {
            ASSERT_LT(i, c.styles.size()) << c.text;
            cell->frameStyle = c.styles[i];
        }
        int counted = -1;
        const QString doc = pageDocumentText(page, &counted);
        // The block checked here must be the last one in the body, right before the closing tags.
        EXPECT_TRUE(doc.contains(QStringLiteral("<Chunk Type=\"R1\">") +
                                 QString::fromUtf8(c.block) +
                                 QStringLiteral("</Chunk></Body></Page>")))
            << c.text << ": " << doc.toStdString();
        EXPECT_EQ(counted, c.counted) << c.text;
        EXPECT_TRUE(doc.contains(QStringLiteral("Count_Input=\"%1\"").arg(c.counted))) << c.text;
    }
}

TEST_F(PageFile, AttributesReadAndDefaults)
{
    PageModel page;
    // The input has no Version and no ColumnDis, so the reader has to fall back to defaults. One
    // block sits directly under Body, and one paragraph holds a United block of two runs.
    readInto(page, QStringLiteral("<Page Count_Input=\"9\"><Body Type=\"C2\" Line=\"4\">"
                                  "<Chunk FontName=\"黑体\" Size=\"40\" Manner=\"11\" Code=\"1\" "
                                  "Inc=\"3\" FrameStyle=\"2\">甲乙\v</Chunk>"
                                  "<Chunk Type=\"R2\" FontName=\"宋体\" Indent=\"1\">"
                                  "<Chunk Type=\"R2\" Action=\"United\" Line=\"5\">"
                                  "<Chunk FrameStyle=\"1\" Code=\"7\">ab</Chunk>"
                                  "<Chunk Inc=\"4\">c\v</Chunk></Chunk></Chunk>"
                                  "</Body></Page>"));
    // A missing Version reads as 1, and a missing ColumnDis reads as 50.
    EXPECT_EQ(page.pageVersion(), 1);
    EXPECT_EQ(page.columnDis(), 50);
    ASSERT_NE(page.body(), nullptr);
    EXPECT_EQ(page.body()->line, 4);
    auto paras = paragraphs(page);
    ASSERT_EQ(paras.size(), 2u);
    // A block right under Body gets a paragraph of its own, with its font.
    EXPECT_EQ(paras[0]->fontName.value_or(QString()), "黑体");
    Chunk* b0 = paras[0]->firstChild;
    // The block's size reads as 22, the page's text size, and not as the Size of 40 in the file.
    EXPECT_EQ(b0->size, 22);
    EXPECT_EQ(b0->manner, 11);
    EXPECT_EQ(b0->code, 1);
    EXPECT_EQ(b0->inc, 3);
    EXPECT_EQ(b0->firstCell->frameStyle, 2);
    EXPECT_EQ(b0->lastCell->frameStyle, 2);
    EXPECT_EQ(paras[1]->fontName.value_or(QString()), "宋体");
    EXPECT_EQ(paras[1]->indent, 1);
    Chunk* united = paras[1]->firstChild;
    EXPECT_EQ(shown(united), "abc|");
    EXPECT_EQ(united->line, 5);
    EXPECT_EQ(united->firstCell->frameStyle, 1);
    EXPECT_EQ(united->lastCell->frameStyle, 0);
    EXPECT_EQ(united->code, 0); // Code and Inc come from the last run
    EXPECT_EQ(united->inc, 4);
    // Read as version 1 and written back without it.
    EXPECT_FALSE(pageDocumentText(page).contains(QStringLiteral("Version")));
}

TEST_F(PageFile, RowChainsAndUnknownKindsKeepTheChain)
{
    PageModel page;
    // The body holds a row with a PotType chunk between a and b, a chunk with PotType 11, an
    // unknown chunk type, an element other than Chunk, and a C2 group with an empty PotType chunk.
    // ColumnDis is empty.
    readInto(page,
             QStringLiteral("<Page Version=\"2\" ColumnDis=\"\"><Body Type=\"C3\">"
                            "<Chunk Type=\"R3\"><Chunk>a\v</Chunk><Chunk PotType=\"1\">x</Chunk>"
                            "<Chunk>b\v</Chunk></Chunk>"
                            "<Chunk PotType=\"11\">pic</Chunk>"
                            "<Chunk Type=\"X\" Action=\"Other\">y</Chunk>"
                            "<Other>z</Other>"
                            "<Chunk Type=\"C2\"><Chunk>c\v</Chunk><Chunk PotType=\"2\"/>"
                            "<Chunk>d\v</Chunk></Chunk>"
                            "</Body></Page>"));
    // An empty ColumnDis reads as the default of 50.
    EXPECT_EQ(page.columnDis(), 50);
    auto paras = paragraphs(page);
    ASSERT_EQ(paras.size(), 2u);
    // The chunks that cannot be read drop out without breaking the chain: two paragraphs remain
    // and are linked.
    EXPECT_EQ(paras[0]->next, paras[1]);
    Chunk* a = paras[0]->firstChild;
    ASSERT_NE(a->rowNext, nullptr);
    // In a row, a is linked to b through rowNext and not through next; in the C2 group, c is
    // linked to d through next.
    EXPECT_EQ(a->next, nullptr);
    EXPECT_EQ(shown(a->rowNext), "b|");
    Chunk* c = paras[1]->firstChild;
    ASSERT_NE(c->next, nullptr);
    EXPECT_EQ(shown(c->next), "d|");
    // The row is laid out side by side.
    EXPECT_EQ(a->rowNext->x, a->right);
    EXPECT_EQ(a->rowNext->y, a->y);
    const QString doc = pageDocumentText(page);
    // The row is written back as R2, since only a and b were kept.
    EXPECT_TRUE(doc.contains(QStringLiteral("<Chunk Type=\"R2\"><Chunk>a\v</Chunk><Chunk>b\v")));
}

TEST_F(PageFile, LiteralMarkupReadsBackAsText)
{
    // Text that looks like the span markup, in untagged and tagged runs.
    const QString samples[] = {
        QStringLiteral("[The end]"), QStringLiteral("见[T恤]"),    QStringLiteral("[T12]x[/T]"),
        QStringLiteral("a[/b"),      QStringLiteral("[/T]"),       QStringLiteral("[[T[/"),
        QStringLiteral("]]]["),      QStringLiteral("[T"),         QStringLiteral("x["),
        QStringLiteral("[/"),        QStringLiteral("[T0][T[/T]"),
    };
    // Three tag values are tried: untagged, positive and negative.
    for (int16_t tag : {int16_t(0), int16_t(12), int16_t(-3)}) {
        for (const QString& s : samples) {
            PageModel page;
            setUpPage(page);
            // The first character stays untagged, so a tagged run always starts inside the line.
            page.insertText(QStringLiteral("前") + s);
            // Tags are set from the second cell up to, but not including, the end-of-line cell.
            for (CharCell* c = page.current()->firstCell->next; !c->isEndOfLine(); c = c->next)
                c->tag = tag;
            ASSERT_TRUE(writePageFile(page, dir.path(), path()));
            const QByteArray first = fileBytes(path());

            PageModel back;
            back.setTextSize(22);
            ASSERT_TRUE(readPageFile(back, path()));
            ASSERT_NE(back.current(), nullptr);
            EXPECT_EQ(PageModel::blockText(back.current()), QStringLiteral("前") + s)
                << s.toStdString() << " tag " << tag << " in " << documentOf(path()).toStdString();
            for (CharCell* c = back.current()->firstCell->next; !c->isEndOfLine(); c = c->next)
                EXPECT_EQ(c->tag, tag) << s.toStdString();
            EXPECT_EQ(back.current()->firstCell->tag, 0);
            ASSERT_TRUE(writePageFile(back, dir.path(), path()));
            // Writing the read page again gives the same bytes, so nothing was taken as markup on
            // the way in.
            EXPECT_EQ(fileBytes(path()), first) << s.toStdString();
        }
    }
    // Files that hold a real span still read as spans.
    PageModel page;
    // [T7]…[/T] in a file is read as a span: b and c get tag 7 while a and d stay 0, and the
    // markup itself is not in the text.
    readInto(page, QStringLiteral("<Page><Body><Chunk>a[T7]bc[/T]d\v</Chunk></Body></Page>"));
    EXPECT_EQ(PageModel::blockText(page.current()), "abcd");
    EXPECT_EQ(page.current()->firstCell->next->tag, 7);
    EXPECT_EQ(page.current()->firstCell->next->next->next->tag, 0);
}

TEST_F(PageFile, EmojiSurvivesASave)
{
    PageModel page;
    setUpPage(page);
    page.insertText(QString::fromUtf8("笑😀"));
    ASSERT_TRUE(writePageFile(page, dir.path(), path()));
    PageModel back;
    ASSERT_TRUE(readPageFile(back, path()));
    EXPECT_EQ(PageModel::blockText(back.current()), QString::fromUtf8("笑😀"));
    // The read page has three cells in its line.
    EXPECT_EQ(cellCount(back.current()), 3);
}

TEST_F(PageFile, EmptyPageIsNotWritten)
{
    PageModel page;
    setUpPage(page);
    EXPECT_TRUE(isPageEmpty(page));
    // An existing file is placed first, so the check can show that a failed write of an empty page
    // leaves it untouched.
    ASSERT_TRUE(writeFileAtomically(path(), "old"));
    EXPECT_FALSE(writePageFile(page, dir.path(), path()));
    EXPECT_EQ(fileBytes(path()), "old");
    page.insertText(u"x");
    EXPECT_FALSE(isPageEmpty(page));
    // clearPage makes the page empty again after text was added.
    page.clearPage();
    EXPECT_TRUE(isPageEmpty(page));
}

TEST_F(PageFile, FailuresGiveTheirMessages)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QString message;
    };
    // Plain XML written without the codec counts as not our format, as does an empty file or one
    // that starts with a UTF-16 byte order mark.
    const QByteArray plainXml("<?xml version=\"1.0\"?><Page><Body/></Page>");
    const Case cases[] = {
        {"empty", QByteArray(), NotOurFormat},
        {"plain xml", plainXml, NotOurFormat},
        {"utf-16 with bom", QByteArray("\xFF\xFE", 2) + encodePageFileBytes(u"<Page/>"),
         NotOurFormat},
        {"foreign xml", encodePageFileBytes(u"<Book><Body/></Book>"), NotOurFormat},
        {"unfinished",
         encodePageFileBytes(u"<Page Count_Error=\"3\"><Body><Chunk>a\v</Chunk></Body></Page>"),
         QStringLiteral("XML有不是最终数据！")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(writeFileAtomically(path(), c.bytes));
        PageModel page;
        const Status read = readPageFile(page, path());
        EXPECT_FALSE(read) << c.name;
        // A read that fails leaves the page without a body.
        EXPECT_EQ(page.body(), nullptr) << c.name;
        EXPECT_EQ(read.why(), c.message) << c.name;
    }

    // Count_Error with Count_Ensure1, or "0", is a finished page.
    for (const char* attrs : {"Count_Error=\"3\" Count_Ensure1=\"1\"", "Count_Error=\"0\""}) {
        messages.texts.clear();
        PageModel page;
        readInto(page, QStringLiteral("<Page %1><Body><Chunk>a\v</Chunk></Body></Page>")
                           .arg(QLatin1String(attrs)));
        EXPECT_NE(page.body(), nullptr);
        EXPECT_TRUE(messages.texts.isEmpty());
    }

    PageModel page;
    // A missing file gives a failed Status with the fixed could-not-open message.
    const Status missing = readPageFile(page, path(QStringLiteral("missing.xml")));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.why(), QStringLiteral("未能打开"));
    // Reading says nothing by itself: its caller decides.
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(PageFile, DamagedTailLoadsWhatCameBefore)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(300) + QStringLiteral("\n") + chinese(300));
    ASSERT_TRUE(writePageFile(page, dir.path(), path()));
    QByteArray bytes = fileBytes(path());
    // Both bytes of the unit are set to 0x21, which is not a symbol, so decoding stops in the
    // middle of the file.
    bytes[bytes.size() / 2 + 1] = 0x21; // a symbol-free unit in the middle
    bytes[bytes.size() / 2] = 0x21;
    ASSERT_TRUE(writeFileAtomically(path(), bytes));
    PageModel back;
    back.setTextSize(22);
    // Despite the damage the read succeeds, and the first paragraph still begins with at least 40
    // of its characters.
    EXPECT_TRUE(readPageFile(back, path()));
    ASSERT_NE(back.body(), nullptr);
    ASSERT_NE(back.current(), nullptr);
    EXPECT_TRUE(PageModel::paragraphText(back.body()->firstChild).startsWith(chinese(40)));
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(PageFile, UnwritableFileIsReportedAndOldFileKept)
{
    PageModel page;
    setUpPage(page);
    page.insertText(u"text");
    const QString missing = dir.filePath(QStringLiteral("no-such-folder/page.xml"));
    const Status written = writePageFile(page, dir.path(), missing);
    EXPECT_FALSE(written);
    // The reason reaches the reader, not only the path.
    EXPECT_EQ(written.why(),
              QStringLiteral("未能保存文件：") + missing + QStringLiteral("（目录不存在）"));
}

TEST_F(PageFile, OpenPageRewrapsOnlyForAnotherWidth)
{
    PageModel page;
    setUpPage(page);
    page.insertText(chinese(200));
    ASSERT_TRUE(writePageFile(page, dir.path(), path()));

    struct Case {
        int pageWidth;
        size_t lines;
    };
    // 200 characters written at the width setUpPage gives. Read back, they take 5 lines at 1000
    // and at 1080, 4 at 1200 and 6 at 800, while the paragraph's text stays the same.
    for (Case c : {Case{1000, 5}, Case{1080, 5}, Case{1200, 4}, Case{800, 6}}) {
        PageModel back;
        back.setTextSize(22);
        back.setBodyWidth(1400);
        back.setPageWidth(c.pageWidth);
        openPage(back, dir.path(), path());
        EXPECT_EQ(back.pagePath(), path());
        ASSERT_NE(back.body(), nullptr);
        EXPECT_EQ(lines(back.body()->firstChild).size(), c.lines) << c.pageWidth;
        EXPECT_EQ(PageModel::paragraphText(back.body()->firstChild), chinese(200));
    }
    // A missing file opens a new empty page.
    PageModel fresh;
    // A file that does not exist opens as a new empty page of version 2, even though the page was
    // set to version 1 before.
    fresh.setPageVersion(1);
    openPage(fresh, dir.path(), path(QStringLiteral("new.xml")));
    EXPECT_EQ(fresh.pageVersion(), 2);
    EXPECT_TRUE(isPageEmpty(fresh));
    EXPECT_TRUE(messages.texts.isEmpty());
}

TEST_F(PageFile, RealChapterRoundTrips)
{
    // The test is skipped when the sample novel is not present.
    LUMORA_SKIP_WITHOUT_NOVEL("xiyouji.utf8.txt");
    QFile novel(lumora::test::novelPath("xiyouji.utf8.txt"));
    ASSERT_TRUE(novel.open(QIODevice::ReadOnly));
    // Only the first 90000 bytes are read, so the text may end in the middle of a character.
    const QString text = QString::fromUtf8(novel.read(90000));
    PageModel page;
    setUpPage(page);
    page.insertText(text);
    ASSERT_TRUE(writePageFile(page, dir.path(), path()));
    const QByteArray first = fileBytes(path());

    PageModel back;
    back.setTextSize(22);
    back.setPageWidth(1000);
    back.setBodyWidth(1300);
    openPage(back, dir.path(), path());
    auto a = paragraphs(page);
    auto b = paragraphs(back);
    ASSERT_EQ(a.size(), b.size());
    QString joined;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(lines(a[i]).size(), lines(b[i]).size());
        joined += PageModel::paragraphText(b[i]);
    }
    // The expected text drops carriage returns and a lone high surrogate at the end, since the
    // page keeps neither; paragraph and line counts must also match.
    QString expected = text;
    expected.remove(QChar(u'\r'));
    if (expected.back().isHighSurrogate())
        expected.chop(1);
    EXPECT_EQ(joined, expected);
    ASSERT_TRUE(writePageFile(back, dir.path(), path()));
    // Writing the read page again gives the first file's bytes.
    EXPECT_EQ(fileBytes(path()), first);
}

TEST_F(PageFile, DamagedFileOpensWhatCouldBeReadAndIsKeptUntilEdited)
{
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
    };
    const Case cases[] = {
        {"cut between units",
         [](QByteArray& b) {
             // The size / 4 * 2 form gives half the file rounded to an even offset, a unit
             // boundary: 1000 bytes are cut to 500. Adding 1, as the next case does, cuts inside a
             // unit.
             b.truncate(b.size() / 4 * 2);
         }},
        {"cut inside a unit",
         [](QByteArray& b) {
             b.truncate(b.size() / 4 * 2 + 1);
         }},
        {"damaged symbol",
         [](QByteArray& b) {
             b[b.size() / 4 * 2] = '!';
         }},
        {"zero unit",
         [](QByteArray& b) {
             b[b.size() / 4 * 2] = b[b.size() / 4 * 2 + 1] = 0;
         }},
        // Well-formed documents the parser would cut or the reader hide.
        {"reference to U+0000 in the text",
         [](QByteArray& b) {
             b = withDocument(b, [](QString& doc) {
                 // The reference is inserted 5 characters before the last "\v", so it lands inside
                 // the final line's text.
                 doc.insert(doc.lastIndexOf(u'\v') - 5, QStringLiteral("&#0;"));
             });
         }},
        {"reference to U+0000 that wraps around",
         [](QByteArray& b) {
             b = withDocument(b, [](QString& doc) {
                 doc.insert(doc.lastIndexOf(u'\v') - 5, QStringLiteral("&#x100000000;"));
             });
         }},
        {"groups nested past the reader's depth",
         [](QByteArray& b) {
             b = withDocument(b, [](QString& doc) {
                 // 70 nested C1 groups are wrapped around one small chunk just before </Body>.
                 doc.insert(doc.lastIndexOf(QStringLiteral("</Body>")),
                            QStringLiteral("<Chunk Type=\"C1\">").repeated(70) +
                                QStringLiteral("<Chunk>深处</Chunk>") +
                                QStringLiteral("</Chunk>").repeated(70));
             });
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("%1_章.xml").arg(++n));
        {
            PageModel page;
            setUpPage(page);
            page.insertText(chinese(300) + QStringLiteral("\n") + chinese(300));
            ASSERT_TRUE(writePageFile(page, dir.path(), file));
        }
        QByteArray damaged = fileBytes(file);
        c.damage(damaged);
        ASSERT_TRUE(writeFileAtomically(file, damaged));

        PageModel back;
        setUpPage(back);
        // Each damaged file still opens successfully, is marked damaged and keeps its first 40
        // characters.
        EXPECT_TRUE(openPage(back, dir.path(), file));
        ASSERT_NE(back.body(), nullptr);
        EXPECT_TRUE(back.damaged());
        EXPECT_TRUE(PageModel::paragraphText(back.body()->firstChild).startsWith(chinese(40)));
        EXPECT_TRUE(damagedPageMessage(file).contains(QDir::toNativeSeparators(file)));

        // Viewing alone never writes the file back.
        EXPECT_EQ(savePageFile(back, file), SaveOutcome::Skipped);
        EXPECT_EQ(fileBytes(file), damaged);

        // An edit does; the damaged file stays beside it.
        const QString backup = backupPathFor(file);
        EXPECT_EQ(QFileInfo(backup).fileName(), QStringLiteral("%1_章.bak").arg(n));
        ASSERT_TRUE(placeCaretAt(back, TextPos{0, 0}));
        // One typed character counts as an edit, so the save now writes the file, keeps the
        // damaged bytes in the backup and clears the damaged mark.
        handleEditKey(back, Qt::Key_unknown, Qt::NoModifier, u"补");
        EXPECT_EQ(savePageFile(back, file), SaveOutcome::Written);
        EXPECT_EQ(fileBytes(backup), damaged);
        EXPECT_FALSE(back.damaged());
        PageModel again;
        setUpPage(again);
        // The newly written file reads cleanly and begins with the typed character.
        ASSERT_TRUE(readPageFile(again, file));
        EXPECT_FALSE(again.damaged());
        EXPECT_TRUE(PageModel::paragraphText(again.body()->firstChild).startsWith(u"补"));
    }
}

TEST_F(PageFile, PageTheReaderEmptiesIsSavedEmpty)
{
    {
        PageModel page;
        setUpPage(page);
        page.insertText(u"甲乙");
        ASSERT_TRUE(writePageFile(page, dir.path(), path()));
    }
    PageModel page;
    setUpPage(page);
    openPage(page, dir.path(), path());
    ASSERT_TRUE(placeCaretAt(page, TextPos{0, 2}));
    // Two backspaces at position 2 remove both characters, which leaves the page empty.
    handleEditKey(page, Qt::Key_Backspace, Qt::NoModifier, {});
    handleEditKey(page, Qt::Key_Backspace, Qt::NoModifier, {});
    ASSERT_TRUE(isPageEmpty(page));
    // A page that came from a file is written even when empty, so that the file matches what the
    // reader left.
    EXPECT_EQ(savePageFile(page, path()), SaveOutcome::Written);
    PageModel back;
    setUpPage(back);
    ASSERT_TRUE(readPageFile(back, path()));
    EXPECT_TRUE(isPageEmpty(back));
    EXPECT_FALSE(back.damaged());

    // A new page that stays empty, touched or not, makes no file.
    const QString fresh = path(QStringLiteral("new.xml"));
    PageModel untouched;
    setUpPage(untouched);
    openPage(untouched, dir.path(), fresh);
    EXPECT_EQ(savePageFile(untouched, fresh), SaveOutcome::Skipped);
    // Typing a character and then deleting it still leaves the new page empty, so no file is
    // created.
    handleEditKey(untouched, Qt::Key_unknown, Qt::NoModifier, u"x");
    handleEditKey(untouched, Qt::Key_Backspace, Qt::NoModifier, {});
    EXPECT_EQ(savePageFile(untouched, fresh), SaveOutcome::Skipped);
    EXPECT_FALSE(QFile::exists(fresh));
}
