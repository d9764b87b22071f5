#include "library/TxtImporter.h"

#include "library/BlankLines.h"
#include "library/ItemLookup.h"
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "library/TxtDecoder.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"
#include "platform/PathResolver.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lumora {

namespace {

constexpr int BookNameBytes = 230; // room for " (99)" and ".xml" within 255 bytes

int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// A path that holds U+FFFD and names nothing: the name had bytes that are
// not UTF-8, which the decoding replaced, so no file has the name it gives.
bool nameLostInDecoding(const QString& path)
{
    return path.contains(QChar(QChar::ReplacementCharacter)) && !QFileInfo::exists(path);
}

// The folder item a new book goes into: the selection, or a page's parent.
LibraryItem* targetFolder(const LibraryTreeModel& tree)
{
    LibraryItem* target = tree.selectedItem();
    if (target && target->isPage())
        target = target->parent();
    return target;
}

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

// Each page and folder an import makes is named in its marker before it is
// made, so that importing the file again after an interruption removes what
// the import wrote and nothing else.
const QByteArray MarkerEntry("entry=");

// A page the import wrote is changed no later than this after the marker
// was last touched (the marker is touched after every page written); a
// later change is the reader's.
constexpr qint64 MarkerGraceNs = qint64(1000) * 1000 * 1000;

// The marker of an import of this very file, when the folder holds one.
std::optional<QByteArray> markerOf(const QString& bookPath, const ImportSource& source)
{
    std::optional<QByteArray> bytes = readWholeFile(markerPathOf(bookPath));
    if (!bytes || source.path.isEmpty() || !bytes->startsWith(markerBytes(source)))
        return std::nullopt;
    return bytes;
}

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000 * 1000 * 1000 + t.tv_nsec;
}

// Removes the writer's own temporary files in a folder.
void removeWriteLeftovers(const QString& folder)
{
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (LibraryTreeModel::isWriteLeftover(name))
            QFile::remove(folder + u'/' + name);
    }
}

