// The import leaves the search cache of each book it files, so the first
// search reads no page, and what it finds is what reading every page would.
#include "ImportWorld.h"
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "page/PageFile.h"
#include "support/TestNovels.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

class ImportSearchCache : public testing::Test, public test::ShelfWorld {
protected:
    QString cacheFolder() const { return lib.appDir() + QStringLiteral("control/search"); }

    // Every hit as "page offset length", with the pages each search read.
    QStringList hits(const QString& query, int* pagesRead)
    {
        *pagesRead = 0;
        LibrarySearch search(lib.root(), cacheFolder(), [&](const PageFileInfo& page) {
            ++*pagesRead;
            return readPageText(page);
        });
        QStringList out;
        search.search(lib.root(), query, [&](const SearchHit& hit) {
            out << QStringLiteral("%1 %2 %3").arg(hit.page).arg(hit.offset).arg(hit.length);
            return true;
        });
        return out;
    }
};

TEST_F(ImportSearchCache, TheFirstSearchAfterAnImportReadsNoPageAndFindsWhatThePagesHold)
{
    // Line ends of both kinds, tabs, a character outside the BMP, full-width
    // letters, a chapter long enough to be filed in parts, a short book.
    QString text;
    for (int n = 1; n <= 6; ++n) {
        text += QStringLiteral("第%1章 标题\r\n").arg(n);
        const int lines = n == 3 ? 900 : 150;
        for (int i = 0; i < lines; ++i)
            text += QStringLiteral("\t　　他说：“Ａlice 走了𠀀。”第%1行\r\n").arg(i) +
                    (i % 7 == 0 ? QStringLiteral("接着\n") : QString());
    }
    importer.importTxtFile(writeText(QStringLiteral("长书.txt"), text), QString());
    tree.selectItem(tree.root());
    importer.importTxtFile(writeText(QStringLiteral("短篇.txt"), QStringLiteral("走了\r\n𠀀")),
                           QString());
    const QString novel = test::novelPath("liaozhai-partial.utf8.txt");
    if (!novel.isEmpty()) {
        tree.selectItem(tree.root());
        importer.importTxtFile(novel, QString());
    }
    switcher.save();

    const QStringList queries = {QStringLiteral("alice 走了"), QStringLiteral("𠀀"),
                                 QStringLiteral("第12行"), QStringLiteral("之")};
    QList<QStringList> cached;
    for (const QString& query : queries) {
        int read = -1;
        cached << hits(query, &read);
        EXPECT_EQ(read, 0) << qPrintable(query);
    }
    QDir(cacheFolder()).removeRecursively();
    for (qsizetype q = 0; q < queries.size(); ++q) {
        int read = -1;
        const QStringList fromPages = hits(queries[q], &read);
        if (q == 0) {
            EXPECT_GT(read, 10);
        }
        EXPECT_FALSE(fromPages.isEmpty()) << qPrintable(queries[q]);
        EXPECT_EQ(cached[q], fromPages) << qPrintable(queries[q]);
    }
}

TEST_F(ImportSearchCache, APageChangedAfterTheImportIsReadAgain)
{
    QString text;
    for (int n = 1; n <= 4; ++n)
        text +=
            QStringLiteral("第%1章 标题\n").arg(n) + QStringLiteral("正文一行。\n").repeated(900);
    importer.importTxtFile(writeText(QStringLiteral("书.txt"), text), QString());
    switcher.save();
    const QString book = importer.books().last().path;
    const std::vector<PageFileInfo> pages = pagesBelow(book);
    ASSERT_EQ(pages.size(), 4u);
    // The reader edits the second chapter in another program.
    PageModel edited;
    edited.newEmptyPage();
    edited.insertText(QStringLiteral("第2章 标题\n新写的一句"));
    ASSERT_TRUE(writePageFile(edited, book, pages[1].path));

    int read = -1;
    EXPECT_EQ(hits(QStringLiteral("新写的一句"), &read).size(), 1);
    EXPECT_EQ(read, 1);
}

} // namespace
