#pragma once

#include <QString>
#include <memory>
#include <vector>

namespace lumora {

class LibraryTreeModel;

// One item of the library tree: the root (labelled with the library folder's
// full path), a folder or a page. An item is a page exactly when its label
// contains ".xml". Labels read from the disk are lower-case; name() is the
// actual entry name on disk, and paths are built from names. Items stay at
// the same address for their whole life, so a view may keep pointers.
class LibraryItem {
public:
    const QString& label() const { return label_; }
    const QString& name() const { return name_; }
    LibraryItem* parent() const { return parent_; }
    int row() const { return row_; }
    int childCount() const { return int(children_.size()); }
    LibraryItem* child(int row) const;
    LibraryItem* firstChild() const { return child(0); }
    LibraryItem* lastChild() const { return child(childCount() - 1); }
    LibraryItem* nextSibling() const;
    LibraryItem* previousSibling() const;
    bool hasChildren() const { return !children_.empty(); }
    bool isRoot() const { return parent_ == nullptr; }
    // The root is labelled with the library's full path, which may hold
    // ".xml" anywhere: it is always a folder.
    bool isPage() const { return !isRoot() && isPageLabel(label_); }
    // Levels below the root: 0 for the root, 1 for its children.
    int depth() const;
    // The folder was listed completely (expanded at least once).
    bool wasListed() const { return listed_; }
    bool isExpanded() const { return expanded_; }
    // A book whose import was cut short (its folder holds the import marker).
    bool isIncomplete() const { return incomplete_; }

    static bool isPageLabel(const QString& label);

private:
    friend class LibraryTreeModel;
    QString label_;
    QString name_;
    LibraryItem* parent_ = nullptr;
    int row_ = 0;
    bool listed_ = false;
    bool expanded_ = false;
    bool incomplete_ = false;
    std::vector<std::unique_ptr<LibraryItem>> children_;
};

// What a view of the tree needs to hear. Every call comes synchronously from
// the model, on the thread that changed it.
class LibraryTreeObserver {
public:
    virtual ~LibraryTreeObserver() = default;
    virtual void libraryAboutToInsert(LibraryItem* /*parent*/, int /*row*/) {}
    virtual void libraryInserted(LibraryItem* /*item*/) {}
    virtual void libraryAboutToRemove(LibraryItem* /*item*/) {}
    virtual void libraryRemoved(LibraryItem* /*parent*/, int /*row*/) {}
    virtual void libraryAboutToReset() {}
    virtual void libraryReset() {}
    virtual void libraryLabelChanged(LibraryItem* /*item*/) {}
    // The model expanded an item (to show a selected descendant).
    virtual void libraryExpanded(LibraryItem* /*item*/) {}
    // The selection changed; nullptr when nothing is selected. Selecting a
    // page here is what opens it (the chapter switcher listens).
    virtual void librarySelectionChanged(LibraryItem* /*selected*/) {}
    virtual void libraryFocusRequested() {}
    // Many changes follow (an import) or they are over: a view may hold its
    // drawing meanwhile and show the outcome once.
    virtual void libraryBulkChange(bool /*running*/) {}
};

enum class FillMode { StartUp, Expand };

// The library tree without any widget: filled lazily from the library
// folder, two levels at start-up and one more per first expansion.
class LibraryTreeModel {
public:
    // Items deeper than this many levels below the root are not supported:
    // the fill does not list them and insertLibraryItem refuses them.
    static constexpr int MaxDepth = 10;

    LibraryTreeModel();
    ~LibraryTreeModel();
    LibraryTreeModel(const LibraryTreeModel&) = delete;
    LibraryTreeModel& operator=(const LibraryTreeModel&) = delete;

    // Drops every item (no selection notification is sent).
    void clear();
    // Clears the tree and inserts the root item, labelled with the library
    // folder's full path (no final separator).
    LibraryItem* insertRoot(const QString& libraryPath);
    // Start-up: insertRoot + fillLibraryLevel(path, root, 2, StartUp).
    LibraryItem* loadLibrary(const QString& libraryPath);
    LibraryItem* root() const { return root_.get(); }

