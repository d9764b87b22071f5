/*
 * Works out where the open page stands among its book's chapters, and formats the status-bar texts
 * for that place and for the scroll share. numberIn finds the book from the page, going up one
 * more folder when the page's own folder is a split chapter, and looks up the page's entry in that
 * book's Folder, which readFolder builds from the disk listing merged with tree items not yet
 * written. chapterNumberOf reads every folder it needs anew on each call. ChapterCounter keeps
 * each Folder by path and drops the affected ones whenever the tree reports an insert, a removal,
 * a reset or a label change.
 */
#include "frame/ReadingStatus.h"

#include "library/ChapterNumbering.h"
#include "library/LibraryListing.h"

#include <QSet>
#include <algorithm>
#include <deque>

namespace lumora {

namespace {

// Builds the root's label followed by "/name" for each item below it, so a root labelled "L" with
// book "B" and page "p" gives "L/B/p"; a chain that ends without reaching a root gives an empty
// string.
QString pathOf(const LibraryItem* item)
{
    QString path;
    for (; item && !item->isRoot(); item = item->parent())
        path.prepend(u'/' + item->name());
    return item ? item->label() + path : QString();
}

bool treeOrder(const LibraryEntry& a, const LibraryEntry& b)
{
    // Orders by the lower-cased key first and breaks ties by the exact name, so two names that
    // differ only in case still get a fixed order.
    const int c = QStringView(a.lower).compare(QStringView(b.lower));
    return c != 0 ? c < 0 : a.name < b.name;
}

// Whether the folder holds the parts of one chapter: on the disk, or, for a
// folder not written yet, in the tree.
bool isSplitChapter(const LibraryItem* folder, const QString& path)
{
    // A folder lying directly in the library is a book, never the parts of one chapter.
    if (folder->parent() == nullptr || folder->parent()->isRoot())
        return false; // a split chapter lies inside its book
    std::vector<LibraryEntry> entries = listLibraryFolder(path);
    // An empty listing, as for a folder with nothing on disk yet, falls back to the children the
    // tree holds.
    if (entries.empty()) {
        for (int row = 0; row < folder->childCount(); ++row) {
            const LibraryItem* child = folder->child(row);
            entries.push_back(
                {.name = child->name(), .lower = child->label(), .isDir = !child->isPage()});
        }
    }
    return isSplitChapterListing(folder->name(), entries);
}

// The chapters of a book folder: from the disk, with the pages and split
// chapters the tree holds that are not written yet.
std::vector<LibraryEntry> chaptersOf(const LibraryItem* book, const QString& path)
{
    std::vector<LibraryEntry> entries = listChapterEntries(path);
    // Names already listed from the disk, so that a tree child that is on disk is not counted
    // twice.
    QSet<QString> onDisk;
    for (const LibraryEntry& e : entries)
        onDisk.insert(e.name);
    bool added = false;
    for (int row = 0; row < book->childCount(); ++row) {
        const LibraryItem* child = book->child(row);
        if (onDisk.contains(child->name()))
            continue;
        // Only tree-only pages and tree-only split chapters are added; any other unwritten folder
        // does not count as a chapter.
        if (child->isPage() || isSplitChapter(child, path + u'/' + child->name())) {
            entries.push_back({.name = child->name(),
                               .lower = child->name().toLower(),
                               .isDir = !child->isPage()});
            added = true;
        }
    }
    // The entries are only re-sorted when something was appended; otherwise the listing keeps the
    // order listChapterEntries gave it.
    if (added)
        std::sort(entries.begin(), entries.end(), treeOrder);
    return entries;
}

} // namespace

ChapterCounter::Folder ChapterCounter::readFolder(const LibraryItem* folder, const QString& path)
{
    Folder out;
    out.splitChapter = isSplitChapter(folder, path);
    // A split chapter gets no chapter table of its own (count 0), because places are only ever
    // looked up in the book above it.
    if (!out.splitChapter) {
        const std::vector<LibraryEntry> chapters = chaptersOf(folder, path);
        out.count = int(chapters.size());
        // Places count from 1: the third entry in tree order is chapter 3.
        for (size_t i = 0; i < chapters.size(); ++i)
            out.chapters.insert(chapters[i].name, int(i) + 1);
    }
    return out;
}

template <typename FolderOf>
ChapterNumber ChapterCounter::numberIn(const LibraryItem* page, FolderOf&& folderOf)
{
    if (!page || !page->isPage())
        return {};
    const LibraryItem* book = page->parent();
    // A page lying directly in the library counts as a book of one chapter.
    if (!book || book->isRoot())
        return {1, 1};
    const LibraryItem* entry = page;
    // For book/ch3/part2, the part's folder ch3 is a split chapter, so the entry looked up becomes
    // ch3 and the book becomes its parent.
    if (folderOf(book).splitChapter) {
        entry = book;
        book = book->parent();
    }
    const Folder& chapters = folderOf(book);
    // A name missing from the table gives 0, which turns into {0, 0} rather than a wrong place.
    const int number = chapters.chapters.value(entry->name());
    return number > 0 ? ChapterNumber{number, chapters.count} : ChapterNumber{};
}

ChapterNumber chapterNumberOf(const LibraryItem* page)
{
    std::deque<ChapterCounter::Folder> read; // each stays where it is while asked
    return ChapterCounter::numberIn(
        page, [&read](const LibraryItem* folder) -> const auto& {
            read.push_back(ChapterCounter::readFolder(folder, pathOf(folder)));
            return read.back();
        });
}

ChapterCounter::ChapterCounter(LibraryTreeModel& tree) : tree_(tree)
{
    tree_.addObserver(this);
}

ChapterCounter::~ChapterCounter()
{
    tree_.removeObserver(this);
}

void ChapterCounter::forgetAround(const LibraryItem* item)
{
    // With no item, or the root itself, nothing held can be trusted, so everything is dropped.
    if (!item || item->isRoot()) {
        folders_.clear();
        return;
    }
    const QString path = tree_.libraryItemPath(item);
    for (auto it = folders_.begin(); it != folders_.end();) {
        // The check for "/" after the path keeps a sibling such as "A/BC" when "A/B" changes.
        if (it.key() == path || it.key().startsWith(path + u'/'))
            it = folders_.erase(it);
        else
            ++it;
    }
    // The parent's chapter list changes, and so may whether the parent is a split chapter, which
    // changes the grandparent book's count.
    if (const LibraryItem* parent = item->parent()) {
        folders_.remove(tree_.libraryItemPath(parent));
        if (parent->parent())
            folders_.remove(tree_.libraryItemPath(parent->parent()));
    }
}

void ChapterCounter::libraryInserted(LibraryItem* item)
{
    forgetAround(item);
}

void ChapterCounter::libraryAboutToRemove(LibraryItem* item)
{
    forgetAround(item);
}

ChapterNumber ChapterCounter::numberOf(const LibraryItem* page)
{
    return numberIn(page, [this](const LibraryItem* folder) -> const Folder& {
        const QString path = tree_.libraryItemPath(folder);
        auto it = folders_.find(path);
        if (it == folders_.end())
            it = folders_.insert(path, readFolder(folder, path));
        return *it;
    });
}

QString chapterStatusText(ChapterNumber chapter)
{
    if (chapter.count <= 0)
        return {};
    return QStringLiteral("第 %1 / %2 章").arg(chapter.number).arg(chapter.count);
}

int shareAboveBottom(int scrollTop, int viewHeight, int pageHeight)
{
    // A page that is empty, or whose end is already in view, reads 100.
    if (pageHeight <= 0 || scrollTop + viewHeight >= pageHeight)
        return 100;
    // Clamped at 0 for a negative sum, and widened so that multiplying by 100 cannot overflow; for
    // example scrollTop 300, view 200 and page 1000 give 500 * 100 / 1000 = 50.
    const qint64 seen = std::max(0, scrollTop + viewHeight);
    return int(seen * 100 / pageHeight);
}

QString shareStatusText(int percent)
{
    return QString::number(percent) + u'%';
}

QString readableChapterName(const QString& fileName)
{
    return readableEntryName(fileName);
}

} // namespace lumora
