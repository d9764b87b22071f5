// The two command-line tools on real novels: what lumora-import files,
// lumora-page gives back, character for character.
#include "library/PageText.h"
#include "library/TxtDecoder.h"
#include "platform/SafeFile.h"
#include "support/TestNovels.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Folder of the built tools, with a trailing slash so that a tool name can be appended directly.
const QString appBin = QStringLiteral(LUMORA_BINARY_DIR "/app/");
using lumora::test::novelPath;

using lumora::test::runTool;
using lumora::test::ToolRun;

// Each test gets a fresh temporary app folder; the tools build their library in its 书籍库 subfolder.
class Tools : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test here runs at least one of the two tools, so each test is skipped until both
        // binaries exist.
        if (!QFileInfo::exists(appBin + QStringLiteral("lumora-import")) ||
            !QFileInfo::exists(appBin + QStringLiteral("lumora-page")))
            GTEST_SKIP() << "build lumora-import and lumora-page first";
    }
    QString library() const { return app.path() + QStringLiteral("/书籍库"); }
    QStringList pages(const QString& book) const
    {
        QStringList out;
        // Recursive, because a chapter may be split into a folder of pages.
        QDirIterator it(library() + u'/' + book, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
        // Sorting by path puts zero-padded prefixes such as 0002_ in chapter order, so joined
        // pages follow the book.
        out.sort();
        return out;
    }
    QTemporaryDir app;
};

TEST_F(Tools, ImportedNovelsReadBackAsTheirText)
{
    LUMORA_SKIP_WITHOUT_NOVEL("hongloumeng.gbk.txt");
    LUMORA_SKIP_WITHOUT_NOVEL("hongloumeng.utf8.txt");
    // Empty lines kept, so that the pages hold the text as it was.
    QDir().mkpath(app.filePath(QStringLiteral("control")));
    // The preset lives in the app's control folder, outside the library; it must exist before the
    // import reads it.
    ASSERT_TRUE(lumora::writeFileAtomically(app.filePath(QStringLiteral("control/preSet.ini")),
                                            "[Import]\nFoldBlankLines=0\n"));
    // One import run takes novels in several encodings; stdout gets one line per book, with its
    // name, how chapters were found and how many.
    const ToolRun r =
        runTool(QStringLiteral("lumora-import"), {app.path(), novelPath("hongloumeng.gbk.txt"),
                                                  novelPath("aqzhengzhuan.utf16le-bom.txt"),
                                                  novelPath("pride-and-prejudice.utf8bom.txt")});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    // 红楼梦 names itself in 《》 on its first line; the others by their files.
    EXPECT_EQ(r.out, QStringLiteral("红楼梦\tkeyword\t120\n"
                                    "aqzhengzhuan.utf16le-bom\tkeyword\t9\n"
                                    "pride-and-prejudice.utf8bom\tnumbered\t70\n"));

    // Keyword chapters hold the whole text; pages give it back without CRs
    // (the short book through lumora-page, the long one in process).
    const auto expected = [](const char* file) {
        // A missing novel decodes as empty text, so the comparison fails instead of dereferencing
        // an empty optional.
        QString text =
            lumora::decodeTxtBytes(lumora::readWholeFile(novelPath(file)).value_or(QByteArray()));
        return text.remove(u'\r');
    };
    QByteArray joined;
    // The raw stdout of each lumora-page cat is joined in page order and decoded once at the end.
    for (const QString& page : pages(QStringLiteral("aqzhengzhuan.utf16le-bom"))) {
        const ToolRun cat = runTool(QStringLiteral("lumora-page"), {QStringLiteral("cat"), page});
        ASSERT_EQ(cat.status, 0) << qPrintable(page) << qPrintable(cat.err);
        joined += cat.raw;
    }
    // The UTF-16 import is checked against the UTF-8 copy of the same novel, so decoding and
    // splitting are tested together.
    EXPECT_TRUE(QString::fromUtf8(joined) == expected("aqzhengzhuan.utf8.txt"));
    QString novel;
    for (const QString& page : pages(QStringLiteral("红楼梦"))) {
        const auto text = lumora::readPageText(page);
        ASSERT_TRUE(text) << qPrintable(page);
        novel += *text;
    }
    EXPECT_TRUE(novel == expected("hongloumeng.utf8.txt"));
}

TEST_F(Tools, ErrorsGoToStandardErrorWithAFailureStatus)
{
    const ToolRun missing = runTool(QStringLiteral("lumora-import"),
                                    {app.path(), app.path() + QStringLiteral("/none.txt")});
    // A missing input fails, names the file on stderr and writes nothing to stdout.
    EXPECT_NE(missing.status, 0);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("none.txt")));
    EXPECT_TRUE(missing.out.isEmpty());

    // A plain text file given to lumora-page cat is refused the same way.
    const ToolRun notPage = runTool(QStringLiteral("lumora-page"),
                                    {QStringLiteral("cat"), novelPath("alice.utf8.txt")});
    EXPECT_NE(notPage.status, 0);
    EXPECT_FALSE(notPage.err.isEmpty());
    EXPECT_TRUE(notPage.out.isEmpty());

    // An app folder with no novel after it is expected to end with exactly status 2.
    EXPECT_EQ(runTool(QStringLiteral("lumora-import"), {app.path()}).status, 2);
}

TEST_F(Tools, KeywordOptionCutsAtTheUsersHeadings)
{
    // Three headings, 甲篇1 to 甲篇3 标题, each followed by a 9000-character line of repeated 正文，.
    QString text;
    for (int i = 1; i <= 3; ++i)
        text += QStringLiteral("甲篇%1 标题\n").arg(i) + QStringLiteral("正文，").repeated(3000) +
                u'\n';
    const QString path = app.path() + QStringLiteral("/篇.txt");
    ASSERT_TRUE(lumora::writeFileAtomically(path, text.toUtf8()));
    const ToolRun r =
        runTool(QStringLiteral("lumora-import"),
                {QStringLiteral("--keyword"), QStringLiteral("篇"), app.path(), path});
    ASSERT_EQ(r.status, 0) << qPrintable(r.err);
    EXPECT_EQ(r.out, QStringLiteral("篇\tkeyword\t3\n"));
    // A chapter file is named by its zero-padded index and its heading line.
    EXPECT_TRUE(QFileInfo::exists(library() + QStringLiteral("/篇/0002_甲篇2 标题.xml")));
}

} // namespace
