#pragma once

#include "library/ChapterSplitter.h"

#include <QList>
#include <QString>
#include <QStringList>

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
};

enum class ImportStatus {
    Imported,
    Unreadable, // missing, or cannot be opened
    Empty,      // 0 bytes, or no text before the first NUL
    NoTarget,   // nothing selected in the tree
    TooDeep,    // the book's pages would lie more than 10 levels down
};

// Files TXT novels into the library through the tree and the page view, the
// way a reader would: every page item is inserted and selected (which makes
// the chapter switcher save the previous page and open an empty one), then
// the chapter text goes into the open page. The last page stays open.
class TxtImporter {
public:
    static constexpr qsizetype SinglePageLimit = 20000;
    static constexpr qsizetype ChapterSplitLimit = 20000;
    static constexpr qsizetype SplitPartSize = 10000;

    TxtImporter(LibraryTreeModel& tree, PageViewPort& view);

    // Imports one file into the selected folder (the parent of a selected
    // page). `bookName` overrides the name taken from the path.
    ImportStatus ImportTxtFile(const QString& path, const QString& userKeyword,
                               const QString& bookName = QString());
    // Imports every TXT file of a folder tree below `item`, mirroring its
    // subfolders with lower-case names.
    void ImportTxtFolder(const QString& folder, LibraryItem* item, const QString& userKeyword);
    // The part after decoding.
    ImportStatus ImportBookText(const QString& bookName, const QString& text,
                                const QString& userKeyword);
    // Files one over-long chapter as a folder of parts, each ending just
    // before the first LF at or after `size` units from its start.
    void SplitLongChapter(const QString& name, QStringView text, qsizetype size);
    // Files and folders dropped on the window, with the drop's rules: a path
    // without any "." is a folder, one whose lower-case form holds ".txt" a
    // file (its book name lower-case), anything else is ignored. Sets the
    // importing flag for the duration and refreshes the view at the end.
    void ImportDroppedPaths(const QStringList& paths, const QString& userKeyword);

    const QList<ImportedBook>& books() const { return books_; }
    void clearBooks() { books_.clear(); }

    // A heading line or book name as a file-name part: "/" and "\" become
    // "／" and "＼", control characters "�", ".xml" inside becomes "．xml"
    // (so a folder never looks like a page), a name of dots only or an empty
    // one becomes "未命名", and the UTF-8 form is cut to `maxBytes`.
    static QString SafeNamePart(QStringView text, int maxBytes);
    // `base`, or "base (2)", "base (3)" … : the first whose label (with
    // ".xml" for a single page) neither the folder item nor the disk holds.
    QString FreeBookName(LibraryItem* target, const QString& base, bool singlePage) const;

private:
    LibraryItem* insertPage(const QString& label, QStringView text);
    int depthNeeded(const ChapterSplit& split) const;

    LibraryTreeModel& tree_;
    PageViewPort& view_;
    QList<ImportedBook> books_;
    int pages_ = 0;
};

} // namespace lumora
