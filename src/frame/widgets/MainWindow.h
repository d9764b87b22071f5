#pragma once

#include "frame/CommandTable.h"
#include "frame/widgets/PaneActions.h"

#include <QList>
#include <QMainWindow>
#include <QRect>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QSplitter;
class QToolBar;

namespace lumora {

class BookmarkActions;
class BookmarkPanel;
class Bookmarks;
class BookPackDialog;
class ChapterCheckPanel;
class ChapterSwitcher;
class LibraryCommands;
class UpdateCheckThread;
class LibraryTreeView;
class LibraryTreeModel;
class PageCommands;
class PageView;
class ReaderContext;
enum class PageLook;
class LockKeyIndicators;
class ReadAloudControls;
class ReadingPlaces;
class ReadingSession;
class SearchBar;
class TextConverter;
struct SearchHit;
class SyncControl;

// The main window: the library tree and the page view side by side, a
// toolbar above, a status bar below and no menu bar. Routes commands to the
// pane they belong to, opens the chapter selected in the tree, saves pages,
// switches full-screen mode and closes in order.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ReaderContext& context, QWidget* parent = nullptr);
    ~MainWindow() override;

    // The page view's first initial update, then the first activation: the
    // window is sized to the screen and titled "Lumora—". `show` false keeps
    // it hidden (tests, benchmarks).
    void initialUpdate(bool show);
    // Shows the window as the reader left it (the first start: maximised).
    void showAsLeft();

    ReaderContext& context() const { return context_; }
    LibraryTreeView* treeView() const { return tree_; }
    PageView* pageView() const { return view_; }
    QSplitter* splitter() const { return splitter_; }
    QToolBar* toolBar() const { return toolbar_; }
    QString libraryRoot() const { return libraryRoot_; }
    LibraryTreeModel& library() const { return *library_; }
    ChapterSwitcher& chapters() const { return *switcher_; }

    // Runs a command as the toolbar or its key would: to the pane it
    // belongs to, page commands as CommandTable.h says.
    void onCommand(Command id);
    // The action of a command (toolbar button, keys), from the pane that
    // carries it out.
    QAction* commandAction(Command id) const;
    PaneActions& paneActions(CommandPane pane) const;

    // Whether the page view has the window's keyboard focus: its editing
    // keys work only then. activatePageView moves the focus to the page view
    // (true) or the tree (false).
    bool pageViewActive() const;
    void activatePageView(bool view);
    // Gives the page view the focus when a page is shown: after a chapter
    // switch, a dialog or a search, keys go on reaching the page.
    void focusPage();

    // Full-screen mode, frame side.
    void enterFullScreen();
    void leaveFullScreen();
    bool fullScreenOn() const { return !savedRect_.isEmpty(); }
    QRect savedRect() const { return savedRect_; }
    QRect targetRect() const { return targetRect_; }

    // "日间", "护眼", "夜间": the page takes the look's colours in one step,
    // stored as a choice in the colour dialog, and the window follows.
    void chooseLook(PageLook look);
    // The window around the page in the page's colours: dark around a dark
    // page, the platform's own palette around a light one.
    void showPageColours();

    // The page's 原文 / 简体 / 繁体 view reaches the chapter names of the
    // tree, the title, the full-screen note and the search hits.
    void showChineseScript();
    // A text of the library as the view shows it.
    QString shownText(const QString& text) const;
    const TextConverter& converter() const { return *converter_; }

    // Saves the open page (no page open: nothing happens).
    void saveOpenPage();
    // After the close: whether the reading places were written.
    bool readingPlacesSaved() const { return placesSaved_; }

    // What the close waits for: the update check started at creation
    // (tests replace it).
    void setUpdateCheckWait(std::function<void()> wait) { waitForUpdateCheck_ = std::move(wait); }
    LibraryCommands* libraryCommands() const { return commands_; }
    BookPackDialog* bookPackDialog() const { return bookPacks_; }
    // "章节检查": the findings after an import or the tree's "检查章节".
    ChapterCheckPanel* chapterCheckPanel() const { return checkPanel_; }
    // Files from the command line or a second start: the window comes to the
    // front, existing TXT files and folders are imported into the library
    // root and the first is opened; anything else is named in the status bar.
    void openFiles(const QStringList& paths);
    // Un-minimises, raises and activates the window (full screen stays).
    void bringToFront();

