#pragma once

#include "library/LibraryTreeModel.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace lumora {

// What the status bar says about where the reader is.

// The place of a page's chapter among the chapters of its book, in tree
// order: {n, N} with n counting from 1. The book is the folder the page lies
// in, or for a part of a split chapter the folder above that one; its
// chapters are read from the disk (pages, and split chapters counted once),
// with the pages the tree holds that are not written yet. Whatever is
// expanded in the tree, the count is the same. {0, 0} for an item that is no
// page; a page lying directly in the library is a book of its own.
struct ChapterNumber {
    int number = 0;
    int count = 0;
    bool operator==(const ChapterNumber&) const = default;
};
ChapterNumber chapterNumberOf(const LibraryItem* page);

// chapterNumberOf with the chapters of each book folder kept until the
// library changes through the tree (an import, a rename, a delete, a
// chapter split or merged, a folder listed): asked at every scroll step, it
// reads the disk once per book.
class ChapterCounter final : public LibraryTreeObserver {
public:
    explicit ChapterCounter(LibraryTreeModel& tree);
    ~ChapterCounter() override;
    ChapterCounter(const ChapterCounter&) = delete;
    ChapterCounter& operator=(const ChapterCounter&) = delete;

    ChapterNumber numberOf(const LibraryItem* page);
    // Book folders read since the last change (for tests).
    int booksHeld() const { return int(folders_.size()); }

    // A change below a folder changes its chapters, and whether it is a
    // split chapter, which its book counts.
    void libraryInserted(LibraryItem* item) override;
    void libraryAboutToRemove(LibraryItem* item) override;
    void libraryReset() override { folders_.clear(); }
    void libraryLabelChanged(LibraryItem*) override { folders_.clear(); }

private:
    friend ChapterNumber chapterNumberOf(const LibraryItem* page);
    struct Folder {
        bool splitChapter = false;    // the parts of one chapter
        QHash<QString, int> chapters; // entry name -> place from 1, for a book
        int count = 0;
    };
    static Folder readFolder(const LibraryItem* folder, const QString& path);
    // Drops what is held of the item's folder and the one above it, and of
    // anything below the item's path.
    void forgetAround(const LibraryItem* item);
    template <typename FolderOf>
    static ChapterNumber numberIn(const LibraryItem* page, FolderOf&& folderOf);

    LibraryTreeModel& tree_;
    QHash<QString, Folder> folders_; // by the folder's path
};

// "第 n / N 章"; empty for {0, 0}.
QString chapterStatusText(ChapterNumber chapter);

// The share of a page above the bottom of the view, in percent (0..100):
// 100 once the page's end is in sight.
int shareAboveBottom(int scrollTop, int viewHeight, int pageHeight);
// "37%"
QString shareStatusText(int percent);

// A page's file name as a reader would name the chapter: without the
// import's "0001_" numbering and without ".xml".
QString readableChapterName(const QString& fileName);

} // namespace lumora
