#include "library/TxtImporter.h"

#include "library/LibraryTreeModel.h"
#include "library/TxtDecoder.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "platform/Messages.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <new>
#include <vector>

namespace lumora {

namespace {

constexpr int BookNameBytes = 230; // room for " (99)" and ".xml" within 255 bytes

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

// While a page is switched during an import, the messages of its save are
// held back: a failed write stops the import with one message of its own
// instead. Questions still reach the reader at once.
class HeldMessages final : public MessageSink {
public:
    HeldMessages() : previous_(setMessageSink(this)) {}
    ~HeldMessages() override
    {
        setMessageSink(previous_);
        for (const Held& m : held_)
            showMessage(m.text, m.buttons, m.icon);
    }
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon icon) override
    {
        if (buttons == MessageButtons::Ok) {
            held_.push_back({text, buttons, icon});
            return MessageAnswer::Ok;
        }
        setMessageSink(previous_);
        const MessageAnswer answer = showMessage(text, buttons, icon);
        setMessageSink(this);
        return answer;
    }
    void drop() { held_.clear(); }

private:
    struct Held {
        QString text;
        MessageButtons buttons;
        MessageIcon icon;
    };
    MessageSink* previous_;
    std::vector<Held> held_;
};

QString markerPathOf(const QString& bookPath)
{
    return bookPath + u'/' + LibraryTreeModel::importMarkerName();
}

QByteArray markerBytes(const ImportSource& source)
{
    return (QStringLiteral("source=") + source.path + QStringLiteral("\nsize=") +
            QString::number(source.size) + u'\n')
        .toUtf8();
}

// The folder holds the marker of an import of this very file.
bool markerNames(const QString& bookPath, const ImportSource& source)
{
    const std::optional<QByteArray> bytes = readWholeFile(markerPathOf(bookPath));
    return bytes && !source.path.isEmpty() && *bytes == markerBytes(source);
}

// The nearest folder on the way to `path` that exists.
QString existingAncestor(QString path)
{
    while (!path.isEmpty() && !QFileInfo(path).isDir()) {
        const qsizetype slash = path.lastIndexOf(u'/');
        if (slash <= 0)
            return QStringLiteral("/");
        path.truncate(slash);
    }
    return path;
}

} // namespace

TxtImporter::TxtImporter(LibraryTreeModel& tree, PageViewPort& view) : tree_(tree), view_(view)
{}

QString TxtImporter::writeFailedMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("导入停止：不能在“%1”里写入文件（%2）。已经写好的页都保留着。")
        .arg(QDir::toNativeSeparators(folder), reason);
}

QString TxtImporter::notTextMessage(const QString& path)
{
    return QStringLiteral("“%1”不是文本文件，没有导入。").arg(QDir::toNativeSeparators(path));
}

QString TxtImporter::tooLargeMessage(const QString& path)
{
    return QStringLiteral("“%1”太大（超过2GB），没有导入。").arg(QDir::toNativeSeparators(path));
}

QString TxtImporter::writeFailureReason(const QString& folder)
{
    const QString existing = existingAncestor(folder);
    const QStorageInfo storage(existing);
    if (storage.isValid() && storage.isReadOnly())
        return describeFileError(EROFS);
    if (!QFileInfo(existing).isWritable())
        return describeFileError(EACCES);
    if (storage.isValid() && storage.bytesAvailable() < 1024 * 1024)
        return describeFileError(ENOSPC);
    return QStringLiteral("写入出错");
}

bool TxtImporter::isTxtFileName(const QString& fileName)
{
    return fileName.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive);
}

QString TxtImporter::safeNamePart(QStringView text, int maxBytes)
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

