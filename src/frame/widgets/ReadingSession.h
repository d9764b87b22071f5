#pragma once

#include "frame/ReadingStatus.h"
#include "library/Bookmarks.h"
#include "library/LibraryTreeModel.h"
#include "library/ReadingPlaces.h"

#include <QObject>
#include <QStringList>
#include <QTimer>

class QLabel;

namespace lumora {

class MainWindow;

// What the window remembers between runs and shows about where the reader
// is: the reading places (kept per page by the chapter switcher), the page
// that was open, the window's geometry, the splitter and the expanded
// folders; and the status bar's "第 n / N 章" with the share read.
class ReadingSession : public QObject, public LibraryTreeObserver {
    Q_OBJECT
public:
    // The folder the first start opens.
    static QString guideBookName(); // "使用指南"

    ReadingSession(MainWindow& window, const QString& appDir);
    ~ReadingSession() override;

    ReadingPlaces& places() { return places_; }
    Bookmarks& bookmarks() { return bookmarks_; }
    QLabel* placeLabel() const { return label_; }

    // Start: the expanded folders, then the page that was open at its place,
    // or on the very first start the guide's first chapter.
    void restoreLibrary();
    // Opens these folders of the tree (paths below the library root).
    void expandFolders(const QStringList& folders);
    // The window's geometry and splitter from the settings; false when none
    // are stored (the first start keeps the default sizes).
    bool restoreWindow();
    // The splitter of a first start, `total` wide: the tree wide enough for
    // a chapter's title (FirstTreeWidth, or a fifth of the window on a large
    // one) unless the page would be too narrow, the page the rest.
    static QList<int> firstSplitterSizes(int total);
    static constexpr int FirstTreeWidth = 240;
    static constexpr int MinTreeWidth = 80;
    // Close: the open page's place, the open page, the window's state; the
    // places and bookmarks files are written now, the settings with the
    // others at exit.
    bool store(); // false when the reading places could not be written
    // A sync wrote the places and bookmarks files: what changed here since
    // it began joins what it brought (nothing of either is written over),
    // and both are read again.
    void takeSynced();

    // The expanded folders, relative to the library, parents first.
    QStringList expandedFolders() const;

    void librarySelectionChanged(LibraryItem*) override { showPlace(); }
    // The place is shown once an import is over, not at each page it files.
    void libraryBulkChange(bool running) override
    {
        if (!running)
            showPlace();
    }

    ChapterCounter& chapterCounter() { return counter_; }

Q_SIGNALS:
    // The library was edited under the places and bookmarks (they followed).
    void placesFollowed();

private:
    void showPlace();
    void saveSoon();

    MainWindow& window_;
    QString placesFile_;
    QString bookmarksFile_;
    ReadingPlaces places_;
    Bookmarks bookmarks_;
    ChapterCounter counter_;
    bool hadPlaces_ = false;
    QLabel* label_ = nullptr;
    QTimer saveTimer_;
};

} // namespace lumora
