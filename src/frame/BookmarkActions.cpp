/*
 * Carries out bookmark commands between the library tree, the open page and the bookmark store.
 * Adding and removing a bookmark refresh the page's marks through showMarks and then write the
 * store through save, which tells the reader when the write fails. A note edit only writes. open
 * switches chapters by selecting the tree item and then checks whether the switch took place.
 */
#include "frame/BookmarkActions.h"

#include "frame/ChapterFixer.h"
#include "frame/ChapterSwitcher.h"
#include "library/Bookmarks.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "page/PageController.h"
#include "platform/Messages.h"
#include "platform/TextPrompt.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

BookmarkActions::BookmarkActions(LibraryTreeModel& tree, ChapterSwitcher& chapters,
                                 PageController& page, Bookmarks& bookmarks)
    : tree_(tree), chapters_(chapters), page_(page), bookmarks_(bookmarks)
{}

QString BookmarkActions::noPageMessage()
{
    return QStringLiteral("请先打开一章，再添加书签");
}

QString BookmarkActions::goneMessage()
{
    return QStringLiteral("这个书签所在的章节已不在书籍库中");
}

QString BookmarkActions::notSavedMessage()
{
    return QStringLiteral("书签未能保存：control 目录下的 Bookmarks.txt 无法写入");
}

QString BookmarkActions::noteTitle()
{
    return QStringLiteral("书签笔记");
}

QString BookmarkActions::noteLabel(const QString& chapter)
{
    return QStringLiteral("“%1”处书签的笔记：").arg(chapter);
}

QString BookmarkActions::addedLine(const QString& chapter)
{
    return QStringLiteral("已添加书签：%1").arg(chapter);
}

bool BookmarkActions::save()
{
    if (bookmarks_.save())
        return true;
    showMessage(notSavedMessage());
    return false;
}

QUuid BookmarkActions::addHere()
{
    // The switcher and the page must both report an open page.
    if (!chapters_.isPageOpen() || !page_.hasPage()) {
        showMessage(noPageMessage(), MessageButtons::Ok, MessageIcon::Information);
        return {};
    }
    const QString path = chapters_.currentFilePath();
    const PageController::BookmarkPlace place = page_.bookmarkPlace();
    // The chapter label comes from the file name, not from the tree entry.
    const QString chapter = ChapterFixer::readableName(QFileInfo(path).fileName());
    const QUuid id = bookmarks_.add(path, place.offset, chapter, place.text);
    // A null id from the store ends here without a message.
    if (id.isNull())
        return {};
    // Marks are shown before saving, so after a failed save the new mark stays on the page and in
    // the store, but a null id is returned.
    showMarks();
    if (!save())
        return {};
    return id;
}

bool BookmarkActions::open(const QUuid& id)
{
    const Bookmark* mark = bookmarks_.find(id);
    if (!mark)
        return false;
    const QString path = bookmarks_.pagePath(*mark);
    const qsizetype offset = mark->offset;
    // Both paths pass through cleanPath, so a//b/./c and a/b/c count as the same page.
    const auto isOpen = [&] {
        return QDir::cleanPath(page_.openPagePath()) == QDir::cleanPath(path);
    };
    if (!isOpen()) {
        LibraryItem* item = findLibraryItem(tree_, path);
        if (!item || !item->isPage()) {
            showMessage(goneMessage(), MessageButtons::Ok, MessageIcon::Information);
            return false;
        }
        // Selecting the tree item is what opens the page; the second isOpen check tells whether it
        // did.
        tree_.selectItem(item);
        // The open page could not be saved: it stays, and so does the reader.
        if (!isOpen())
            return false;
    }
    // Scrolls only once the bookmark's page is known to be open.
    page_.scrollToPlace(offset);
    return true;
}

bool BookmarkActions::remove(const QUuid& id)
{
    if (!bookmarks_.remove(id))
        return false;
    showMarks();
    // A failed save is reported but does not change the result, since the bookmark is already gone
    // from the store.
    save();
    return true;
}

bool BookmarkActions::editNote(const QUuid& id)
{
    const Bookmark* mark = bookmarks_.find(id);
    if (!mark)
        return false;
    const std::optional<QString> note = askText(noteTitle(), noteLabel(mark->chapter), mark->note);
    // Cancel, which gives nullopt, and an unchanged note both return false without saving.
    if (!note || *note == mark->note)
        return false;
    bookmarks_.setNote(id, *note);
    save();
    return true;
}

void BookmarkActions::showMarks()
{
    const QString path = page_.openPagePath();
    // With no page open the page gets an empty list, which clears any marks.
    page_.setBookmarkOffsets(path.isEmpty() ? std::vector<qsizetype>()
                                            : bookmarks_.offsetsIn(path));
}

QString BookmarkActions::openBook() const
{
    return chapters_.openBook();
}

} // namespace lumora
