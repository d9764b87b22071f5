/*
 * A tree view over the library that keeps the view and LibraryTreeModel's selection in step both
 * ways. setLibrary wraps the library in a new LibraryItemModel owned by the view and wires its
 * signals: selection changes in the library reach showModelSelection, the reader's changes reach
 * selectItem through currentChanged, and syncing_ keeps either direction from echoing back. During
 * a bulk change, hold stops painting and column sizing and remembers the last selection asked for,
 * showing it when the change ends. Expanding a folder asks the library to list it and records the
 * state; a right click emits contextMenuRequested without moving the selection.
 */
#include "library/widgets/LibraryTreeView.h"

#include "library/LibraryTreeModel.h"
#include "library/widgets/LibraryItemModel.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTimer>

namespace lumora {

LibraryTreeView::LibraryTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setItemsExpandable(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setAnimated(false);
    setExpandsOnDoubleClick(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The single column grows to its longest name and does not stretch, so long names bring up the
    // horizontal scroll bar instead of being cut.
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setStretchLastSection(false);
    keepSelectionVisible();
}

void LibraryTreeView::keepSelectionVisible()
{
    // The selection stays as visible when the page view has the focus.
    QPalette p = palette();
    const QColor highlight = p.color(QPalette::Active, QPalette::Highlight);
    const QColor text = p.color(QPalette::Active, QPalette::HighlightedText);
    // The early return also ends a loop: setPalette sends a PaletteChange to changeEvent, which
    // calls this again and now finds the colours equal.
    if (p.color(QPalette::Inactive, QPalette::Highlight) == highlight &&
        p.color(QPalette::Inactive, QPalette::HighlightedText) == text)
        return;
    p.setColor(QPalette::Inactive, QPalette::Highlight, highlight);
    p.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    setPalette(p);
}

void LibraryTreeView::changeEvent(QEvent* event)
{
    QTreeView::changeEvent(event);
    // The window's colours changed (a dark page): follow them.
    if (event->type() == QEvent::PaletteChange)
        keepSelectionVisible();
}

LibraryTreeView::~LibraryTreeView() = default;

void LibraryTreeView::setLibrary(LibraryTreeModel* library)
{
    // The old adapter is deleted only after setModel has moved the view to the new one, so the
    // view never points at a destroyed model.
    auto* old = adapter_;
    adapter_ = library ? new LibraryItemModel(*library, this) : nullptr;
    // The name display goes in before setModel, so the first texts the view asks for are already
    // converted.
    if (adapter_ && nameDisplay_)
        adapter_->setNameDisplay(nameDisplay_);
    setModel(adapter_);
    delete old;
    if (!adapter_)
        return;
    connect(adapter_, &LibraryItemModel::selectionChangedTo, this,
            &LibraryTreeView::showModelSelection);
    connect(adapter_, &LibraryItemModel::expansionRequested, this,
            [this](const QModelIndex& index) { expand(index); });
    connect(adapter_, &LibraryItemModel::focusRequested, this,
            [this] { setFocus(Qt::OtherFocusReason); });
    connect(adapter_, &LibraryItemModel::bulkChange, this, &LibraryTreeView::hold);
    // After any reset the root row is opened again.
    connect(adapter_, &QAbstractItemModel::modelReset, this, [this] {
        if (adapter_->rowCount() > 0)
            expand(adapter_->index(0, 0));
    });
    // The user opens a folder: list it the first time.
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        LibraryItem* item = itemAt(index);
        if (!item)
            return;
        // expandLibraryItem lists the folder's entries; setExpanded records that it is open.
        adapter_->library().expandLibraryItem(item);
        adapter_->library().setExpanded(item, true);
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (LibraryItem* item = itemAt(index))
            adapter_->library().setExpanded(item, false);
    });
    if (adapter_->rowCount() > 0)
        expand(adapter_->index(0, 0));
}

LibraryTreeModel* LibraryTreeView::library() const
{
    return adapter_ ? &adapter_->library() : nullptr;
}

LibraryItem* LibraryTreeView::itemAt(const QModelIndex& index) const
{
    return adapter_ ? adapter_->itemAt(index) : nullptr;
}

QModelIndex LibraryTreeView::indexOf(const LibraryItem* item) const
{
    return adapter_ ? adapter_->indexOf(item) : QModelIndex();
}

void LibraryTreeView::hold(bool holding)
{
    // A repeated hold(true) would otherwise overwrite heldSelection_ with the frozen view's
    // current index.
    if (holding == holding_)
        return;
    holding_ = holding;
    if (holding) {
        heldSelection_ = currentIndex();
        // Sizing to contents is switched off while rows pour in, and turned back on when the hold
        // ends.
        header()->setSectionResizeMode(QHeaderView::Interactive);
        setUpdatesEnabled(false);
        return;
    }
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setUpdatesEnabled(true);
    // The last selection the library asked for during the hold is shown now.
    showModelSelection(heldSelection_);
}

void LibraryTreeView::showModelSelection(const QModelIndex& index)
{
    if (holding_) {
        heldSelection_ = index;
        return;
    }
    // showModelSelection calls setCurrentIndex, which calls currentChanged; with syncing_ set,
    // neither sends the change back to the library.
    if (syncing_)
        return;
    syncing_ = true;
    if (index.isValid()) {
        setCurrentIndex(index);
        scrollTo(index);
    } else {
        // An invalid index, nothing selected, clears the view's selection.
        selectionModel()->clear();
    }
    syncing_ = false;
}

void LibraryTreeView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTreeView::currentChanged(current, previous);
    if (syncing_ || !adapter_)
        return;
    syncing_ = true;
    // selectItem notifies its observers at once; showModelSelection finds syncing_ set and does
    // not move the view again.
    adapter_->library().selectItem(itemAt(current));
    syncing_ = false;
    // The model may have kept another selection (the open page could not be
    // saved, so the switch was refused): show that one, once this change
    // has settled.
    if (adapter_->library().selectedItem() != itemAt(current)) {
        // The timer takes the selection from the library when it fires, not the one seen now, and
        // does nothing once the adapter is gone.
        QTimer::singleShot(0, this, [this] {
            if (adapter_)
                showModelSelection(indexOf(adapter_->library().selectedItem()));
        });
    }
}

void LibraryTreeView::mousePressEvent(QMouseEvent* event)
{
    // A right click opens the menu for the selected item without moving it.
    if (event->button() == Qt::RightButton) {
        // Only the focus moves; the base class never sees the press, so the current row stays.
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void LibraryTreeView::contextMenuEvent(QContextMenuEvent* event)
{
    // Only the screen position goes out; the item is whichever is selected.
    Q_EMIT contextMenuRequested(event->globalPos());
    event->accept();
}

} // namespace lumora

namespace lumora {

void LibraryTreeView::setNameDisplay(std::function<QString(const QString&)> display)
{
    // Kept here too, so a library set later gets the same display.
    nameDisplay_ = std::move(display);
    if (adapter_)
        adapter_->setNameDisplay(nameDisplay_);
}

} // namespace lumora
