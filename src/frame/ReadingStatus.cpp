#include "frame/ReadingStatus.h"

#include "library/ChapterNumbering.h"
#include "library/LibraryTreeModel.h"

#include <algorithm>

namespace lumora {

namespace {

// Counts the pages below `folder` in tree order, noting where `page` comes.
void countPages(const LibraryItem* folder, const LibraryItem* page, ChapterNumber& out)
{
    for (int row = 0; row < folder->childCount(); ++row) {
        const LibraryItem* item = folder->child(row);
        if (item->isPage()) {
            ++out.count;
            if (item == page)
                out.number = out.count;
        } else {
            countPages(item, page, out);
        }
    }
}

} // namespace

ChapterNumber chapterNumberOf(const LibraryItem* page)
{
    if (!page || !page->isPage())
        return {};
    const LibraryItem* book = page;
    while (book->parent() && !book->parent()->isRoot())
        book = book->parent();
    if (book == page)
        return {1, 1};
    ChapterNumber out;
    countPages(book, page, out);
    return out.number > 0 ? out : ChapterNumber{};
}

QString chapterStatusText(ChapterNumber chapter)
{
    if (chapter.count <= 0)
        return {};
    return QStringLiteral("第 %1 / %2 章").arg(chapter.number).arg(chapter.count);
}

int shareAboveBottom(int scrollTop, int viewHeight, int pageHeight)
{
    if (pageHeight <= 0 || scrollTop + viewHeight >= pageHeight)
        return 100;
    const qint64 seen = std::max(0, scrollTop + viewHeight);
    return int(seen * 100 / pageHeight);
}

QString shareStatusText(int percent)
{
    return QString::number(percent) + u'%';
}

QString readableChapterName(const QString& fileName)
{
    const QString title = titleOfEntryName(fileName);
    if (!title.isEmpty())
        return title;
    QString name = fileName;
    if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

} // namespace lumora