// Removes the pages and folders an interrupted import named in its marker:
// a page only while it is as the import left it, a folder only once empty.
// The marker goes last. True when the book folder is gone with it, false
// when the reader's own files keep it.
bool removeInterruptedImport(const QString& bookPath, const QByteArray& marker)
{
    struct stat markerStat {};
    const QByteArray markerPath = QFile::encodeName(markerPathOf(bookPath));
    if (::stat(markerPath.constData(), &markerStat) != 0)
        return false;
    const qint64 lastTouched = nanoseconds(markerStat.st_mtim);
    QStringList entries;
    for (const QByteArray& line : marker.split('\n')) {
        if (line.startsWith(MarkerEntry))
            entries.prepend(QString::fromUtf8(line.mid(MarkerEntry.size())));
    }
    removeWriteLeftovers(bookPath);
    for (const QString& entry : entries) {
        // Names the import made never climb out of the book.
        if (entry.isEmpty() || entry.startsWith(u'/') || entry.split(u'/').contains(u".."))
            continue;
        const QString path = bookPath + u'/' + entry;
        const QByteArray encoded = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(encoded.constData(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            removeWriteLeftovers(path);
            ::rmdir(encoded.constData());
        } else if (S_ISREG(st.st_mode) && nanoseconds(st.st_ctim) <= lastTouched + MarkerGraceNs) {
            ::unlink(encoded.constData());
        }
    }
    ::unlink(markerPath.constData());
    return ::rmdir(QFile::encodeName(bookPath).constData()) == 0;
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

bool TxtImporter::isBookFolder(const LibraryTreeModel& tree, const LibraryItem* folder)
{
    if (!folder || folder->isRoot() || folder->isPage())
        return false;
    for (int row = 0; row < folder->childCount(); ++row) {
        if (folder->child(row)->isPage())
            return true; // also a page not saved yet
    }
    return holdsChapters(tree.libraryItemPath(folder));
}

LibraryItem* TxtImporter::importTarget(const LibraryTreeModel& tree, LibraryItem* selected)
{
    LibraryItem* target = selected && selected->isPage() ? selected->parent() : selected;
    while (target && isBookFolder(tree, target))
        target = target->parent();
    return target;
}

QString TxtImporter::cancelledMessage(const ImportedBook& book)
{
    return QStringLiteral("导入已取消：《%1》只导入了 %2/%3 章")
        .arg(book.name)
        .arg(book.chaptersFiled)
        .arg(book.chapters);
}

bool TxtImporter::removeCutShortBook(LibraryTreeModel& tree, const ImportedBook& book)
{
    if (book.singlePage || book.complete)
        return false;
    const std::optional<QByteArray> marker = readWholeFile(markerPathOf(book.path));
    if (!marker)
        return false;
    LibraryItem* item = findLibraryItem(tree, book.path);
    const bool gone = removeInterruptedImport(book.path, *marker);
    if (item && !item->isRoot()) {
        LibraryItem* parent = item->parent();
        const int row = item->row();
        const QString label = item->label();
        const QString name = item->name();
        tree.removeItem(item);
        if (!gone) {
            // The reader's own files keep the folder: shown as they are now.
            LibraryItem* kept = tree.insertItemAt(parent, row, label, name);
            tree.fillLibraryLevel(book.path, kept, 1, FillMode::StartUp);
        }
    }
    return gone;
}

QString TxtImporter::writeFailedMessage(const QString& folder, const QString& reason)
{
    return QStringLiteral("导入停止：不能在“%1”里写入文件（%2）。已经写好的页都保留着。")
        .arg(QDir::toNativeSeparators(folder), reason);
}

QString TxtImporter::notTextMessage(const QString& path)
{
    return QStringLiteral("“%1”不是文本文件，没有导入。").arg(QDir::toNativeSeparators(path));
}

QString TxtImporter::blankMessage(const QString& path)
{
    return QStringLiteral("“%1”里只有空白，没有文字，没有导入。")
        .arg(QDir::toNativeSeparators(path));
}

QString TxtImporter::undecodableNamesMessage(const QStringList& paths)
{
    constexpr qsizetype Shown = 10;
    QStringList lines;
    for (const QString& path : paths.mid(0, Shown))
        lines.append(QDir::toNativeSeparators(path));
    QString text = QStringLiteral("文件名不是 UTF-8 编码，程序无法按这个名字打开它，没有导入。"
                                  "请先把它改名：\n") +
                   lines.join(u'\n');
    if (paths.size() > Shown)
        text += QStringLiteral("\n…（共 %1 个）").arg(paths.size());
    return text;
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
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        if (nameLostInDecoding(path)) {
            noteProblem(undecodableNamesMessage({path}));
            return ImportStatus::UndecodableName;
        }
        return ImportStatus::Unreadable;
    }
    if (file.size() == 0)
        return ImportStatus::Empty;
    if (file.size() > MaxFileBytes) {
        noteProblem(tooLargeMessage(path));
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
        DecodedTxt decoded = decodeTxtFile(bytes);
        if (decoded.format.binary) {
            noteProblem(notTextMessage(path));
            return ImportStatus::NotText;
        }
        if (!decoded.format.hasText)
            return ImportStatus::Empty;
        text = std::move(decoded.text);
    } catch (const std::bad_alloc&) {
        noteProblem(tooLargeMessage(path));
        return ImportStatus::Unreadable;
    }
    if (text.isEmpty())
        return ImportStatus::Empty;
    if (std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); })) {
        noteProblem(blankMessage(path));
        return ImportStatus::Blank;
    }
    QString name = bookName;
    if (name.isEmpty())
        name = bookTitleInText(text);
    if (name.isEmpty())
        name = bookNameFromPath(path);
    const ImportStatus status = importBookText(name, text, userKeyword, source);
    if (!importing())
        view_.refresh();
    return status;
}

bool TxtImporter::running(PageViewPort& view)
{
    // Only an import opens a batch on the shown page.
    return view.page().inBatch();
}

