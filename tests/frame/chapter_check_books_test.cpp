// The chapter-list check on books the importer made from real novels, and
// its command-line form.
#include "ImportWorld.h"
#include "frame/ChapterFixer.h"
#include "library/ChapterCheck.h"
#include "library/ChapterNumbering.h"
#include "library/LibraryListing.h"
#include "library/PageText.h"

#include <QProcess>
#include <algorithm>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

const QString corpus = QStringLiteral(LUMORA_CORPUS_DIR "/");

QStringList describe(const QString& book)
{
    QStringList out;
    const auto chapters = listBookChapters(book);
    if (!chapters)
        return {QStringLiteral("not a book")};
    for (const ChapterFinding& f : checkChapters(*chapters, bookTextReader(book, *chapters)))
        out << findingKindName(f.kind) + u' ' + (*chapters)[size_t(f.entry)].name.left(4);
    return out;
}

class CheckedBooks : public testing::Test, public test::ImportWorld {
protected:
    QString import(const QString& path)
    {
        tree.selectItem(tree.root());
        EXPECT_EQ(importer.importTxtFile(path, QString()), ImportStatus::Imported)
            << qPrintable(path);
        switcher.save();
        return importer.books().last().path;
    }
    QString bookText(const QString& book) const
    {
        QString all;
        for (const PageFileInfo& p : pagesBelow(book))
            all += readPageText(p.path).value_or(QString());
        return all;
    }
    // Applies the first finding's fix while it needs no line picked; says
    // which fixes ran ("merge 0039", "split 0062 at 第六十二回…").
    QStringList fixAll(const QString& book)
    {
        QStringList done;
        ChapterFixer fixer(tree, switcher);
        for (int round = 0; round < 50; ++round) {
            const std::optional<BookCheck> check = ChapterFixer::checkBook(book);
            if (!check)
                break;
            const auto f = std::find_if(check->findings.begin(), check->findings.end(),
                                        [](const ChapterFinding& x) {
                                            return x.fix == ChapterFix::MergeIntoPrevious ||
                                                   x.fix == ChapterFix::SplitAtLine;
                                        });
            if (f == check->findings.end())
                break;
            const QString name = check->chapters[size_t(f->first)].name.left(4);
            if (f->fix == ChapterFix::MergeIntoPrevious) {
                EXPECT_TRUE(fixer.merge(*check, *f)) << qPrintable(f->explanation);
                done << QStringLiteral("merge ") + name;
            } else {
                EXPECT_TRUE(fixer.split(*check, *f, -1)) << qPrintable(f->explanation);
                done << QStringLiteral("split %1 at %2").arg(name, f->line.left(5));
            }
        }
        return done;
    }
};

// What the heading rules make of the corpus, and what the check says of it:
// 红楼梦's two body lines taken for headings (each quoting its chapter's
// title), and the two headings refused for their "?" found inside the
// chapter before them; 西游记's table of contents; 隋唐演义's two body lines
// (第二只…, …第外臣…) that lost their commas. Each is mended by its one
// fix, and the book's text stays as it was.
TEST_F(CheckedBooks, CorpusNovels)
{
    if (!QFileInfo::exists(corpus + QStringLiteral("hongloumeng.gbk.txt")))
        GTEST_SKIP() << "the novel corpus is not beside the project";
    const struct {
        const char* file;
        QStringList findings;
        QStringList fixes;
        int chaptersAfter;
    } books[] = {
        {"hongloumeng.gbk.txt",
         {"heading 0039", "gap 0063", "gap 0102", "heading 0119"},
         {"merge 0039", "split 0062 at 第六十二回", "split 0101 at 第一零二回", "merge 0119"},
         120},
        {"xiyouji.utf8.txt", {"contents 0001"}, {"merge 0002"}, 100},
        {"xiyouji-rain8.utf8.txt", {"contents 0001"}, {"merge 0002"}, 100},
        {"suitangyanyi.utf8.txt",
         {"heading 0036", "heading 0079"},
         {"merge 0036", "merge 0079"},
         100},
        {"jingshitongyan.utf8.txt", {}, {}, 40},
        {"liaozhai-partial.utf8.txt", {}, {}, 3},
        {"aqzhengzhuan.utf8.txt", {}, {}, 9},
        {"alice.utf8.txt", {}, {}, 12},
        {"pride-and-prejudice.utf8bom.txt", {}, {}, 62},
    };
    tree.loadLibrary(lib.root());
    for (const auto& b : books) {
        const QString book = import(corpus + QString::fromUtf8(b.file));
        EXPECT_EQ(describe(book), b.findings) << b.file;
        const QString before = bookText(book);
        EXPECT_EQ(fixAll(book), b.fixes) << b.file;
        EXPECT_EQ(describe(book), QStringList()) << b.file;
        EXPECT_EQ(bookText(book), before) << b.file;
        EXPECT_EQ(int(listBookChapters(book)->size()), b.chaptersAfter) << b.file;
    }
}

