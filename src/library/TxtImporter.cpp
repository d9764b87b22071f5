#include "library/TxtImporter.h"

#include "app/AppGlobals.h"
#include "library/LibraryTreeModel.h"
#include "library/PageViewPort.h"
#include "library/TxtDecoder.h"
#include "platform/PathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace lumora {

namespace {

constexpr int BookNameBytes = 230; // room for " (99)" and ".xml" within 255 bytes
constexpr int TitleBytes = 200;    // room for "0001_" and "_0001.xml"

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The folder item a new book goes into: the selection, or a page's parent.
LibraryItem* targetFolder(const LibraryTreeModel& tree)
{
    LibraryItem* target = tree.selectedItem();
    if (target && target->isPage())
        target = target->parent();
    return target;
}

struct ImportingScope {
    const bool before = isImporting();
    ImportingScope() { setImporting(true); }
    ~ImportingScope() { setImporting(before); }
};

} // namespace

TxtImporter::TxtImporter(LibraryTreeModel& tree, PageViewPort& view) : tree_(tree), view_(view)
{}

QString TxtImporter::SafeNamePart(QStringView text, int maxBytes)
{
    QString out;
    out.reserve(text.size());
    int bytes = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        QString piece;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            piece = text.sliced(i, 2).toString();
            ++i;
        } else if (c == u'/') {
            piece = QStringLiteral("／");
        } else if (c == u'\\') {
            piece = QStringLiteral("＼");
        } else if (c < 0x20 || c == 0x7F || QChar::isSurrogate(c)) {
            piece = QString(QChar(0xFFFD));
        } else {
            piece = QString(QChar(c));
        }
        const int length = utf8Length(piece.size() == 2 ? c : char32_t(piece[0].unicode()));
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        out += piece;
    }
    for (qsizetype at = out.indexOf(QLatin1String(".xml"), 0, Qt::CaseInsensitive); at != -1;
         at = out.indexOf(QLatin1String(".xml"), at + 1, Qt::CaseInsensitive))
        out[at] = QChar(0xFF0E);
    if (out.isEmpty() || std::all_of(out.cbegin(), out.cend(), [](QChar c) { return c == u'.'; }))
        return QStringLiteral("未命名");
    return out;
}

QString TxtImporter::FreeBookName(LibraryItem* target, const QString& base, bool singlePage) const
{
    const QString folder = tree_.LibraryItemPath(target);
    for (int k = 1;; ++k) {
        const QString candidate = k == 1 ? base : QStringLiteral("%1 (%2)").arg(base).arg(k);
        const QString label = singlePage ? candidate + QStringLiteral(".xml") : candidate;
        if (LibraryTreeModel::findChildIgnoringCase(target, label))
            continue;
        if (QFileInfo::exists(folder + u'/' + label) ||
            !findEntryIgnoringCase(folder, label.toLower()).isEmpty())
            continue;
        return candidate;
    }
}

ImportStatus TxtImporter::ImportTxtFile(const QString& path, const QString& userKeyword,
                                        const QString& bookName)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return ImportStatus::Unreadable;
    if (file.size() == 0)
        return ImportStatus::Empty;
    QString text;
    {
        const QByteArray bytes = file.readAll();
        file.close();
        text = DecodeTxtBytes(bytes);
    }
    if (text.isEmpty())
        return ImportStatus::Empty;
    const ImportStatus status =
        ImportBookText(bookName.isEmpty() ? BookNameFromPath(path) : bookName, text, userKeyword);
    if (!isImporting())
        view_.refresh();
    return status;
}

LibraryItem* TxtImporter::insertPage(const QString& label, QStringView text)
{
    LibraryItem* page = tree_.InsertLibraryItem(label);
    if (!page)
        return nullptr;
    ++pages_;
    view_.insertText(text);
    return page;
}

int TxtImporter::depthNeeded(const ChapterSplit& split) const
{
    if (split.strategy == CutStrategy::FixedSize)
        return 2;
    for (qsizetype i = 0; i < split.chapters.size(); ++i) {
        const bool romanLast =
            split.strategy == CutStrategy::Roman && i == split.chapters.size() - 1;
        if (!romanLast && split.chapters[i].text.size() > ChapterSplitLimit)
            return 3;
    }
    return 2;
}

