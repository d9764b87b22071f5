#pragma once

#include <QString>

namespace lumora {

class LibraryItem;
class LibraryTreeModel;

// The tree item of a file or folder of the library, given its full path;
// folders on the way that were never listed are listed. nullptr when the
// path is not in the library or the tree has no such item.
LibraryItem* findLibraryItem(LibraryTreeModel& tree, const QString& path);

// The first page below a folder item in tree order, listing as needed;
// nullptr when it holds none.
LibraryItem* firstPageBelow(LibraryTreeModel& tree, LibraryItem* folder);

} // namespace lumora