    static QString windowBanner(); // "Lumora—"

    // In full screen, where the chrome is gone: the chapter, its number and
    // the share read, small in a corner of the page.
    QLabel* fullScreenNote() const { return fullScreenNote_; }

    // The search bar over the page view (Ctrl+F, F3, Shift+F3).
    SearchBar* searchBar() const { return searchBar_; }
    // Opens a found text's chapter, scrolled to it and highlighted.
    void showSearchHit(const SearchHit& hit, qsizetype length);
    // "书签": the bookmarks of the book or the library (the page menu's
    // "书签" shows and hides it; Ctrl+D adds one).
    BookmarkPanel* bookmarkPanel() const { return bookmarkPanel_; }
    Bookmarks& bookmarks() const;
    // Where the reader was, kept between runs, and the status bar's place.
    ReadingPlaces& places() const;
    QLabel* placeLabel() const;
    // "朗读": its commands, state and engine.
    ReadAloudControls& readAloud() const { return *readAloud_; }

    // "同步" and its settings, progress line and automatic runs.
    SyncControl* syncControl() const { return sync_; }
    // A sync brought changes: the tree is listed again and the page that
    // was open opens again at its place (the merged places read anew). A
    // page with unsaved changes stays as it is.
    void reloadLibraryAfterSync();

Q_SIGNALS:
    // The close sequence has finished; the window is about to go.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildClientArea();
    void buildActions();
    void buildToolBar();
    void buildStatusBar();
    void buildChapterCheck();
    void buildBookmarks();
    void addBookmark();
    // The page's and the tree's right-click menus.
    void buildMenus();
    QMenu* buildMenu(std::span<const CommandSlot> layout, QWidget* parent,
                     const PaneActions::Run& run);
    void runOnWindow(Command id);
    // The on/off state of a checkable command, shown by its button and
    // menu items.
    bool commandOn(Command id) const;
    void showCommandStates();
    void showAutoScroll();
    void buildSearchBar(QWidget* pane);
    // The open page's book folder (a page lying in the library: itself).
    QString openBook() const;
    void layOutPagePane();
    void showFullScreenNote();

    ReaderContext& context_;
    // 简繁: OpenCC's dictionaries, read when a view first needs them.
    std::unique_ptr<TextConverter> converter_;
    std::unique_ptr<LibraryTreeModel> library_;
    std::unique_ptr<ChapterSwitcher> switcher_;
    QSplitter* splitter_ = nullptr;
    LibraryTreeView* tree_ = nullptr;
    PageView* view_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    LockKeyIndicators* indicators_ = nullptr;
    PaneActions* windowActions_ = nullptr;
    PageCommands* pageCommands_ = nullptr;
    QString libraryRoot_;
    bool restoredGeometry_ = false;
    bool darkIcons_ = false; // the toolbar's pictures drawn for a dark toolbar
    bool closing_ = false;
    bool placesSaved_ = true;
    QString ignoredNote_; // paths handed over but not taken, said again after their check

    // Full-screen record.
    QRect savedRect_;
    QRect targetRect_;
    Qt::WindowStates savedState_;
    QList<int> savedSizes_;

    std::function<void()> waitForUpdateCheck_;
    std::unique_ptr<UpdateCheckThread> updateCheck_;
    LibraryCommands* commands_ = nullptr;
    BookPackDialog* bookPacks_ = nullptr;
    ChapterCheckPanel* checkPanel_ = nullptr;
    bool checkPanelBeforeFullScreen_ = false;
    std::unique_ptr<BookmarkActions> bookmarkActions_;
    BookmarkPanel* bookmarkPanel_ = nullptr;
    bool bookmarkPanelBeforeFullScreen_ = false;
    SearchBar* searchBar_ = nullptr;
    ReadingSession* session_ = nullptr;
    ReadAloudControls* readAloud_ = nullptr;
    QLabel* fullScreenNote_ = nullptr;
    SyncControl* sync_ = nullptr;
};

} // namespace lumora
