/*
 * Adapts the library tree to Qt's item views as a one-column model: each index stores its
 * LibraryItem pointer, and the single top row is the root item. The observer callbacks from
 * LibraryTreeModel become the matching begin and end calls for inserts, removals and resets, so
 * the library must call each pair around its change, in order; a change of the root itself becomes
 * a full reset. Display text goes through shownName and an optional name display, with a suffix
 * and grey text for a book whose import is incomplete; selection, expansion, focus and bulk-change
 * notices go on to the view as signals.
 */
#include "library/widgets/LibraryItemModel.h"

#include "library/ChapterNumbering.h"

#include <QColor>

namespace lumora {

QString LibraryItemModel::rootName()
{
    return QStringLiteral("书籍库");
}

QString LibraryItemModel::shownName(const LibraryItem& item)
{
    if (item.isRoot())
        return rootName();
    if (item.isPage())
        return readableEntryName(item.name());
    // The folder of a split chapter is named like its chapter; any other
    // folder (a book, a group) as the reader named it.
    const LibraryItem* first = item.firstChild();
    // Only the first child is checked: a folder named "A" whose first entry is a page named "A_"
    // followed by anything is shown through readableEntryName, like a chapter.
    if (first && first->isPage() && first->name().startsWith(item.name() + u'_'))
        return readableEntryName(item.name());
    return item.name();
}

LibraryItemModel::LibraryItemModel(LibraryTreeModel& library, QObject* parent)
    : QAbstractItemModel(parent), library_(library)
{
    library_.addObserver(this);
}

LibraryItemModel::~LibraryItemModel()
{
    library_.removeObserver(this);
}

QString LibraryItemModel::incompleteSuffix()
{
    return QStringLiteral("（导入未完成）");
}

LibraryItem* LibraryItemModel::itemAt(const QModelIndex& index) const
{
    return index.isValid() ? static_cast<LibraryItem*>(index.internalPointer()) : nullptr;
}

QModelIndex LibraryItemModel::indexOf(const LibraryItem* item) const
{
    if (!item)
        return {};
    // The row comes from the item itself; the column is always 0.
    return createIndex(item->row(), 0, const_cast<LibraryItem*>(item));
}

QModelIndex LibraryItemModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column != 0 || row < 0)
        return {};
    if (!parent.isValid()) {
        LibraryItem* root = library_.root();
        // Above the root there is one row at most, the root, and only when the library has one.
        return root && row == 0 ? createIndex(0, 0, root) : QModelIndex();
    }
    // A valid parent index always carries an item pointer, so it is not checked for null here.
    LibraryItem* child = itemAt(parent)->child(row);
    return child ? createIndex(row, 0, child) : QModelIndex();
}

QModelIndex LibraryItemModel::parent(const QModelIndex& child) const
{
    const LibraryItem* item = itemAt(child);
    if (!item || !item->parent())
        return {};
    return indexOf(item->parent());
}

int LibraryItemModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return library_.root() ? 1 : 0;
    // Only column 0 has children; other columns report none.
    if (parent.column() != 0)
        return 0;
    return itemAt(parent)->childCount();
}

int LibraryItemModel::columnCount(const QModelIndex&) const
{
    return 1;
}

bool LibraryItemModel::hasChildren(const QModelIndex& parent) const
{
    // An item counts as having children only when it already lists some.
    return rowCount(parent) > 0;
}

void LibraryItemModel::setNameDisplay(std::function<QString(const QString&)> display)
{
    // The layout signals around the swap make views ask for every text again; no item moves, so
    // persistent indexes stay valid.
    Q_EMIT layoutAboutToBeChanged();
    display_ = std::move(display);
    Q_EMIT layoutChanged();
}

QVariant LibraryItemModel::data(const QModelIndex& index, int role) const
{
    const LibraryItem* item = itemAt(index);
    if (!item)
        return {};
    if (role == Qt::DisplayRole) {
        // The root keeps "书籍库" as it is; only other names go through the display function.
        const QString name =
            display_ && !item->isRoot() ? display_(shownName(*item)) : shownName(*item);
        // The suffix is added after the display function, so it is never converted.
        return item->isIncomplete() ? name + incompleteSuffix() : name;
    }
    // Tooltip order: the root shows its label, an incomplete book the notice, any other item its
    // full name.
    if (role == Qt::ToolTipRole && item->isRoot())
        return item->label();
    if (role == Qt::ToolTipRole && item->isIncomplete())
        return QStringLiteral("这本书没有导入完。再导入同一个文件到这个目录，会替换它。");
    if (role == Qt::ToolTipRole)
        return item->name(); // the whole name, however narrow the tree
    if (role == Qt::ForegroundRole && item->isIncomplete())
        return QColor(Qt::darkGray);
    return {};
}

Qt::ItemFlags LibraryItemModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void LibraryItemModel::libraryAboutToInsert(LibraryItem* parent, int row)
{
    // A null parent means the root itself is coming; the reset begun here ends in libraryInserted,
    // which then receives the root.
    if (!parent) {
        beginResetModel();
        return;
    }
    // Rows arrive one at a time, so first and last are the same row.
    beginInsertRows(indexOf(parent), row, row);
}

void LibraryItemModel::libraryInserted(LibraryItem* item)
{
    if (item && item->isRoot()) {
        endResetModel();
        return;
    }
    endInsertRows();
}

void LibraryItemModel::libraryAboutToRemove(LibraryItem* item)
{
    // Removing the root, or a null item, resets the whole model; libraryRemoved with a null parent
    // ends it.
    if (!item || item->isRoot()) {
        beginResetModel();
        return;
    }
    // The parent's index and the row are taken now, while the item is still in the tree.
    beginRemoveRows(indexOf(item->parent()), item->row(), item->row());
}

void LibraryItemModel::libraryRemoved(LibraryItem* parent, int)
{
    if (!parent) {
        endResetModel();
        return;
    }
    endRemoveRows();
}

void LibraryItemModel::libraryAboutToReset()
{
    beginResetModel();
}

void LibraryItemModel::libraryReset()
{
    endResetModel();
}

void LibraryItemModel::libraryLabelChanged(LibraryItem* item)
{
    const QModelIndex i = indexOf(item);
    // Only the text changes, so only DisplayRole is reported.
    Q_EMIT dataChanged(i, i, {Qt::DisplayRole});
}

void LibraryItemModel::libraryExpanded(LibraryItem* item)
{
    Q_EMIT expansionRequested(indexOf(item));
}

void LibraryItemModel::librarySelectionChanged(LibraryItem*)
{
    // The selection as it is now: a listener told before us may have moved
    // it again (a switch refused because the open page could not be saved).
    Q_EMIT selectionChangedTo(indexOf(library_.selectedItem()));
}

void LibraryItemModel::libraryFocusRequested()
{
    Q_EMIT focusRequested();
}

void LibraryItemModel::libraryBulkChange(bool running)
{
    Q_EMIT bulkChange(running);
}

} // namespace lumora
