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
    tree_.addObserver(this);
}

ChapterSwitcher::~ChapterSwitcher()
{
    tree_.removeObserver(this);
}

bool ChapterSwitcher::importRunning()
{
    return view_.page().inBatch();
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

ChapterSwitcher::PagePath ChapterSwitcher::formPaths(const Labels& labels,
                                                     const Labels& names) const
{
    PagePath out;
    out.folder = libraryRoot();
    int i = 0;
    for (; i < MaxLevels && !LibraryItem::isPageLabel(labels[size_t(i)]); ++i) {
        if (labels[size_t(i)].isEmpty())
            break;
        out.folder += u'/' + names[size_t(i)];
    }
    // mkpath also brings back a library folder deleted while we run, so the
    // page is not lost for want of its folder. Failures show when writing.
    if (!QDir(out.folder).exists())
        QDir().mkpath(out.folder);
    if (i < MaxLevels && LibraryItem::isPageLabel(labels[size_t(i)]))
        out.file = out.folder + u'/' + names[size_t(i)];
    return out;
}

void ChapterSwitcher::selectionChanged(LibraryItem* selected)
{
    if (reselecting_ || !selected || !selected->isPage())
        return; // a folder changes nothing; the open page stays open
    if (selected->depth() > MaxLevels) {
        // The label list cannot hold its path: keep the open page.
        showMessage(tooDeepMessage());
        return;
    }

    view_.setInputEnabled(false);
    if (!current_[0].isEmpty()) {
        const PagePath old = formPaths(current_, currentNames_);
        if (!view_.savePage(old.folder, old.file)) {
            // The page stays open, so the reader can try again or copy the
            // text out; nothing typed is lost.
            view_.setInputEnabled(true);
            reselectOpenPage();
            return;
        }
        keepPlace();
        view_.clearPage();
    }

    previous_ = current_;
    previousNames_ = currentNames_;
    current_ = {};
    currentNames_ = {};
    std::vector<const LibraryItem*> chain;
    for (const LibraryItem* p = selected; p && !p->isRoot(); p = p->parent())
        chain.push_back(p);
    for (size_t i = 0; i < chain.size(); ++i) {
        const LibraryItem* item = chain[chain.size() - 1 - i];
        current_[i] = item->label();
        currentNames_[i] = item->name();
    }
    const PagePath now = formPaths(current_, currentNames_);
    view_.openPage(now.folder, now.file);
    if (places_)
        view_.scrollToTextOffset(places_->placeOf(now.file));

    setChapterTitle();
}

void ChapterSwitcher::reselectOpenPage()
{
    LibraryItem* item = tree_.root();
    for (int i = 0; item && i < MaxLevels && !current_[size_t(i)].isEmpty(); ++i) {
        LibraryItem* next = nullptr;
        for (int row = 0; row < item->childCount() && !next; ++row) {
            if (item->child(row)->label() == current_[size_t(i)])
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
    return current_[0].isEmpty() ? QString() : chapterOfLabel(current_[size_t(openPageLevel())]);
}

int ChapterSwitcher::openPageLevel() const
{
    int page = 0;
    while (page + 1 < MaxLevels && !current_[size_t(page + 1)].isEmpty())
        ++page;
    return page;
}

// The banner names the open page and its folder, from the current labels.
void ChapterSwitcher::setChapterTitle()
{
    const int page = openPageLevel();
    const QString parent = page > 0 ? current_[size_t(page - 1)] : tree_.root()->label();
    const QString changed = view_.isPageModified() ? QStringLiteral("*") : QString();
    setTitle(chapterBanner() + parent + QStringLiteral("------") + changed +
             chapterOfLabel(current_[size_t(page)]));
}

LibraryItem* ChapterSwitcher::firstPageIn(LibraryItem* folder)
{
    return firstPageBelow(tree_, folder);
}

LibraryItem* ChapterSwitcher::lastPageIn(LibraryItem* folder)
{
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

bool ChapterSwitcher::save()
{
    if (libraryRoot().isEmpty() || current_[0].isEmpty())
        return true;
    const PagePath path = formPaths(current_, currentNames_);
    view_.setInputEnabled(false);
    const bool saved = view_.savePage(path.folder, path.file);
    view_.setInputEnabled(true);
    return saved;
}

QString ChapterSwitcher::unsavedAtCloseMessage(const QString& page, const QString& reason)
{
    return QStringLiteral("“%1”未能保存（%2）。\n"
                          "这一页的改动还只在窗口里。想先把文字复制到别处，请选“取消”，"
                          "回到这一页选中文字复制。\n\n"
                          "是：再保存一次\n否：放弃这一页的改动，退出\n取消：不退出")
        .arg(QDir::toNativeSeparators(page), reason);
}

bool ChapterSwitcher::saveBeforeClosing()
{
    for (;;) {
        bool saved = false;
        {
            // One question says it all, not a message before it.
            HeldMessages held;
            saved = save();
            if (!saved)
                held.drop();
        }
        if (saved)
            return true;
        const QString page = currentFilePath();
        const MessageAnswer answer = showMessage(
            unsavedAtCloseMessage(page, TxtImporter::writeFailureReason(QFileInfo(page).path())),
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
    keepPlace();
    clearCurrentLabels();
    view_.clearPage();
    setTitle(productBanner());
}

QString ChapterSwitcher::currentFolderPath() const
{
    if (current_[0].isEmpty())
        return {};
    QString folder = libraryRoot();
    for (int i = 0; i < MaxLevels && !current_[size_t(i)].isEmpty() &&
                    !LibraryItem::isPageLabel(current_[size_t(i)]);
         ++i)
        folder += u'/' + currentNames_[size_t(i)];
    return folder;
}

QString ChapterSwitcher::currentFilePath() const
{
    for (int i = 0; i < MaxLevels; ++i) {
        if (LibraryItem::isPageLabel(current_[size_t(i)]))
            return currentFolderPath() + u'/' + currentNames_[size_t(i)];
    }
    return {};
}

void ChapterSwitcher::clearCurrentLabels()
{
    current_ = {};
    currentNames_ = {};
}

void ChapterSwitcher::renameLabel(int level, const QString& oldLabel, const QString& newLabel,
                                  const QString& newName)
{
    const int i = level - 2;
    if (i < 0 || i >= MaxLevels || current_[size_t(i)] != oldLabel)
        return;
    current_[size_t(i)] = newLabel;
    currentNames_[size_t(i)] = newName.isEmpty() ? newLabel : newName;
    setChapterTitle();
}

void ChapterSwitcher::setTitle(const QString& title)
{
    title_ = title;
    if (onTitle_)
        onTitle_(title_);
}

} // namespace lumora