ImportStatus TxtImporter::ImportBookText(const QString& bookName, const QString& text,
                                         const QString& userKeyword)
{
    LibraryItem* target = targetFolder(tree_);
    if (!target)
        return ImportStatus::NoTarget;
    const QString safeName = SafeNamePart(bookName, BookNameBytes);
    pages_ = 0;

    if (text.size() < SinglePageLimit) {
        if (target->depth() + 1 > LibraryTreeModel::MaxDepth)
            return ImportStatus::TooDeep;
        const QString label = FreeBookName(target, safeName, true) + QStringLiteral(".xml");
        LibraryItem* item = insertPage(label, text);
        books_.append({label, tree_.LibraryItemPath(item), true, CutStrategy::FixedSize, pages_});
        return ImportStatus::Imported;
    }

    const ChapterSplit split = SplitIntoChapters(text, userKeyword);
    if (target->depth() + depthNeeded(split) > LibraryTreeModel::MaxDepth)
        return ImportStatus::TooDeep;
    const QString name = FreeBookName(target, safeName, false);
    LibraryItem* book = tree_.InsertLibraryItem(name);
    if (!book)
        return ImportStatus::TooDeep;
    const QString bookPath = tree_.LibraryItemPath(book);

    for (qsizetype i = 0; i < split.chapters.size(); ++i) {
        const BookChapter& ch = split.chapters[i];
        if (split.strategy == CutStrategy::FixedSize) {
            insertPage(QString::asprintf("%05d.xml", ch.number), ch.text);
            continue;
        }
        QString base = QString::asprintf("%04d", ch.number);
        if (split.strategy == CutStrategy::Keyword)
            base += u'_' + SafeNamePart(ch.title, TitleBytes);
        const bool romanLast =
            split.strategy == CutStrategy::Roman && i == split.chapters.size() - 1;
        if (!romanLast && ch.text.size() > ChapterSplitLimit)
            SplitLongChapter(base, ch.text, SplitPartSize);
        else
            insertPage(base + QStringLiteral(".xml"), ch.text);
    }
    books_.append({name, bookPath, false, split.strategy, pages_});
    return ImportStatus::Imported;
}

void TxtImporter::SplitLongChapter(const QString& name, QStringView text, qsizetype size)
{
    LibraryItem* remembered = tree_.selectedItem();
    if (!tree_.InsertLibraryItem(name))
        return;
    const auto lfAtOrAfter = [&](qsizetype from) {
        return from >= text.size() ? -1 : text.indexOf(u'\n', from);
    };
    qsizetype start = 0;
    int k = 0;
    for (qsizetype e = lfAtOrAfter(start + size); e != -1; e = lfAtOrAfter(start + size)) {
        insertPage(name + QString::asprintf("_%04d.xml", ++k), text.sliced(start, e - start));
        start = e + 1;
    }
    insertPage(name + QString::asprintf("_%04d.xml", ++k), text.sliced(start));
    tree_.selectItem(remembered);
    tree_.requestFocus();
}

void TxtImporter::ImportTxtFolder(const QString& folder, LibraryItem* item,
                                  const QString& userKeyword)
{
    if (!item)
        return;
    // See what the folder item already holds, so that importing a folder
    // again fills the same subfolders instead of twins of them.
    tree_.ExpandLibraryItem(item);
    QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().toLower().compare(b.fileName().toLower());
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    for (const QFileInfo& entry : entries) {
        const QString lower = entry.fileName().toLower();
        if (entry.isDir()) {
            const QString label = SafeNamePart(lower, BookNameBytes);
            LibraryItem* sub = LibraryTreeModel::findChildIgnoringCase(item, label);
            if (!sub || sub->isPage())
                sub = tree_.insertItem(item, label);
            if (!sub)
                continue; // deeper than the library supports
            tree_.selectItem(sub);
            ImportTxtFolder(entry.filePath(), sub, userKeyword);
        } else if (lower.contains(QLatin1String(".txt"))) {
            tree_.selectItem(item);
            ImportTxtFile(entry.filePath(), userKeyword, BookNameFromPath(lower));
        }
    }
}

void TxtImporter::ImportDroppedPaths(const QStringList& paths, const QString& userKeyword)
{
    {
        ImportingScope importing;
        LibraryItem* target = tree_.selectedItem();
        if (target && target->isPage()) {
            target = target->parent();
            tree_.selectItem(target);
            tree_.requestFocus();
        }
        for (const QString& path : paths) {
            if (!path.contains(u'.')) {
                ImportTxtFolder(path, target, userKeyword);
                continue;
            }
            const QString lower = path.toLower();
            if (!lower.contains(QLatin1String(".txt")))
                continue;
            tree_.selectItem(target);
            tree_.requestFocus();
            ImportTxtFile(path, userKeyword, BookNameFromPath(lower));
        }
    }
    view_.refresh();
}

} // namespace lumora
