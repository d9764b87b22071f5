#pragma once

#include <QString>
#include <vector>

namespace lumora {

// One entry of a library folder as the tree shows it.
struct LibraryEntry {
    QString name;  // on disk
    QString lower; // the tree's label
    bool isDir = false;
};

// A page is any name holding ".xml"; the tree lists folders and pages only.
bool isPageName(const QString& name);

// The folders and pages of a library folder in the tree's order: ascending
// lower-case name, then the name itself.
std::vector<LibraryEntry> listLibraryFolder(const QString& folderPath);

// A folder that holds the parts of one over-long chapter: pages only, each
// named after the folder followed by "_" ("0007_标题_0001.xml" in
// "0007_标题").
bool isSplitChapterFolder(const QString& folderPath);
bool isSplitChapterListing(const QString& folderName, const std::vector<LibraryEntry>& entries);

// The chapters of a book folder in the tree's order: its pages and the
// folders of its split chapters. A folder of anything else (a book kept
// inside it) is no chapter of it.
std::vector<LibraryEntry> listChapterEntries(const QString& bookFolder);

// A folder is a book when it holds chapters; a folder holding only other
// folders (or nothing) is a group of books, or a new one.
bool holdsChapters(const QString& folderPath);

// A page file with what tells whether it changed: a save renames a new file
// over the old one, so its size or its time (in nanoseconds) changes.
struct PageStamp {
    qint64 size = -1;
    qint64 time = 0;
    bool operator==(const PageStamp&) const = default;
};
struct PageFileInfo {
    QString path;
    PageStamp stamp;
};

// The stamp of one file; size -1 when it is no file.
PageStamp pageStampOf(const QString& path);

// Every page file below a folder, depth first in the tree's order; `folder`
// itself may be a page file, which is then the only one. One listing and one
// status call per file.
std::vector<PageFileInfo> pagesBelow(const QString& folder);

} // namespace lumora
