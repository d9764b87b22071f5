// The chapter-list check on books the importer made from real novels, and
// its command-line form.
#include "ImportWorld.h"
#include "library/ChapterCheck.h"

#include <QProcess>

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
    for (const ChapterFinding& f : checkChapters(*chapters))
        out << findingKindName(f.kind) + u' ' + (*chapters)[size_t(f.entry)].name.left(4);
    return out;
}

class CheckedBooks : public testing::Test, public test::ImportWorld {};

// What the heading rules make of the corpus, and what the check says of it:
// 红楼梦's two body lines taken for headings come back as repeats, and the
// two headings refused for their "?" as gaps after a chapter twice as long.
TEST_F(CheckedBooks, CorpusNovels)
{
    if (!QFileInfo::exists(corpus + QStringLiteral("hongloumeng.gbk.txt")))
        GTEST_SKIP() << "the novel corpus is not beside the project";
    const struct {
        const char* file;
        QStringList findings;
    } books[] = {
        {"hongloumeng.gbk.txt",
         {"repeat 0039", "oversized 0062", "gap 0063", "oversized 0101", "gap 0102",
          "repeat 0119"}},
        {"xiyouji.utf8.txt", {"contents 0001"}},
        {"xiyouji-rain8.utf8.txt", {"contents 0001"}},
        {"suitangyanyi.utf8.txt", {}},
        {"jingshitongyan.utf8.txt", {}},
        {"liaozhai-partial.utf8.txt", {}},
        {"aqzhengzhuan.utf8.txt", {}},
        {"alice.utf8.txt", {}},
        {"pride-and-prejudice.utf8bom.txt", {}},
    };
    LibraryItem* root = tree.loadLibrary(lib.root());
    for (const auto& b : books) {
        tree.selectItem(root);
        ASSERT_EQ(importer.importTxtFile(corpus + QString::fromUtf8(b.file), QString()),
                  ImportStatus::Imported)
            << b.file;
        switcher.save();
        const QString book = importer.books().last().path;
        EXPECT_EQ(describe(book), b.findings) << b.file;
    }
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
    EXPECT_EQ(out, QStringLiteral("gap\t0005_第5章 某.xml\t第3章与第5章之间缺少第4章\n"));
    EXPECT_EQ(run(lib.root() + QStringLiteral("/书"), &out), 0);
    EXPECT_FALSE(out.isEmpty());
    EXPECT_EQ(run(QStringLiteral("分类"), &out), 2);
    EXPECT_EQ(run(QStringLiteral("没有这本书"), &out), 2);
    EXPECT_TRUE(out.isEmpty());
}

} // namespace
