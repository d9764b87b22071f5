/*
 * Keeps the reader's places and bookmarks between runs and restores the window around them. Both
 * stores are loaded from the control folder and registered with the chapter switcher's place
 * followers. A single-shot timer writes them two seconds after the first unsaved change, or
 * store() writes them at once. takeSynced merges in files that syncing changed on disk.
 * restoreLibrary and restoreWindow bring back the expanded folders, open page, geometry and tree
 * width that store() records, and the status label shows the chapter number and share read as the
 * page scrolls.
 */
#include "frame/widgets/ReadingSession.h"

#include "frame/ChapterSwitcher.h"
#include "frame/widgets/MainWindow.h"
#include "library/ItemLookup.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "sync/BookmarkMerge.h"

#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <algorithm>

namespace lumora {

namespace {

// Places are written this long after they change, so that a crash loses
// little and paging through chapters does not write at every step.
constexpr int SaveDelayMillis = 2000;

// Walks folders depth first and adds each expanded one as a slash-joined path below the root;
// subfolders of a collapsed folder are left out. For example, an expanded A holding an expanded B
// gives "A" and "A/B".
void collectExpanded(const LibraryItem* folder, const QString& prefix, QStringList& out)
{
    for (int row = 0; row < folder->childCount(); ++row) {
        const LibraryItem* item = folder->child(row);
        if (item->isPage() || !item->isExpanded())
            continue;
        const QString path = prefix + item->name();
        out.append(path);
        collectExpanded(item, path + u'/', out);
    }
}

} // namespace

QString ReadingSession::guideBookName()
{
    return QStringLiteral("使用指南");
}

ReadingSession::ReadingSession(MainWindow& window, const QString& appDir)
    : QObject(&window), window_(window),
      placesFile_(appDir + QStringLiteral("control/") + ReadingPlaces::fileName()),
      bookmarksFile_(appDir + QStringLiteral("control/") + Bookmarks::fileName()),
      places_(window.libraryRoot(), placesFile_), bookmarks_(window.libraryRoot(), bookmarksFile_),
      counter_(window.library())
{
    // What load returns decides, in restoreLibrary, between the stored open page and the guide
    // book.
    hadPlaces_ = places_.load();
    bookmarks_.load();
    window_.chapters().setReadingPlaces(&places_);
    PlaceFollowers& followers = window_.chapters().placeFollowers();
    followers.add(&places_);
    followers.add(&bookmarks_);
    // Each change a follower reports schedules a write and tells listeners through placesFollowed.
    followers.setChangeHandler([this] {
        saveSoon();
        Q_EMIT placesFollowed();
    });
    window_.library().addObserver(this);

    label_ = new QLabel(window_.statusBar());
    label_->setObjectName(QStringLiteral("placeLabel"));
    // Added as a permanent widget, so temporary status messages do not hide it.
    window_.statusBar()->addPermanentWidget(label_);
    QScrollBar* bar = window_.pageView()->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &ReadingSession::showPlace);
    // The share read moves with the range as well as the value, for example when a chapter loads.
    connect(bar, &QScrollBar::rangeChanged, this, &ReadingSession::showPlace);

    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(SaveDelayMillis);
    connect(&saveTimer_, &QTimer::timeout, this, [this] {
        places_.save();
        bookmarks_.save();
    });
}

ReadingSession::~ReadingSession()
{
    // Undoes every registration the constructor made. The change handler is cleared because it
    // captures this.
    window_.library().removeObserver(this);
    window_.chapters().setReadingPlaces(nullptr);
    PlaceFollowers& followers = window_.chapters().placeFollowers();
    followers.remove(&places_);
    followers.remove(&bookmarks_);
    followers.setChangeHandler({});
}

void ReadingSession::expandFolders(const QStringList& folders)
{
    LibraryTreeModel& library = window_.library();
    LibraryTreeView* tree = window_.treeView();
    for (const QString& folder : folders) {
        // Stored paths are relative to the library root. Folders no longer found, or that are now
        // pages, are skipped.
        LibraryItem* item = findLibraryItem(library, window_.libraryRoot() + u'/' + folder);
        if (item && !item->isPage())
            tree->expand(tree->indexOf(item));
    }
}

void ReadingSession::restoreLibrary()
{
    LibraryTreeModel& library = window_.library();
    expandFolders(window_.context().settings.expandedFolders);
    LibraryItem* page = nullptr;
    if (hadPlaces_) {
        page = findLibraryItem(library, places_.openPage());
    } else {
        page = firstPageBelow(
            library, findLibraryItem(library, window_.libraryRoot() + u'/' + guideBookName()));
    }
    // Only a page is selected. A missing or non-page item leaves the selection as it was.
    if (page && page->isPage())
        library.selectItem(page);
    showPlace();
}

