#pragma once

#include "library/ChapterSplitter.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <set>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace lumora {

class LibraryItem;
class LibraryTreeModel;
class PageViewPort;

// One book the importer filed.
struct ImportedBook {
    QString name; // label of the book folder, or of the single page
    QString path; // where its pages are written
    bool singlePage = false;
    CutStrategy strategy = CutStrategy::FixedSize; // when not a single page
    int pages = 0;                                 // page items created
    bool complete = true;                          // false: the import stopped inside it
    int chapters = 1;                              // chapters of the text
    int chaptersFiled = 1;  // of them, those filed whole before the import stopped
    bool cancelled = false; // the reader's 取消 stopped the import inside it
};

enum class ImportStatus {
    Imported,
    Unreadable, // missing, cannot be opened or read, or too big
    Empty,      // 0 bytes, or nothing but NULs
    NotText,    // mostly control characters; refused with a problem naming it
    Blank,      // nothing but white space; refused with a problem naming it
    // The name is not in the encoding of file names, so the file cannot be
    // found by it; refused with a problem that says so.
    UndecodableName,
    NoTarget,    // nothing selected in the tree
    TooDeep,     // the book's pages would lie more than 10 levels down
    Cancelled,   // stopped after a page at the reader's word; written pages stay
    WriteFailed, // a page or the book's folder could not be written; stopped there
};

// What an import gives back: the books filed, why it stopped, and what the
// reader should hear of along the way (a file passed over, a folder that
// could not be written), in the order it happened. The importer says
// nothing itself; whoever ran it decides how the problems are told.
struct ImportOutcome {
    QList<ImportedBook> books;
    ImportStatus stop = ImportStatus::Imported;
    QStringList problems;
};

// The file a book comes from, so that importing it again can replace a book
// whose import was cut short.
struct ImportSource {
    QString path;
    qint64 size = -1;
};

// How far the import of one book has come: after each page, and once when a
// book begins (chapters still 0).
struct ImportStep {
    QString book;
    int chapter = 0;     // the chapter being filed, from 1
    int chapters = 0;    // chapters of the book
    qsizetype done = 0;  // units of its text filed so far
    qsizetype total = 0; // units of its text
};

// Files TXT novels into the library through the tree and the page view, the
// way a reader would: every page item is inserted and selected (which makes
// the chapter switcher save the previous page and open an empty one), then
// the chapter text goes into the open page. When the import ends the open
// page is saved (and stays open).
//
// A book folder holds the import marker from before its first page until
// its last page is written, so a book cut short by a kill, a crash, a failed
// write or a cancel says so, and importing the same file again replaces what
// that import wrote (the marker names it), leaving what the reader added.
// The first page that cannot be written stops the whole import with one
// problem naming the folder and the reason.
class TxtImporter {
public:
    static constexpr qsizetype SinglePageLimit = 20000;
    static constexpr qsizetype ChapterSplitLimit = 20000;
    static constexpr qsizetype SplitPartSize = 10000;
    // Larger files are refused: their text would not fit in memory.
    static constexpr qint64 MaxFileBytes = qint64(2) << 30;
    // TXT files one folder import takes at most.
    static constexpr int MaxFolderTxtFiles = 20000;
    // A heading line in a page name: room for "0001_" and "_0001.xml".
    static constexpr int TitleBytes = 200;

    TxtImporter(LibraryTreeModel& tree, PageViewPort& view);

    // An import is filling the page (a batch is open on it): a second one
    // waits, and so does the close.
    bool importing() const { return running(view_); }
    // The one question every other part asks: is an import filling the
    // page shown in `view` now?
    static bool running(PageViewPort& view);

    // Imports one file into the selected folder (the parent of a selected
    // page). `bookName` overrides the name taken from the path.
    ImportStatus importTxtFile(const QString& path, const QString& userKeyword,
                               const QString& bookName = QString());
    // Imports every TXT file of a folder tree below `item`, mirroring its
    // subfolders with lower-case names. Each real folder is visited once
    // (links that loop are passed over), and past MaxFolderTxtFiles files
    // (or the limit set) the import stops with a problem noted. TXT files
    // and folders whose names are not in the encoding of file names cannot
    // be opened; one problem at the end names them.
    void importTxtFolder(const QString& folder, LibraryItem* item, const QString& userKeyword);
    // The part after decoding.
    ImportStatus importBookText(const QString& bookName, const QString& text,
                                const QString& userKeyword, const ImportSource& source = {});
    // Files one over-long chapter as a folder of parts, each ending just
    // before the first LF at or after `size` units from its start (or, for a
    // line longer than MaxPartSize, within it).
    void splitLongChapter(const QString& name, QStringView text, qsizetype size);
    // Files and folders dropped on the window: a folder (as the file system
    // says) is imported as a folder, a file whose name ends with ".txt" in
    // any case as a book with a lower-case name; anything else is ignored.
    // Runs as one batch on the page: the view is laid out and drawn at its end.
    void importDroppedPaths(const QStringList& paths, const QString& userKeyword);

    void setFolderFileLimit(int files) { folderFileLimit_ = files; }
    // Each book's search cache is written with its pages (unless turned off
    // here), when the library lies below an application folder.
    void setSearchCacheKept(bool kept) { keepSearchCache_ = kept; }
    // A run of empty source lines becomes one paragraph break in the pages
    // (chapters are still found in the text as it is).
    void setFoldBlankLines(bool fold) { foldBlankLines_ = fold; }

