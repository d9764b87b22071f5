#pragma once

#include "platform/Result.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace lumora {

struct PageFileInfo;
class TextConverter;

// One occurrence of the searched text.
struct SearchHit {
    QString page;         // the page file, relative to the library folder ("/"-separated)
    qsizetype offset = 0; // where the text starts in the page's text (UTF-16 units)
    qsizetype length = 0; // how much of the page's text it covers
    QString context;      // the part of its paragraph around it, on one line
};

// How a query is compared with the pages' text.
enum class MatchMode {
    // As the reader typed it, unit for unit.
    Exact,
    // Without regard to case and to full or half width, across the line
    // breaks of hard-wrapped text (see FoldedText).
    Loose,
};

// Reads the text of a listed page file (paragraphs joined by LF); fails
// when the file is no readable page (the search passes over it).
using PageTextReader = std::function<Result<QString>(const PageFileInfo& page)>;

// Finds a text in the pages of a book or of the whole library, in the tree's
// order. Page texts are kept in a cache per book below `cacheFolder`, checked
// at every search against each page file's size, times, inode and device, so
// a page saved, renamed, deleted or rewritten in place since is read again
// (or dropped); each cached text carries a checksum, so a damaged cache file
// costs a re-read, never a wrong hit. One search runs at a time per object;
// it may run on any thread.
class LibrarySearch {
public:
    LibrarySearch(QString libraryRoot, QString cacheFolder, PageTextReader reader);
    ~LibrarySearch();
    LibrarySearch(const LibrarySearch&) = delete;
    LibrarySearch& operator=(const LibrarySearch&) = delete;

    // Searches the pages below `folder` (a book, any folder or page of the
    // library, or the library folder itself). `onHit` hears every hit as it
    // is found and may stop the search by returning false; so may `cancel`.
    // Returns the number of hits reported.
    int search(const QString& folder, QStringView query, MatchMode mode,
               const std::function<bool(const SearchHit&)>& onHit,
               const std::atomic_bool* cancel = nullptr);
    // With a converter a search finds a text whether the query or the
    // page has it in simplified or in traditional characters: a loose
    // search folds both, character by character, into simplified ones; an
    // exact one looks for the query as typed and in both conversions. None:
    // characters as they are. Not while a search runs.
    void setConverter(const TextConverter* converter);

    // A loose search.
    int search(const QString& folder, QStringView query,
               const std::function<bool(const SearchHit&)>& onHit,
               const std::atomic_bool* cancel = nullptr)
    {
        return search(folder, query, MatchMode::Loose, onHit, cancel);
    }

    // Whether a loose search keeps each page folded for the next one (so
    // it only compares); off for a single search, such as a tool's, which
    // has no next one to gain from the memory.
    void setKeepFolded(bool keep) { keepFolded_ = keep; }

    // Reads (from the cache, or the page) and folds every page below
    // `folder`, as a loose search would, so the next search only compares.
    void prepare(const QString& folder, const std::atomic_bool* cancel = nullptr);

    // Takes texts known to be what page files hold (the pages an import
    // has just written: full paths below the library, with their texts) into
    // the cache as the files stand now, so the first search reads no page.
    void storePageTexts(const std::vector<std::pair<QString, QString>>& pages);

    // The context of a hit: up to `before` units of its paragraph before it
    // and `after` units after its start, on one line, with "…" where cut. A
    // hit across line breaks is shown joined, as the loose search read it.
    static QString contextAround(QStringView text, qsizetype offset, qsizetype length,
                                 qsizetype before = 20, qsizetype after = 40);

private:
    struct BookCache;
    BookCache& cacheFor(const QString& book);
    void store(BookCache& cache);

    QString libraryRoot_;
    QString cacheFolder_;
    PageTextReader reader_;
    QHash<QString, std::shared_ptr<BookCache>> books_;
    const TextConverter* converter_ = nullptr;
    bool keepFolded_ = true;
    // The loose search's fold, simplified characters included; made by the
    // first search with a converter.
    std::unique_ptr<char16_t[]> foldTable_;
    const char16_t* looseFold();
    // The query and its conversions, each once.
    QList<QString> exactForms(QStringView query) const;
};

} // namespace lumora