bool ReadingSession::restoreWindow()
{
    const ReaderSettings& stored = window_.context().settings;
    // With no stored geometry, or one Qt refuses, this returns false and changes nothing.
    if (stored.windowGeometry.isEmpty() || !window_.restoreGeometry(stored.windowGeometry))
        return false;
    if (stored.treeWidth > 0) {
        QSplitter* splitter = window_.splitter();
        // The page side is kept at least 200 wide. For example, a 900-wide splitter with a stored
        // tree of 300 gives sizes 300 and 600; a 400-wide one gives 300 and 200.
        const int total = std::max(splitter->width(), stored.treeWidth + 200);
        splitter->setSizes({stored.treeWidth, total - stored.treeWidth});
    }
    return true;
}

QList<int> ReadingSession::firstSplitterSizes(int total)
{
    // The page keeps room for a page of the least width the settings keep,
    // with the margins the view takes at start and a scroll bar: on a small
    // screen the tree gives way.
    constexpr int MinPagePane = MinStoredPageWidth + 240;
    // The tree starts at a fifth of the total, but not below FirstTreeWidth, then is clamped to
    // leave MinPagePane for the page. The inner max keeps the upper bound from falling below
    // MinTreeWidth. On a narrow total the tree stays at MinTreeWidth while the page still gets
    // MinPagePane, so the two sizes can add up to more than total.
    const int tree = std::clamp(std::max(FirstTreeWidth, total / 5), MinTreeWidth,
                                std::max(MinTreeWidth, total - MinPagePane));
    return {tree, std::max(MinPagePane, total - tree)};
}

namespace {

// Writes what a store holds unsaved into its file without losing what the
// file came to hold meanwhile, then reads the two joined.
template <typename Store>
void rejoin(Store& store, const QString& file,
            QByteArray (*merge)(const QByteArray&, const QByteArray&))
{
    // A store with no unsaved changes skips straight to load and takes the file as it is.
    if (store.isDirty()) {
        // Read before saving, so this is the file as syncing left it.
        const std::optional<QByteArray> synced = readWholeFile(file);
        // save overwrites the file with our version, and reading it back gives ours in file form
        // to merge with the synced bytes. If the first read failed, our save stands alone.
        if (store.save() && synced) {
            if (const std::optional<QByteArray> ours = readWholeFile(file))
                writeFileAtomically(file, merge(*ours, *synced));
        }
    }
    // Reloads in every case, so the store holds what the file now says.
    store.load();
}

} // namespace

void ReadingSession::takeSynced()
{
    rejoin(places_, placesFile_, &ReadingPlaces::merge);
    rejoin(bookmarks_, bookmarksFile_, &mergeBookmarks);
    Q_EMIT placesFollowed();
}

bool ReadingSession::store()
{
    ChapterSwitcher& chapters = window_.chapters();
    // keepPlace runs first so the current reading place is in places_ before it is saved.
    chapters.keepPlace();
    places_.setOpenPage(chapters.isPageOpen() ? chapters.currentFilePath() : QString());
    // A pending timed write is dropped because the save just below covers it.
    saveTimer_.stop();
    const bool placesSaved = places_.save();
    bookmarks_.save();

    ReaderSettings& stored = window_.context().settings;
    // A window closed in full screen keeps the geometry it had before.
    if (!window_.fullScreenOn())
        stored.windowGeometry = window_.saveGeometry();
    // value(0) gives 0 when the splitter has no sizes, and restoreWindow ignores a width of 0.
    stored.treeWidth = window_.splitter()->sizes().value(0);
    stored.expandedFolders = expandedFolders();
    // Only the places' save result is returned; a failed bookmark save goes unreported.
    return placesSaved;
}

QStringList ReadingSession::expandedFolders() const
{
    QStringList out;
    if (const LibraryItem* root = window_.library().root())
        collectExpanded(root, QString(), out);
    return out;
}

void ReadingSession::showPlace()
{
    const LibraryItem* selected = window_.library().selectedItem();
    PageView* view = window_.pageView();
    if (!view->controller().hasPage() || !selected || !selected->isPage()) {
        label_->clear();
        return;
    }
    // During a bulk library change the label keeps its old text.
    if (window_.library().inBulkChange())
        return;
    const int share = shareAboveBottom(view->scrollY(), view->viewport()->height(),
                                       view->controller().page().scrollExtent().height());
    label_->setText(chapterStatusText(counter_.numberOf(selected)) + QStringLiteral("  ") +
                    shareStatusText(share));
    // The scroll may have left a place unsaved, so a timed write is scheduled.
    saveSoon();
}

void ReadingSession::saveSoon()
{
    // An active timer is not restarted. Steady scrolling therefore still writes within
    // SaveDelayMillis of the first change, instead of putting the write off.
    if ((places_.isDirty() || bookmarks_.isDirty()) && !saveTimer_.isActive())
        saveTimer_.start();
}

} // namespace lumora
