#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace lumora {

// Checks the chapter list an import made: the heading rules are fooled by
// body lines that start like a heading, by a book's own table of contents
// and by headings they cannot read, and web novels skip or repeat numbers.
// The check reads the chapter numbers from the page names and the chapter
// sizes from the files, and says what looks wrong; it changes nothing.

enum class FindingKind {
    Gap,       // numbers missing between two chapters
    Repeat,    // a number that appeared before
    Order,     // a number out of its place in a rising sequence
    Contents,  // a table of contents cut into pages at the start
    Oversized, // a chapter far longer than the book's typical one
    Heading,   // a body line taken for a heading
};

// "gap", "repeat", "order", "contents", "oversized", "heading".
QString findingKindName(FindingKind kind);

// One chapter of a book in tree order: a page, or the folder of a chapter
// that was split into parts.
struct ChapterEntry {
    QString name;    // the name on disk
    qint64 size = 0; // bytes of its page files
};

// What a finding offers to mend it; always a plain library edit.
enum class ChapterFix {
    None,
    MergeIntoPrevious, // join entries [first, last] to the entry before `first`
    Split,             // split `entry` at a line the reader picks
    SplitAtLine,       // split `first` at the heading line the check found
};

struct ChapterFinding {
    FindingKind kind = FindingKind::Gap;
    int entry = 0;       // the chapter the finding concerns
    QString explanation; // short, in Chinese, naming the numbers involved
    ChapterFix fix = ChapterFix::None;
    int first = -1; // MergeIntoPrevious: the entries to join; Split: the
    int last = -1;  // chapter to split (first == last)
    // SplitAtLine: where the heading the rules missed lies in chapter
    // `first`: the part inside a split chapter's folder (empty: the
    // chapter's own page), the paragraph there, and the line as it stands.
    QString part;
    int paragraph = -1;
    QString line;
};

// One page of a chapter: the part's name inside a split chapter's folder
// (empty for a chapter that is one page) and its paragraphs' texts.
struct ChapterPageText {
    QString part;
    QStringList paragraphs;
};
// The pages of chapter `entry` in order; empty when they cannot be read.
using ChapterTextReader = std::function<std::vector<ChapterPageText>(int entry)>;

// Checks the list by names and sizes; with a reader it also looks inside a
// chapter that swallowed a missing one for the heading line the rules did
// not take.
std::vector<ChapterFinding> checkChapters(const std::vector<ChapterEntry>& entries,
                                          const ChapterTextReader& read = {});

// Reads the chapters of a book folder (as listBookChapters lists them).
ChapterTextReader bookTextReader(const QString& bookFolder,
                                 const std::vector<ChapterEntry>& entries);

// The chapters of a book folder in tree order: pages (names holding ".xml")
// and the folders of split chapters, with their sizes. nullopt when the
// folder is no book: missing, or holding neither pages nor split chapters.
std::optional<std::vector<ChapterEntry>> listBookChapters(const QString& bookFolder);

} // namespace lumora
