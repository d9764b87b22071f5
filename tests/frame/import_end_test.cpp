// What follows an import: a cancel said and settled at the reader's word,
// then the first chapter of the first book open at its top.
#include "ImportWorld.h"
#include "frame/ImportEnd.h"
#include "library/ReadingPlaces.h"
#include "support/GeneratedBooks.h"

#include <QDirIterator>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::bookOfChapters;

namespace {

struct Library : test::ImportWorld {
    Library() : places(lib.root(), lib.appDir() + QStringLiteral("places.txt"))
    {
        tree.loadLibrary(lib.root());
        tree.selectItem(tree.root());
        switcher.setReadingPlaces(&places);
    }
    // Imports the files as a drop on the root would, cancelling once
    // `cancelAt` says so; then what follows.
    LibraryItem* import(const QStringList& paths,
                        const std::function<bool(const ImportStep&)>& cancelAt)
    {
        importer.setWatcher([&](const ImportStep& step) { return !cancelAt(step); });
        importer.importDroppedPaths(paths, QString());
        ImportOutcome outcome = importer.outcome();
        LibraryItem* opened = finishImport(tree, switcher, outcome);
        books = outcome.books;
        return opened;
    }
    QStringList filesBelow(const QString& relative) const
    {
        QStringList out;
        QDirIterator it(lib.root() + u'/' + relative, QDir::Files | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next().section(u'/', -1);
        out.sort();
        return out;
    }

    ReadingPlaces places;
    QList<ImportedBook> books;
};

// Chapter 3 of 5 is split into parts; the cancel comes after its first part.
const QString fiveChapters = bookOfChapters({3000, 3000, 45000, 3000, 3000});
bool inThirdChapter(const ImportStep& step)
{
    return step.chapter == 3;
}

} // namespace

TEST(ImportEnd, ACancelledBookIsKeptOrRemovedAtTheReadersWord)
{
    for (const MessageAnswer answer : {MessageAnswer::Yes, MessageAnswer::No}) {
        Library l;
        l.messages.answers = {answer};
        const QString txt = l.writeText(QStringLiteral("长书.txt"), fiveChapters);
        LibraryItem* opened = l.import({txt}, inThirdChapter);
        ASSERT_EQ(l.messages.texts.size(), 1);
        // Two chapters whole; the third only begun.
        EXPECT_TRUE(
            l.messages.texts[0].startsWith(QStringLiteral("导入已取消：《长书》只导入了 2/5 章")))
            << qPrintable(l.messages.texts[0]);
        if (answer == MessageAnswer::Yes) {
            ASSERT_NE(opened, nullptr);
            EXPECT_EQ(l.tree.libraryItemPath(opened),
                      l.lib.root() + QStringLiteral("/长书/0001_第1章 标题.xml"));
            EXPECT_EQ(l.switcher.currentFilePath(), l.tree.libraryItemPath(opened));
            EXPECT_EQ(l.books.size(), 1);
            EXPECT_TRUE(l.filesBelow(QStringLiteral("长书"))
                            .contains(QStringLiteral("0003_第3章 标题_0001.xml")));
        } else {
            EXPECT_EQ(opened, nullptr);
            EXPECT_TRUE(l.books.isEmpty());
            EXPECT_FALSE(l.lib.exists(QStringLiteral("长书")));
            EXPECT_EQ(l.tree.root()->childCount(), 0);
            EXPECT_FALSE(l.switcher.isPageOpen());
            EXPECT_EQ(l.tree.selectedItem(), l.tree.root());
            EXPECT_EQ(l.places.size(), 0);
        }
    }
}

TEST(ImportEnd, ACancelBetweenBooksSaysWhatStayedAndOpensTheFirst)
{
    Library l;
    const QStringList txts = {
        l.writeText(QStringLiteral("甲.txt"),
                    bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000})),
        l.writeText(QStringLiteral("乙.txt"),
                    bookOfChapters({3000, 3000, 3000, 3000, 3000, 3000, 3000}))};
    LibraryItem* opened =
        l.import(txts, [](const ImportStep& step) { return step.book == QStringLiteral("乙"); });
    EXPECT_EQ(l.messages.texts, QStringList{cancelledBetweenBooksMessage(1)});
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(l.tree.libraryItemPath(opened),
              l.lib.root() + QStringLiteral("/甲/0001_第1章 标题.xml"));
    EXPECT_FALSE(l.lib.exists(QStringLiteral("乙")));
    // No page an import filed keeps a place noted while it was filed.
    EXPECT_EQ(l.places.size(), 0);
}

TEST(ImportEnd, ProblemsNotedByTheImportAreSaidFirstInOrder)
{
    Library l;
    l.messages.answers = {MessageAnswer::Yes};
    const QString blank = l.writeText(QStringLiteral("空.txt"), QStringLiteral("  \n"));
    const QString book = l.writeText(QStringLiteral("长书.txt"), fiveChapters);
    l.import({blank, book}, inThirdChapter);
    // The importer itself says nothing; what ends the import says its
    // problems, then asks about the book the cancel cut short.
    ASSERT_EQ(l.messages.texts.size(), 2);
    EXPECT_EQ(l.messages.texts[0], TxtImporter::blankMessage(blank));
    EXPECT_TRUE(l.messages.texts[1].startsWith(QStringLiteral("导入已取消：《长书》")))
        << qPrintable(l.messages.texts[1]);
}
