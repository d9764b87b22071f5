#pragma once

#include "library/BookCleanup.h"
#include "library/TxtImporter.h"

#include <QList>
#include <QString>
#include <optional>
#include <type_traits>

namespace lumora {

class ChapterSwitcher;
class LibraryItem;
class LibraryTreeModel;

// 净化本书 and 撤销净化 in the window, without any widget: which book the
// tree's selection means, the open page saved before and opened again after
// its file changed, and what the reader is told (through the message sink).
class BookCleaner {
public:
    BookCleaner(LibraryTreeModel& tree, ChapterSwitcher& chapters);

    void setChooser(CleanupChooser* chooser) { chooser_ = chooser; }
    void setAppDir(const QString& appDir) { appDir_ = appDir; }

    // The book folder the selected item means: a folder holding chapters,
    // or the folder of a selected page. Empty when none.
    QString selectedBook() const;

    // 净化本书: preview, the reader's choice, then one library edit.
    bool cleanSelected();
    // 撤销净化 of the selected book.
    bool undoSelected();
    // The import's option: cleans each book just filed with every rule, no
    // preview (the reader asked for it, and 撤销净化 undoes it). Gives the
    // lines removed.
    int cleanImported(const QList<ImportedBook>& books);

    static QString doneMessage(const CleanOutcome& outcome);
    static QString nothingFoundMessage();
    static QString notABookMessage();
    static QString undoneMessage(int pages);
    static QString importCleanedMessage(int lines, int books);

private:
    bool busy() const;
    // Saves the open page when it lies in the book; tells whether it does.
    bool saveOpenPageIn(const QString& book, bool& inBook);
    // Runs `change` on the book's files with its open page saved and
    // closed, and opens that page again from its file after; nullopt when
    // the page could not be saved (the window has said so).
    template <class Change>
    std::optional<std::invoke_result_t<Change>> withBookClosed(const QString& book, Change change);

    LibraryTreeModel& tree_;
    ChapterSwitcher& chapters_;
    CleanupChooser* chooser_ = nullptr;
    QString appDir_;
};

} // namespace lumora
