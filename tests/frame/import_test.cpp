// The TXT import end to end: tree items, chapter switching and page files.
#include "ImportWorld.h"
#include "app/AppGlobals.h"
#include "frame/ChapterSwitcher.h"
#include "library/PageText.h"
#include "library/PageViewPort.h"
#include "library/TxtDecoder.h"
#include "library/TxtImporter.h"
#include "page/PageModel.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"
#include "support/RecordingMessages.h"
#include "support/TestNovels.h"

#include <QDir>
#include <QDirIterator>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::LibraryFolder;

namespace {

struct Library : test::ImportWorld {
    Library()
    {
        setImporting(true);
        tree.loadLibrary(lib.root());
        tree.selectItem(tree.root());
    }
    ~Library() { setImporting(false); }
    // Saves the page the import left open, as closing the window would.
    void finish() { switcher.save(); }
    // Every file below the library root, relative, sorted.
    QStringList files() const
    {
        QStringList out;
        QDirIterator it(lib.root(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().mid(lib.root().size() + 1);
        out.sort();
        return out;
    }
    QString pageText(const QString& relative) const
    {
        QString text;
        EXPECT_TRUE(ReadPageText(lib.root() + u'/' + relative, &text)) << qPrintable(relative);
        return text;
    }
};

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
    const QString shortText = lines(19999);
    EXPECT_EQ(l.importer.ImportBookText(QStringLiteral("短"), shortText, QString()),
              ImportStatus::Imported);
    const QString longText = lines(20000);
    l.tree.selectItem(l.tree.root());
    EXPECT_EQ(l.importer.ImportBookText(QStringLiteral("长"), longText, QString()),
              ImportStatus::Imported);
    l.finish();
    EXPECT_EQ(l.files(), QStringList({"短.xml", "长/00001.xml", "长/00002.xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("短.xml")), shortText);
    EXPECT_EQ(l.pageText(QStringLiteral("长/00001.xml")) + u'\n' +
                  l.pageText(QStringLiteral("长/00002.xml")),
              longText);
    ASSERT_EQ(l.importer.books().size(), 2);
    EXPECT_TRUE(l.importer.books()[0].singlePage);
    EXPECT_EQ(l.importer.books()[1].strategy, CutStrategy::FixedSize);
    EXPECT_EQ(l.importer.books()[1].pages, 2);
    EXPECT_TRUE(l.messages.texts.isEmpty());
}

TEST(Import, ChaptersOver20000UnitsAreSplitIntoParts)
{
    Library l;
    const QString exact = QStringLiteral("第一章 甲\n") + lines(20000 - 6);
    const QString over = QStringLiteral("第二章 乙\n") + lines(20001 - 6);
    const QString text = exact + over + QStringLiteral("第三章 丙\n") + lines(500);
    ASSERT_EQ(exact.size(), 20000);
    l.importer.ImportBookText(QStringLiteral("书"), text, QString());
    l.finish();
    EXPECT_EQ(l.files(),
              QStringList({"书/0001_第一章 甲.xml", "书/0002_第二章 乙/0002_第二章 乙_0001.xml",
                           "书/0002_第二章 乙/0002_第二章 乙_0002.xml", "书/0003_第三章 丙.xml"}));
    // Each part ends just before the first LF at or after 10000 units.
    const QString part1 = l.pageText(QStringLiteral("书/0002_第二章 乙/0002_第二章 乙_0001.xml"));
    const qsizetype cut = over.indexOf(u'\n', 10000);
    EXPECT_EQ(part1, over.left(cut));
    const QString part2 = l.pageText(QStringLiteral("书/0002_第二章 乙/0002_第二章 乙_0002.xml"));
    EXPECT_EQ(part1 + u'\n' + part2, over);
    // The chapters stay in order in the book folder.
    const LibraryItem* book = l.tree.root()->child(0);
    EXPECT_EQ(l.labels(book),
              QStringList({"0001_第一章 甲.xml", "0002_第二章 乙", "0003_第三章 丙.xml"}));
}

TEST(Import, LandsInTheFolderOfASelectedPage)
{
    Library l;
    l.lib.add(QStringLiteral("A/p.xml"));
    l.tree.loadLibrary(l.lib.root());
    l.tree.selectItem(l.tree.root()->child(0)->child(0));
    const QString path = l.write(QStringLiteral("text.txt"), "hello");
    EXPECT_EQ(l.importer.ImportTxtFile(path, QString()), ImportStatus::Imported);
    l.finish();
    EXPECT_TRUE(l.lib.exists(QStringLiteral("A/text.xml")));
    EXPECT_EQ(l.pageText(QStringLiteral("A/text.xml")), QStringLiteral("hello"));
}

TEST(Import, BookNames)
{
    const struct {
        const char* path;
        const char* name;
    } cases[] = {{"/x/text.txt", "text"},
                 {"/x/a.TXT", "a"},
                 {"/x/b.Txt", "b.Txt"},
                 {"/x/c.txt.txt", "c.txt"},
                 {"/x.d/novel", "novel"}};
    for (const auto& c : cases)
        EXPECT_EQ(BookNameFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.name)) << c.path;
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
        EXPECT_EQ(TxtImporter::SafeNamePart(QString::fromUtf8(c.in), 200), QString::fromUtf8(c.out))
            << c.in;
    const QString longTitle = QStringLiteral("长").repeated(100);
    EXPECT_EQ(TxtImporter::SafeNamePart(longTitle, 200).toUtf8().size(), 198);
}

TEST(Import, TitleWithSlashStaysInsideTheBook)
{
    Library l;
    const QString text = QStringLiteral("第一章 上/下\n") + lines(5000) +
                         QStringLiteral("第二章 ../../逃\n") + lines(16000);
    l.importer.ImportBookText(QStringLiteral("书"), text, QString());
    l.finish();
    EXPECT_EQ(l.files(),
              QStringList({"书/0001_第一章 上／下.xml", "书/0002_第二章 ..／..／逃.xml"}));
}

TEST(Import, ASecondBookOfTheSameNameGetsAFreeName)
{
    Library l;
    l.lib.add(QStringLiteral("书/0001.xml"));
    l.tree.loadLibrary(l.lib.root());
    l.tree.selectItem(l.tree.root());
    const QString text = lines(30000);
    l.importer.ImportBookText(QStringLiteral("书"), text, QString());
    l.tree.selectItem(l.tree.root());
    l.importer.ImportBookText(QStringLiteral("书"), text, QString());
    l.tree.selectItem(l.tree.root());
    l.importer.ImportBookText(QStringLiteral("短"), QStringLiteral("x"), QString());
    l.tree.selectItem(l.tree.root());
    l.importer.ImportBookText(QStringLiteral("短"), QStringLiteral("y"), QString());
    l.finish();
    EXPECT_EQ(l.labels(l.tree.root()),
              QStringList({"书", "书 (2)", "书 (3)", "短.xml", "短 (2).xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("短.xml")), QStringLiteral("x"));
    EXPECT_EQ(l.pageText(QStringLiteral("短 (2).xml")), QStringLiteral("y"));
    EXPECT_TRUE(l.lib.exists(QStringLiteral("书/0001.xml")));
}

TEST(Import, FolderTreeIsMirroredInLowerCase)
{
    Library l;
    l.write(QStringLiteral("Part One/Alpha.TXT"), "alpha");
    l.write(QStringLiteral("Part One/notes.doc"), "ignored");
    l.write(QStringLiteral("beta.txt"), "beta");
    l.write(QStringLiteral("Empty/readme.md"), "ignored");
    l.importer.ImportTxtFolder(l.input.path(), l.tree.root(), QString());
    l.finish();
    EXPECT_EQ(l.files(), QStringList({"beta.xml", "part one/alpha.xml"}));
    EXPECT_EQ(l.labels(l.tree.root()), QStringList({"beta.xml", "empty", "part one"}));
    // Importing again fills the same folders, with free names for the books.
    l.importer.ImportTxtFolder(l.input.path(), l.tree.root(), QString());
    l.finish();
    EXPECT_EQ(l.labels(l.tree.root()),
              QStringList({"beta.xml", "empty", "part one", "beta (2).xml"}));
    EXPECT_TRUE(l.lib.exists(QStringLiteral("part one/alpha (2).xml")));
}

TEST(Import, DroppedPathsFollowTheDropRules)
{
    Library l;
    const QString upper = l.write(QStringLiteral("Upper.TXT"), "upper");
    const QString page = l.write(QStringLiteral("p.xml"), "x");
    const QString noDot = l.write(QStringLiteral("nodotfile"), "x");
    setImporting(false);
    l.importer.ImportDroppedPaths({upper, page, noDot}, QString());
    EXPECT_FALSE(isImporting());
    l.finish();
    EXPECT_EQ(l.files(), QStringList({"upper.xml"}));
}

TEST(Import, BadInputImportsNothingOrSomethingSafe)
{
    Library l;
    EXPECT_EQ(l.importer.ImportTxtFile(l.input.path() + QStringLiteral("/missing.txt"), QString()),
              ImportStatus::Unreadable);
    EXPECT_EQ(l.importer.ImportTxtFile(l.input.path(), QString()), ImportStatus::Unreadable);
    EXPECT_EQ(l.importer.ImportTxtFile(l.write(QStringLiteral("empty.txt"), ""), QString()),
              ImportStatus::Empty);
    EXPECT_EQ(l.importer.ImportTxtFile(l.write(QStringLiteral("nul.txt"), QByteArray("\0abc", 4)),
                                       QString()),
              ImportStatus::Empty);
    // Text up to the first NUL; invalid GBK and lone UTF-16 surrogates become U+FFFD.
    l.importer.ImportTxtFile(l.write(QStringLiteral("cut.txt"), QByteArray("abc\0def", 7)),
                             QString());
    l.importer.ImportTxtFile(l.write(QStringLiteral("gbk.txt"), QByteArray("\xC4\xE3\xFF\xBA\xC3")),
                             QString());
    l.importer.ImportTxtFile(
        l.write(QStringLiteral("u16.txt"), QByteArray("\xFF\xFE\x00\xD8\x41\x00", 6)), QString());
    const QByteArray oneLine(60000, 'a');
    l.importer.ImportTxtFile(l.write(QStringLiteral("line.txt"), oneLine), QString());
    l.finish();
    EXPECT_EQ(l.files(), QStringList({"cut.xml", "gbk.xml", "line/00001.xml", "u16.xml"}));
    EXPECT_EQ(l.pageText(QStringLiteral("cut.xml")), QStringLiteral("abc"));
    EXPECT_EQ(l.pageText(QStringLiteral("gbk.xml")), QStringLiteral("你\uFFFD好"));
    EXPECT_EQ(l.pageText(QStringLiteral("u16.xml")), QStringLiteral("\uFFFDA"));
    EXPECT_EQ(l.pageText(QStringLiteral("line/00001.xml")), QString::fromLatin1(oneLine));
}

TEST(Import, NothingBeyondTenLevels)
{
    Library l;
    LibraryItem* item = l.tree.root();
    for (int i = 0; i < 8; ++i)
        item = l.tree.insertItem(item, QStringLiteral("d%1").arg(i));
    l.tree.selectItem(item); // level 8: a book folder fits, a chapter folder does not
    const QString longChapter =
        QStringLiteral("第一章 甲\n") + lines(1200) + QStringLiteral("第二章 乙\n") + lines(30000);
    EXPECT_EQ(l.importer.ImportBookText(QStringLiteral("书"), longChapter, QString()),
              ImportStatus::TooDeep);
    EXPECT_EQ(item->childCount(), 0);
    EXPECT_EQ(l.importer.ImportBookText(QStringLiteral("书"), lines(30000), QString()),
              ImportStatus::Imported);
    EXPECT_EQ(item->childCount(), 1);
}

TEST(Import, EncodingsOfOneBookGiveIdenticalPageFiles)
{
    const char* copies[] = {"aqzhengzhuan.utf8.txt", "aqzhengzhuan.gbk.txt",
                            "aqzhengzhuan.utf16le-bom.txt"};
    QList<QList<QByteArray>> results;
    for (const char* copy : copies) {
        Library l;
        ASSERT_EQ(l.importer.ImportTxtFile(lumora::test::novelPath(copy), QString(),
                                           QStringLiteral("阿Q正传")),
                  ImportStatus::Imported);
        l.finish();
        const QStringList files = l.files();
        EXPECT_EQ(files.size(), 9) << copy;
        EXPECT_EQ(files.first(), QStringLiteral("阿Q正传/0001_第一章　序.xml"));
        EXPECT_EQ(files.last(), QStringLiteral("阿Q正传/0009_第九章大团圆.xml"));
        QList<QByteArray> bytes;
        for (const QString& f : files)
            bytes << readWholeFile(l.lib.root() + u'/' + f);
        results << bytes;
        EXPECT_TRUE(l.messages.texts.isEmpty());
    }
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0], results[2]);
}

} // namespace
