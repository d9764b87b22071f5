#pragma once

#include "library/ChapterCheck.h"

#include <QString>
#include <optional>
#include <vector>

namespace lumora {

class ChapterSwitcher;
class LibraryItem;
class LibraryTreeModel;
struct ChapterEditResult;

// One book's chapter check as the window shows it.
struct BookCheck {
    QString book; // the book folder's path
    std::vector<ChapterEntry> chapters;
    std::vector<ChapterFinding> findings;
};

// The chapter check in the window, without any widget: checking a book of
// the library, opening the chapter a finding names, and its fixes as
// library edits that keep the tree, the open page and the title in step.
// A fix asks first (through the message sink) and is refused when the book
// changed since it was checked.
class ChapterFixer {
public:
    ChapterFixer(LibraryTreeModel& tree, ChapterSwitcher& chapters);

    // nullopt when the folder holds no chapters.
    static std::optional<BookCheck> checkBook(const QString& bookFolder);

    // The status bar line after a check.
    static QString summaryLine(int findings);
    // What kind of fault a finding is, in the reader's words.
    static QString kindText(FindingKind kind);
    // A chapter's name as the reader knows it: without "0001_" and ".xml".
    static QString readableName(const QString& entryName);
    // The button that offers the finding's fix; empty when it has none.
    static QString fixLabel(ChapterFix fix);

    // The item of a library path (the root's label, then names), listing
    // folders on the way; nullptr when the tree has no such item.
    LibraryItem* itemOf(const QString& path);

    // Opens the chapter: its page, or a split chapter's first part.
    bool openChapter(const BookCheck& check, int entry);

    // Merges the finding's chapters into the one before. True when done.
    bool merge(const BookCheck& check, const ChapterFinding& finding);
    // The chapter a split finding offers to split (a gap is told at the
    // chapter after it, but the missing one hides in the chapter before).
    static int splitTarget(const ChapterFinding& finding);
    // Splits the finding's chapter at paragraph `paragraph` of the open
    // page, which must belong to that chapter (else the chapter is opened
    // and the reader told how to pick the line); a SplitAtLine finding
    // splits at the line it names, wherever the reader is. True when done.
    bool split(const BookCheck& check, const ChapterFinding& finding, int paragraph);

    static QString mergeQuestion(const BookCheck& check, const ChapterFinding& finding);
    static QString splitQuestion(const QString& heading, const QString& newName);
    static QString bookChangedMessage();
    static QString pickLineMessage();

private:
    bool stillCurrent(const BookCheck& check);
    bool openPageWithin(const QString& bookFolder, const std::vector<QString>& entries) const;
    bool saveAndClose();
    LibraryItem* listedBook(const QString& bookFolder);
    void tellFollowers(const ChapterEditResult& result);

    LibraryTreeModel& tree_;
    ChapterSwitcher& chapters_;
};

} // namespace lumora
