/*
 * Keeps a tree of library items that mirrors the folders and the page files (names containing
 * ".xml") below a library folder, and reads the disk lazily: loading lists two levels, and
 * expanding an item lists the rest of its level. Each change to the tree's shape is wrapped in an
 * about-to notice and a done notice to the observers. After every insert or removal, the rows that
 * follow are renumbered, so each child's row_ stays equal to its index in its parent. Selecting an
 * item first expands its collapsed ancestors. Folder listings also delete stale write leftovers
 * and mark folders that hold the import marker as incomplete.
 */
#include "library/LibraryTreeModel.h"

#include "platform/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace lumora {

LibraryItem* LibraryItem::child(int row) const
{
    // Out of range gives nullptr, which is how nextSibling and previousSibling end at the last and
    // first rows (row_ + 1 == count, row_ - 1 == -1).
    if (row < 0 || row >= childCount())
        return nullptr;
    return children_[size_t(row)].get();
}

LibraryItem* LibraryItem::nextSibling() const
{
    return parent_ ? parent_->child(row_ + 1) : nullptr;
}

LibraryItem* LibraryItem::previousSibling() const
{
    return parent_ ? parent_->child(row_ - 1) : nullptr;
}

int LibraryItem::depth() const
{
    int d = 0;
    // Counts ancestors: the root is 0, a book directly below it is 1.
    for (const LibraryItem* p = parent_; p; p = p->parent_)
        ++d;
    return d;
}

bool LibraryItem::isPageLabel(const QString& label)
{
    // Matches ".xml" anywhere in the label, case-sensitively, so "01.xml.backup" counts too.
    return label.contains(QLatin1String(".xml"));
}

LibraryTreeModel::LibraryTreeModel() = default;
LibraryTreeModel::~LibraryTreeModel() = default;

template <typename F> void LibraryTreeModel::notify(F&& f)
{
    // Copied: an observer may remove itself while being told.
    const auto observers = observers_;
    for (LibraryTreeObserver* o : observers)
        f(o);
}

void LibraryTreeModel::addObserver(LibraryTreeObserver* observer)
{
    // Null and repeated observers are ignored, so each observer is told every notice once.
    if (observer && std::find(observers_.begin(), observers_.end(), observer) == observers_.end())
        observers_.push_back(observer);
}

