#include "frame/ImportEnd.h"

#include "frame/ChapterSwitcher.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "library/ReadingPlaces.h"
#include "platform/Messages.h"

#include <algorithm>

namespace lumora {

namespace {

bool isBelow(const QString& path, const QString& folder)
{
    return path == folder || path.startsWith(folder + u'/');
}

// Asks about a book the cancel cut short; removes it when the reader says
// so. True when it went.
bool settleCutShortBook(LibraryTreeModel& tree, ChapterSwitcher& chapters, const ImportedBook& book)
{
    if (showMessage(keepCutShortBookQuestion(book), MessageButtons::YesNo, MessageIcon::Question) !=
        MessageAnswer::No)
        return false;
    LibraryItem* parent = nullptr;
    if (LibraryItem* item = findLibraryItem(tree, book.path))
        parent = item->parent();
    // Its last page is open: closed unsaved (it was written as filed), so
    // that nothing writes it back into the folder being removed.
    if (chapters.isPageOpen() && isBelow(chapters.currentFilePath(), book.path))
        chapters.closePage();
    TxtImporter::removeCutShortBook(tree, book);
    chapters.placeFollowers().removed(book.path);
    if (!tree.selectedItem() && parent)
        tree.selectItem(parent);
    return true;
}

} // namespace

QString keepCutShortBookQuestion(const ImportedBook& book)
{
    return TxtImporter::cancelledMessage(book) +
           QStringLiteral("。\n保留已经导入的这些章吗？选“否”会删除这次导入写下的内容。");
}

QString cancelledBetweenBooksMessage(int booksFiled)
{
    if (booksFiled == 0)
        return QStringLiteral("导入已取消：没有导入任何书。");
    return QStringLiteral("导入已取消：已经导入的 %1 本书都保留着。").arg(booksFiled);
}

LibraryItem* finishImport(LibraryTreeModel& tree, ChapterSwitcher& chapters, ImportOutcome& outcome)
{
    for (const QString& problem : std::as_const(outcome.problems))
        showMessage(problem);
    QList<ImportedBook>& books = outcome.books;
    if (outcome.stop == ImportStatus::Cancelled) {
        const auto cut = std::find_if(books.begin(), books.end(),
                                      [](const ImportedBook& b) { return b.cancelled; });
        if (cut == books.end())
            showMessage(cancelledBetweenBooksMessage(int(books.size())), MessageButtons::Ok,
                        MessageIcon::Information);
        else if (settleCutShortBook(tree, chapters, *cut))
            books.erase(cut);
    }
    if (books.isEmpty())
        return nullptr;
    ReadingPlaces* places = chapters.readingPlaces();
    const auto forgetPlaces = [&] {
        // A place noted while the import switched pages says nothing of reading.
        if (places) {
            for (const ImportedBook& book : books)
                places->removed(book.path);
        }
    };
    LibraryItem* item = findLibraryItem(tree, books.first().path);
    LibraryItem* page = item && item->isPage() ? item : firstPageBelow(tree, item);
    if (!page)
        return nullptr;
    forgetPlaces();
    // The page the import left open (a single page) opens afresh, at its top.
    if (tree.selectedItem() == page)
        tree.selectItem(page->parent());
    tree.selectItem(page);
    forgetPlaces(); // the last page filed, noted as it was left
    return tree.selectedItem() == page ? page : nullptr;
}

} // namespace lumora
