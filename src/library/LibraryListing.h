#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace lumora {

// One entry of a library folder as the tree shows it.
struct LibraryEntry {
    QString name;  // on disk, decoded (bytes that do not decode show as U+FFFD)
    QString lower; // the tree's label
    bool isDir = false;
    QByteArray nativePath = {}; // the entry's path as the bytes on disk: what reopens it
    qint64 size = -1;           // of a page; -1 for a folder
};

// A page is any name holding ".xml"; the tree lists folders and pages only.
bool isPageName(const QString& name);

// The folders and pages of a library folder in the tree's order: ascending
// lower-case name, then the name itself. Any name is listed, whether or not
// it is valid in the file-name encoding; what cannot be examined is left out.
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

// A page file with what tells whether it changed. A save renames a new file
// over the old one (another inode); an edit in place changes the size or the
// times; the inode change time cannot be set back by anyone restoring the
// modification time. Times in nanoseconds.
struct PageStamp {
    qint64 size = -1;
    qint64 time = 0;       // last modification
    qint64 changeTime = 0; // last change of the inode
    quint64 inode = 0;
    quint64 device = 0;
    bool operator==(const PageStamp&) const = default;
};
struct PageFileInfo {
    QString path;          // decoded: what the reader is shown
    QByteArray nativePath; // the bytes on disk: what reopens the file
    PageStamp stamp;
};

// The stamp of one file; size -1 when it is no file.
PageStamp pageStampOf(const QString& path);
PageStamp pageStampAt(const QByteArray& nativePath);

// Every page file below a folder, depth first in the tree's order; `folder`
// itself may be a page file, which is then the only one. One listing and one
// status call per file; a name the file-name encoding cannot decode is
// listed (decoded with U+FFFD) and keeps its bytes in `nativePath`. Each
// real folder is visited once, so links that loop end.
std::vector<PageFileInfo> pagesBelow(const QString& folder);
std::vector<PageFileInfo> pagesBelowNative(const QByteArray& nativeFolder);

} // namespace lumora