namespace {

// Pages written behind the filling from `start` to `stop`, or the end of
// the scope, whichever comes first.
class WritesBehind {
public:
    explicit WritesBehind(PageViewPort& view) : view_(view) {}
    ~WritesBehind() { stop(); }
    WritesBehind(const WritesBehind&) = delete;
    WritesBehind& operator=(const WritesBehind&) = delete;

    bool on() const { return on_; }
    void start()
    {
        view_.setWritesBehind(true);
        on_ = true;
    }
    void stop()
    {
        if (on_)
            view_.setWritesBehind(false);
        on_ = false;
    }

private:
    PageViewPort& view_;
    bool on_ = false;
};

} // namespace

LibraryItem* TxtImporter::insertPage(const QString& label, QStringView text)
{
    if (stopped())
        return nullptr;
    const QString saved = view_.openPagePath();
    // What the page that was open holds, should its write fail below.
    const QStringView savedText = lastFiledText_;
    keepFiledText();
    noteInMarker(label);
    LibraryItem* page = tree_.insertLibraryItem(label);
    if (!page)
        return nullptr;
    if (tree_.selectedItem() != page) {
        // The page that was open could not be written, so the switch was
        // refused and that page stays open; the new one never opened.
        tree_.removeItem(page);
        fail(QFileInfo(saved).path());
        return nullptr;
    }
    ++pages_;
    if (foldBlankLines_) {
        // The search cache takes what the page was filled with; the last
        // page's folded text stays until its write is known to be done.
        std::swap(foldedText_, savedFoldedText_);
        foldedText_ = foldBlankLines(text);
        // The page drops carriage returns; so does its text here, which the
        // search cache can then share instead of copying.
        foldedText_.remove(u'\r');
        view_.insertText(foldedText_);
        lastFiledText_ = foldedText_;
    } else {
        view_.insertText(text);
        lastFiledText_ = text;
    }
    lastFiled_ = view_.openPagePath();
    if (!settlePreviousPage(saved, savedText, page))
        return nullptr;
    touchMarker(); // after the previous page was written
    report(text);
    return page;
}

bool TxtImporter::settlePreviousPage(const QString& saved, QStringView savedText, LibraryItem* page)
{
    if (view_.awaitWrites())
        return true;
    // As when a switch is refused: the page that could not be written is
    // open again with its text, unsaved, and the page filled since goes.
    view_.clearPage();
    if (LibraryItem* savedItem = findLibraryItem(tree_, saved))
        tree_.selectItem(savedItem);
    tree_.removeItem(page);
    if (view_.openPagePath() == saved)
        view_.insertText(savedText);
    --pages_;
    lastFiled_ = saved;
    lastFiledText_ = savedText;
    fail(QFileInfo(saved).path());
    return false;
}

namespace {

// What reading a page filled with `inserted` back gives: the text without
// its carriage returns. Nullopt for a text the page keeps otherwise (a
// vertical tab, a lone surrogate), which a decoded file never holds.
std::optional<QString> pageTextOf(QStringView inserted)
{
    QString out(inserted.size(), Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const char16_t* src = inserted.utf16();
    const qsizetype n = inserted.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = src[i];
        if (c == u'\r')
            continue;
        if (c == 0x0B || (c >= 0xD800 && c <= 0xDFFF &&
                          (c > 0xDBFF || i + 1 >= n || src[i + 1] < 0xDC00 || src[i + 1] > 0xDFFF)))
            return std::nullopt;
        if (c >= 0xD800 && c <= 0xDBFF)
            dst[w++] = src[i++];
        dst[w++] = src[i];
    }
    out.truncate(w);
    return out;
}

// Whether `text` reads back from a page as it is: no carriage return,
// vertical tab or surrogate (a pair is fine, but rare enough to be checked
// the long way). Eight units a step, without stopping early.
bool isPageTextAlready(QStringView text)
{
    using Lanes = uint16_t __attribute__((vector_size(16)));
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    Lanes odd = {};
    qsizetype i = 0;
    for (; n - i >= 8; i += 8) {
        Lanes u;
        std::memcpy(&u, p + i, 16);
        odd |= Lanes(u == 0x0D) | Lanes(u == 0x0B) | Lanes((u & 0xF800) == 0xD800);
    }
    bool found = false;
    for (int lane = 0; lane < 8; ++lane)
        found |= odd[lane] != 0;
    for (; i < n; ++i) {
        const char16_t c = p[i];
        found |= c == u'\r' || c == 0x0B || (c & 0xF800) == 0xD800;
    }
    return !found;
}

} // namespace

