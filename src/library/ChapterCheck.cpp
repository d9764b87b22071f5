#include "library/ChapterCheck.h"

#include "library/ChapterNumbering.h"
#include "library/LibraryListing.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <set>

namespace lumora {

namespace {

// A gap whose chapter before it is this much longer than the typical one
// probably hides the missing heading inside that chapter.
constexpr double SwallowedRatio = 1.6;
// Without numbers only size speaks: at least twice the typical chapter and
// far outside the book's own spread (robust z of the log size).
constexpr double OversizedRatio = 2.0;
constexpr double OversizedSpread = 3.5;
// Contents entries hold a heading line or two: on average well under half a
// typical chapter.
constexpr double ContentsRatio = 0.5;
constexpr int MinEntriesForSizes = 5;
// A number missing here but found this many chapters later is out of place.
constexpr int SoonChapters = 3;
// Past this many missing numbers a gap is told as one range.
constexpr size_t MaxListedMissing = 8;
// A unit the book's headings use this rarely is no unit of the book's.
constexpr double RareUnitShare = 0.05;
constexpr int RareUnitCount = 2;
// A heading line is short; a longer paragraph is body text.
constexpr qsizetype MaxHeadingLine = 100;
// Shown of a quoted line.
constexpr qsizetype QuotedLine = 40;

// Why an entry's heading is a body line; None when it may be a heading.
enum class BodyLine {
    None,
    OddUnit,   // "第二只…": an ordinal of something that is no chapter
    OtherUnit, // "第三章" in a book of 回
    NoOrdinal, // "…府第…": the keyword, but no number after it
};

struct Entry {
    HeadingNumber heading;
    std::optional<int> value; // the number the sequence runs on
    bool volumeBreak = false; // a page naming only a new volume
    QString key;              // what a later chapter of the same heading shares
    QString written;          // the number as the title writes it
    QString unit;
    BodyLine body = BodyLine::None;
    QString oddWritten; // OddUnit, OtherUnit: the ordinal as written
};

QString squeezed(QString title)
{
    title.remove(QChar(0x3000));
    title.remove(u' ');
    title.remove(u'\t');
    return title;
}

bool isChapterWord(QChar unit)
{
    return QStringView(u"章回节集篇话则传卷部").contains(unit);
}

// Body lines the heading rules took: an ordinal whose unit is no chapter's
// or not the book's own (where that unit is rare in the book), and a title
// that holds the keyword but no number, in a book whose chapters are
// numbered. Such entries leave the sequence alone.
void markBodyLines(std::vector<Entry>& entries, const std::vector<ChapterEntry>& chapters)
{
    const int n = int(entries.size());
    QHash<QChar, int> units; // every leading ordinal's unit, counted
    int numbered = 0;
    std::vector<std::optional<LeadingOrdinal>> ordinals(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        ordinals[size_t(i)] = leadingOrdinal(titleOfEntryName(chapters[size_t(i)].name));
        if (ordinals[size_t(i)])
            ++units[ordinals[size_t(i)]->unit];
        if (entries[size_t(i)].value)
            ++numbered;
    }
    if (n < MinEntriesForSizes || numbered * 2 < n)
        return;
    QChar own;
    for (auto it = units.cbegin(); it != units.cend(); ++it) {
        if (own.isNull() || it.value() > units.value(own))
            own = it.key();
    }
    const auto rare = [&](QChar unit) {
        const int count = units.value(unit);
        return count <= RareUnitCount || count < RareUnitShare * n;
    };
    // A neighbour counting on in the same unit: a run of chapters of their
    // own (a story appended in another style), not a stray line.
    const auto inRun = [&](int i) {
        const LeadingOrdinal& o = *ordinals[size_t(i)];
        for (int j : {i - 1, i + 1}) {
            if (j < 0 || j >= n || !ordinals[size_t(j)])
                continue;
            const LeadingOrdinal& other = *ordinals[size_t(j)];
            if (other.unit == o.unit && std::abs(other.value - o.value) == 1)
                return true;
        }
        return false;
    };
    for (int i = 0; i < n; ++i) {
        Entry& e = entries[size_t(i)];
        const std::optional<LeadingOrdinal>& o = ordinals[size_t(i)];
        const QString title = titleOfEntryName(chapters[size_t(i)].name);
        if (o && o->unit != own && rare(o->unit) && !inRun(i)) {
            // A volume is a level above the chapters, not a rival unit.
            const auto volume = [](QChar unit) {
                return unit == u'卷' || unit == u'部';
            };
            if (!isChapterWord(o->unit) ||
                (e.value && !volume(o->unit) && !volume(own) && isChapterWord(own))) {
                e.body = isChapterWord(o->unit) ? BodyLine::OtherUnit : BodyLine::OddUnit;
                e.oddWritten = o->written;
            }
        } else if (!o && !e.heading.hasNumber() && title.contains(u'第') && !hasOrdinal(title)) {
            e.body = BodyLine::NoOrdinal;
        }
        if (e.body != BodyLine::None) {
            e.value.reset();
            e.volumeBreak = false;
            e.key.clear();
        }
    }
}

std::vector<Entry> readEntries(const std::vector<ChapterEntry>& chapters)
{
    std::vector<Entry> out(chapters.size());
    bool chapterLevel = false;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const QString title = titleOfEntryName(chapters[i].name);
        out[i].heading = readHeadingNumber(title);
        out[i].key = squeezed(title);
        chapterLevel = chapterLevel || out[i].heading.chapter.has_value();
    }
    // Volumes are a level above chapters when the book has chapters;
    // otherwise (books cut at every 卷) they are the sequence itself.
    for (Entry& e : out) {
        const HeadingNumber& h = e.heading;
        e.value = chapterLevel ? h.chapter : h.volume;
        e.volumeBreak = chapterLevel && !h.chapter && h.volume;
        e.written = h.written;
        e.unit = h.unit;
        if (e.value) {
            const int volume = chapterLevel && h.volume ? *h.volume : -1;
            e.key = QStringLiteral("%1:%2").arg(volume).arg(*e.value);
        }
    }
    markBodyLines(out, chapters);
    return out;
}

QString numberText(int n, const QString& unit)
{
    if (unit == QLatin1String("CHAPTER"))
        return QStringLiteral("CHAPTER %1").arg(n);
    return QStringLiteral("第%1%2").arg(n).arg(unit);
}

QString rangeText(int from, int to, const QString& unit)
{
    if (from == to)
        return numberText(from, unit);
    if (unit == QLatin1String("CHAPTER"))
        return QStringLiteral("CHAPTER %1–%2").arg(from).arg(to);
    return QStringLiteral("第%1至%2%3").arg(from).arg(to).arg(unit);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    const size_t mid = values.size() / 2;
    std::nth_element(values.begin(), values.begin() + long(mid), values.end());
    double m = values[mid];
    if (values.size() % 2 == 0)
        m = (m + *std::max_element(values.begin(), values.begin() + long(mid))) / 2;
    return m;
}

class Checker {
public:
    Checker(const std::vector<ChapterEntry>& chapters, const ChapterTextReader& read)
        : chapters_(chapters), read_(read), entries_(readEntries(chapters))
    {
        for (const Entry& e : entries_)
            chapterLevel_ = chapterLevel_ || e.heading.chapter.has_value();
        std::vector<double> sizes;
        for (const ChapterEntry& c : chapters_)
            sizes.push_back(double(c.size));
        typical_ = chapters_.size() >= size_t(MinEntriesForSizes) ? median(sizes) : 0;
    }