    // Told after every page; returning false stops the import after it.
    void setWatcher(std::function<bool(const ImportStep&)> watcher)
    {
        watcher_ = std::move(watcher);
    }
    // Once stopped (Cancelled or WriteFailed), the importer imports nothing
    // more; Imported while it goes on.
    ImportStatus stopReason() const { return stop_; }
    bool stopped() const { return stop_ != ImportStatus::Imported; }

    const QList<ImportedBook>& books() const { return books_; }
    void clearBooks() { books_.clear(); }
    // Problems noted so far, oldest first.
    const QStringList& problems() const { return problems_; }
    void noteProblem(const QString& why) { problems_ << why; }
    ImportOutcome outcome() const { return {books_, stop_, problems_}; }

    // Whether a file of that name is a TXT novel: its name ends with ".txt",
    // in any case.
    static bool isTxtFileName(const QString& fileName);
    // A heading line or book name as a file-name part: "/" and "\" become
    // "／" and "＼", control characters "�", ".xml" inside becomes "．xml"
    // (so a folder never looks like a page), a name of dots only or an empty
    // one becomes "未命名", and the UTF-8 form is cut to `maxBytes`.
    static QString safeNamePart(QStringView text, int maxBytes);
    // `base`, or "base (2)", "base (3)" … : the first whose label (with
    // ".xml" for a single page) neither the folder item nor the disk holds.
    QString freeBookName(LibraryItem* target, const QString& base, bool singlePage) const;

    // Where a book goes that is imported while `selected` is selected: never
    // into a book. A page, or a folder holding chapters (a book, or a split
    // chapter), gives way to the folder above its book; a folder holding
    // only folders (a group the reader made) or nothing takes it.
    static LibraryItem* importTarget(const LibraryTreeModel& tree, LibraryItem* selected);
    // The folder item holds chapters: pages in the tree, or pages or split
    // chapters on the disk. The root is no book.
    static bool isBookFolder(const LibraryTreeModel& tree, const LibraryItem* folder);

    // "导入已取消：《书》只导入了 k/n 章" for a book the reader's 取消 cut short.
    static QString cancelledMessage(const ImportedBook& book);
    // Removes what the import of a book cut short wrote (what its marker
    // names, while as that import left it) and its tree item; what the reader
    // added since stays, listed again. True when the book folder is gone.
    // The caller closes a page of the book first.
    static bool removeCutShortBook(LibraryTreeModel& tree, const ImportedBook& book);

    static QString writeFailedMessage(const QString& folder, const QString& reason);
    static QString notTextMessage(const QString& path);
    static QString blankMessage(const QString& path);
    // Names one to a line, the first ten of a long list.
    static QString undecodableNamesMessage(const QStringList& paths);
    static QString tooLargeMessage(const QString& path);
    QString tooManyFilesMessage(const QString& folder) const;
    // Why nothing could be written in `folder`, in the reader's words.
    static QString writeFailureReason(const QString& folder);

private:
    LibraryItem* insertPage(const QString& label, QStringView text);
    // Waits for the write of the page open before `page` (at `saved`, filled
    // with `savedText`); when it failed, that page is open again, unsaved,
    // `page` is gone and the import stops.
    bool settlePreviousPage(const QString& saved, QStringView savedText, LibraryItem* page);
    void importFolderTree(const QString& folder, LibraryItem* item, const QString& userKeyword);
    bool firstVisit(const QString& folder);
    void noteUndecodableNames(const QString& folder);
    bool linksIntoWalk(const QFileInfo& entry) const;
    int depthNeeded(const ChapterSplit& split) const;
    QString bookFolderName(LibraryItem* target, const QString& base, const ImportSource& source);
    bool beginBook(LibraryItem* book, const QString& bookPath, const ImportSource& source);
    bool finishBook();
    // The marker names each page and folder before it is made, and is
    // touched after each page written.
    void noteInMarker(const QString& label);
    void touchMarker();
    void forgetMarker();
    void fail(const QString& folder);
    void report(QStringView filed);
    // The search cache learns each page's text as it is written, so the
    // first search of a new book reads none of its pages.
    void keepFiledText();
    void storeFiledTexts();

    LibraryTreeModel& tree_;
    PageViewPort& view_;
    QList<ImportedBook> books_;
    std::function<bool(const ImportStep&)> watcher_;
    ImportStatus stop_ = ImportStatus::Imported;
    QStringList problems_;
    ImportStep step_;
    QStringView bookText_;
    int pages_ = 0;
    QString markerPath_;            // of the book being filed, while it has one
    std::unique_ptr<QFile> marker_; // that file, open while pages are noted in it
    bool keepSearchCache_ = true;
    QString lastFiled_;         // the page the import filled last, while open
    QStringView lastFiledText_; // what it was filled with (a piece of the book)
    QString foldedText_;        // that piece with its empty lines folded
    QString savedFoldedText_;   // the same of the page before, while it is written
    std::vector<std::pair<QString, QString>> filedTexts_; // written pages' texts
    int folderFileLimit_ = MaxFolderTxtFiles;
    bool foldBlankLines_ = false;
    struct FolderWalk {
        QString top;
        QString realTop; // without links
        std::set<std::pair<dev_t, ino_t>> visited;
        int txtFiles = 0;
        bool capReached = false;
        QStringList undecodable; // TXT files and folders the listing cannot name
    } folderWalk_;
};

} // namespace lumora
