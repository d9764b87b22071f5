// Names that are not valid in the file-name encoding (GBK names of a library
// copied from another system, names unzipped without a code page): every
// listing lists them, the search reads such a page through its bytes on disk,
// the chapter check and both command-line tools go on past them.
#include "../library/LibraryFixture.h"
#include "library/ChapterCheck.h"
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "support/ToolRun.h"

#include <QFileInfo>
#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumora;

namespace {

const QString appBin = QStringLiteral(LUMORA_BINARY_DIR "/app/");

QByteArray pageBytes(const QString& text)
{
    PageModel m;
    m.setBodyWidth(1300);
    m.newEmptyPage();
    m.insertText(text);
    return encodePageFileBytes(pageDocumentText(m));
}

// Writes a file or makes a folder under a path given as bytes.
bool writeNative(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

struct HostileLibrary {
    test::LibraryFolder lib;
    QByteArray root = QFile::encodeName(lib.root());
    // "第二章", "分卷" and "书" in GBK, and 0xFF, never valid in UTF-8.
    QByteArray gbkPage = root + "/书/0002_\xb5\xda\xb6\xfe\xd5\xc2.xml";
    QByteArray gbkFolder = root + "/书/0003_\xb7\xd6\xbe\xed";
    QByteArray gbkBook = root + "/\xca\xe9x\xff";

    HostileLibrary()
    {
        EXPECT_NE(QFile::encodeName(QFile::decodeName(gbkPage)), gbkPage); // no way back
        lib.add(QStringLiteral("书/0001_第一章.xml"), pageBytes(QStringLiteral("第一章宝玉")));
        EXPECT_TRUE(writeNative(gbkPage, pageBytes(QStringLiteral("第二章宝玉，宝玉"))));
        EXPECT_EQ(::mkdir(gbkFolder.constData(), 0755), 0);
        EXPECT_TRUE(writeNative(gbkFolder + "/0003_\xb7\xd6\xbe\xed_0001.xml",
                                pageBytes(QStringLiteral("分卷里的宝玉"))));
        EXPECT_EQ(::mkdir(gbkBook.constData(), 0755), 0);
        EXPECT_TRUE(writeNative(gbkBook + "/0001_\xff.xml", pageBytes(QStringLiteral("宝玉"))));
    }
    // Qt's own listing passes such names over, so the temporary folder
    // could not remove itself.
    ~HostileLibrary()
    {
        ::nftw(
            root.constData(),
            [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

TEST(HostileNames, ListingsListThemWithTheBytesThatReopenThem)
{
    HostileLibrary h;
    const std::vector<PageFileInfo> pages = pagesBelow(h.lib.root());
    ASSERT_EQ(pages.size(), 4u);
    QList<QByteArray> native;
    for (const PageFileInfo& p : pages) {
        native << p.nativePath;
        EXPECT_GT(p.stamp.size, 0) << qPrintable(p.path);
        EXPECT_TRUE(readPageText(p)) << qPrintable(p.path);
        EXPECT_TRUE(p.path.startsWith(h.lib.root() + u'/'));
    }
    EXPECT_TRUE(native.contains(h.gbkPage));
    EXPECT_TRUE(native.contains(h.gbkBook + "/0001_\xff.xml"));

    const std::vector<LibraryEntry> book = listLibraryFolder(h.lib.root() + QStringLiteral("/书"));
    ASSERT_EQ(book.size(), 3u);
    EXPECT_EQ(book[1].nativePath, h.gbkPage);
    EXPECT_TRUE(book[1].name.contains(QChar(QChar::ReplacementCharacter)));
    EXPECT_TRUE(book[2].isDir);
}

TEST(HostileNames, TheWholeLibrarySearchFindsTheTextInThem)
{
    HostileLibrary h;
    for (const MatchMode mode : {MatchMode::Loose, MatchMode::Exact}) {
        LibrarySearch search(h.lib.root(), h.lib.appDir() + QStringLiteral("control/search"),
                             [](const PageFileInfo& p) { return readPageText(p); });
        QStringList pages;
        search.search(h.lib.root(), QStringLiteral("宝玉"), mode, [&](const SearchHit& hit) {
            pages << hit.page;
            return true;
        });
        // The second search object answers from the cache file the first wrote.
        EXPECT_EQ(pages.size(), 5) << qPrintable(pages.join(u'\n'));
    }
}

TEST(HostileNames, TheChapterCheckGoesOnPastThem)
{
    HostileLibrary h;
    const auto chapters = listBookChapters(h.lib.root() + QStringLiteral("/书"));
    ASSERT_TRUE(chapters);
    ASSERT_EQ(chapters->size(), 3u);
    for (const ChapterEntry& c : *chapters)
        EXPECT_GT(c.size, 0) << qPrintable(c.name); // the split chapter's parts were found
    checkChapters(*chapters);
}

using test::runTool;
using test::ToolRun;

TEST(HostileNames, TheToolsGoOnPastThem)
{
    if (!QFileInfo::exists(appBin + QStringLiteral("lumora-search")) ||
        !QFileInfo::exists(appBin + QStringLiteral("lumora-check")))
        GTEST_SKIP() << "build lumora-search and lumora-check first";
    HostileLibrary h;
    const ToolRun search =
        runTool(QStringLiteral("lumora-search"), {h.lib.appDir(), QStringLiteral("宝玉")});
    EXPECT_EQ(search.status, 0);
    EXPECT_EQ(search.lines().size(), 5) << qPrintable(search.lines().join(u'\n'));
    const ToolRun check =
        runTool(QStringLiteral("lumora-check"), {h.lib.appDir(), QStringLiteral("书")});
    EXPECT_EQ(check.status, 0);
    const ToolRun undecodableBook =
        runTool(QStringLiteral("lumora-check"), {h.lib.appDir(), QFile::decodeName(h.gbkBook)});
    EXPECT_NE(undecodableBook.status, -1); // an answer, not a crash
}

} // namespace