    std::vector<ChapterFinding> run()
    {
        const int start = contentsRun();
        checkBodyLines();
        checkSequence(start);
        checkSizesWithoutNumbers(start);
        std::stable_sort(
            findings_.begin(), findings_.end(),
            [](const ChapterFinding& a, const ChapterFinding& b) { return a.entry < b.entry; });
        return findings_;
    }

private:
    int count() const { return int(entries_.size()); }
    double ratio(int i) const
    {
        return typical_ > 0 ? double(chapters_[size_t(i)].size) / typical_ : 0;
    }

    void add(FindingKind kind, int entry, const QString& text, ChapterFix fix = ChapterFix::None,
             int first = -1, int last = -1)
    {
        ChapterFinding f;
        f.kind = kind;
        f.entry = entry;
        f.explanation = text;
        f.fix = fix;
        f.first = first;
        f.last = last;
        findings_.push_back(std::move(f));
    }

    // Leading chapters whose headings all come back later, mostly tiny: the
    // book's table of contents cut into pages. Returns where the real
    // chapters begin (0 when there is no such run).
    int contentsRun()
    {
        // Where each heading occurs last, and the least of that over every
        // prefix: "all of [0, k) come back at k or later" in one lookup.
        QHash<QString, int> lastIndex;
        for (int i = 0; i < count(); ++i) {
            if (!entries_[size_t(i)].key.isEmpty())
                lastIndex.insert(entries_[size_t(i)].key, i);
        }
        const auto last = [&](int i) {
            return lastIndex.value(entries_[size_t(i)].key, -1);
        };
        int k = 0;
        const int limit = count() / 2;
        while (k < limit && last(k) > k)
            ++k;
        std::vector<int> leastLast(size_t(k), 0);
        for (int i = 0; i < k; ++i)
            leastLast[size_t(i)] = i == 0 ? last(0) : std::min(leastLast[size_t(i - 1)], last(i));
        while (k >= 2 && leastLast[size_t(k - 1)] < k)
            --k;
        if (k < 2)
            return 0;
        double sum = 0;
        for (int i = 1; i < k; ++i)
            sum += ratio(i);
        if (typical_ <= 0 || sum / (k - 1) >= ContentsRatio)
            return 0;
        // The real first chapter joins the contents page, as an import puts
        // a book's front matter into its first chapter.
        const bool firstReturns = entries_[size_t(k)].key == entries_[0].key;
        QStringList shown;
        for (int i = 0; i < k && shown.size() < 5; ++i) {
            const Entry& e = entries_[size_t(i)];
            shown << (e.written.isEmpty() ? titleOfEntryName(chapters_[size_t(i)].name)
                                          : e.written);
        }
        if (k > shown.size())
            shown << QStringLiteral("…");
        add(FindingKind::Contents, 0,
            QStringLiteral("开头%1章（%2）像是目录：这些标题后面又作为正文章节出现")
                .arg(k)
                .arg(shown.join(u'、')),
            ChapterFix::MergeIntoPrevious, 1, firstReturns ? k : k - 1);
        return k;
    }

