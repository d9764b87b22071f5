/*
 * Splits a decoded novel into chapters that are views into its text. It tries, in turn, a heading
 * keyword, headings numbered 1, 2, 3, Roman numerals, and fixed-size parts. headingLineView finds
 * the trimmed line around a position and isHeadingLine judges it; each heading search passes
 * through that test via findHeadingOccurrence. chooseHeadingKeyword takes a keyword from a probe
 * table, and findFirstHeading and findNextHeading turn keyword hits into chapter starts, skipping
 * headings that follow one another closely.
 */
#include "library/ChapterSplitter.h"

#include <algorithm>
#include <array>

namespace lumora {

namespace {

using namespace heading;

constexpr char16_t LF = u'\n';

// First occurrence of needle at or after `from`; -1 when from lies outside
// the text or the needle is empty.
qsizetype findFrom(QStringView text, QStringView needle, qsizetype from)
{
    // from may equal the text size, where indexOf finds nothing. An empty needle never matches, so
    // an empty user keyword with no passing probe makes the keyword strategy fail.
    if (needle.isEmpty() || from < 0 || from > text.size())
        return -1;
    return text.indexOf(needle, from);
}

qsizetype findChar(QStringView text, char16_t c, qsizetype from)
{
    if (from < 0 || from >= text.size())
        return -1;
    const char16_t* begin = text.utf16();
    const char16_t* end = begin + text.size();
    const char16_t* hit = std::find(begin + from, end, c);
    return hit == end ? -1 : hit - begin;
}

bool inTrimSet(char16_t c)
{
    switch (c) {
    case 0x000C:
    case 0x002A:
    case 0x003A:
    case 0xFF1F:
    case 0x003F:
    case 0x003C:
    case 0x003E:
    case 0x007C:
    case 0x002F:
    case 0x000D:
    case 0x000A:
    case 0x002D:
    case 0x005F:
    case 0x3000:
    case 0x0020:
        return true;
    default:
        return false;
    }
}

// A line made only of these is no heading; every code unit up to 0x0020 falls in the set through
// the first test.
bool inBlankSet(char16_t c)
{
    return c <= 0x0020 || c == 0x002C || c == 0x3002 || c == 0x2014 || c == 0xE771;
}

bool inForbiddenSet(char16_t c)
{
    switch (c) {
    case 0xFF0C:
    case 0x3002:
    case 0x003A:
    case 0xFF1A:
    case 0x003F:
    case 0xFF1F:
    case 0xFF01:
    case 0x3001:
    case 0x0022:
    case 0x00A1:
        return true;
    default:
        return false;
    }
}

// The trimmed heading line around p as a piece of the text; empty (a null
// view) when there is none.
QStringView headingLineView(QStringView text, qsizetype p)
{
    if (p < 0 || p > text.size())
        return {};
    const qsizetype beforeStart = std::max<qsizetype>(0, p - LineWindow);
    const qsizetype afterEnd = std::min<qsizetype>(text.size(), p + LineWindow);
    const char16_t* s = text.utf16();

    qsizetype b = -1; // index within `before`
    for (qsizetype i = p - 1; i >= beforeStart; --i) {
        if (s[i] == LF) {
            b = i - beforeStart;
            break;
        }
    }
    qsizetype c = -1; // index within `after`
    for (qsizetype i = p; i < afterEnd; ++i) {
        if (s[i] == LF) {
            c = i - p;
            break;
        }
    }
    const qsizetype beforeLength = p - beforeStart;
    // The view is empty in three cases. No LF follows within the window. Or p lies past the first
    // LineWindow units with no LF before it inside the window; nearer the start, the line may
    // begin at 0. Or p sits on an LF that ends a line of fewer than two characters, since
    // beforeLength - b is the distance from the previous LF, or from index -1, to p.
    if (c == -1 || (p > LineWindow && b == -1) || (c == 0 && beforeLength - b < 3))
        return {};
    qsizetype start = beforeStart + b + 1;
    qsizetype end = p + c + 1;
    while (start < end && inTrimSet(s[start]))
        ++start;
    while (end > start && inTrimSet(s[end - 1]))
        --end;
    return text.sliced(start, end - start);
}

bool isHeadingLine(QStringView line)
{
    if (line.isEmpty())
        return false;
    bool notBlank = false;
    for (QChar ch : line) {
        const char16_t c = ch.unicode();
        if (inForbiddenSet(c))
            return false;
        if (!inBlankSet(c))
            notBlank = true;
    }
    return notBlank;
}

// First occurrence of keyword at or after `from` that is a heading.
qsizetype findHeadingOccurrence(QStringView text, QStringView keyword, qsizetype from)
{
    qsizetype q = findFrom(text, keyword, from);
    while (q != -1 && !isHeadingAt(text, q))
        q = findFrom(text, keyword, q + 1);
    return q;
}

struct Probe {
    const char16_t* text;
    qsizetype start;
    const char16_t* keyword;
};

// Order is priority: chooseHeadingKeyword takes the first probe in this table that passes, not the
// earliest hit in the text. Most probes count from ProbeStart, the bare volume forms from
// VolumeProbeStart, and "CHAPTER", uppercase only, from the start.
constexpr std::array<Probe, 31> Probes{{
    {u"第二章", ProbeStart, u"第"},    {u"第 二 章", ProbeStart, u"第"},
    {u"第2章", ProbeStart, u"第"},     {u"第02章", ProbeStart, u"第"},
    {u"第002章", ProbeStart, u"第"},   {u"第二回", ProbeStart, u"第"},
    {u"第 二 回", ProbeStart, u"第"},  {u"第2回", ProbeStart, u"第"},
    {u"第02回", ProbeStart, u"第"},    {u"第002回", ProbeStart, u"第"},
    {u"第二卷", ProbeStart, u"第"},    {u"第 二 卷", ProbeStart, u"第"},
    {u"第2卷", ProbeStart, u"第"},     {u"第02卷", ProbeStart, u"第"},
    {u"第002卷", ProbeStart, u"第"},   {u"第二传", ProbeStart, u"第"},
    {u"第 二 传", ProbeStart, u"第"},  {u"第2传", ProbeStart, u"第"},
    {u"第02传", ProbeStart, u"第"},    {u"第002传", ProbeStart, u"第"},
    {u"第二则", ProbeStart, u"第"},    {u"第 二 则", ProbeStart, u"第"},
    {u"第2则", ProbeStart, u"第"},     {u"第02则", ProbeStart, u"第"},
    {u"第002则", ProbeStart, u"第"},   {u"卷二", VolumeProbeStart, u"卷"},
    {u"卷2", VolumeProbeStart, u"卷"}, {u"卷之", ProbeStart, u"卷之"},
    {u"第一", ProbeStart, u"第"},      {u"志第", ProbeStart, u"第"},
    {u"CHAPTER", 0, u"CHAPTER"},
}};

// First occurrence of every probe at or after its start, found in one pass
// over the text instead of one search per probe.
std::array<qsizetype, Probes.size()> firstProbeOccurrences(QStringView text)
{
    std::array<qsizetype, Probes.size()> found;
    found.fill(-1);
    std::array<QStringView, Probes.size()> needles;
    for (size_t i = 0; i < Probes.size(); ++i)
        needles[i] = QStringView(Probes[i].text);
    size_t missing = Probes.size();
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    // Positions whose character begins no probe are skipped; the four characters tested are the
    // first characters of every probe. The scan stops once all probes are found.
    for (qsizetype pos = 0; pos < n && missing > 0; ++pos) {
        const char16_t c = s[pos];
        if (c != u'第' && c != u'卷' && c != u'志' && c != u'C')
            continue;
        for (size_t i = 0; i < Probes.size(); ++i) {
            // Only a probe's first hit at or after its start is kept. If that hit is not on a
            // heading line, chooseHeadingKeyword skips the probe even when later hits would pass.
            if (found[i] != -1 || pos < Probes[i].start || needles[i].front() != c)
                continue;
            if (text.sliced(pos).startsWith(needles[i])) {
                found[i] = pos;
                --missing;
            }
        }
    }
    return found;
}

// The first space at or after a position, remembered so that a run of
// forward queries scans each stretch of text once.
class SpaceFinder {
public:
    explicit SpaceFinder(QStringView text) : text_(text) {}
    qsizetype at(qsizetype from)
    {
        // The cached result holds while from lies between the last query and the space it found,
        // since no space lies between them. Once no space was found, each later query gives -1. A
        // query before the last one scans again.
        if (from >= query_ && query_ >= 0 && (result_ == -1 || from <= result_))
            return result_;
        query_ = from;
        result_ = findChar(text_, u' ', from);
        return result_;
    }

private:
    QStringView text_;
    qsizetype query_ = -1;
    qsizetype result_ = -1;
};

bool keywordStrategy(QStringView text, const QString& userKeyword, ChapterSplit& out)
{
    // Without a passing probe the user keyword is used. If it finds nothing, this returns false
    // with out untouched and the next strategy runs.
    const QString keyword = chooseHeadingKeyword(text, userKeyword);
    const auto [first, next] = findFirstHeading(text, keyword);
    if (first == -1)
        return false;
    out.strategy = CutStrategy::Keyword;
    int number = 1;
    // Chapter 1 runs from the text start to the second chapter, keeping anything before the first
    // heading, and takes the first heading line as its title. It may hold headings that
    // findFirstHeading folded into it.
    out.chapters.append({number, headingLineAt(text, first), next == -1 ? text : text.first(next)});
    for (qsizetype h = next; h != -1;) {
        const qsizetype end = findNextHeading(text, keyword, nextLineStart(text, h));
        const qsizetype length = (end == -1 ? text.size() : end) - h;
        out.chapters.append({++number, headingLineAt(text, h), text.sliced(h, length)});
        h = end;
    }
    return true;
}

bool numberedStrategy(QStringView text, ChapterSplit& out)
{
    // Only the first heading matters here; the gap loop of findFirstHeading
    // would compute a chapter end nobody uses.
    const qsizetype firstOccurrence = findHeadingOccurrence(text, u"1", 0);
    if (firstOccurrence == -1)
        return false;
    out.strategy = CutStrategy::Numbered;
    // Chapter 1 keeps what stands before its heading (title page, preface),
    // as the keyword strategy does; the next heading is looked for from the
    // heading on.
    qsizetype h = lineStartAt(text, firstOccurrence);
    qsizetype start = 0;
    // Chapter 1 begins at any heading line holding the digit 1. Chapter n ends at the line start
    // of the next heading line holding the decimal text of n + 1, searched from the current
    // heading's line start. Titles stay empty.
    for (int n = 1;; ++n) {
        const qsizetype end = findNextHeading(text, QString::number(n + 1), h);
        const qsizetype length = (end == -1 ? text.size() : end) - start;
        out.chapters.append({n, QString(), text.sliced(start, length)});
        if (end == -1)
            break;
        h = start = end;
    }
    return true;
}

bool romanStrategy(QStringView text, ChapterSplit& out)
{
    SpaceFinder space(text);
    qsizetype p1 = findFrom(text, u"I", 0);
    const qsizetype p2 = findFrom(text, u"II", p1);
    qsizetype s = p1 == -1 ? -1 : space.at(p1);
    if (p1 == -1 || p2 == -1 || s == -1)
        return false;
    // p1 moves to the first "I" whose next space lies within RomanSpaceDistance units. p2 stays
    // the first "II" at or after the text's first "I" and is not searched again.
    while (s - p1 > RomanSpaceDistance) {
        p1 = findFrom(text, u"I", s);
        if (p1 == -1)
            return false;
        s = space.at(p1);
        if (s == -1)
            return false;
    }
    // Heading II must lie more than RomanFirstGap units after heading I.
    if (p2 - p1 <= RomanFirstGap)
        return false;

    out.strategy = CutStrategy::Roman;
    qsizetype start = 0;
    qsizetype boundary = p2;
    int n = 1;
    for (;;) {
        out.chapters.append({n, QString(), text.sliced(start, boundary - start)});
        start = boundary;
        // After chapters 1..n the sought numeral is n + 2, because chapter n + 1 began at
        // boundary. It is searched from RomanStep units past that boundary, and boundaries are the
        // numeral's own index, not its line start.
        const QString numeral = romanNumeral(n + 2);
        qsizetype q = findFrom(text, numeral, boundary + RomanStep);
        bool accepted = false;
        while (q != -1) {
            const qsizetype sp = space.at(q + 1);
            if (sp == -1)
                break;
            // Accepted when the first space after the numeral's first unit lies within
            // RomanSpaceDistance ("III Title"); otherwise the next occurrence is tried. No space
            // at all ends the search, and the rest becomes the last chapter.
            if (sp - q <= RomanSpaceDistance) {
                accepted = true;
                break;
            }
            q = findFrom(text, numeral, q + 1);
        }
        if (!accepted)
            break;
        boundary = q;
        ++n;
    }
    out.chapters.append({n + 1, QString(), text.sliced(start)});
    return true;
}

void fixedSizeStrategy(QStringView text, ChapterSplit& out)
{
    out.strategy = CutStrategy::FixedSize;
    qsizetype start = 0;
    qsizetype partStart = 0;
    bool cutInLine = false;
    int n = 0;
    for (PartEnd cut = nextPartEnd(text, start, PartSize, MaxPartSize); cut.end != -1;
         cut = nextPartEnd(text, start, PartSize, MaxPartSize)) {
        out.chapters.append({++n, QString(), text.sliced(start, cut.end - start)});
        partStart = start;
        start = cut.next;
        cutInLine = cut.next == cut.end;
    }
    // With no cut at all, the whole text is one part, even when it is empty. That happens when no
    // LF lies at or after PartSize and the text is at most MaxPartSize long.
    if (out.chapters.isEmpty()) {
        out.chapters.append({1, QString(), text});
        return;
    }
    // After a cut inside an endless line the rest is a part of its own, so
    // parts stay bounded.
    if (cutInLine) {
        if (start < text.size())
            out.chapters.append({++n, QString(), text.sliced(start)});
        return;
    }
    // The rest joins the last part. The last part runs on to the end of the
    // text, keeping the LF of the last cut: dropping it would merge the last
    // line of the part with the first line of the rest.
    out.chapters.last().text = text.sliced(partStart);
}

} // namespace

PartEnd nextPartEnd(QStringView text, qsizetype start, qsizetype size, qsizetype limit)
{
    // Only the window up to the limit is searched: a text without line
    // breaks must not be scanned to its end for every part.
    const qsizetype lf =
        findChar(text.first(std::min(text.size(), start + limit + 1)), LF, start + size);
    // Example with start 0, size 9000 and limit 20000: an LF at 12000 gives {12000, 12001}. With
    // no LF in 9000..20000 and a longer text, the cut is {20000, 20000}, or 19999 when 19999 and
    // 20000 hold a surrogate pair. The window reaches one unit past the limit, so an LF right at
    // start + limit still counts.
    if (lf != -1)
        return {lf, lf + 1};
    if (text.size() - start <= limit)
        return {}; // the rest fits; a line break beyond it cannot lie there
    qsizetype end = start + limit;
    if (QChar::isHighSurrogate(text[end - 1].unicode()) &&
        QChar::isLowSurrogate(text[end].unicode()))
        --end;
    return {end, end};
}

qsizetype lineStartAt(QStringView text, qsizetype p)
{
    p = std::min(p, text.size());
    const char16_t* s = text.utf16();
    for (qsizetype i = p - 1; i >= 0; --i) {
        if (s[i] == LF)
            return i + 1;
    }
    return 0;
}

qsizetype nextLineStart(QStringView text, qsizetype p)
{
    if (p == -1)
        return text.size();
    const qsizetype lf = findChar(text, LF, p);
    return lf == -1 ? text.size() : lf + 1;
}

QString headingLineAt(QStringView text, qsizetype p)
{
    return headingLineView(text, p).toString();
}

bool isHeadingAt(QStringView text, qsizetype p)
{
    if (p < 0)
        return false;
    return isHeadingLine(headingLineView(text, p));
}

QString chooseHeadingKeyword(QStringView text, const QString& userKeyword)
{
    const auto found = firstProbeOccurrences(text);
    for (size_t i = 0; i < Probes.size(); ++i) {
        if (found[i] != -1 && isHeadingAt(text, found[i]))
            return QString::fromUtf16(Probes[i].keyword);
    }
    return userKeyword;
}

qsizetype findNextHeading(QStringView text, QStringView keyword, qsizetype from)
{
    while (from != -1) {
        const qsizetype q = findHeadingOccurrence(text, keyword, from);
        if (q == -1)
            return -1;
        const qsizetype s = lineStartAt(text, q);
        const qsizetype following = nextLineStart(text, s);
        const QStringView peek =
            text.sliced(following).first(std::min<qsizetype>(LookAhead, text.size() - following));
        // If another heading line starts in the peek, this hit belongs to a run, such as a
        // contents list, and the search moves on. The nested call sees only the peek, so a heading
        // there counts only if its LF also lies within those LookAhead units; each nested peek is
        // shorter, so the recursion ends.
        if (findNextHeading(peek, keyword, 0) == -1)
            return s;
        from = following;
    }
    return -1;
}

std::pair<qsizetype, qsizetype> findFirstHeading(QStringView text, QStringView keyword)
{
    const qsizetype q = findHeadingOccurrence(text, keyword, 0);
    if (q == -1)
        return {-1, -1};
    const qsizetype first = lineStartAt(text, q);
    qsizetype next = findNextHeading(text, keyword, nextLineStart(text, first));
    qsizetype prev = first;
    // Headings closer than FirstGap to the previous one are folded into chapter 1. Say the
    // headings lie at 500, 550, 580 and 2000: 550 - 500 and 580 - 550 are below 100, so next moves
    // on to 2000 and chapter 1 spans 0..2000. A next of -1 or within the first FirstGap units
    // stops the loop.
    while (next > FirstGap && next - prev < FirstGap) {
        prev = next;
        next = findNextHeading(text, keyword, nextLineStart(text, next));
    }
    return {first, next};
}

QString romanNumeral(int n)
{
    static const char* const hundreds[] = {"",  "C",  "CC",  "CCC",  "CD",
                                           "D", "DC", "DCC", "DCCC", "CM"};
    static const char* const tens[] = {"", "X", "XX", "XXX", "XL", "L", "LX", "LXX", "LXXX", "XC"};
    static const char* const units[] = {"", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX"};
    // Only n modulo 1000 is written, with negative n first folded into 0..999: 14 gives "XIV",
    // 1000 an empty string, and -1 gives "CMXCIX".
    const int v = ((n % 1000) + 1000) % 1000;
    return QString::fromLatin1(hundreds[v / 100]) + QLatin1String(tens[v / 10 % 10]) +
           QLatin1String(units[v % 10]);
}

ChapterSplit splitIntoChapters(QStringView text, const QString& userKeyword)
{
    ChapterSplit out;
    if (keywordStrategy(text, userKeyword, out) || numberedStrategy(text, out) ||
        romanStrategy(text, out))
        return out;
    out.chapters.clear();
    fixedSizeStrategy(text, out);
    return out;
}

} // namespace lumora
