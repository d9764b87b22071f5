#pragma once

#include <QString>
#include <QUuid>

namespace lumora {

class Bookmarks;
class ChapterSwitcher;
class LibraryTreeModel;
class PageController;

// What the reader does with bookmarks, without any widget: one taken at the
// place in sight (Ctrl+D), opening one at its place, deleting one, its note,
// and the marks the page shows. Taking a bookmark writes only the bookmarks
// file: nothing of the book changes, so it works in reading mode too.
class BookmarkActions {
public:
    BookmarkActions(LibraryTreeModel& tree, ChapterSwitcher& chapters, PageController& page,
                    Bookmarks& bookmarks);

    // A bookmark at the open page's first selected character, else its first
    // character in sight. Null, after telling the reader, when no page is
    // open or the bookmarks could not be written.
    QUuid addHere();
    // Opens the bookmark's chapter scrolled to its place. False when the
    // chapter is gone (the reader is told) or the open page could not be
    // left.
    bool open(const QUuid& id);
    bool remove(const QUuid& id);
    // Asks for the note (the prompt shows the one there). True when changed.
    bool editNote(const QUuid& id);
    // Hands the open page's bookmarks to the page, which marks them.
    void showMarks();

    // The open page's book; empty when no page is open.
    QString openBook() const;

    static QString noPageMessage();
    static QString goneMessage();
    static QString notSavedMessage();
    static QString noteTitle();
    static QString noteLabel(const QString& chapter);
    // The status bar line after a bookmark was taken.
    static QString addedLine(const QString& chapter);

private:
    bool save();

    LibraryTreeModel& tree_;
    ChapterSwitcher& chapters_;
    PageController& page_;
    Bookmarks& bookmarks_;
};

} // namespace lumora