    void bodyLine(int i, const QString& why)
    {
        add(FindingKind::Heading, i, why + QStringLiteral("：这是正文里的一行，被当成了章节标题"),
            i >= 1 ? ChapterFix::MergeIntoPrevious : ChapterFix::None, i, i);
    }

    void checkBodyLines()
    {
        for (int i = 0; i < count(); ++i) {
            const Entry& e = entries_[size_t(i)];
            switch (e.body) {
            case BodyLine::OddUnit:
                bodyLine(i, QStringLiteral("“%1”不是章节的编号").arg(e.oddWritten));
                break;
            case BodyLine::OtherUnit:
                bodyLine(i, QStringLiteral("本书的章节不用“%1”这样的编号").arg(e.oddWritten));
                break;
            case BodyLine::NoOrdinal:
                bodyLine(i, QStringLiteral("“第”字后面没有章节的编号"));
                break;
            case BodyLine::None:
                break;
            }
        }
    }

    // The next entry at or after `from` that carries a number, within the
    // same volume; -1 when the volume or the book ends first.
    int nextNumbered(int from, std::optional<int> volume) const
    {
        for (int j = from; j < count(); ++j) {
            const Entry& e = entries_[size_t(j)];
            if (e.volumeBreak ||
                (e.heading.volume && e.heading.chapter && e.heading.volume != volume))
                return -1;
            if (e.value)
                return j;
        }
        return -1;
    }

