#include "frame/LibraryEditor.h"

#include "frame/ChapterSwitcher.h"
#include "library/BookCleanup.h"
#include "library/LibraryTreeModel.h"
#include "platform/Messages.h"
#include "platform/PathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <vector>

namespace lumora {

namespace {

const QLatin1String Xml(".xml");

bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The labels from the top level down to the item.
std::vector<QString> chain(const LibraryItem* item)
{
    std::vector<QString> labels;
    for (; item && !item->isRoot(); item = item->parent())
        labels.insert(labels.begin(), item->label());
    return labels;
}

QString folderOf(const QString& path)
{
    return path.left(path.lastIndexOf(u'/'));
}

} // namespace

LibraryEditor::LibraryEditor(LibraryTreeModel& tree, ChapterSwitcher& chapters)
    : tree_(tree), chapters_(chapters)
{}

QString LibraryEditor::collisionMessage()
{
    return QStringLiteral("存在相同名字的文章，请另换一个名字");
}

QString LibraryEditor::notEmptyMessage()
{
    return QStringLiteral("请先删除此目录下的所有文件");
}

QString LibraryEditor::badNameMessage()
{
    return QStringLiteral("名字中不能有“/”“\\”或控制字符，不能是“.”或“..”，"
                          "目录名中不能有“.xml”，也不能太长，请另换一个名字");
}

QString LibraryEditor::onDiskMessage()
{
    return QStringLiteral("磁盘上已有这个名字的文件或目录，请另换一个名字");
}

QString LibraryEditor::renameFailedMessage()
{
    return QStringLiteral("无法更改名称：文件或目录不能移动");
}

QString LibraryEditor::rootRenameMessage()
{
    return QStringLiteral("书籍库的根目录不能更改名称");
}

QString LibraryEditor::rootDeleteMessage()
{
    return QStringLiteral("书籍库的根目录不能删除");
}

QString LibraryEditor::tooDeepMessage()
{
    return QStringLiteral("目录已有10层，不能在这里再新建");
}

bool LibraryEditor::isStorableName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    return name.toUtf8().size() <= 255;
}

bool LibraryEditor::holdsOpenPage(const LibraryItem* item) const
{
    if (!chapters_.isPageOpen())
        return false;
    return chapters_.openPage().liesWithin(chain(item));
}

QString LibraryEditor::startingName(Mode mode) const
{
    const LibraryItem* selected = tree_.selectedItem();
    if (mode != Mode::Rename || !selected || selected->isRoot())
        return {};
    QString name = selected->name();
    if (selected->isPage() && name.endsWith(Xml, Qt::CaseInsensitive))
        name.chop(Xml.size());
    return name;
}

LibraryEditor::Outcome LibraryEditor::applyName(Mode mode, const QString& typed)
{
    if (typed.isEmpty())
        return Outcome::Unchanged;
    LibraryItem* selected = tree_.selectedItem();
    if (!selected)
        return Outcome::Unchanged;
    if (mode == Mode::Rename && selected->isRoot()) {
        showMessage(rootRenameMessage());
        return Outcome::Unchanged;
    }
    // A folder whose name holds ".xml" would be taken for a page.
    const bool folder = mode == Mode::NewFolder || (mode == Mode::Rename && !selected->isPage());
    if (!isStorableName(typed) || (folder && typed.contains(Xml, Qt::CaseInsensitive))) {
        showMessage(badNameMessage());
        return Outcome::AskAgain;
    }
    QString name = typed;
    if (mode == Mode::NewArticle || (mode == Mode::Rename && selected->label().contains(Xml)))
        name += Xml;
    if (!isStorableName(name)) {
        showMessage(badNameMessage());
        return Outcome::AskAgain;
    }
    if (mode == Mode::Rename && sameName(name, selected->label()))
        return Outcome::Unchanged;

    const LibraryItem* folderItem = mode == Mode::Rename ? selected->parent()
                                    : selected->isPage() ? selected->parent()
                                                         : selected;
    for (int i = 0; folderItem && i < folderItem->childCount(); ++i) {
        const QString& label = folderItem->child(i)->label();
        if (mode == Mode::Rename && sameName(label, selected->label()))
            continue;
        if (sameName(label, name)) {
            showMessage(collisionMessage());
            return Outcome::AskAgain;
        }
    }
    return mode == Mode::Rename ? rename(selected, name) : insert(mode, name);
}

LibraryEditor::Outcome LibraryEditor::insert(Mode, const QString& name)
{
    LibraryItem* selected = tree_.selectedItem();
    const LibraryItem* folder = selected->isPage() ? selected->parent() : selected;
    // An entry the tree does not show yet is the one the new item means.
    QString onDisk = findEntryIgnoringCase(tree_.libraryItemPath(folder), name.toLower());
    if (!tree_.insertLibraryItem(name, onDisk.isEmpty() ? name : onDisk)) {
        showMessage(tooDeepMessage());
        return Outcome::Unchanged;
    }
    return Outcome::Done;
}

LibraryEditor::Outcome LibraryEditor::rename(LibraryItem* item, const QString& name)
{
    const QString oldLabel = item->label();
    const QString oldPath = tree_.libraryItemPath(item);
    const QString dir = folderOf(oldPath);
    const QString newPath = dir + u'/' + name;
    // Never move over an entry the tree does not show: it would be lost.
    const QString clash = findEntryIgnoringCase(dir, name.toLower());
    if (!clash.isEmpty() && clash != item->name()) {
        showMessage(onDiskMessage());
        return Outcome::AskAgain;
    }
    const QFileInfo old(oldPath);
    if (old.exists() || old.isSymLink()) {
        const bool moved =
            old.isDir() ? QDir().rename(oldPath, newPath) : QFile::rename(oldPath, newPath);
        if (!moved) {
            showMessage(renameFailedMessage());
            return Outcome::Unchanged;
        }
    }
    // An item not yet on disk (a new folder, a page not yet saved) is only
    // relabelled; it reaches the disk under its new name.
    chapters_.placeFollowers().moved(oldPath, newPath);
    const bool followOpen = holdsOpenPage(item);
    const int level = item->depth() + 1;
    tree_.setLabel(item, name, name);
    if (followOpen)
        chapters_.renameLabel(level, oldLabel, name, name);
    return Outcome::Done;
}

void LibraryEditor::deleteSelected()
{
    LibraryItem* item = tree_.selectedItem();
    if (!item)
        return;
    if (item->isRoot()) {
        showMessage(rootDeleteMessage());
        return;
    }
    if (item->hasChildren()) {
        showMessage(notEmptyMessage());
        return;
    }
    // The open page keeps its edits unless it is what goes; when they cannot
    // be written, nothing is deleted and the page stays open.
    if (chapters_.isPageOpen() && !holdsOpenPage(item) && !chapters_.save())
        return;
    // Closed before the item goes, so that whatever the tree selects next is
    // opened for real and the title never names a page that is gone.
    chapters_.closePage();
    const QString path = tree_.libraryItemPath(item);
    const bool page = item->isPage();
    tree_.removeItem(item);
    // A folder is removed only when empty on disk too; failures are silent.
    if (page) {
        QFile::remove(path);
    } else {
        // The record of a cleanup goes with the last of its book.
        const QStringList left =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        if (left == QStringList{QFileInfo(cleanupRecordPath(path)).fileName()})
            QFile::remove(cleanupRecordPath(path));
        QDir().rmdir(path);
    }
    chapters_.placeFollowers().removed(path);
}

} // namespace lumora
