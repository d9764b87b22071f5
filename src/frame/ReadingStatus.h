#pragma once

#include <QString>

namespace lumora {

class LibraryItem;

// What the status bar says about where the reader is.

// The place of a page among the pages of its book (the top-level folder it
// lies in), in tree order: {n, N} with n counting from 1. {0, 0} for an item
// that is no page; a page lying directly in the library is a book of its own.
struct ChapterNumber {
    int number = 0;
    int count = 0;
};
ChapterNumber chapterNumberOf(const LibraryItem* page);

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
