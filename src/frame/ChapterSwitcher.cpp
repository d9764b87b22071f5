/*
 * Keeps track of which library page is open and switches pages whenever the tree's selection
 * changes, as an observer registered for the switcher's whole life. A switch notes the reading
 * place and saves the page being left through the view. It then builds the new OpenPage from the
 * selected item's chain of labels and names, opens it at its remembered place and sets the window
 * title. When saving fails, the old page is selected again under reselecting_, so that re-entrant
 * callback is ignored. Next and previous chapter walk the tree in order, expanding folders as they
 * go.
 */
#include "frame/ChapterSwitcher.h"

#include "library/ItemLookup.h"
#include "library/ReadingPlaces.h"
#include "library/TxtImporter.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "platform/Messages.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

namespace {
// A page label without its ".xml", as the banner shows it.
QString chapterOfLabel(QString label)
{
    // A label ending in ".xml" loses that ending; otherwise the first ".xml" inside it is cut out,
    // e.g. "a.xml b" gives "a b".
    if (label.endsWith(QLatin1String(".xml")))
        label.chop(4);
    else
        label.remove(label.indexOf(QLatin1String(".xml")), 4);
    return label;
}
} // namespace

ChapterSwitcher::ChapterSwitcher(LibraryTreeModel& tree, PageViewPort& view)
    : tree_(tree), view_(view)
{
    // The tree must outlive the switcher, since the destructor unregisters from it.
    tree_.addObserver(this);
}

ChapterSwitcher::~ChapterSwitcher()
{
    tree_.removeObserver(this);
}

QString ChapterSwitcher::chapterBanner()
{
    return QStringLiteral("Lumora 小说阅读 —— ");
}

QString ChapterSwitcher::productBanner()
{
    return QStringLiteral("Lumora—");
}

QString ChapterSwitcher::tooDeepMessage()
{
    return QStringLiteral("这篇文章所在的目录超过10层，无法打开");
}

QString ChapterSwitcher::libraryRoot() const
{
    return tree_.root() ? tree_.root()->label() : QString();
}

QString ChapterSwitcher::openFolder() const
{
    const QString folder = currentFolderPath();
    // mkpath also brings back a library folder deleted while we run, so the
    // page is not lost for want of its folder. Failures show when writing.
    if (!QDir(folder).exists())
        QDir().mkpath(folder);
    return folder;
}

QString ChapterSwitcher::openBook() const
{
    // Both paths are cleaned so trailing slashes compare alike. The book is the first segment
    // below the root, e.g. root "/lib" and page "/lib/Book/c/1.xml" give "/lib/Book"; a page
    // outside the root gives empty.
    const QString root = QDir::cleanPath(libraryRoot());
    const QString page = QDir::cleanPath(currentFilePath());
    if (!isPageOpen() || !page.startsWith(root + u'/'))
        return {};
    return root + u'/' + page.mid(root.size() + 1).section(u'/', 0, 0);
}

void ChapterSwitcher::openAgain(const QString& path)
{
    LibraryItem* item = findLibraryItem(tree_, path);
    if (!item)
        return;
    // An item already selected is switched to directly; otherwise selecting it runs the switch
    // through the observer.
    if (tree_.selectedItem() == item)
        selectionChanged(item);
    else
        tree_.selectItem(item);
}

void ChapterSwitcher::selectionChanged(LibraryItem* selected)
{
    // reselecting_ is set only while reselectOpenPage puts the old page back, so that selection is
    // not taken as a new switch.
    if (reselecting_ || !selected || !selected->isPage())
        return; // a folder changes nothing; the open page stays open
    if (selected->depth() > MaxLevels) {
        // The label list cannot hold its path: keep the open page.
        showMessage(tooDeepMessage());
        return;
    }

    // Input is off during the switch; the failure path turns it back on itself.
    view_.setInputEnabled(false);
    if (isPageOpen()) {
        // The place first: leaving empties the page it is read from.
        keepPlace();
        if (const Status saved = view_.leavePage(openFolder(), currentFilePath()); !saved) {
            // The page stays open, so the reader can try again or copy the
            // text out; nothing typed is lost. An import that asked for the
            // switch says what went wrong in its own words.
            if (!TxtImporter::running(view_))
                showMessage(saved.why());
            view_.setInputEnabled(true);
            reselectOpenPage();
            return;
        }
    }

    std::vector<OpenPage::Step> steps;
    // Steps are collected from the page up to, but not including, the root, each inserted at the
    // front, so they run from the top folder down to the page.
    for (const LibraryItem* p = selected; p && !p->isRoot(); p = p->parent())
        steps.insert(steps.begin(), {p->label(), p->name()});
    open_ = OpenPage(std::move(steps));
    const QString file = currentFilePath();
    view_.openPage(openFolder(), file);
    if (places_)
        view_.scrollToTextOffset(places_->placeOf(file));

    setChapterTitle();
}

void ChapterSwitcher::reselectOpenPage()
{
    LibraryItem* item = tree_.root();
    // Walks down by label from the root; once a label is missing, item stays null and nullptr is
    // selected.
    for (const QString& label : open_.labels()) {
        LibraryItem* next = nullptr;
        for (int row = 0; item && row < item->childCount() && !next; ++row) {
            if (item->child(row)->label() == label)
                next = item->child(row);
        }
        item = next;
    }
    reselecting_ = true;
    tree_.selectItem(item);
    reselecting_ = false;
}