void LibraryTreeModel::removeObserver(LibraryTreeObserver* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void LibraryTreeModel::clear()
{
    // The about-to notice comes while the items still exist, so observers can drop their
    // references before the tree is destroyed.
    notify([](LibraryTreeObserver* o) { o->libraryAboutToReset(); });
    selected_ = nullptr;
    root_.reset();
    notify([](LibraryTreeObserver* o) { o->libraryReset(); });
}

LibraryItem* LibraryTreeModel::insertRoot(const QString& libraryPath)
{
    notify([](LibraryTreeObserver* o) { o->libraryAboutToReset(); });
    selected_ = nullptr;
    // Assigning destroys the previous tree, between the two notices.
    root_ = std::make_unique<LibraryItem>();
    // The root's label holds the whole library path; libraryItemPath builds every path from it.
    root_->label_ = libraryPath;
    root_->name_ = libraryPath;
    // Marked listed so expandLibraryItem never re-lists the root.
    root_->listed_ = true;
    root_->expanded_ = true;
    notify([](LibraryTreeObserver* o) { o->libraryReset(); });
    return root_.get();
}

LibraryItem* LibraryTreeModel::loadLibrary(const QString& libraryPath)
{
    LibraryItem* root = insertRoot(libraryPath);
    // Depth 2 reads the root's entries and one placeholder child inside each folder.
    fillLibraryLevel(libraryPath, root, 2, FillMode::StartUp);
    return root;
}

QString LibraryTreeModel::importMarkerName()
{
    return QStringLiteral(".lumora-importing");
}

bool LibraryTreeModel::isWriteLeftover(const QString& name)
{
    // Only the writer's and the pack download's own names: a reader's
    // "01.xml.backup" or ".草稿.tmp-v2" looks like a temporary file but is the reader's.
    return isAtomicWriteTemporary(name) || isDownloadTemporary(name);
}

std::vector<LibraryTreeModel::Entry> LibraryTreeModel::listFolder(const QString& folderPath,
                                                                  bool* hasMarker)
{
    std::vector<Entry> entries;
    const QFileInfoList infos =
        QDir(folderPath)
            .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                           QDir::Unsorted);
    if (hasMarker)
        *hasMarker = false;
    // Only leftovers older than leftoverAgeSeconds are deleted; a newer one may still be being
    // written. It is skipped from the listing either way.
    const QDateTime stale = QDateTime::currentDateTime().addSecs(-leftoverAgeSeconds);
    for (const QFileInfo& info : infos) {
        const QString name = info.fileName();
        const QString lower = name.toLower();
        const bool isDir = info.isDir();
        // Only a file with the marker's name counts; a folder with that name does not.
        if (!isDir && hasMarker && name == importMarkerName())
            *hasMarker = true;
        if (!isDir && isWriteLeftover(name)) {
            if (info.lastModified() < stale)
                QFile::remove(info.filePath());
            continue;
        }
        // Folders are kept whatever their name; files need ".xml" in their lower-cased name.
        if (!isDir && !lower.contains(QLatin1String(".xml")))
            continue;
        entries.push_back({name, lower, isDir});
    }
    // Ascending name order: the same order at start-up and at expansion, and
    // numbered chapters in their order.
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        // Compares the lower-cased names, so "a.xml" sorts before "B.xml"; ties such as "A.xml"
        // and "a.xml" fall back to the original names, which keeps the order fixed.
        const int c = QStringView(a.lower).compare(QStringView(b.lower));
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

LibraryItem* LibraryTreeModel::append(LibraryItem* parent, const QString& label,
                                      const QString& name)
{
    return parent ? insertItemAt(parent, parent->childCount(), label, name) : nullptr;
}

LibraryItem* LibraryTreeModel::insertItemAt(LibraryItem* parent, int row, const QString& label,
                                            const QString& name)
{
    // Refuses a parent at MaxDepth, so no item sits deeper than MaxDepth. A row equal to
    // childCount appends.
    if (!parent || parent->depth() >= MaxDepth || row < 0 || row > parent->childCount())
        return nullptr;
    notify([&](LibraryTreeObserver* o) { o->libraryAboutToInsert(parent, row); });
    auto item = std::make_unique<LibraryItem>();
    item->label_ = label;
    // An empty name falls back to the label.
    item->name_ = name.isEmpty() ? label : name;
    item->parent_ = parent;
    LibraryItem* raw = item.get();
    parent->children_.insert(parent->children_.begin() + row, std::move(item));
    // Renumbers from the inserted row onward, because every later sibling moved down by one.
    for (size_t i = size_t(row); i < parent->children_.size(); ++i)
        parent->children_[i]->row_ = int(i);
    notify([&](LibraryTreeObserver* o) { o->libraryInserted(raw); });
    return raw;
}

void LibraryTreeModel::fillLibraryLevel(const QString& folderPath, LibraryItem* parent, int depth,
                                        FillMode mode)
{
    if (depth < 1 || !parent)
        return;
    if (mode == FillMode::StartUp)
        fillStartUp(folderPath, parent, depth);
    else
        fillExpand(folderPath, parent);
}

void LibraryTreeModel::fillStartUp(const QString& folderPath, LibraryItem* parent, int depth)
{
    bool marked = false;
    const std::vector<Entry> entries = listFolder(folderPath, &marked);
    // The root is never marked incomplete.
    if (marked && !parent->isRoot())
        setIncomplete(parent, true);
    for (const Entry& e : entries) {
        // The label is the lower-cased name; the name keeps its case on disk and is what paths are
        // built from.
        LibraryItem* item = append(parent, e.lower, e.name);
        if (!item)
            return;
        // This returns from the whole call, so at depth 1 only the first entry is added. That is
        // enough to show the folder as expandable without listing it. A failed append at MaxDepth
        // also stops the listing.
        if (depth == 1)
            return; // the placeholder child
        // Depth 2 gives each subfolder its single placeholder.
        if (e.isDir)
            fillStartUp(folderPath + u'/' + e.name, item, depth - 1);
    }
}

void LibraryTreeModel::fillExpand(const QString& folderPath, LibraryItem* parent)
{
    // The placeholder is already there, and so are items inserted since the
    // start (an import into a collapsed folder): an entry whose name an item
    // already carries is not inserted again.
    bool marked = false;
    const std::vector<Entry> entries = listFolder(folderPath, &marked);
    if (marked && !parent->isRoot())
        setIncomplete(parent, true);
    for (const Entry& e : entries) {
        LibraryItem* existing = nullptr;
        // Exact, case-sensitive name match against every current child.
        for (const auto& c : parent->children_) {
            if (c->name_ == e.name) {
                existing = c.get();
                break;
            }
        }
        if (existing) {
            // A folder item that is already present but has no child yet gets its placeholder.
            if (e.isDir && !existing->hasChildren())
                fillStartUp(folderPath + u'/' + e.name, existing, 1);
            continue;
        }
        LibraryItem* item = append(parent, e.lower, e.name);
        if (!item)
            return;
        if (e.isDir)
            fillStartUp(folderPath + u'/' + e.name, item, 1);
    }
}

void LibraryTreeModel::expandLibraryItem(LibraryItem* item)
{
    // Lists each item at most once. A folder whose start-up listing found nothing has no children
    // and is never listed here.
    if (!item || item->isRoot() || item->listed_ || !item->hasChildren())
        return;
    item->listed_ = true;
    fillLibraryLevel(libraryItemPath(item), item, 2, FillMode::Expand);
}

void LibraryTreeModel::setExpanded(LibraryItem* item, bool expanded)
{
    if (item)
        item->expanded_ = expanded;
}

LibraryItem* LibraryTreeModel::insertLibraryItem(const QString& label, const QString& name)
{
    // With a page selected, the new item goes into the page's folder; with nothing selected,
    // nothing is inserted.
    LibraryItem* target = selected_;
    if (target && target->isPage())
        target = target->parent_;
    if (!target)
        return nullptr;
    LibraryItem* item = append(target, label, name);
    if (!item)
        return nullptr;
    // Selecting expands the new item's ancestors before focus is requested.
    selectItem(item);
    requestFocus();
    return item;
}

LibraryItem* LibraryTreeModel::insertItem(LibraryItem* parent, const QString& label,
                                          const QString& name)
{
    return append(parent, label, name);
}

QString LibraryTreeModel::libraryItemPath(const LibraryItem* item) const
{
    if (!item)
        return {};
    QStringList names;
    const LibraryItem* p = item;
    // Collects names up to the root, then prefixes the root's label: root "/lib", book "A", page
    // "01.xml" gives "/lib/A/01.xml".
    for (; p && p->parent_; p = p->parent_)
        names.prepend(p->name_);
    QString path = p ? p->label_ : QString();
    for (const QString& n : names)
        path += u'/' + n;
    return path;
}

void LibraryTreeModel::selectItem(LibraryItem* item)
{
    // Reselecting the same item sends no notice.
    if (item == selected_)
        return;
    if (item) {
        std::vector<LibraryItem*> ancestors;
        for (LibraryItem* p = item->parent_; p; p = p->parent_)
            ancestors.push_back(p);
        // Goes outermost first, so each ancestor is listed before its child is expanded. One
        // expanded notice is sent per collapsed ancestor.
        for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
            LibraryItem* a = *it;
            if (a->expanded_)
                continue;
            expandLibraryItem(a);
            a->expanded_ = true;
            notify([&](LibraryTreeObserver* o) { o->libraryExpanded(a); });
        }
    }
    selected_ = item;
    notify([&](LibraryTreeObserver* o) { o->librarySelectionChanged(item); });
}

