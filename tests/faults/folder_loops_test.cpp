// A folder import walks each real folder once: links that lead back into the
// imported folder or above it are passed over, and a folder of more TXT files
// than an import takes stops it with a message. The listing under the search
// and the chapter check walks each real folder once too.
#include "../frame/ImportWorld.h"
#include "library/LibraryListing.h"

#include "support/FilesBelow.h"
#include <gtest/gtest.h>

using namespace lumora;

namespace {

using test::filesBelow;

struct FolderImport : test::ShelfWorld {
    void importFolder(const QString& folder)
    {
        PageBatch batch(page);
        importer.importTxtFolder(folder, tree.root(), QString());
    }
};

TEST(FolderLoops, LinksBackIntoTheFolderOrAboveItAreWalkedOnce)
{
    FolderImport w;
    w.writeText(QStringLiteral("书架/甲.txt"), QStringLiteral("甲的正文"));
    w.writeText(QStringLiteral("书架/子/乙.txt"), QStringLiteral("乙的正文"));
    w.writeText(QStringLiteral("别处/丙.txt"), QStringLiteral("丙的正文"));
    const QString shelf = w.input.path() + QStringLiteral("/书架");
    // Sorted before the real folder, a second way into it; one to itself,
    // one to its parent, one up two levels, and one out to a folder of its own.
    ASSERT_TRUE(QFile::link(shelf + QStringLiteral("/子"), shelf + QStringLiteral("/一子")));
    ASSERT_TRUE(QFile::link(shelf, shelf + QStringLiteral("/回环")));
    ASSERT_TRUE(QFile::link(QStringLiteral(".."), shelf + QStringLiteral("/子/上")));
    ASSERT_TRUE(QFile::link(w.input.path(), shelf + QStringLiteral("/子/根")));
    ASSERT_TRUE(
        QFile::link(w.input.path() + QStringLiteral("/别处"), shelf + QStringLiteral("/外")));

    w.importFolder(shelf);
    EXPECT_EQ(filesBelow(w.lib.root()), QStringList({"外/丙.xml", "子/乙.xml", "甲.xml"}));
    EXPECT_TRUE(w.importer.problems().isEmpty()) << qPrintable(w.importer.problems().join(u'\n'));
}

TEST(FolderLoops, AFolderOfTooManyFilesStopsWithAMessageAndKeepsWhatCameIn)
{
    FolderImport w;
    for (int i = 1; i <= 5; ++i)
        w.writeText(QStringLiteral("多/%1.txt").arg(i), QStringLiteral("正文%1").arg(i));
    w.importer.setFolderFileLimit(3);
    w.importFolder(w.input.path() + QStringLiteral("/多"));
    EXPECT_EQ(filesBelow(w.lib.root()), QStringList({"1.xml", "2.xml", "3.xml"}));
    ASSERT_EQ(w.importer.problems().size(), 1);
    EXPECT_EQ(w.importer.problems()[0],
              w.importer.tooManyFilesMessage(w.input.path() + QStringLiteral("/多")));
}

TEST(FolderLoops, TheSearchListingWalksEachRealFolderOnce)
{
    test::LibraryFolder lib;
    lib.add(QStringLiteral("书/0001_一.xml"));
    lib.add(QStringLiteral("书/0002_二/0002_二_0001.xml"));
    const QString book = lib.root() + QStringLiteral("/书");
    // Back to the library, back to the book, and a second way into a chapter.
    ASSERT_TRUE(QFile::link(lib.root(), book + QStringLiteral("/回环")));
    ASSERT_TRUE(QFile::link(book, book + QStringLiteral("/0002_二/上")));
    ASSERT_TRUE(QFile::link(book + QStringLiteral("/0002_二"), book + QStringLiteral("/0000_链")));
    QStringList pages;
    for (const PageFileInfo& p : pagesBelow(lib.root()))
        pages << p.path.mid(lib.root().size() + 1);
    EXPECT_EQ(pages, QStringList({"书/0000_链/0002_二_0001.xml", "书/0001_一.xml"}));
}

} // namespace