    void checkSequence(int start)
    {
        std::optional<int> volume;
        int prev = -1; // index of the entry holding the highest accepted number
        std::set<int> seen;
        auto restart = [&] {
            prev = -1;
            seen.clear();
        };
        for (int i = start; i < count(); ++i) {
            const Entry& e = entries_[size_t(i)];
            if (e.volumeBreak) {
                volume = e.heading.volume;
                restart();
                continue;
            }
            if (!e.value)
                continue;
            if (e.heading.volume && e.heading.chapter && e.heading.volume != volume) {
                volume = e.heading.volume;
                restart();
            }
            const int n = *e.value;
            if (prev < 0) {
                prev = i;
                seen.insert(n);
                continue;
            }
            const int last = *entries_[size_t(prev)].value;
            const int next = nextNumbered(i + 1, volume);
            const std::optional<int> following =
                next >= 0 ? entries_[size_t(next)].value : std::nullopt;
            if (n == last + 1) {
                if (seen.count(n))
                    repeat(i, n);
                prev = i;
                seen.insert(n);
                continue;
            }
            // One stray heading between two neighbours that follow each other
            // (but two swapped chapters are told at the smaller one).
            if (following && *following == last + 1 && n != *following + 1) {
                if (seen.count(n) || n == last)
                    repeat(i, n);
                else
                    outOfOrder(i, prev);
                continue;
            }
            if (n > last + 1) {
                // Numbers seen already or coming within the next few chapters
                // are out of place, not missing.
                std::vector<int> missing;
                for (int m = last + 1; m < n && missing.size() <= MaxListedMissing; ++m) {
                    if (!seen.count(m) && !comesSoon(i + 1, volume, m))
                        missing.push_back(m);
                }
                if (!missing.empty())
                    gap(prev, i, missing, n - 1);
                prev = i;
                seen.insert(n);
                continue;
            }
            // Smaller than before: a new volume without a volume heading
            // starts again at 1; anything else is out of place.
            if (n <= 1 && (!following || *following == n + 1)) {
                restart();
                prev = i;
                seen.insert(n);
                continue;
            }
            if (seen.count(n))
                repeat(i, n);
            else
                outOfOrder(i, prev);
            if (following && *following == n + 1)
                prev = i; // the book goes on from here
            seen.insert(n);
        }
    }

    void repeat(int i, int n)
    {
        const Entry& e = entries_[size_t(i)];
        if (isPartOfChapter(i))
            return;
        if (quotesEarlierHeading(i)) {
            bodyLine(i, QStringLiteral("它重复了前面%1的标题").arg(numberText(n, e.unit)));
            return;
        }
        add(FindingKind::Repeat, i,
            QStringLiteral("%1重复：前面已有%2").arg(e.written, numberText(n, e.unit)),
            ChapterFix::MergeIntoPrevious, i, i);
    }

    // A repeated heading that ends as a sentence goes on ("——", "…"), or
    // that is an earlier title but for its spaces: the text quoting it.
    bool quotesEarlierHeading(int i) const
    {
        static const QRegularExpression sentenceEnd(QStringLiteral("(——|—|…|⋯|”|』|」|；|;)$"));
        const QString title = squeezed(titleOfEntryName(chapters_[size_t(i)].name));
        if (sentenceEnd.match(title).hasMatch())
            return true;
        // The same title as written is a chapter posted twice.
        const QString written = titleOfEntryName(chapters_[size_t(i)].name);
        const QString& key = entries_[size_t(i)].key;
        for (int j = i - 1; j >= 0; --j) {
            if (entries_[size_t(j)].key != key)
                continue;
            const QString earlier = titleOfEntryName(chapters_[size_t(j)].name);
            return earlier != written && squeezed(earlier) == title;
        }
        return false;
    }

    // "（上）", "（下）", "上", "下", "（一）" after the title: parts of one chapter
    // that share its number on purpose.
    bool isPartOfChapter(int i) const
    {
        static const QStringList marks = {
            QStringLiteral("上"),     QStringLiteral("中"),     QStringLiteral("下"),
            QStringLiteral("（上）"), QStringLiteral("（中）"), QStringLiteral("（下）"),
            QStringLiteral("(上)"),   QStringLiteral("(中)"),   QStringLiteral("(下)"),
        };
        const QString title = squeezed(titleOfEntryName(chapters_[size_t(i)].name));
        for (const QString& m : marks) {
            if (title.endsWith(m))
                return true;
        }
        static const QRegularExpression numberedPart(
            QStringLiteral("[（(][一二三四五六七八九十0-9０-９]+[）)]$"));
        return numberedPart.match(title).hasMatch();
    }