void TxtImporter::keepFiledText()
{
    // The page's text as reading its file back gives it; its stamp is taken
    // once the file is written.
    if (keepSearchCache_ && !lastFiled_.isEmpty() && view_.openPagePath() == lastFiled_) {
        if (lastFiledText_.data() == foldedText_.constData() &&
            lastFiledText_.size() == foldedText_.size() && isPageTextAlready(foldedText_)) {
            filedTexts_.emplace_back(lastFiled_, foldedText_);
        } else {
            std::optional<QString> text = pageTextOf(lastFiledText_);
            filedTexts_.emplace_back(lastFiled_,
                                     text ? std::move(*text) : pageModelText(view_.page()));
        }
    }
    lastFiled_.clear();
    lastFiledText_ = {};
}

void TxtImporter::storeFiledTexts()
{
    // A page that could not be written may have left an older file of its
    // name: nothing of such an import is trusted to the cache.
    const LibraryItem* root = tree_.root();
    const QString library = root ? tree_.libraryItemPath(root) : QString();
    const QFileInfo libraryInfo(library);
    if (stop_ != ImportStatus::WriteFailed && !filedTexts_.empty() &&
        libraryInfo.fileName() == libraryFolderName()) {
        ReaderContext where(libraryInfo.path());
        LibrarySearch(library, where.searchCachePath(), {}).storePageTexts(filedTexts_);
    }
    filedTexts_.clear();
    lastFiled_.clear();
    lastFiledText_ = {};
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
    noteProblem(writeFailedMessage(folder, writeFailureReason(folder)));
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
    // the page open in the view lies in it (its text stays where it is): what
    // that import wrote goes, what the reader added since stays, in the
    // folder, and the new book takes a free name beside it. So is an empty
    // folder of the book's name that shows nothing in the tree: an import
    // killed before it wrote the marker, or a folder made for it.
    const QString folder = tree_.libraryItemPath(target);
    const QString onDisk = findEntryIgnoringCase(folder, base.toLower());
    if (onDisk.isEmpty())
        return freeBookName(target, base, false);
    const QString path = folder + u'/' + onDisk;
    QDir dir(path);
    LibraryItem* item = nullptr;
    int row = -1;
    for (int r = 0; r < target->childCount() && !item; ++r) {
        if (target->child(r)->name() == onDisk) {
            item = target->child(r);
            row = r;
        }
    }
    if (!dir.exists() || view_.openPagePath().startsWith(path + u'/'))
        return freeBookName(target, base, false);
    const bool empty = dir.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden) &&
                       (!item || !item->hasChildren());
    if (empty && dir.removeRecursively()) {
        if (item)
            tree_.removeItem(item);
        tree_.selectItem(target);
    } else if (const std::optional<QByteArray> marker = markerOf(path, source)) {
        const bool gone = removeInterruptedImport(path, *marker);
        if (item) {
            // Listed again from the disk: the import's pages are gone.
            const QString label = item->label();
            tree_.removeItem(item);
            if (!gone) {
                LibraryItem* kept = tree_.insertItemAt(target, row, label, onDisk);
                tree_.fillLibraryLevel(path, kept, 1, FillMode::StartUp);
            }
        }
        tree_.selectItem(target);
    }
    return freeBookName(target, base, false);
}

