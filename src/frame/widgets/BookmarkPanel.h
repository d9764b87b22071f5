#pragma once

#include "frame/BookmarkActions.h"
#include "library/LibraryTreeModel.h"

#include <QDockWidget>
#include <QUuid>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace lumora {

class Bookmarks;

// The "书签" panel beside the page view: the bookmarks of the open book or
// of the whole library, by book, then chapter and place; each row shows the
// chapter, a line of the text, the note and when it was made. A click or
// Enter opens the chapter at the place; the buttons below delete the
// selected bookmark or edit its note. It keeps the page's margin marks in
// step too, shown or not.
class BookmarkPanel : public QDockWidget, public LibraryTreeObserver {
    Q_OBJECT
public:
    enum class Scope { Book, Library };

    BookmarkPanel(LibraryTreeModel& tree, BookmarkActions& actions, Bookmarks& bookmarks,
                  QWidget* parent = nullptr);
    ~BookmarkPanel() override;

    Scope scope() const;
    void setScope(Scope scope);

    // Lists the bookmarks again and hands the open page its marks.
    void refresh();
    // The same once the events at hand are handled (the library changes in
    // steps).
    void refreshSoon();

    QTreeWidget* list() const { return list_; }
    QComboBox* scopeBox() const { return scope_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* noteButton() const { return note_; }
    // The selected bookmark; null when a book's row or nothing is selected.
    QUuid currentId() const;
    static QString emptyText(Scope scope);

    void openCurrent();
    void deleteCurrent();
    void editCurrentNote();

    void librarySelectionChanged(LibraryItem*) override { refreshSoon(); }
    void libraryRemoved(LibraryItem*, int) override { refreshSoon(); }
    void libraryLabelChanged(LibraryItem*) override { refreshSoon(); }
    void libraryBulkChange(bool running) override
    {
        if (!running)
            refreshSoon();
    }

Q_SIGNALS:
    // A bookmark's chapter was opened for the reader to read on.
    void bookmarkOpened();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill();
    void currentChanged();
    // Selects the row of `id` (or the nearest one left).
    void selectId(const QUuid& id, int fallbackRow);

    LibraryTreeModel& tree_;
    BookmarkActions& actions_;
    Bookmarks& bookmarks_;
    QComboBox* scope_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* note_ = nullptr;
    bool refreshPending_ = false;
    bool sized_ = false;
};

} // namespace lumora
