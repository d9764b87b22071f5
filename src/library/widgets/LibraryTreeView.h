#pragma once

#include <QTreeView>
#include <functional>

namespace lumora {

class LibraryItem;
class LibraryItemModel;
class LibraryTreeModel;

// The library tree: folders and chapter pages below the library root, with
// lines and expand buttons, the selection always shown and no in-place
// editing. A folder is listed when it is expanded for the first time.
// Selecting an item selects it in the library model, whose listeners (the
// chapter switcher) react; selections the model makes show here too.
class LibraryTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit LibraryTreeView(QWidget* parent = nullptr);
    ~LibraryTreeView() override;

    void setLibrary(LibraryTreeModel* library);
    LibraryTreeModel* library() const;
    LibraryItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const LibraryItem* item) const;
    // How the tree shows names (the page's 简繁 view); the files keep theirs.
    void setNameDisplay(std::function<QString(const QString&)> display);

Q_SIGNALS:
    // A right click: the library menu opens at `globalPos` for the selected
    // item (the click does not move the selection).
    void contextMenuRequested(const QPoint& globalPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void changeEvent(QEvent* event) override;

private:
    void keepSelectionVisible();
    void showModelSelection(const QModelIndex& index);
    // During an import the tree holds still: no drawing, no measuring of
    // its column, no scrolling to each new item; it shows the outcome once.
    void hold(bool holding);

    LibraryItemModel* adapter_ = nullptr;
    std::function<QString(const QString&)> nameDisplay_;
    bool syncing_ = false;
    bool holding_ = false;
    QPersistentModelIndex heldSelection_;
};

} // namespace lumora
