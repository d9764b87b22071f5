#pragma once

#include "library/PlaceFollowers.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace lumora {

class PageModel;

// The two mends the chapter check offers, as plain edits of a book folder:
// joining chapters into the one before, and splitting a chapter at a line.
// Both keep every character: the concatenated text of the book's pages is
// the same before and after, and paragraphs keep their styles (they are
// copied chunk by chunk, never re-typed). Each edit writes the page that
// gains text before it removes anything, so a failure or a crash halfway
// leaves text twice, never lost. Failures are shown through the message
// sink and leave the book as it was.

// Copies paragraphs [first, end) of `from` to the end of `into`. When the
// last paragraph of `into` holds nothing but a line feed and the first copy
// does not begin with one, the two become one paragraph "\n…", as the
// import would have made them from one piece of text.
void appendParagraphs(PageModel& into, const PageModel& from, int first = 0);

// Cuts a page before paragraph `at`: paragraphs [at, end) move into `tail`
// (which must hold no page yet). A line feed that begins paragraph `at`
// stays behind as the page's last paragraph, so the new page begins with
// its heading line as an imported chapter does.
void cutParagraphs(PageModel& page, int at, PageModel& tail);

struct ChapterEditResult {
    bool done = false;
    // The page that holds the joined text, or the page split off.
    QString page;
    // Merge: the entries of the book folder that are gone. Split: the parts
    // of the split chapter's folder that are gone (their text moved on).
    QStringList removed;
    // Split: the new page's name in the book folder.
    QString newEntry;
    // Where the text of each page that gave some went (full paths), for
    // whatever remembers places in it.
    std::vector<TextMove> moves;
    // Why the edit failed, or why a file it should have removed is still
    // there; empty when all went well or the reader declined. The caller
    // tells the reader.
    QString failure;
};

// Joins entries [first, last] of `entries` (the chapter names of the book
// folder in tree order; first >= 1) into entry first - 1: the pages of each
// (a split chapter's parts in order) are appended to that entry's last page
// and then deleted; the other names are left as they are.
ChapterEditResult mergeChapters(const QString& bookFolder, const std::vector<QString>& entries,
                                int first, int last);

// Splits chapter `entry` of the book folder at paragraph `paragraph` of its
// page `part` (the entry itself, or a part's name inside a split chapter's
// folder): from there on the text becomes a new page right after the entry,
// named after that paragraph's line (see splitPageName). Later parts of a
// split chapter move into the new page too.
// `confirm` is asked with the heading line and the new page's name once the
// split is known to be possible, before any file changes.
using SplitConfirm = std::function<bool(const QString& heading, const QString& newName)>;
ChapterEditResult splitChapter(const QString& bookFolder, const QString& entry, const QString& part,
                               int paragraph, const SplitConfirm& confirm = {});

// The name of a page split off `entry`: the entry's number with letters
// after it that sort it after the entry and before `next` (the entry that
// follows it in the folder; empty when none), then "_", the heading line
// and ".xml". "0012_…" gives "0012b_…", then "0012c_…"; between "0012" and
// "0012b" comes "0012ab". Empty when the entry has no number or no name
// fits between the two.
QString splitPageName(const QString& entry, const QString& next, const QString& heading);

// Texts the edits show.
QString damagedForEditMessage(const QString& path);
QString splitAtStartMessage();
QString splitBlankLineMessage();
QString splitNoLineMessage();
QString splitNoNameMessage();
QString editChangedTextMessage();
QString removeFailedMessage(const QString& path);

} // namespace lumora