    void outOfOrder(int i, int prev)
    {
        const Entry& e = entries_[size_t(i)];
        add(FindingKind::Order, i,
            QStringLiteral("%1排在%2之后，顺序不对").arg(e.written, entries_[size_t(prev)].written),
            ChapterFix::MergeIntoPrevious, i, i);
    }

    // The next few numbered chapters of the volume hold `number`.
    bool comesSoon(int from, std::optional<int> volume, int number) const
    {
        for (int k = 0, j = nextNumbered(from, volume); k < SoonChapters && j >= 0;
             ++k, j = nextNumbered(j + 1, volume)) {
            if (entries_[size_t(j)].value == number)
                return true;
        }
        return false;
    }

    // `missing` starts with the first missing number; when it is short the
    // run is contiguous up to `lastMissing`.
    void gap(int prev, int i, const std::vector<int>& missing, int lastMissing)
    {
        const Entry& e = entries_[size_t(i)];
        const bool contiguous = int(missing.size()) == lastMissing - missing.front() + 1 ||
                                missing.size() > MaxListedMissing;
        QString text;
        if (contiguous) {
            text = rangeText(missing.front(), lastMissing, e.unit);
        } else {
            QStringList parts;
            for (int m : missing)
                parts << numberText(m, e.unit);
            text = parts.join(u'、');
        }
        const QString said =
            QStringLiteral("%1与%2之间缺少%3").arg(entries_[size_t(prev)].written, e.written, text);
        if (const std::optional<LineFound> found = findHeadingLine(prev, missing.front(), e)) {
            add(FindingKind::Gap, i,
                said + QStringLiteral("：它的标题在上一章里，没有被认出来：“%1”")
                           .arg(quoted(found->line)),
                ChapterFix::SplitAtLine, prev, prev);
            findings_.back().part = found->part;
            findings_.back().paragraph = found->paragraph;
            findings_.back().line = found->line;
            return;
        }
        add(FindingKind::Gap, i, said, ChapterFix::Split, prev, prev);
        if (ratio(prev) >= SwallowedRatio)
            add(FindingKind::Oversized, prev,
                QStringLiteral("本章长度约为本书一般章节的%1倍，可能含有%2，漏掉了它的标题")
                    .arg(ratio(prev), 0, 'f', 1)
                    .arg(text),
                ChapterFix::Split, prev, prev);
    }

    struct LineFound {
        QString part;
        int paragraph = -1;
        QString line;
    };

    static QString quoted(const QString& line)
    {
        return line.size() <= QuotedLine ? line : line.left(QuotedLine) + QChar(0x2026);
    }

    // The heading of chapter `number` inside chapter `chapter`: a short
    // line that begins, after any quote or mark, with that number written
    // with the same unit as `like`'s. Not the chapter's own first line.
    std::optional<LineFound> findHeadingLine(int chapter, int number, const Entry& like) const
    {
        if (!read_)
            return std::nullopt;
        const std::vector<ChapterPageText> pages = read_(chapter);
        for (size_t p = 0; p < pages.size(); ++p) {
            const QStringList& paragraphs = pages[p].paragraphs;
            for (qsizetype k = p == 0 ? 1 : 0; k < paragraphs.size(); ++k) {
                const QString line = paragraphs[k].trimmed();
                if (line.isEmpty() || line.size() > MaxHeadingLine)
                    continue;
                const QStringView rest = QStringView(line).sliced(leadingMarks(line));
                if (!rest.startsWith(u'第') && !rest.startsWith(u'卷') &&
                    !rest.startsWith(QLatin1String("chapter"), Qt::CaseInsensitive))
                    continue;
                const HeadingNumber h = readHeadingNumber(rest);
                const std::optional<int> value = chapterLevel_ ? h.chapter : h.volume;
                if (value == number && h.unit == like.unit)
                    return LineFound{pages[p].part, int(k), line};
            }
        }
        return std::nullopt;
    }

