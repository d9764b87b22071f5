// lumora-search on a small library: one line per hit in the tree's order,
// loose unless --exact is given.
#include "../library/LibraryFixture.h"
#include "page/PageFile.h"
#include "page/PageModel.h"

#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

// Runs the built lumora-search binary on pages written through PageModel, then checks its stdout
// line by line and its exit status.
TEST(SearchTool, PrintsOneLinePerHit)
{
    const QString tool = QStringLiteral(LUMORA_BINARY_DIR "/app/lumora-search");
    // The test is skipped, not failed, until the tool has been built under LUMORA_BINARY_DIR.
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "build lumora-search first";
    lumora::test::LibraryFolder lib;
    // Each page is saved through the same writer the editor uses, after its folder is created, so
    // the tool reads real page files.
    const auto write = [&](const QString& relative, const QString& text) {
        lumora::PageModel m;
        m.setBodyWidth(1300);
        m.newEmptyPage();
        m.insertText(text);
        const QString path = lib.root() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(lumora::writePageFile(m, QFileInfo(path).path(), path));
    };
    write(QStringLiteral("书/0001_一.xml"), QStringLiteral("开头\n他说：宝玉来了"));
    write(QStringLiteral("书/0002_二.xml"), QStringLiteral("无"));
    write(QStringLiteral("别的书.xml"), QStringLiteral("宝玉"));
    const auto run = [&](const QStringList& args, QString* out) {
        QProcess p;
        p.start(tool, args);
        p.waitForFinished(30000);
        *out = QString::fromUtf8(p.readAllStandardOutput());
        // A crash yields -1, which never equals an expected exit code; stdout is read even if the
        // 30-second wait ran out.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString out;
    // The middle field is the hit's character offset in the page text: 开头 (2) plus the break (1)
    // plus 他说： (3) gives 6.
    EXPECT_EQ(run({lib.appDir(), QStringLiteral("宝玉")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("书/0001_一.xml\t6\t他说：宝玉来了\n别的书.xml\t0\t宝玉\n"));
    // A third argument narrows the search to one book folder or page; one naming nothing in the
    // library is expected to end with status 2.
    EXPECT_EQ(run({lib.appDir(), QStringLiteral("宝玉"), QStringLiteral("书")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("书/0001_一.xml\t6\t他说：宝玉来了\n"));
    EXPECT_EQ(run({lib.appDir(), QStringLiteral("宝玉"), QStringLiteral("没有")}, &out), 2);

    // Loose unless told: case, width and a hard line break do not count.
    write(QStringLiteral("英文.xml"), QStringLiteral("Alice 和 ＡＬＩＣＥ，宝\n玉"));
    // Loose matching finds both Alice at 0 and the full-width ＡＬＩＣＥ at 8 (Alice, a space, 和 and a
    // space make 8), and each hit prints its line.
    EXPECT_EQ(run({lib.appDir(), QStringLiteral("alice"), QStringLiteral("英文.xml")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("英文.xml\t0\tAlice 和 ＡＬＩＣＥ，宝\n"
                                  "英文.xml\t8\tAlice 和 ＡＬＩＣＥ，宝\n"));
    // --exact comes before the library folder; case and width then count, so ALICE matches
    // nothing, yet the status is still 0.
    EXPECT_EQ(run({QStringLiteral("--exact"), lib.appDir(), QStringLiteral("ALICE"),
                   QStringLiteral("英文.xml")},
                  &out),
              0);
    EXPECT_TRUE(out.isEmpty()) << qPrintable(out);
    // The break between 宝 and 玉 is bridged: the hit is at 14, and its line is printed joined.
    EXPECT_EQ(run({lib.appDir(), QStringLiteral("宝玉"), QStringLiteral("英文.xml")}, &out), 0);
    EXPECT_EQ(out, QStringLiteral("英文.xml\t14\tAlice 和 ＡＬＩＣＥ，宝玉\n"));
}

} // namespace