void LibraryTreeModel::requestFocus()
{
    notify([](LibraryTreeObserver* o) { o->libraryFocusRequested(); });
}

void LibraryTreeModel::setLabel(LibraryItem* item, const QString& label, const QString& name)
{
    if (!item)
        return;
    item->label_ = label;
    item->name_ = name.isEmpty() ? label : name;
    notify([&](LibraryTreeObserver* o) { o->libraryLabelChanged(item); });
}

void LibraryTreeModel::removeItem(LibraryItem* item)
{
    if (!item)
        return;
    if (item->isRoot()) {
        clear();
        return;
    }
    // Clears the selection when it is the removed item or lies inside it; no selection notice is
    // sent for this.
    for (LibraryItem* s = selected_; s; s = s->parent_) {
        if (s == item) {
            selected_ = nullptr;
            break;
        }
    }
    notify([&](LibraryTreeObserver* o) { o->libraryAboutToRemove(item); });
    LibraryItem* parent = item->parent_;
    // Parent and row are saved because erasing destroys the item and its whole subtree.
    const int row = item->row_;
    parent->children_.erase(parent->children_.begin() + row);
    // Renumbers the siblings that moved up by one.
    for (size_t i = size_t(row); i < parent->children_.size(); ++i)
        parent->children_[i]->row_ = int(i);
    notify([&](LibraryTreeObserver* o) { o->libraryRemoved(parent, row); });
}

void LibraryTreeModel::beginBulkChange()
{
    // Nested calls are counted, so only the outermost begin and end notify. An unmatched end at
    // zero is ignored.
    if (bulk_++ == 0)
        notify([](LibraryTreeObserver* o) { o->libraryBulkChange(true); });
}

void LibraryTreeModel::endBulkChange()
{
    if (bulk_ > 0 && --bulk_ == 0)
        notify([](LibraryTreeObserver* o) { o->libraryBulkChange(false); });
}

void LibraryTreeModel::setIncomplete(LibraryItem* item, bool incomplete)
{
    // Setting the same value sends no notice.
    if (!item || item->incomplete_ == incomplete)
        return;
    item->incomplete_ = incomplete;
    // The incomplete flag is reported as a label change.
    notify([&](LibraryTreeObserver* o) { o->libraryLabelChanged(item); });
}

LibraryItem* LibraryTreeModel::findChildIgnoringCase(const LibraryItem* parent,
                                                     const QString& label)
{
    if (!parent)
        return nullptr;
    for (const auto& c : parent->children_) {
        // Returns the first child whose label matches regardless of case.
        if (c->label_.compare(label, Qt::CaseInsensitive) == 0)
            return c.get();
    }
    return nullptr;
}

} // namespace lumora
