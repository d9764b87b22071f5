#pragma once

#include "frame/OpenPage.h"
#include "library/LibraryTreeModel.h"
#include "library/PlaceFollowers.h"
#include "platform/Result.h"

#include <QString>
#include <functional>

namespace lumora {

class PageViewPort;
class ReadingPlaces;

// The main frame's chapter logic without any widget: which page is open,
// saving it when another page is selected or on "保存", opening the new one,
// next and previous chapter, and the window title.
//
// The switcher listens to the tree model: selecting a page item, by a click
// or by the importer, switches chapters synchronously.
class ChapterSwitcher final : public LibraryTreeObserver {
public:
    // Folders and the page below the root; a deeper page does not open.
    static constexpr int MaxLevels = 10;

    ChapterSwitcher(LibraryTreeModel& tree, PageViewPort& view);
    ~ChapterSwitcher() override;
    ChapterSwitcher(const ChapterSwitcher&) = delete;
    ChapterSwitcher& operator=(const ChapterSwitcher&) = delete;

    // The fixed line the window title begins with when a chapter is open.
    static QString chapterBanner();
    // The window title while no chapter is open.
    static QString productBanner();
    // The open chapter as the title names it (its label without ".xml");
    // empty when no page is open.
    QString openChapterName() const;
    // Shown when a page lies deeper than MaxLevels below the root.
    static QString tooDeepMessage();

    PageViewPort& view() const { return view_; }

    // The library root: the root item's label, the library folder's path.
    QString libraryRoot() const;

    // Tree selection changed: save the open page, open the selected one.
    // When the open page cannot be saved it stays open and selected.
    void selectionChanged(LibraryItem* selected);
    // Opens the page at `path` again from its file, after an edit of the
    // library changed or replaced it; selects it when it is not selected.
    void openAgain(const QString& path);
    // "下一页" / "上一页": move the selection to the page after (before) the
    // selected item in tree order, never a folder: into folders and out of
    // them as far as needed, listing folders on the way, past empty ones.
    void nextChapter();
    void previousChapter();
    LibraryItem* pageAfter(LibraryItem* item);
    LibraryItem* pageBefore(LibraryItem* item);
    // "保存": write the open page to its file; it stays open. False when it
    // could not be written (the view has said so). Nothing open: true.
    bool save();
    // Saves the open page before the window closes. When it cannot be
    // written the reader chooses: try again, close and give up the page's
    // changes, or stay (to copy the text out first). True when the window
    // may close.
    bool saveBeforeClosing();
    // The question at close, after the failure that names the page and why.
    static QString unsavedAtCloseMessage(const QString& failure);
    // Closes the open page without saving it: no labels, an empty view and
    // the product banner as title.
    void closePage();

    // Where the reading positions are kept: the open page's is noted when
    // the reader leaves it, a page opens at its own. None: every page opens
    // at the top.
    void setReadingPlaces(ReadingPlaces* places) { places_ = places; }
    ReadingPlaces* readingPlaces() const { return places_; }
    // Notes the open page's reading position now.
    void keepPlace();
    // Whatever remembers places in pages (reading places, bookmarks): the
    // library's editing commands tell it of every rename, move, delete,
    // merge and split.
    PlaceFollowers& placeFollowers() { return followers_; }

    bool isPageOpen() const { return open_.isOpen(); }
    const OpenPage& openPage() const { return open_; }
    // Folder and file path of the open page, built from on-disk names.
    QString currentFolderPath() const { return open_.folderPath(libraryRoot()); }
    QString currentFilePath() const { return open_.filePath(libraryRoot()); }
    // The open page's book folder (a page lying in the library itself: the
    // page); empty when no page is open.
    QString openBook() const;

    // For the library editing commands: forget the open page (delete), or
    // follow a renamed item at `level` (2 = child of the root).
    void forgetOpenPage() { open_ = {}; }
    void renameLabel(int level, const QString& oldLabel, const QString& newLabel,
                     const QString& newName = QString());

    QString windowTitle() const { return title_; }
    // The open page's changed state moved: the title marks a changed page
    // with "*" before its name.
    void refreshTitle()
    {
        if (isPageOpen())
            setChapterTitle();
    }
    // Called whenever the window title text changes.
    void setTitleHandler(std::function<void(const QString&)> handler)
    {
        onTitle_ = std::move(handler);
    }

    void librarySelectionChanged(LibraryItem* selected) override { selectionChanged(selected); }

private:
    // Writes the open page, saying nothing: the caller tells the reader.
    Status writeOpenPage();
    // The open page's folder, made again when missing.
    QString openFolder() const;
    void setTitle(const QString& title);
    void setChapterTitle();
    LibraryItem* firstPageIn(LibraryItem* folder);
    LibraryItem* lastPageIn(LibraryItem* folder);
    // Selects the open page's item again after a switch that could not save.
    void reselectOpenPage();

    LibraryTreeModel& tree_;
    PageViewPort& view_;
    OpenPage open_;
    QString title_;
    std::function<void(const QString&)> onTitle_;
    bool reselecting_ = false;
    ReadingPlaces* places_ = nullptr;
    PlaceFollowers followers_;
};

} // namespace lumora