    // Lists a folder into the children of `parent`; folders and files whose
    // lower-case name contains ".xml", in ascending name order.
    void fillLibraryLevel(const QString& folderPath, LibraryItem* parent, int depth, FillMode mode);
    // The view's item-expanding notification: lists the folder on its first
    // expansion. Never cancels the expansion.
    void expandLibraryItem(LibraryItem* item);
    // The view reports that an item was collapsed or expanded by the user.
    void setExpanded(LibraryItem* item, bool expanded);

    // Inserts an item at the end of the selected item's children (of its
    // parent when the selected item is a page), selects it and asks for the
    // focus. nullptr when nothing is selected or the item would lie deeper
    // than MaxDepth. `name` is the on-disk name (defaults to the label).
    LibraryItem* insertLibraryItem(const QString& label, const QString& name = QString());
    // Inserts at the end of parent's children without selecting.
    LibraryItem* insertItem(LibraryItem* parent, const QString& label,
                            const QString& name = QString());
    // Inserts at `row` of parent's children without selecting (a page split
    // off a chapter goes right after it).
    LibraryItem* insertItemAt(LibraryItem* parent, int row, const QString& label,
                              const QString& name = QString());
    // The item's path: the root label, then "/" and the name of every item
    // from the top level down to it.
    QString libraryItemPath(const LibraryItem* item) const;

    // Makes the item the selection; collapsed ancestors are expanded first,
    // each expansion running expandLibraryItem. Selecting the item that is
    // already selected changes nothing.
    void selectItem(LibraryItem* item);
    LibraryItem* selectedItem() const { return selected_; }
    void requestFocus();

    // Changes an item's label and on-disk name.
    void setLabel(LibraryItem* item, const QString& label, const QString& name = QString());
    // Removes the item and everything below it. A removed selection leaves
    // nothing selected (no notification: the caller decides what follows).
    void removeItem(LibraryItem* item);
    // A child whose label equals `label` ignoring letter case, or nullptr.
    static LibraryItem* findChildIgnoringCase(const LibraryItem* parent, const QString& label);

    // Marks a book as cut short, or whole again; views are told.
    void setIncomplete(LibraryItem* item, bool incomplete);
    // The file an import keeps in a book's folder from before its first page
    // to after its last. Neither a folder nor a name holding ".xml", so the
    // tree never lists it; a folder holding it is an incomplete book.
    static QString importMarkerName();
    // A temporary file a write or a pack download left behind when the
    // process was killed before renaming it: exactly the writer's and the
    // download's own names, never a reader's file that only looks like one.
    // Never listed; removed when its folder is listed and it is older than
    // leftoverAgeSeconds (a younger one may still be written by the
    // command-line importer running beside the window, or be a pack on its way).
    static bool isWriteLeftover(const QString& name);
    static constexpr int leftoverAgeSeconds = 60;

    // Brackets many changes in a row (nested brackets count once).
    void beginBulkChange();
    void endBulkChange();
    bool inBulkChange() const { return bulk_ > 0; }

    void addObserver(LibraryTreeObserver* observer);
    void removeObserver(LibraryTreeObserver* observer);

private:
    struct Entry {
        QString name;
        QString lower;
        bool isDir;
    };
    static std::vector<Entry> listFolder(const QString& folderPath, bool* hasMarker = nullptr);
    LibraryItem* append(LibraryItem* parent, const QString& label, const QString& name);
    void fillStartUp(const QString& folderPath, LibraryItem* parent, int depth);
    void fillExpand(const QString& folderPath, LibraryItem* parent);
    template <typename F> void notify(F&& f);

    std::unique_ptr<LibraryItem> root_;
    LibraryItem* selected_ = nullptr;
    std::vector<LibraryTreeObserver*> observers_;
    int bulk_ = 0;
};

} // namespace lumora