QString ChapterSwitcher::openChapterName() const
{
    return isPageOpen() ? chapterOfLabel(open_.pageLabel()) : QString();
}

// The banner names the open page and its folder, from the current labels.
void ChapterSwitcher::setChapterTitle()
{
    // A page lying directly under the root names the root's label as its folder, so a root must
    // exist.
    const QString parent = open_.depth() > 1 ? open_.folderLabel() : tree_.root()->label();
    const QString changed = view_.isPageModified() ? QStringLiteral("*") : QString();
    setTitle(chapterBanner() + parent + QStringLiteral("------") + changed +
             chapterOfLabel(open_.pageLabel()));
}

LibraryItem* ChapterSwitcher::firstPageIn(LibraryItem* folder)
{
    return firstPageBelow(tree_, folder);
}

LibraryItem* ChapterSwitcher::lastPageIn(LibraryItem* folder)
{
    // Children are tried from last to first, recursing into folders; a folder with no page returns
    // nullptr and the search moves to the row before.
    tree_.expandLibraryItem(folder);
    for (int row = folder->childCount() - 1; row >= 0; --row) {
        LibraryItem* c = folder->child(row);
        if (c->isPage())
            return c;
        if (LibraryItem* page = lastPageIn(c))
            return page;
    }
    return nullptr;
}

LibraryItem* ChapterSwitcher::pageAfter(LibraryItem* item)
{
    if (!item)
        return nullptr;
    // A folder's own first page comes before anything after it; otherwise the walk climbs, trying
    // each later sibling at every level.
    if (!item->isPage()) {
        if (LibraryItem* page = firstPageIn(item))
            return page;
    }
    for (LibraryItem* n = item; n && !n->isRoot(); n = n->parent()) {
        tree_.expandLibraryItem(n->parent()); // all siblings, not the placeholder alone
        for (LibraryItem* s = n->nextSibling(); s; s = s->nextSibling()) {
            if (s->isPage())
                return s;
            if (LibraryItem* page = firstPageIn(s))
                return page;
        }
    }
    return nullptr;
}

LibraryItem* ChapterSwitcher::pageBefore(LibraryItem* item)
{
    // Unlike pageAfter it never looks inside item itself, only at earlier siblings and their last
    // pages.
    for (LibraryItem* n = item; n && !n->isRoot(); n = n->parent()) {
        tree_.expandLibraryItem(n->parent());
        for (LibraryItem* s = n->previousSibling(); s; s = s->previousSibling()) {
            if (s->isPage())
                return s;
            if (LibraryItem* page = lastPageIn(s))
                return page;
        }
    }
    return nullptr;
}

void ChapterSwitcher::nextChapter()
{
    if (LibraryItem* page = pageAfter(tree_.selectedItem()))
        tree_.selectItem(page);
}

void ChapterSwitcher::previousChapter()
{
    if (LibraryItem* page = pageBefore(tree_.selectedItem()))
        tree_.selectItem(page);
}

Status ChapterSwitcher::writeOpenPage()
{
    // No library or no open page gives an empty Status, which save() treats as success.
    if (libraryRoot().isEmpty() || !isPageOpen())
        return {};
    view_.setInputEnabled(false);
    Status saved = view_.savePage(openFolder(), currentFilePath());
    view_.setInputEnabled(true);
    return saved;
}

bool ChapterSwitcher::save()
{
    const Status saved = writeOpenPage();
    if (!saved)
        showMessage(saved.why());
    return bool(saved);
}

QString ChapterSwitcher::unsavedAtCloseMessage(const QString& failure)
{
    return failure + QStringLiteral("。\n"
                                    "这一页的改动还只在窗口里。想先把文字复制到别处，请选“取消”，"
                                    "回到这一页选中文字复制。\n\n"
                                    "是：再保存一次\n否：放弃这一页的改动，退出\n取消：不退出");
}

bool ChapterSwitcher::saveBeforeClosing()
{
    // Repeats until the write succeeds, the reader answers No (close without it), or anything else
    // (stay open).
    for (;;) {
        // One question says it all, not a message before it.
        const Status saved = writeOpenPage();
        if (saved)
            return true;
        const MessageAnswer answer = showMessage(unsavedAtCloseMessage(saved.why()),
                                                 MessageButtons::YesNoCancel, MessageIcon::Warning);
        if (answer == MessageAnswer::No)
            return true;
        if (answer != MessageAnswer::Yes)
            return false;
    }
}

void ChapterSwitcher::keepPlace()
{
    if (places_ && isPageOpen())
        places_->setPlace(currentFilePath(), view_.readingOffset());
}

void ChapterSwitcher::closePage()
{
    // The place is noted before the open page is forgotten, since it is read from that page.
    keepPlace();
    forgetOpenPage();
    view_.clearPage();
    setTitle(productBanner());
}

void ChapterSwitcher::renameLabel(int level, const QString& oldLabel, const QString& newLabel,
                                  const QString& newName)
{
    // Level 2 maps to step 0 of the open page; levels below 2 are ignored, and the title changes
    // only when the rename touched the open page.
    if (level >= 2 && open_.rename(size_t(level - 2), oldLabel, newLabel, newName))
        setChapterTitle();
}

void ChapterSwitcher::setTitle(const QString& title)
{
    title_ = title;
    // The title is stored even when no handler is set.
    if (onTitle_)
        onTitle_(title_);
}

} // namespace lumora
