// The TXT import end to end: tree items, chapter switching and page files.
#include "ImportWorld.h"
#include "frame/ChapterSwitcher.h"
#include "library/PageText.h"
#include "library/TxtDecoder.h"
#include "library/TxtImporter.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"
#include "support/TestNovels.h"

#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;

namespace {

struct Library : test::ImportWorld {
    Library()
    {
        // The batch stays open for the fixture's whole life and is closed by the destructor;
        // DroppedPathsFollowTheDropRules ends it early to check that importDroppedPaths leaves
        // none open.
        page.beginBatch();
        tree.loadLibrary(lib.root());
        // An import lands in the folder of the selected item, as LandsInTheFolderOfASelectedPage
        // shows, so tests select the root again before each further import.
        tree.selectItem(tree.root());
    }
    ~Library() { page.endBatch(); }
    // Saves the page the import left open, as closing the window would.
    void finish() { switcher.save(); }
    // Every file below the library root, relative, sorted.
    QStringList files() const
    {
        // QDir::Files without QDir::Hidden leaves out dot-files, so the import marker and write
        // leftovers never appear in this list.
        QStringList out;
        QDirIterator it(lib.root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(lib.root().size() + 1);
        // Sorting makes the list independent of the order the file system returns entries in.
        out.sort();
        return out;
    }
    QString pageText(const QString& relative) const
    {
        const auto text = readPageText(lib.root() + u'/' + relative);
        // An unreadable page fails here and yields an empty string, so the caller's comparison
        // fails as well.
        EXPECT_TRUE(text) << qPrintable(relative);
        return text.value_or(QString());
    }
};

// Builds exactly `units` UTF-16 units: lines(19999) is 399 full lines (19950 units) plus 48
// characters and an LF (49 units); with a remainder of one, the last line is a lone LF.
QString lines(int units)
{
    // Lines of 50 units each (49 characters and an LF); the last one shorter.
    const QString fill = QStringLiteral("字");
    QString out = (fill.repeated(49) + u'\n').repeated(units / 50);
    if (units % 50)
        out += fill.repeated(units % 50 - 1) + u'\n';
    return out;
}

TEST(Import, ShortTextIsOnePageLongTextABookOfChapters)
{
    Library l;
    // 19999 units stays one page, while 20000 units with no chapter heading is cut into fixed-size
    // pages, so the one-page limit lies between them.
    const QString shortText = lines(19999);
    EXPECT_EQ(l.importer.importBookText(QStringLiteral("短"), shortText, QString()),
              ImportStatus::Imported);
    const QString longText = lines(20000);
    l.tree.selectItem(l.tree.root());
    EXPECT_EQ(l.importer.importBookText(QStringLiteral("长"), longText, QString()),
              ImportStatus::Imported);
    l.finish();
    // Pages cut by size get five-digit names with no title, unlike chapter pages.
    EXPECT_EQ(l.files(), QStringList({"短.xml", "长/00001.xml", "长/00002.xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("短.xml")), shortText);
    // The LF at each cut is kept by neither page, so joining the two pages with an LF gives back
    // the text.
    EXPECT_EQ(l.pageText(QStringLiteral("长/00001.xml")) + u'\n' +
                  l.pageText(QStringLiteral("长/00002.xml")),
              longText);
    ASSERT_EQ(l.importer.books().size(), 2);
    EXPECT_TRUE(l.importer.books()[0].singlePage);
    EXPECT_EQ(l.importer.books()[1].strategy, CutStrategy::FixedSize);
    EXPECT_EQ(l.importer.books()[1].pages, 2);
    EXPECT_TRUE(l.messages.texts.isEmpty());
    EXPECT_TRUE(l.importer.problems().isEmpty());
}

TEST(Import, ChaptersOver20000UnitsAreSplitIntoParts)
{
    Library l;
    // The heading "第一章 甲\n" is 6 units, so `exact` is 20000 units and stays one page while `over`
    // is 20001 and is cut into parts.
    const QString exact = QStringLiteral("第一章 甲\n") + lines(20000 - 6);
    const QString over = QStringLiteral("第二章 乙\n") + lines(20001 - 6);
    const QString text = exact + over + QStringLiteral("第三章 丙\n") + lines(500);
    ASSERT_EQ(exact.size(), 20000);
    l.importer.importBookText(QStringLiteral("书"), text, QString());
    l.finish();
    EXPECT_EQ(l.files(),
              QStringList({"书/0001_第一章 甲.xml", "书/0002_第二章 乙/0002_第二章 乙_0001.xml",
                           "书/0002_第二章 乙/0002_第二章 乙_0002.xml", "书/0003_第三章 丙.xml"}));
    // Each part ends just before the first LF at or after 10000 units.
    const QString part1 = l.pageText(QStringLiteral("书/0002_第二章 乙/0002_第二章 乙_0001.xml"));
    // Part 1 holds the heading and everything up to that LF; part 2 starts right after it.
    const qsizetype cut = over.indexOf(u'\n', 10000);
    EXPECT_EQ(part1, over.left(cut));
    const QString part2 = l.pageText(QStringLiteral("书/0002_第二章 乙/0002_第二章 乙_0002.xml"));
    EXPECT_EQ(part1 + u'\n' + part2, over);
    // The chapters stay in order in the book folder.
    const LibraryItem* book = l.tree.root()->child(0);
    // A chapter cut into parts becomes a folder of the same prefix, which sorts between its
    // neighbouring chapter pages.
    EXPECT_EQ(l.labels(book),
              QStringList({"0001_第一章 甲.xml", "0002_第二章 乙", "0003_第三章 丙.xml"}));
}

TEST(Import, LandsInTheFolderOfASelectedPage)
{
    Library l;
    // A page under folder A exists before the tree is reloaded, so A's first child is a page that
    // can be selected.
    l.lib.add(QStringLiteral("A/p.xml"));
    l.tree.loadLibrary(l.lib.root());
    l.tree.selectItem(l.tree.root()->child(0)->child(0));
    const QString path = l.write(QStringLiteral("text.txt"), "hello");
    // A page is selected, not a folder, so the book goes beside it in A.
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::Imported);
    l.finish();
    EXPECT_TRUE(l.lib.exists(QStringLiteral("A/text.xml")));
    EXPECT_EQ(l.pageText(QStringLiteral("A/text.xml")), QStringLiteral("hello"));
}

TEST(Import, BookNames)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"/x/text.txt", "text"},   {"/x/a.TXT", "a"},
                 {"/x/b.Txt", "b"},         {"/x/Pride and Prejudice.txt", "Pride and Prejudice"},
                 {"/x/c.txt.txt", "c.txt"}, {"/x.d/novel", "novel"}};
    // Only a final ".txt", in any case, is removed: "c.txt.txt" keeps one ".txt", a name with no
    // extension stays whole, and dots in parent folders play no part.
    for (const auto& c : cases)
        EXPECT_EQ(bookNameFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
}

TEST(Import, ATitleInBookBracketsOnTheFirstLinesNamesTheBook)
{
    const struct {
        const char* text;
        const char* title; // empty: the file name is used
    } cases[] = {
        {"《红楼梦》曹雪芹\n\n\n第一回  甄士隐梦幻识通灵\n", "红楼梦"},
        {"\n  《聊斋志异》\n作者：蒲松龄\n", "聊斋志异"},
        {"书名：《斗破苍穹》\n作者：天蚕土豆\n", "斗破苍穹"},
        {"作者：冯梦龙\n\n《警世通言》\n", "警世通言"}, // not only the first line
        // A site's banner names no book; the title after it does.
        {"《 笔下文学 》整理收藏  Http://Www.Bxwx.Org\n\n\n《隋唐演义》\n", "隋唐演义"},
        // Body text that quotes a book is no title line.
        {"《西游记》中国古代第一部浪漫主义长篇神魔小说。主要写孙悟空、猪八戒、沙僧保护唐僧西行取经"
         "。\n",
         ""},
        {"第一回\n他翻开《论语》读了起来。\n", ""},
        {"一\n二\n三\n《太迟了》\n", ""}, // past the first lines
        {"《》\n", ""},
        {"《未完\n", ""},
    };
    // An empty expected title means bookTitleInText returned an empty string and the file name
    // will be used.
    for (const auto& c : cases)
        EXPECT_EQ(bookTitleInText(QString::fromUtf8(c.text)), QString::fromUtf8(c.title)) << c.text;

    // The title wins over the file's name; without one the file names the book.
    Library l;
    const QString titled =
        l.writeText(QStringLiteral("hlm-v2.txt"), QStringLiteral("《红楼梦》\n第一回 甲\n正文"));
    const QString plain =
        l.writeText(QStringLiteral("Pride and Prejudice.TXT"), QStringLiteral("x"));
    EXPECT_EQ(l.importer.importTxtFile(titled, QString()), ImportStatus::Imported);
    l.tree.selectItem(l.tree.root());
    EXPECT_EQ(l.importer.importTxtFile(plain, QString()), ImportStatus::Imported);
    l.finish();
    // The tree lists the books in import order, not sorted by name.
    EXPECT_EQ(l.labels(l.tree.root()), QStringList({"红楼梦.xml", "Pride and Prejudice.xml"}));
}

TEST(Import, NamesAFileCannotHoldAreReplaced)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"第一章 a/b\\c", "第一章 a／b＼c"},
                 {"第一章\tx", "第一章\xEF\xBF\xBDx"},
                 {"第二章 notes.xml", "第二章 notes．xml"},
                 {"..", "未命名"},
                 {"", "未命名"}};
    for (const auto& c : cases)
        EXPECT_EQ(TxtImporter::safeNamePart(QString::fromUtf8(c.in), 200), QString::fromUtf8(c.out))
            << c.in;
    const QString longTitle = QStringLiteral("长").repeated(100);
    // The limit is in UTF-8 bytes: 100 copies of a 3-byte character is 300 bytes, cut to 66
    // characters (198 bytes) because a 67th would make 201.
    EXPECT_EQ(TxtImporter::safeNamePart(longTitle, 200).toUtf8().size(), 198);
}