    // Chapters without a number (or books without numbers): only their size
    // against the book's own spread can tell a missed heading.
    void checkSizesWithoutNumbers(int start)
    {
        if (typical_ <= 0)
            return;
        std::vector<double> logs;
        for (const ChapterEntry& c : chapters_) {
            if (c.size > 0)
                logs.push_back(std::log(double(c.size)));
        }
        if (logs.size() < size_t(MinEntriesForSizes))
            return;
        const double centre = median(logs);
        std::vector<double> deviations;
        for (double l : logs)
            deviations.push_back(std::abs(l - centre));
        const double spread = 1.4826 * median(deviations);
        const double limit = std::max(OversizedRatio, std::exp(OversizedSpread * spread));
        for (int i = start; i < count(); ++i) {
            if (entries_[size_t(i)].value || entries_[size_t(i)].body != BodyLine::None ||
                ratio(i) < limit)
                continue;
            add(FindingKind::Oversized, i,
                QStringLiteral("本章长度约为本书一般章节的%1倍，可能漏掉了一个章节标题")
                    .arg(ratio(i), 0, 'f', 1),
                ChapterFix::Split, i, i);
        }
    }

    const std::vector<ChapterEntry>& chapters_;
    const ChapterTextReader& read_;
    bool chapterLevel_ = false;
    std::vector<Entry> entries_;
    double typical_ = 0;
    std::vector<ChapterFinding> findings_;
};

} // namespace

QString findingKindName(FindingKind kind)
{
    switch (kind) {
    case FindingKind::Gap:
        return QStringLiteral("gap");
    case FindingKind::Repeat:
        return QStringLiteral("repeat");
    case FindingKind::Order:
        return QStringLiteral("order");
    case FindingKind::Contents:
        return QStringLiteral("contents");
    case FindingKind::Oversized:
        return QStringLiteral("oversized");
    case FindingKind::Heading:
        return QStringLiteral("heading");
    }
    return {};
}

std::vector<ChapterFinding> checkChapters(const std::vector<ChapterEntry>& entries,
                                          const ChapterTextReader& read)
{
    return Checker(entries, read).run();
}

ChapterTextReader bookTextReader(const QString& bookFolder,
                                 const std::vector<ChapterEntry>& entries)
{
    std::vector<QString> names;
    for (const ChapterEntry& e : entries)
        names.push_back(e.name);
    return [bookFolder, names](int entry) {
        std::vector<ChapterPageText> out;
        if (entry < 0 || size_t(entry) >= names.size())
            return out;
        const QString path = bookFolder + u'/' + names[size_t(entry)];
        const bool folder = QFileInfo(path).isDir();
        for (const PageFileInfo& file : pagesBelow(path)) {
            PageModel page;
            if (!readPageFile(page, file.path) || !page.body())
                return std::vector<ChapterPageText>{};
            ChapterPageText text;
            if (folder)
                text.part = QFileInfo(file.path).fileName();
            const int count = paragraphCount(page);
            for (int k = 0; k < count; ++k)
                text.paragraphs << PageModel::paragraphText(paragraphAt(page, k));
            out.push_back(std::move(text));
        }
        return out;
    };
}

std::optional<std::vector<ChapterEntry>> listBookChapters(const QString& bookFolder)
{
    if (!QFileInfo(bookFolder).isDir())
        return std::nullopt;
    std::vector<ChapterEntry> out;
    for (const LibraryEntry& e : listLibraryFolder(bookFolder)) {
        if (!e.isDir) {
            out.push_back({e.name, e.size});
            continue;
        }
        // A split chapter: a folder of parts named after it. A folder of
        // anything else (a book inside a book) is no chapter.
        const std::vector<PageFileInfo> parts = pagesBelowNative(e.nativePath);
        const bool split =
            !parts.empty() && std::all_of(parts.begin(), parts.end(), [&](const PageFileInfo& p) {
                return QFileInfo(p.path).fileName().startsWith(e.name + u'_', Qt::CaseInsensitive);
            });
        if (!split)
            continue;
        qint64 size = 0;
        for (const PageFileInfo& p : parts)
            size += p.stamp.size;
        out.push_back({e.name, size});
    }
    if (out.empty())
        return std::nullopt;
    return out;
}

} // namespace lumora
