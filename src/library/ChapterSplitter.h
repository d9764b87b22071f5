#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <utility>

namespace lumora {

// Finds where the chapters of a decoded novel begin. Positions are UTF-16
// code-unit indexes; -1 means "not found". Only LF separates lines; carriage
// returns stay in the text.

struct BookChapter {
    int number = 0;   // 1, 2, 3 ... in text order
    QString title;    // heading line; only the keyword strategy fills it
    QStringView text; // a piece of the text that was split (no copy: a
                      // novel of a gigabyte is not held twice)
};

enum class CutStrategy { Keyword, Numbered, Roman, FixedSize };

struct ChapterSplit {
    CutStrategy strategy = CutStrategy::FixedSize;
    QList<BookChapter> chapters;
};

namespace heading {
inline constexpr qsizetype LineWindow = 100;
inline constexpr qsizetype LookAhead = 40;
inline constexpr qsizetype FirstGap = 100;
inline constexpr qsizetype ProbeStart = 1000;
inline constexpr qsizetype VolumeProbeStart = 5000;
inline constexpr qsizetype RomanSpaceDistance = 15;
inline constexpr qsizetype RomanFirstGap = 200;
inline constexpr qsizetype RomanStep = 6;
inline constexpr qsizetype PartSize = 9000;
// No part is longer than this when its line goes on past it (or the text
// has no line breaks at all): a page holds a bounded amount of text.
inline constexpr qsizetype MaxPartSize = 20000;
} // namespace heading

// Where a part that begins at `start` ends: at the first LF at or after
// start + size (the LF belongs to no part, `next` lies after it), unless
// that is more than `limit` units on and the rest is longer than `limit`:
// the part then ends at start + limit, between two characters (never inside
// a surrogate pair), and `next` is that same place. end is -1 when no cut is
// left: the rest from `start` is the last part.
struct PartEnd {
    qsizetype end = -1;
    qsizetype next = -1;
};
PartEnd nextPartEnd(QStringView text, qsizetype start, qsizetype size, qsizetype limit);

// Index just after the last LF before p; 0 when there is none.
qsizetype lineStartAt(QStringView text, qsizetype p);
// Index just after the first LF at or after p; the text length when p is -1
// or no LF follows.
qsizetype nextLineStart(QStringView text, qsizetype p);
// The trimmed line around p, or empty when p's line does not start and end
// within 100 code units of p.
QString headingLineAt(QStringView text, qsizetype p);
bool isHeadingAt(QStringView text, qsizetype p);
// The book's heading keyword: the first probe that passes, else userKeyword.
QString chooseHeadingKeyword(QStringView text, const QString& userKeyword);
// Line start of the next accepted heading at or after `from`; of a run of
// heading lines only the last one counts.
qsizetype findNextHeading(QStringView text, QStringView keyword, qsizetype from);
// (first heading's line start, start of the chapter that follows it).
std::pair<qsizetype, qsizetype> findFirstHeading(QStringView text, QStringView keyword);
QString romanNumeral(int n);
// Tries the keyword, numbered, roman and fixed-size strategies in turn; the
// last always yields at least one part. The chapters are views into `text`.
ChapterSplit splitIntoChapters(QStringView text, const QString& userKeyword);

} // namespace lumora