QString TxtImporter::freeBookName(LibraryItem* target, const QString& base, bool singlePage) const
{
    const QString folder = tree_.libraryItemPath(target);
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

ImportStatus TxtImporter::importTxtFile(const QString& path, const QString& userKeyword,
                                        const QString& bookName)
{
    if (stopped())
        return stop_;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        return ImportStatus::Unreadable;
    if (file.size() == 0)
        return ImportStatus::Empty;
    if (file.size() > MaxFileBytes) {
        showMessage(tooLargeMessage(path));
        return ImportStatus::Unreadable;
    }
    const ImportSource source{info.absoluteFilePath(), file.size()};
    QString text;
    try {
        // The bytes go before the text is split: a big file is held once as
        // bytes and once as text, never more.
        const QByteArray bytes = file.readAll();
        file.close();
        if (bytes.size() != source.size)
            return ImportStatus::Unreadable;
        const TxtFormat format = detectTxtFormat(bytes);
        if (format.binary) {
            showMessage(notTextMessage(path));
            return ImportStatus::NotText;
        }
        if (!format.hasText)
            return ImportStatus::Empty;
        text = decodeTxtBytes(bytes, format);
    } catch (const std::bad_alloc&) {
        showMessage(tooLargeMessage(path));
        return ImportStatus::Unreadable;
    }
    if (text.isEmpty())
        return ImportStatus::Empty;
    const ImportStatus status = importBookText(
        bookName.isEmpty() ? bookNameFromPath(path) : bookName, text, userKeyword, source);
    if (!view_.page().inBatch())
        view_.refresh();
    return status;
}

bool TxtImporter::importing() const
{
    return view_.page().inBatch();
}

LibraryItem* TxtImporter::insertPage(const QString& label, QStringView text)
{
    if (stopped())
        return nullptr;
    const QString saved = view_.openPagePath();
    HeldMessages held;
    LibraryItem* page = tree_.insertLibraryItem(label);
    if (!page)
        return nullptr;
    if (tree_.selectedItem() != page) {
        // The page that was open could not be written, so the switch was
        // refused and that page stays open; the new one never opened.
        held.drop();
        tree_.removeItem(page);
        fail(QFileInfo(saved).path());
        return nullptr;
    }
    ++pages_;
    view_.insertText(text);
    report(text);
    return page;
}

void TxtImporter::report(QStringView filed)
{
    if (!bookText_.isEmpty() && filed.data() >= bookText_.data() &&
        filed.data() + filed.size() <= bookText_.data() + bookText_.size())
        step_.done = filed.data() + filed.size() - bookText_.data();
    if (watcher_ && !watcher_(step_) && !stopped())
        stop_ = ImportStatus::Cancelled;
}

void TxtImporter::fail(const QString& folder)
{
    stop_ = ImportStatus::WriteFailed;
    showMessage(writeFailedMessage(folder, writeFailureReason(folder)));
}

int TxtImporter::depthNeeded(const ChapterSplit& split) const
{
    if (split.strategy == CutStrategy::FixedSize)
        return 2;
    for (const BookChapter& ch : split.chapters) {
        if (ch.text.size() > ChapterSplitLimit)
            return 3;
    }
    return 2;
}

QString TxtImporter::bookFolderName(LibraryItem* target, const QString& base,
                                    const ImportSource& source)
{
    // A book cut short while this same file was imported is replaced, unless
    // the page open in the view lies in it (its text stays where it is). So
    // is an empty folder of the book's name that shows nothing in the tree:
    // an import killed before it wrote the marker, or a folder made for it.
    const QString folder = tree_.libraryItemPath(target);
    const QString onDisk = findEntryIgnoringCase(folder, base.toLower());
    if (onDisk.isEmpty())
        return freeBookName(target, base, false);
    const QString path = folder + u'/' + onDisk;
    QDir dir(path);
    LibraryItem* item = nullptr;
    for (int row = 0; row < target->childCount() && !item; ++row) {
        if (target->child(row)->name() == onDisk)
            item = target->child(row);
    }
    const bool empty = dir.exists() &&
                       dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
                       (!item || !item->hasChildren());
    const QString open = view_.openPagePath();
    if (dir.exists() && (empty || markerNames(path, source)) && !open.startsWith(path + u'/') &&
        dir.removeRecursively()) {
        if (item)
            tree_.removeItem(item);
        tree_.selectItem(target);
    }
    return freeBookName(target, base, false);
}

bool TxtImporter::beginBook(LibraryItem* book, const QString& bookPath, const ImportSource& source)
{
    if (QDir().mkpath(bookPath) &&
        writeFileAtomically(markerPathOf(bookPath), markerBytes(source))) {
        tree_.setIncomplete(book, true);
        return true;
    }
    LibraryItem* target = book->parent();
    tree_.removeItem(book);
    QDir().rmdir(bookPath); // when it was made just now and is empty
    tree_.selectItem(target);
    fail(bookPath);
    return false;
}

// Writes the page that is open. The book is whole when that worked and its
// text was filed to the end (a cancel during its last page stops nothing).
bool TxtImporter::finishBook()
{
    if (stop_ == ImportStatus::WriteFailed)
        return false; // the open page is the one that could not be written
    const QString open = view_.openPagePath();
    if (!open.isEmpty()) {
        HeldMessages held;
        const QString folder = QFileInfo(open).path();
        if (!view_.savePage(folder, open)) {
            held.drop();
            fail(folder);
            return false;
        }
    }
    return step_.done == step_.total;
}

ImportStatus TxtImporter::importBookText(const QString& bookName, const QString& text,
                                         const QString& userKeyword, const ImportSource& source)
{
    if (stopped())
        return stop_;
    LibraryItem* target = targetFolder(tree_);
    if (!target)
        return ImportStatus::NoTarget;
    const QString safeName = safeNamePart(bookName, BookNameBytes);
    pages_ = 0;
    bookText_ = text;
    step_ = {safeName, 0, 0, 0, text.size()};
    report({});

    if (text.size() < SinglePageLimit) {
        if (target->depth() + 1 > LibraryTreeModel::MaxDepth)
            return ImportStatus::TooDeep;
        const QString label = freeBookName(target, safeName, true) + QStringLiteral(".xml");
        step_.chapters = step_.chapter = 1;
        LibraryItem* item = insertPage(label, text);
        const bool whole = item && finishBook();
        if (item)
            books_.append(
                {label, tree_.libraryItemPath(item), true, CutStrategy::FixedSize, pages_, whole});
        return whole ? ImportStatus::Imported : stop_;
    }

    const ChapterSplit split = splitIntoChapters(text, userKeyword);
    if (stopped())
        return stop_; // cancelled before its first page: no book at all
    if (target->depth() + depthNeeded(split) > LibraryTreeModel::MaxDepth)
        return ImportStatus::TooDeep;
    const QString name = bookFolderName(target, safeName, source);
    LibraryItem* book = tree_.insertLibraryItem(name);
    if (!book)
        return ImportStatus::TooDeep;
    const QString bookPath = tree_.libraryItemPath(book);
    if (!beginBook(book, bookPath, source))
        return stop_;
    step_.chapters = int(split.chapters.size());

    for (qsizetype i = 0; i < split.chapters.size() && !stopped(); ++i) {
        const BookChapter& ch = split.chapters[i];
        step_.chapter = int(i) + 1;
        if (split.strategy == CutStrategy::FixedSize) {
            insertPage(QString::asprintf("%05d.xml", ch.number), ch.text);
            continue;
        }
        QString base = QString::asprintf("%04d", ch.number);
        if (split.strategy == CutStrategy::Keyword)
            base += u'_' + safeNamePart(ch.title, TitleBytes);
        if (ch.text.size() > ChapterSplitLimit)
            splitLongChapter(base, ch.text, SplitPartSize);
        else
            insertPage(base + QStringLiteral(".xml"), ch.text);
    }
    const bool whole = finishBook();
    if (whole) {
        // Last: a book without its marker is whole.
        QFile::remove(markerPathOf(bookPath));
        tree_.setIncomplete(book, false);
    }
    books_.append({name, bookPath, false, split.strategy, pages_, whole});
    return whole ? ImportStatus::Imported : stop_;
}

void TxtImporter::splitLongChapter(const QString& name, QStringView text, qsizetype size)
{
    LibraryItem* remembered = tree_.selectedItem();
    if (!tree_.insertLibraryItem(name))
        return;
    qsizetype start = 0;
    int k = 0;
    for (PartEnd cut = nextPartEnd(text, start, size, heading::MaxPartSize);
         cut.end != -1 && !stopped(); cut = nextPartEnd(text, start, size, heading::MaxPartSize)) {
        insertPage(name + QString::asprintf("_%04d.xml", ++k), text.sliced(start, cut.end - start));
        start = cut.next;
    }
    insertPage(name + QString::asprintf("_%04d.xml", ++k), text.sliced(start));
    if (stop_ == ImportStatus::WriteFailed)
        return; // the selection stays on the page that could not be written
    // Back to the book's folder, so the next chapter goes there. Not to the
    // previous chapter's page: opening it again would read it back and write
    // it a second time, and a page must be written once, whole.
    if (remembered && remembered->isPage())
        remembered = remembered->parent();
    tree_.selectItem(remembered);
    tree_.requestFocus();
}

void TxtImporter::importTxtFolder(const QString& folder, LibraryItem* item,
                                  const QString& userKeyword)
{
    if (!item || stopped())
        return;
    // See what the folder item already holds, so that importing a folder
    // again fills the same subfolders instead of twins of them.
    tree_.expandLibraryItem(item);
    QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().toLower().compare(b.fileName().toLower());
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    for (const QFileInfo& entry : entries) {
        if (stopped())
            return;
        const QString lower = entry.fileName().toLower();
        if (entry.isDir()) {
            const QString label = safeNamePart(lower, BookNameBytes);
            LibraryItem* sub = LibraryTreeModel::findChildIgnoringCase(item, label);
            if (!sub || sub->isPage())
                sub = tree_.insertItem(item, label);
            if (!sub)
                continue; // deeper than the library supports
            tree_.selectItem(sub);
            importTxtFolder(entry.filePath(), sub, userKeyword);
        } else if (isTxtFileName(lower)) {
            tree_.selectItem(item);
            importTxtFile(entry.filePath(), userKeyword, bookNameFromPath(lower));
        }
    }
}

void TxtImporter::importDroppedPaths(const QStringList& paths, const QString& userKeyword)
{
    {
        // Laid out and drawn once, when the batch ends.
        PageBatch batch(view_.page());
        LibraryItem* target = tree_.selectedItem();
        if (target && target->isPage()) {
            target = target->parent();
            tree_.selectItem(target);
            tree_.requestFocus();
        }
        for (const QString& path : paths) {
            if (stopped())
                break;
            const QFileInfo info(path);
            if (info.isDir()) {
                importTxtFolder(path, target, userKeyword);
                continue;
            }
            if (!isTxtFileName(info.fileName()))
                continue;
            tree_.selectItem(target);
            tree_.requestFocus();
            importTxtFile(path, userKeyword, bookNameFromPath(path.toLower()));
        }
    }
}

} // namespace lumora
