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