// The benchmarks' 20 MB novel (the corpus books one after another, twice):
// every body line the rules took for a heading is named with its merge, and
// every heading they missed with the split at its line.
TEST_F(CheckedBooks, GeneratedTwentyMegabyteNovel)
{
    const char* parts[] = {"hongloumeng.utf8.txt",    "xiyouji.utf8.txt",
                           "xiyouji-rain8.utf8.txt",  "suitangyanyi.utf8.txt",
                           "jingshitongyan.utf8.txt", "liaozhai-partial.utf8.txt",
                           "aqzhengzhuan.utf8.txt",   "alice.utf8.txt"};
    QByteArray bytes;
    for (const char* p : parts) {
        if (!QFileInfo::exists(corpus + QString::fromUtf8(p)))
            GTEST_SKIP() << "the novel corpus is not beside the project";
    }
    while (bytes.size() < 20 * 1000 * 1000) {
        for (const char* p : parts)
            bytes += readWholeFile(corpus + QString::fromUtf8(p)).value_or(QByteArray());
    }
    tree.loadLibrary(lib.root());
    const QString book = import(write(QStringLiteral("big.txt"), bytes));
    const auto chapters = listBookChapters(book);
    ASSERT_TRUE(chapters);
    QStringList named;
    for (const ChapterFinding& f : checkChapters(*chapters, bookTextReader(book, *chapters))) {
        if (f.kind != FindingKind::Heading && f.fix != ChapterFix::SplitAtLine)
            continue;
        const QString title = titleOfEntryName((*chapters)[size_t(f.entry)].name);
        if (f.fix == ChapterFix::SplitAtLine)
            named << QStringLiteral("split %1 at %2")
                         .arg((*chapters)[size_t(f.first)].name.left(4), f.line.left(5));
        else if (f.fix == ChapterFix::MergeIntoPrevious && f.first == f.entry)
            named << QStringLiteral("merge ") + title.left(8);
        else
            named << QStringLiteral("no fix for ") + title;
    }
    // Each book of the novel comes twice, so each line twice.
    const QStringList once = {
        QStringLiteral("merge 第三十八回林潇湘"),   QStringLiteral("split 0062 at 第六十二回"),
        QStringLiteral("split 0101 at 第一零二回"), QStringLiteral("merge 第一一九回中乡魁"),
        QStringLiteral("merge 第二只牌名是“泣"),    QStringLiteral("merge 居外第外臣岂容于"),
    };
    QStringList twice = once;
    for (QString line : once)
        twice << line.replace(QStringLiteral("0062"), QStringLiteral("0535"))
                     .replace(QStringLiteral("0101"), QStringLiteral("0574"));
    std::sort(named.begin(), named.end());
    std::sort(twice.begin(), twice.end());
    EXPECT_EQ(named, twice);
}

TEST(CheckTool, PrintsFindingsAndRefusesWhatIsNoBook)
{
    const QString tool = QStringLiteral(LUMORA_BINARY_DIR "/app/lumora-check");
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "build lumora-check first";
    test::LibraryFolder lib;
    for (int n : {1, 2, 3, 5, 6, 7})
        lib.add(QStringLiteral("书/%1_第%2章 某.xml").arg(n, 4, 10, QChar(u'0')).arg(n),
                QByteArray(1000, 'x'));
    lib.add(QStringLiteral("分类/书/0001_第1章.xml"));
    const auto run = [&](const QString& book, QString* out) {
        QProcess p;
        p.start(tool, {lib.appDir(), book});
        p.waitForFinished(30000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    EXPECT_EQ(run(QStringLiteral("书"), &out), 0);
    EXPECT_EQ(out, QStringLiteral("gap\t0005_第5章 某.xml\t第3章与第5章之间缺少第4章\t"
                                  "split 0003_第3章 某.xml at a line to pick\n"));
    EXPECT_EQ(run(lib.root() + QStringLiteral("/书"), &out), 0);
    EXPECT_FALSE(out.isEmpty());
    EXPECT_EQ(run(QStringLiteral("分类"), &out), 2);
    EXPECT_EQ(run(QStringLiteral("没有这本书"), &out), 2);
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
