/*
 * Maps a path on disk to the library tree's items. `findLibraryItem` strips the root label from
 * the cleaned path, then walks one name per level, listing each folder before its children are
 * searched; `firstPageBelow` walks depth first, listing folders as it enters them.
 */
#include "library/ItemLookup.h"

#include "library/LibraryTreeModel.h"

#include <QDir>

namespace lumora {

LibraryItem* findLibraryItem(LibraryTreeModel& tree, const QString& path)
{
    LibraryItem* item = tree.root();
    if (!item)
        return nullptr;
    // Both sides are cleaned so that "a/./b" or a trailing slash compare equal.
    const QString root = QDir::cleanPath(item->label());
    const QString clean = QDir::cleanPath(path);
    if (clean == root)
        return item;
    // Adding "/" keeps a sibling such as "/lib2" from matching the root "/lib".
    if (!clean.startsWith(root + u'/'))
        return nullptr;
    const QStringList names = clean.mid(root.size() + 1).split(u'/', Qt::SkipEmptyParts);
    for (const QString& name : names) {
        // Listing a folder lists its subfolders' entries too: the children
        // searched next are then in the tree.
        tree.expandLibraryItem(item);
        LibraryItem* next = nullptr;
        // The first child with exactly this name wins; the comparison is case-sensitive.
        for (int row = 0; row < item->childCount() && !next; ++row)
            if (item->child(row)->name() == name)
                next = item->child(row);
        if (!next)
            return nullptr;
        item = next;
    }
    return item;
}

LibraryItem* firstPageBelow(LibraryTreeModel& tree, LibraryItem* folder)
{
    if (!folder)
        return nullptr;
    tree.expandLibraryItem(folder);
    // Depth first: a page inside an earlier subfolder comes before pages of later rows.
    for (int row = 0; row < folder->childCount(); ++row) {
        LibraryItem* item = folder->child(row);
        if (item->isPage())
            return item;
        if (LibraryItem* page = firstPageBelow(tree, item))
            return page;
    }
    return nullptr;
}

} // namespace lumora
