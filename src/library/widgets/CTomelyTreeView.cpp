/*
 * Sets up the library tree view: no header, expand buttons at the top level, no in-place editing,
 * one row selected at a time, rows of equal height and no expand animation.
 */
#include "library/widgets/CTomelyTreeView.h"

#include <QHeaderView>

namespace lumora {

CTomelyTreeView::CTomelyTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setAnimated(false);
    setContextMenuPolicy(Qt::DefaultContextMenu);
}

} // namespace lumora