TEST(Import, TitleWithSlashStaysInsideTheBook)
{
    Library l;
    // The second heading tries to climb out with "../..", and its 16000-unit chapter stays one
    // page named inside the book folder.
    const QString text = QStringLiteral("第一章 上/下\n") + lines(5000) +
                         QStringLiteral("第二章 ../../逃\n") + lines(16000);
    l.importer.importBookText(QStringLiteral("书"), text, QString());
    l.finish();
    EXPECT_EQ(l.files(),
              QStringList({"书/0001_第一章 上／下.xml", "书/0002_第二章 ..／..／逃.xml"}));
}

TEST(Import, ASecondBookOfTheSameNameGetsAFreeName)
{
    Library l;
    // A folder named 书 already exists, so both long imports get the next free names, "书 (2)" and
    // "书 (3)".
    l.lib.add(QStringLiteral("书/0001.xml"));
    l.tree.loadLibrary(l.lib.root());
    l.tree.selectItem(l.tree.root());
    const QString text = lines(30000);
    // 30000 units with no heading makes a book folder; "x" and "y" stay single pages, so their
    // free names keep the ".xml" after the counter.
    l.importer.importBookText(QStringLiteral("书"), text, QString());
    l.tree.selectItem(l.tree.root());
    l.importer.importBookText(QStringLiteral("书"), text, QString());
    l.tree.selectItem(l.tree.root());
    l.importer.importBookText(QStringLiteral("短"), QStringLiteral("x"), QString());
    l.tree.selectItem(l.tree.root());
    l.importer.importBookText(QStringLiteral("短"), QStringLiteral("y"), QString());
    l.finish();
    EXPECT_EQ(l.labels(l.tree.root()),
              QStringList({"书", "书 (2)", "书 (3)", "短.xml", "短 (2).xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("短.xml")), QStringLiteral("x"));
    EXPECT_EQ(l.pageText(QStringLiteral("短 (2).xml")), QStringLiteral("y"));
    // The earlier folder's page is left untouched by the imports that got other names.
    EXPECT_TRUE(l.lib.exists(QStringLiteral("书/0001.xml")));
}

TEST(Import, FolderTreeIsMirroredInLowerCaseBooksKeepTheirNames)
{
    Library l;
    l.write(QStringLiteral("Part One/Alpha.TXT"), "alpha");
    l.write(QStringLiteral("Part One/notes.doc"), "ignored");
    l.write(QStringLiteral("beta.txt"), "beta");
    l.write(QStringLiteral("Empty/readme.md"), "ignored");
    // Subfolders are recreated in lower case even when they hold no text file ("empty" shows in
    // the tree but has no files), non-TXT files are skipped, and book names keep their case.
    l.importer.importTxtFolder(l.input.path(), l.tree.root(), QString());
    l.finish();
    EXPECT_EQ(l.files(), QStringList({"beta.xml", "part one/Alpha.xml"}));
    EXPECT_EQ(l.labels(l.tree.root()), QStringList({"beta.xml", "empty", "part one"}));
    // Importing again fills the same folders, with free names for the books.
    l.importer.importTxtFolder(l.input.path(), l.tree.root(), QString());
    l.finish();
    EXPECT_EQ(l.labels(l.tree.root()),
              QStringList({"beta.xml", "empty", "part one", "beta (2).xml"}));
    EXPECT_TRUE(l.lib.exists(QStringLiteral("part one/Alpha (2).xml")));
}

TEST(Import, DroppedPathsFollowTheDropRules)
{
    Library l;
    // The file system says what a folder is; a file counts when its name
    // ends with ".txt" in any case, whatever dots the path holds elsewhere.
    const struct {
        const char* path;
        QByteArray bytes;
    } inputs[] = {
        {"Upper.TXT", "upper"},
        {"mixed.Txt", "mixed"},
        {"p.xml", "x"},
        {"nodotfile", "x"},
        {"notes.txt.d/readme.md", "x"},
        {"v1.2/in dotted folder.txt", "dotted"},
        {"folder.txt/inside.txt", "inside"},
    };
    QStringList dropped;
    for (const auto& in : inputs)
        dropped << l.write(QString::fromUtf8(in.path), in.bytes);
    // Entries 4 to 6 are dropped as their folders, so folder and file handling are both tested;
    // p.xml and nodotfile are skipped, and notes.txt.d holds only readme.md, so it adds nothing.
    dropped[4] = QFileInfo(dropped[4]).path(); // the folder notes.txt.d
    dropped[5] = QFileInfo(dropped[5]).path(); // the folder v1.2
    dropped[6] = QFileInfo(dropped[6]).path(); // the folder folder.txt
    l.page.endBatch();
    // Dropped books are flattened into the target folder; the folder named folder.txt is searched
    // like any folder, not read as a file.
    l.importer.importDroppedPaths(dropped, QString());
    EXPECT_FALSE(l.page.inBatch());
    l.finish();
    // A dropped folder's books land in the target folder itself.
    EXPECT_EQ(l.files(),
              QStringList({"Upper.xml", "in dotted folder.xml", "inside.xml", "mixed.xml"}));
    EXPECT_EQ(l.labels(l.tree.root()),
              QStringList({"Upper.xml", "mixed.xml", "in dotted folder.xml", "inside.xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("in dotted folder.xml")), QStringLiteral("dotted"));
}

TEST(Import, BadInputImportsNothingOrSomethingSafe)
{
    Library l;
    EXPECT_EQ(l.importer.importTxtFile(l.input.path() + QStringLiteral("/missing.txt"), QString()),
              ImportStatus::Unreadable);
    EXPECT_EQ(l.importer.importTxtFile(l.input.path(), QString()), ImportStatus::Unreadable);
    EXPECT_EQ(l.importer.importTxtFile(l.write(QStringLiteral("empty.txt"), ""), QString()),
              ImportStatus::Empty);
    // 5000 NUL bytes count as Empty, since every NUL is dropped.
    EXPECT_EQ(l.importer.importTxtFile(l.write(QStringLiteral("zeros.txt"), QByteArray(5000, '\0')),
                                       QString()),
              ImportStatus::Empty);
    // A NUL ends nothing: it is dropped and the rest of the text kept.
    EXPECT_EQ(l.importer.importTxtFile(l.write(QStringLiteral("nul.txt"), QByteArray("\0abc", 4)),
                                       QString()),
              ImportStatus::Imported);
    l.importer.importTxtFile(l.write(QStringLiteral("cut.txt"), QByteArray("abc\0def", 7)),
                             QString());
    // Invalid GBK and lone UTF-16 surrogates become U+FFFD.
    l.importer.importTxtFile(l.write(QStringLiteral("gbk.txt"), QByteArray("\xC4\xE3\xFF\xBA\xC3")),
                             QString());
    // Per the comment above, the lone surrogate becomes U+FFFD and the following character is
    // kept, as the check on u16.xml below expects.
    l.importer.importTxtFile(
        l.write(QStringLiteral("u16.txt"), QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6)), QString());
    // None of these inputs raises a message or a recorded problem.
    EXPECT_TRUE(l.messages.texts.isEmpty());
    EXPECT_TRUE(l.importer.problems().isEmpty());
    l.finish();
    EXPECT_EQ(l.files(), QStringList({"cut.xml", "gbk.xml", "nul.xml", "u16.xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("nul.xml")), QStringLiteral("abc"));
    EXPECT_EQ(l.pageText(QStringLiteral("cut.xml")), QStringLiteral("abcdef"));
    EXPECT_EQ(l.pageText(QStringLiteral("gbk.xml")), QStringLiteral("你\uFFFD好"));
    EXPECT_EQ(l.pageText(QStringLiteral("u16.xml")), QStringLiteral("\uFFFDA"));
}

TEST(Import, BinaryFilesAreRefusedByName)
{
    Library l;
    QByteArray binary;
    // i * 37 % 256 walks through byte values in a scrambled order, so the content looks like
    // binary data even though the name ends in ".txt".
    for (int i = 0; i < 4000; ++i)
        binary += char(i * 37 % 256);
    const QString path = l.write(QStringLiteral("picture.txt"), binary);
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::NotText);
    EXPECT_EQ(l.importer.problems(), QStringList{TxtImporter::notTextMessage(path)});
    // The message names the file by its native path.
    EXPECT_TRUE(l.importer.problems().value(0).contains(QDir::toNativeSeparators(path)));
    EXPECT_EQ(l.tree.root()->childCount(), 0);
}

TEST(Import, BlankFilesAreRefusedByName)
{
    const QByteArray blanks[] = {
        " \r\n\t\r\n",
        QStringLiteral("\u3000\u3000\r\n\u00A0").toUtf8(),
        QByteArray("\xEF\xBB\xBF  \n"),
        QByteArray("\xFF\xFE \0\r\0\n\0", 8),
        QByteArray("\xA1\xA1\r\n"), // GBK's ideographic space
    };
    for (const QByteArray& bytes : blanks) {
        SCOPED_TRACE(bytes.toHex(' ').toStdString());
        // A fresh Library for each case, so every tree starts with no children.
        Library l;
        const QString path = l.write(QStringLiteral("空白.txt"), bytes);
        // Spaces, ideographic spaces, no-break spaces, a BOM alone and line ends count as blank in
        // UTF-8, UTF-16 and GBK alike.
        EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::Blank);
        EXPECT_EQ(l.importer.problems(), QStringList{TxtImporter::blankMessage(path)});
        EXPECT_EQ(l.tree.root()->childCount(), 0);
    }
}

TEST(Import, EndlessLinesBecomePagesOfBoundedSize)
{
    Library l;
    // One line of 64 KB and a book of a few long lines with a chapter heading.
    const QByteArray oneLine(65536, 'a');
    // 64 KB with no LF becomes four size-cut pages of at most MaxPartSize each; with no LF dropped
    // at the cuts, joining them with nothing between gives back the input.
    l.importer.importTxtFile(l.write(QStringLiteral("line.txt"), oneLine), QString());
    // A 45000-character chapter on a single line is cut into three parts even without LFs to cut
    // at.
    const QString longChapter = QStringLiteral("第一章 开端\n") + QString(45000, u'字') + u'\n' +
                                QStringLiteral("第二章 结局\n") + QString(100, u'字');
    l.tree.selectItem(l.tree.root());
    l.importer.importBookText(QStringLiteral("书"), longChapter, QString());
    l.finish();
    EXPECT_EQ(
        l.files(),
        QStringList({"line/00001.xml", "line/00002.xml", "line/00003.xml", "line/00004.xml",
                     "书/0001_第一章 开端/0001_第一章 开端_0001.xml",
                     "书/0001_第一章 开端/0001_第一章 开端_0002.xml",
                     "书/0001_第一章 开端/0001_第一章 开端_0003.xml", "书/0002_第二章 结局.xml"}));
    QString joined;
    for (int n = 1; n <= 4; ++n) {
        const QString text = l.pageText(QStringLiteral("line/%1.xml").arg(n, 5, 10, QChar(u'0')));
        EXPECT_LE(text.size(), heading::MaxPartSize);
        joined += text;
    }
    EXPECT_EQ(joined, QString::fromLatin1(oneLine));
}

TEST(Import, NothingBeyondTenLevels)
{
    Library l;
    LibraryItem* item = l.tree.root();
    // Eight nested folders below the root; the item at level 8 becomes the target.
    for (int i = 0; i < 8; ++i)
        item = l.tree.insertItem(item, QStringLiteral("d%1").arg(i));
    l.tree.selectItem(item); // level 8: a book folder fits, a chapter folder does not
    const QString longChapter =
        QStringLiteral("第一章 甲\n") + lines(1200) + QStringLiteral("第二章 乙\n") + lines(30000);
    // The split second chapter would need a book folder and a chapter folder, one level too many,
    // so nothing is added.
    EXPECT_EQ(l.importer.importBookText(QStringLiteral("书"), longChapter, QString()),
              ImportStatus::TooDeep);
    EXPECT_EQ(item->childCount(), 0);
    // Text with no heading needs only the book folder with its fixed-size pages, which still fits.
    EXPECT_EQ(l.importer.importBookText(QStringLiteral("书"), lines(30000), QString()),
              ImportStatus::Imported);
    EXPECT_EQ(item->childCount(), 1);
}

TEST(Import, EncodingsOfOneBookGiveIdenticalPageFiles)
{
    QTemporaryDir made;
    const QByteArray gbk =
        readWholeFile(lumora::test::novelPath("aqzhengzhuan.gbk.txt")).value_or(QByteArray());
    ASSERT_FALSE(gbk.isEmpty());
    // A UTF-8 mark some editor put before the GBK text, and old Mac line ends.
    const QString markedGbk = made.filePath(QStringLiteral("marked-gbk.txt"));
    // A UTF-8 BOM in front of GBK bytes, and CR-only line ends, must still decode to the same
    // text.
    ASSERT_TRUE(writeFileAtomically(markedGbk, QByteArray("\xEF\xBB\xBF") + gbk));
    const QString crOnly = made.filePath(QStringLiteral("cr-only.txt"));
    ASSERT_TRUE(writeFileAtomically(crOnly, QByteArray(gbk).replace("\r\n", "\r")));
    const QString copies[] = {lumora::test::novelPath("aqzhengzhuan.utf8.txt"),
                              lumora::test::novelPath("aqzhengzhuan.gbk.txt"),
                              lumora::test::novelPath("aqzhengzhuan.utf16le-bom.txt"), markedGbk,
                              crOnly};
    QList<QList<QByteArray>> results;
    for (const QString& copy : copies) {
        SCOPED_TRACE(copy.toStdString());
        Library l;
        // The third argument names the book 阿Q正传 for every copy, whatever its file name.
        ASSERT_EQ(l.importer.importTxtFile(copy, QString(), QStringLiteral("阿Q正传")),
                  ImportStatus::Imported);
        l.finish();
        const QStringList files = l.files();
        EXPECT_EQ(files.size(), 9);
        EXPECT_EQ(files.first(), QStringLiteral("阿Q正传/0001_第一章　序.xml"));
        EXPECT_EQ(files.last(), QStringLiteral("阿Q正传/0009_第九章大团圆.xml"));
        QList<QByteArray> bytes;
        for (const QString& f : files)
            bytes << readWholeFile(l.lib.root() + u'/' + f).value_or(QByteArray());
        results << bytes;
        EXPECT_TRUE(l.messages.texts.isEmpty());
        EXPECT_TRUE(l.importer.problems().isEmpty());
    }
    for (qsizetype i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[0], results[i]) << copies[i].toStdString();
}

} // namespace