void TxtImporter::noteInMarker(const QString& label)
{
    if (markerPath_.isEmpty())
        return;
    const QString folder = tree_.libraryItemPath(targetFolder(tree_));
    const QString book = QFileInfo(markerPath_).path();
    QString entry = label;
    if (folder.startsWith(book + u'/'))
        entry = folder.mid(book.size() + 1) + u'/' + label;
    // A marker that cannot take the line only means the page is not removed
    // by a later import: the failed write of the page itself stops this one.
    // It stays open while the book is filed, unbuffered: each line is in the
    // file before its page can be.
    if (!marker_) {
        marker_ = std::make_unique<QFile>(markerPath_);
        if (!marker_->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            return;
    }
    if (marker_->isOpen())
        marker_->write(MarkerEntry + entry.toUtf8() + '\n');
}

void TxtImporter::touchMarker()
{
    if (marker_ && marker_->isOpen())
        ::futimens(marker_->handle(), nullptr);
    else if (!markerPath_.isEmpty())
        ::utimensat(AT_FDCWD, QFile::encodeName(markerPath_).constData(), nullptr, 0);
}

void TxtImporter::forgetMarker()
{
    marker_.reset();
    markerPath_.clear();
}

bool TxtImporter::beginBook(LibraryItem* book, const QString& bookPath, const ImportSource& source)
{
    if (QDir().mkpath(bookPath) &&
        writeFileAtomically(markerPathOf(bookPath), markerBytes(source))) {
        tree_.setIncomplete(book, true);
        markerPath_ = markerPathOf(bookPath);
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
        const QString folder = QFileInfo(open).path();
        if (!view_.savePage(folder, open)) {
            fail(folder);
            return false;
        }
        keepFiledText();
        touchMarker();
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
    // Whoever calls, the page knows an import fills it: a switch the import
    // asks for leaves a failure for the import to report.
    PageBatch batch(view_.page());
    const QString safeName = safeNamePart(bookName, BookNameBytes);
    pages_ = 0;
    forgetMarker();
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
            books_.append({label, tree_.libraryItemPath(item), true, CutStrategy::FixedSize, pages_,
                           whole, 1, whole ? 1 : 0, false});
        storeFiledTexts();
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

    int filed = 0;
    // From the book's second page on, the page a switch writes is the
    // import's own (its text is in the book), so it goes to disk while the
    // next one fills; the first switch writes whatever page was open.
    WritesBehind behind(view_);
    for (qsizetype i = 0; i < split.chapters.size() && !stopped(); ++i) {
        if (!behind.on() && pages_ > 0)
            behind.start();
        const BookChapter& ch = split.chapters[i];
        step_.chapter = int(i) + 1;
        if (split.strategy == CutStrategy::FixedSize) {
            insertPage(QString::asprintf("%05d.xml", ch.number), ch.text);
        } else {
            QString base = QString::asprintf("%04d", ch.number);
            if (split.strategy == CutStrategy::Keyword)
                base += u'_' + safeNamePart(ch.title, TitleBytes);
            if (ch.text.size() > ChapterSplitLimit)
                splitLongChapter(base, ch.text, SplitPartSize);
            else
                insertPage(base + QStringLiteral(".xml"), ch.text);
        }
        // Whole once its text was filed to its end (a cancel stops a split
        // chapter between its parts).
        if (stop_ != ImportStatus::WriteFailed &&
            step_.done >= ch.text.data() + ch.text.size() - text.data())
            ++filed;
    }
    behind.stop();
    const bool whole = finishBook();
    forgetMarker();
    if (whole) {
        // Last: a book without its marker is whole.
        QFile::remove(markerPathOf(bookPath));
        tree_.setIncomplete(book, false);
    }
    books_.append({name, bookPath, false, split.strategy, pages_, whole, step_.chapters,
                   whole ? step_.chapters : filed, !whole && stop_ == ImportStatus::Cancelled});
    storeFiledTexts();
    return whole ? ImportStatus::Imported : stop_;
}

void TxtImporter::splitLongChapter(const QString& name, QStringView text, qsizetype size)
{
    LibraryItem* remembered = tree_.selectedItem();
    noteInMarker(name);
    if (!tree_.insertLibraryItem(name))
        return;
    touchMarker();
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

QString TxtImporter::tooManyFilesMessage(const QString& folder) const
{
    return QStringLiteral("“%1”里的TXT文件超过 %2 个，导入到此为止。已经导入的书都保留着。")
        .arg(QDir::toNativeSeparators(folder))
        .arg(folderFileLimit_);
}

void TxtImporter::importTxtFolder(const QString& folder, LibraryItem* item,
                                  const QString& userKeyword)
{
    folderWalk_ = {};
    folderWalk_.top = folder;
    folderWalk_.realTop = QFileInfo(folder).canonicalFilePath();
    if (firstVisit(folder))
        importFolderTree(folder, item, userKeyword);
    if (!folderWalk_.undecodable.isEmpty() && !stopped())
        noteProblem(undecodableNamesMessage(folderWalk_.undecodable));
}

void TxtImporter::noteUndecodableNames(const QString& folder)
{
    // Qt's listing leaves out names it cannot decode; the folder itself
    // still has them.
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return;
    QStringList found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == ".." || QFile::encodeName(QFile::decodeName(name)) == name)
            continue;
        const QString shown = QFile::decodeName(name);
        struct stat st {};
        const bool isDir = ::stat((QFile::encodeName(folder) + '/' + name).constData(), &st) == 0 &&
                           S_ISDIR(st.st_mode);
        if (isDir || isTxtFileName(shown))
            found.append(folder + u'/' + shown);
    }
    ::closedir(dir);
    found.sort();
    folderWalk_.undecodable += found;
}

bool TxtImporter::linksIntoWalk(const QFileInfo& entry) const
{
    // A link to a folder inside the imported one is passed over there: the
    // folder comes in under its own name. A link to a folder above it loops.
    if (!entry.isSymLink())
        return false;
    const QString target = entry.canonicalFilePath();
    const QString& top = folderWalk_.realTop;
    return target.isEmpty() || target == top || target.startsWith(top + u'/') ||
           top.startsWith(target + u'/') || target == QStringLiteral("/");
}

bool TxtImporter::firstVisit(const QString& folder)
{
    // Each real folder once: a link back to a folder on the way (or to one
    // imported already) would repeat the books without end.
    struct stat st {};
    return ::stat(QFile::encodeName(folder).constData(), &st) == 0 &&
           folderWalk_.visited.insert({st.st_dev, st.st_ino}).second;
}

void TxtImporter::importFolderTree(const QString& folder, LibraryItem* item,
                                   const QString& userKeyword)
{
    if (!item || stopped() || folderWalk_.capReached)
        return;
    // See what the folder item already holds, so that importing a folder
    // again fills the same subfolders instead of twins of them.
    tree_.expandLibraryItem(item);
    noteUndecodableNames(folder);
    QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        const int c = a.fileName().toLower().compare(b.fileName().toLower());
        return c != 0 ? c < 0 : a.fileName() < b.fileName();
    });
    for (const QFileInfo& entry : entries) {
        if (stopped() || folderWalk_.capReached)
            return;
        const QString lower = entry.fileName().toLower();
        if (entry.isDir()) {
            if (linksIntoWalk(entry) || !firstVisit(entry.filePath()))
                continue;
            const QString label = safeNamePart(lower, BookNameBytes);
            LibraryItem* sub = LibraryTreeModel::findChildIgnoringCase(item, label);
            if (!sub || sub->isPage())
                sub = tree_.insertItem(item, label);
            if (!sub)
                continue; // deeper than the library supports
            tree_.selectItem(sub);
            importFolderTree(entry.filePath(), sub, userKeyword);
        } else if (isTxtFileName(lower)) {
            if (++folderWalk_.txtFiles > folderFileLimit_) {
                folderWalk_.capReached = true;
                noteProblem(tooManyFilesMessage(folderWalk_.top));
                return;
            }
            tree_.selectItem(item);
            importTxtFile(entry.filePath(), userKeyword);
        }
    }
}

void TxtImporter::importDroppedPaths(const QStringList& paths, const QString& userKeyword)
{
    {
        // Laid out and drawn once, when the batch ends.
        PageBatch batch(view_.page());
        LibraryItem* target = importTarget(tree_, tree_.selectedItem());
        if (target != tree_.selectedItem()) {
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
            importTxtFile(path, userKeyword);
        }
    }
}

} // namespace lumora
