#pragma once

#include "library/LibraryTreeModel.h"

#include <QAbstractItemModel>
#include <functional>

namespace lumora {

// Shows a LibraryTreeModel to Qt's item views. Each index carries its
// LibraryItem pointer, which stays valid for the item's life; every change
// of the library model reaches the view through the observer calls.
class LibraryItemModel final : public QAbstractItemModel, public LibraryTreeObserver {
    Q_OBJECT
public:
    explicit LibraryItemModel(LibraryTreeModel& library, QObject* parent = nullptr);
    ~LibraryItemModel() override;

    LibraryTreeModel& library() const { return library_; }
    // Shown after the label of a book whose import was cut short.
    static QString incompleteSuffix();
    // What the tree shows for an item; the files keep their names. The root
    // is "书籍库" (its path is the tooltip), a chapter shows its title
    // without the import's "0001_" and without ".xml".
    static QString shownName(const LibraryItem& item);
    static QString rootName(); // "书籍库"
    // How names are shown (the page's 简繁 view); the items keep theirs.
    void setNameDisplay(std::function<QString(const QString&)> display);
    LibraryItem* itemAt(const QModelIndex& index) const;
    QModelIndex indexOf(const LibraryItem* item) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    void selectionChangedTo(const QModelIndex& index);
    void expansionRequested(const QModelIndex& index);
    void focusRequested();
    void bulkChange(bool running);

private:
    void libraryAboutToInsert(LibraryItem* parent, int row) override;
    void libraryInserted(LibraryItem* item) override;
    void libraryAboutToRemove(LibraryItem* item) override;
    void libraryRemoved(LibraryItem* parent, int row) override;
    void libraryAboutToReset() override;
    void libraryReset() override;
    void libraryLabelChanged(LibraryItem* item) override;
    void libraryExpanded(LibraryItem* item) override;
    void librarySelectionChanged(LibraryItem* selected) override;
    void libraryFocusRequested() override;
    void libraryBulkChange(bool running) override;

    LibraryTreeModel& library_;
    std::function<QString(const QString&)> display_;
};

} // namespace lumora
