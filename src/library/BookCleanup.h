#pragma once

#include "library/CleanRules.h"
#include "platform/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace lumora {

// 净化 of one book: a preview of every change the rules make, applied as
// one library edit of the pages the reader left ticked, and undone from a
// record kept in the book's folder. A line is a paragraph of a page (the
// import makes one of every line of the source). Nothing but the matched
// lines changes: other paragraphs keep their characters and styles.

// One rule's hit on one line.
struct CleanChange {
    int page = 0;      // index into CleanPreview::pages
    int paragraph = 0; // 0-based; the preview shows it from 1
    int rule = 0;      // index into the rules
    QString line;      // the line without its line feed
    bool wholeLine = false;
    std::vector<LineSpan> spans; // in `line`; the whole line for a whole-line rule
    bool ticked = true;

    // What goes, as the preview shows it: the matched parts joined by "…".
    QString removedText() const;
};

struct CleanPage {
    QString path;     // the page file
    QString relative; // below the book folder
    QString chapter;  // how the reader knows it
    QByteArray bytes; // the file as the preview read it
};

struct CleanPreview {
    QString book; // the book folder
    std::vector<CleanPage> pages;
    std::vector<CleanChange> changes;
    QStringList skipped; // pages that cannot be cleaned, each with why

    // Changes per rule (ticked or not), indexed like the rules.
    std::vector<int> countPerRule(size_t rules) const;
    int tickedCount() const;
    void tickRule(int rule, bool ticked);
};

// Shows the preview of a cleanup and lets the reader untick lines or rules
// in it; true when the reader chose to apply what stays ticked. The window
// gives the dialog, tests a script.
class CleanupChooser {
public:
    virtual ~CleanupChooser() = default;
    virtual bool choose(CleanPreview& preview, const CleanRules& rules) = 0;
};

struct CleanOutcome {
    int lines = 0; // lines changed
    int pages = 0; // pages written
    // Pages left as they were, each with why (edited since the preview, a
    // failed write …); the rest were cleaned.
    QStringList failures;
};

// The record of the last cleanup, inside the book folder.
QString cleanupRecordPath(const QString& bookFolder);
bool hasCleanupRecord(const QString& bookFolder);

// The changes the rules make on a book: its chapter pages (those of split
// chapters too), or only `pages` (full paths) when given. Fails when the
// folder is no book.
Result<CleanPreview> previewCleanup(const QString& bookFolder, const CleanRules& rules,
                                    const QStringList& pages = {});

// Writes the ticked changes: first the record of every page it changes
// (its bytes before, so that undo gives them back exactly), then each page
// atomically. A page that changed since the preview is left alone.
Result<CleanOutcome> applyCleanup(const CleanPreview& preview);

// Restores every page the last cleanup changed to its bytes before it, and
// drops the record. Refuses, restoring nothing, when a page was edited,
// removed or renamed since: its restore would lose that. Gives the pages
// restored.
Result<int> undoCleanup(const QString& bookFolder);

QString notABookMessage(const QString& folder);
QString noRecordMessage();

} // namespace lumora
