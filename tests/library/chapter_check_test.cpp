// The chapter-list check on generated books: clean books in many numbering
// styles give no finding, and each planted fault is found where it lies.
#include "LibraryFixture.h"
#include "library/ChapterCheck.h"
#include "library/ChapterNumbering.h"

#include <functional>
#include <map>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Test sources hold their Chinese text as UTF-8 bytes, so every literal passes through here to
// become a QString.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Indexed by digit value 0 to 9; chinese() and digitByDigit() both read it.
const char* const ChineseDigits[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};

// 1 → 一, 10 → 十, 15 → 十五, 101 → 一百零一, 1200 → 一千二百.
QString chinese(int n)
{
    // Zero is the one value that gets a digit on its own. Every other value builds its digits from
    // the places below and writes no zero.
    if (n == 0)
        return u("零");
    const char* const units[] = {"", "十", "百", "千"};
    QString out;
    // Set when a zero digit falls after a digit already written. One 零 then goes before the next
    // nonzero digit, and trailing zeros write nothing. For example, 101 gives 一百, then the tens
    // zero sets the flag, then 零一. For 1200, the last two zeros only set the flag, and the loop
    // ends.
    bool zero = false;
    // Only four places are read, thousands down to ones. Callers here pass at most 9999.
    for (int place = 3; place >= 0; --place) {
        // p is 10 raised to the place, so d below is that place's decimal digit.
        const int p = place == 0 ? 1 : place == 1 ? 10 : place == 2 ? 100 : 1000;
        const int d = n / p % 10;
        if (d == 0) {
            zero = !out.isEmpty();
            continue;
        }
        if (zero)
            out += u("零");
        zero = false;
        // A leading one in the tens place is left out, so 15 gives 十五 and not 一十五. A one after a
        // higher place keeps its digit, so 110 gives 一百一十.
        if (!(d == 1 && place == 1 && out.isEmpty()))
            out += u(ChineseDigits[d]);
        out += u(units[place]);
    }
    return out;
}

// 101 → 一〇一
QString digitByDigit(int n)
{
    QString out;
    // Each decimal digit maps on its own, with zero written as 〇. The offset from u'0' gives the
    // digit's index into ChineseDigits.
    for (QChar c : QString::number(n))
        out += c == u'0' ? u("〇") : u(ChineseDigits[c.unicode() - u'0']);
    return out;
}

QString fullWidth(int n)
{
    QString out;
    for (QChar c : QString::number(n))
        out += QChar(0xFF10 + (c.unicode() - u'0'));
    return out;
}

QString roman(int n)
{
    // Greedy subtraction, largest value first. For example, 14 takes X and leaves 4, which matches
    // IV, giving XIV. The table tops out at C, and the tests pass at most 100.
    const std::pair<int, const char*> table[] = {{100, "C"}, {90, "XC"}, {50, "L"},
                                                 {40, "XL"}, {10, "X"},  {9, "IX"},
                                                 {5, "V"},   {4, "IV"},  {1, "I"}};
    QString out;
    for (const auto& [value, text] : table) {
        while (n >= value) {
            out += QLatin1String(text);
            n -= value;
        }
    }
    return out;
}

// A book as the importer names it: "0001_" + title + ".xml", in order.
struct Book {
    // Entries stay in the order they were added, which is the book's reading order as
    // checkChapters sees it.
    std::vector<ChapterEntry> entries;
    Book& add(const QString& title, qint64 size = 50000)
    {
        // The prefix is the entry's 1-based position, padded to four digits. So the third entry
        // added is named "0003_" plus its title plus ".xml", whatever number its title carries.
        entries.push_back(
            {QStringLiteral("%1_%2.xml").arg(entries.size() + 1, 4, 10, QChar(u'0')).arg(title),
             size});
        return *this;
    }
    // Sizes vary a little, as real chapters do.
    Book& chapters(int from, int to, const std::function<QString(int)>& title)
    {
        for (int n = from; n <= to; ++n)
            add(title(n), 40000 + (n * 7919) % 20000);
        return *this;
    }
};

// Each finding becomes its kind name and the entry's file name, so a failed comparison prints
// readable lines. f.entry is an index into book.entries.
QStringList describe(const std::vector<ChapterFinding>& findings, const Book& book)
{
    QStringList out;
    for (const ChapterFinding& f : findings)
        out << findingKindName(f.kind) + u' ' + book.entries[size_t(f.entry)].name;
    return out;
}

// Covers small Chinese numerals, 两 for two, financial forms, digit-by-digit strings with 零 or 〇,
// Arabic, fullwidth and Roman numerals. Misplaced units and over-long digit strings must give no
// value.
TEST(ChapterNumbering, ReadsNumeralsInEveryCommonForm)
{
    const struct {
        const char* text;
        int value; // -1: not a numeral
    } cases[] = {
        {"一", 1},
        {"十", 10},
        {"十五", 15},
        {"二十", 20},
        {"二十三", 23},
        {"一百", 100},
        {"一百零一", 101},
        {"一百一十", 110},
        {"两百", 200},
        {"一千二百", 1200},
        {"三千零五十", 3050},
        {"一万", 10000},
        {"两万三千", 23000},
        {"一二零", 120},
        {"一〇〇", 100},
        {"一零一", 101},
        {"〇", 0},
        {"壹佰零贰", 102},
        {"12", 12},
        {"０１２", 12},
        {"XIV", 14},
        {"XC", 90},
        {"", -1},
        {"十百", -1},
        {"一二十", -1},
        {"甲", -1},
        {"123456789", -1},
    };
    for (const auto& c : cases) {
        // A case with value -1 must yield an empty optional; any other case must yield exactly its
        // value.
        const std::optional<int> v = parseNumeral(u(c.text));
        if (c.value < 0)
            EXPECT_FALSE(v.has_value()) << c.text;
        else
            EXPECT_EQ(v.value_or(-1), c.value) << c.text;
    }
    // A round trip through the generator above, across each place and its boundaries.
    for (int n : {1, 9, 10, 11, 19, 20, 99, 100, 101, 110, 999, 1000, 1001, 1500, 9999})
        EXPECT_EQ(parseNumeral(chinese(n)).value_or(-1), n) << qPrintable(chinese(n));
}

TEST(ChapterNumbering, ReadsTheHeadingNumberOfATitle)
{
    // Each case gives a title, its expected volume and chapter numbers, and the unit word that
    // readHeadingNumber reports. A -1 means that number must be absent.
    const struct {
        const char* title;
        int volume; // -1: none
        int chapter;
        const char* unit;
    } cases[] = {
        {"第三十八回  林潇湘魁夺菊花诗", -1, 38, "回"},
        {"第　一　回　　灵根育孕源流出", -1, 1, "回"},
        {"第 2 章 开始", -1, 2, "章"},
        {"第01回 隋主起兵代陈", -1, 1, "回"},
        {"第一卷 第三章 山雨欲来", 1, 3, "章"},
        {"第二部 风起 第十节", 2, 10, "节"},
        {"第一卷　　俞伯牙摔琴谢知音", 1, -1, "卷"},
        {"卷二", 2, -1, "卷"},
        {"卷之三 志怪", 3, -1, "卷"},
        {"CHAPTER IV. The Rabbit Sends in a Little Bill", -1, 4, "CHAPTER"},
        {"Chapter 12", -1, 12, "CHAPTER"},
        {"第一章 第二次相遇", -1, 1, "章"},
        {"楔子", -1, -1, ""},
        {"话说第二天一早", -1, -1, ""},
        {"Chapterhouse", -1, -1, ""},
    };
    for (const auto& c : cases) {
        // The unit is the word after the number when one is found, and empty when the title has no
        // heading. Ordinals later in a title, such as 第二次, and words that only start with Chapter
        // count as no heading.
        const HeadingNumber h = readHeadingNumber(u(c.title));
        EXPECT_EQ(h.volume.value_or(-1), c.volume) << c.title;
        EXPECT_EQ(h.chapter.value_or(-1), c.chapter) << c.title;
        EXPECT_EQ(h.unit, u(c.unit)) << c.title;
    }
    // titleOfEntryName drops the numbered prefix up to the underscore and the .xml extension. A
    // name that is only the prefix gives an empty title, and a name without a prefix keeps its
    // whole stem.
    EXPECT_EQ(titleOfEntryName(u("0038_第三十八回 菊花诗.xml")), u("第三十八回 菊花诗"));
    EXPECT_EQ(titleOfEntryName(u("0012_第十二回 雪")), u("第十二回 雪"));
    EXPECT_EQ(titleOfEntryName(u("0012ab_第十三回 风.xml")), u("第十三回 风"));
    EXPECT_EQ(titleOfEntryName(u("0001.xml")), QString());
    EXPECT_EQ(titleOfEntryName(u("00001.xml")), QString());
    EXPECT_EQ(titleOfEntryName(u("随笔.xml")), u("随笔"));
}

TEST(ChapterCheck, CleanBooksInManyStylesHaveNoFinding)
{
    // Builds the title 第, then the numeral, then the unit, then a placeholder name, as a numbered
    // heading looks in the book.
    const auto title = [](const QString& n, const char* unit) {
        return u("第") + n + u(unit) + u(" 某某");
    };
    // Each book carries a label, so a failure names the numbering style that drew the finding.
    std::vector<std::pair<const char*, Book>> books;
    books.push_back(
        {"chinese 章", Book().chapters(1, 150, [&](int n) { return title(chinese(n), "章"); })});
    // A prologue with no number comes before a count that starts at zero.
    books.push_back({"arabic 回 from 0", Book().add(u("楔子")).chapters(0, 120, [&](int n) {
                         return title(QString::number(n), "回");
                     })});
    books.push_back({"zero padded", Book().chapters(1, 120, [&](int n) {
                         return title(QStringLiteral("%1").arg(n, 3, 10, QChar(u'0')), "回");
                     })});
    books.push_back(
        {"full width", Book().chapters(1, 110, [&](int n) { return title(fullWidth(n), "章"); })});
    books.push_back({"digit by digit", Book().chapters(1, 120, [&](int n) {
                         return title(n >= 100 ? digitByDigit(n) : chinese(n), "回");
                     })});
    // The chapter numbers restart at one in each volume, and the volume number sits in the same
    // title.
    books.push_back({"volumes in titles", [&] {
                         Book b;
                         for (int v = 1; v <= 3; ++v)
                             b.chapters(1, 40, [&](int n) {
                                 return u("第") + chinese(v) + u("卷 第") + chinese(n) + u("章");
                             });
                         return b;
                     }()});
    // Each 3000-byte volume page comes before its run of chapters, which again counts from one.
    books.push_back({"volume pages", [&] {
                         Book b;
                         for (int v = 1; v <= 3; ++v) {
                             b.add(u("第") + chinese(v) + u("卷 风云"), 3000);
                             b.chapters(1, 40, [&](int n) { return title(chinese(n), "章"); });
                         }
                         return b;
                     }()});
    // The count restarts at one three times with nothing marking the volumes. This must still be
    // read as clean.
    books.push_back({"restarts without volume names", [&] {
                         Book b;
                         for (int v = 1; v <= 3; ++v)
                             b.chapters(1, 40,
                                        [&](int n) { return title(QString::number(n), "章"); });
                         return b;
                     }()});
    books.push_back(
        {"volumes only", Book().chapters(1, 100, [&](int n) { return u("卷") + chinese(n); })});
    books.push_back({"english", Book().chapters(1, 100, [&](int n) {
                         return QStringLiteral("CHAPTER %1. Title").arg(roman(n));
                     })});
    books.push_back({"parts of one chapter", [&] {
                         Book b;
                         for (int n = 1; n <= 100; ++n) {
                             b.add(title(chinese(n), "章") + u("（上）"));
                             b.add(title(chinese(n), "章") + u("（下）"));
                         }
                         return b;
                     }()});
    books.push_back({"days are this book's chapters",
                     Book().chapters(1, 100, [&](int n) { return title(chinese(n), "天"); })});
    books.push_back({"话 are this book's chapters", Book().chapters(1, 100, [&](int n) {
                         return title(QString::number(n), "话");
                     })});
    books.push_back({"a side story with an ordinal inside", [&] {
                         Book b;
                         b.chapters(1, 60, [&](int n) { return title(chinese(n), "章"); });
                         b.add(u("番外 第一次见面"), 30000);
                         return b;
                     }()});
    // The titles are plain numbers with a leading zero, such as "01", so entry names like
    // "0001_01.xml" carry no heading. The first name is then replaced with one that has no prefix
    // at all. Sizes here spread from 40000 to 69999.
    books.push_back({"no numbers", [] {
                         Book b;
                         for (int n = 1; n <= 100; ++n)
                             b.add(QStringLiteral("0%1").arg(n), 40000 + (n * 7919) % 30000);
                         b.entries.front().name = u("序.xml");
                         return b;
                     }()});
    books.push_back(
        {"extras around", Book()
                              .add(u("序言"), 8000)
                              .chapters(1, 100, [&](int n) { return title(chinese(n), "章"); })
                              .add(u("后记"), 9000)
                              .add(u("番外 春"), 30000)});
    // Every book, whatever its style, must give an empty finding list.
    for (const auto& [name, book] : books)
        EXPECT_EQ(describe(checkChapters(book.entries), book), QStringList()) << name;
}

TEST(ChapterCheck, FindsEachPlantedFault)
{
    // 第, then the Chinese numeral, then 章 and a placeholder name. Used both as a title generator
    // for chapters() and for single add() calls.
    const auto zhang = [](int n) {
        return u("第") + chinese(n) + u("章 某某");
    };
    // Each case builds a fresh book with one planted fault. expected lists the findings in the
    // order checkChapters reports them.
    const struct {
        const char* name;
        std::function<Book()> make;
        QStringList expected;
    } cases[] = {
        {"gap",
         [&] { return Book().chapters(1, 22, zhang).chapters(24, 60, zhang); },
         {u("gap 0023_第二十四章 某某.xml")}},
        {"missing heading swallows a chapter",
         [&] {
             // Chapter 30 is twice the usual size and chapter 31 is missing. The expected result
             // flags 30 as oversized, and the gap lands on the entry after the missing number.
             return Book().chapters(1, 29, zhang).add(zhang(30), 100000).chapters(32, 60, zhang);
         },
         {u("oversized 0030_第三十章 某某.xml"), u("gap 0031_第三十二章 某某.xml")}},
        {"false heading repeats",
         [&] {
             // The extra entry repeats 38 with no space after 章 and trailing punctuation. Entry
             // 0039 is flagged as a heading finding, not a repeat.
             return Book()
                 .chapters(1, 38, zhang)
                 .add(u("第三十八章说到这里——"), 30000)
                 .chapters(39, 60, zhang);
         },
         {u("heading 0039_第三十八章说到这里——.xml")}},
        {"an earlier title quoted word for word",
         [&] {
             return Book()
                 .chapters(1, 38, zhang)
                 .add(u("第三十八章某某"), 30000)
                 .chapters(39, 60, zhang);
         },
         {u("heading 0039_第三十八章某某.xml")}},
        {"an ordinal of something else",
         [&] {
             // 第二 followed by a measure word other than a chapter unit, and ending in a word that
             // contains 回.
             return Book()
                 .chapters(1, 20, zhang)
                 .add(u("第二只牌名是“泣颜回”"), 3000)
                 .chapters(21, 60, zhang);
         },
         {u("heading 0021_第二只牌名是“泣颜回”.xml")}},
        {"the keyword without a number",
         [&] {
             return Book()
                 .chapters(1, 20, zhang)
                 .add(u("居外第外臣岂容于与官妃往还此皆大亵国体之事"), 3000)
                 .chapters(21, 60, zhang);
         },
         {u("heading 0021_居外第外臣岂容于与官妃往还此皆大亵国体之事.xml")}},
        {"another book's unit",
         [&] {
             return Book()
                 .chapters(1, 20, [](int n) { return u("第") + chinese(n) + u("回 某某"); })
                 .add(u("第三章 他说"), 3000)
                 .chapters(21, 60, [](int n) { return u("第") + chinese(n) + u("回 某某"); });
         },
         {u("heading 0021_第三章 他说.xml")}},
        {"real duplicate",
         [&] { return Book().chapters(1, 30, zhang).chapters(30, 60, zhang); },
         {u("repeat 0031_第三十章 某某.xml")}},
        {"earlier number again",
         [&] { return Book().chapters(1, 10, zhang).add(zhang(5)).chapters(11, 60, zhang); },
         {u("repeat 0011_第五章 某某.xml")}},
        {"stray number",
         [&] { return Book().chapters(1, 10, zhang).add(zhang(300)).chapters(11, 60, zhang); },
         {u("order 0011_第三百章 某某.xml")}},
        {"swapped",
         [&] {
             // 12 comes before 11. Only the entry that breaks the rising order, the 11 at 0012, is
             // reported.
             return Book()
                 .chapters(1, 10, zhang)
                 .add(zhang(12))
                 .add(zhang(11))
                 .chapters(13, 60, zhang);
         },
         {u("order 0012_第十一章 某某.xml")}},
        {"contents cut into pages",
         [&] {
             // Six pages hold chapters 1 to 6, with the first at 9000 bytes and the rest at 400.
             // Then the real chapters 1 to 60 follow. One contents finding names the first page.
             Book b;
             for (int n = 1; n <= 6; ++n)
                 b.add(zhang(n), n == 1 ? 9000 : 400);
             return b.chapters(1, 60, zhang);
         },
         {u("contents 0001_第一章 某某.xml")}},
        {"a huge chapter without numbers",
         [] {
             // With no numbers to follow, the one 220000-byte entry among 50000-byte ones is the
             // only finding.
             Book b;
             for (int n = 1; n <= 60; ++n)
                 b.add(QStringLiteral("%1").arg(n, 4, 10, QChar(u'0')), n == 40 ? 220000 : 50000);
             return b;
         },
         {u("oversized 0040_0040.xml")}},
    };
    for (const auto& c : cases) {
        const Book book = c.make();
        EXPECT_EQ(describe(checkChapters(book.entries), book), c.expected) << c.name;
    }
}

TEST(ChapterCheck, FindingsOfferTheFixThatMendsThem)
{
    const auto zhang = [](int n) {
        return u("第") + chinese(n) + u("章 某某");
    };
    Book contents;
    // Entries 0 to 3 are 500-byte contents pages, and entry 4 is the real 第一章.
    for (int n = 1; n <= 4; ++n)
        contents.add(zhang(n), 500);
    contents.chapters(1, 40, zhang);
    const auto found = checkChapters(contents.entries);
    ASSERT_EQ(found.size(), 1u);
    // MergeIntoPrevious with first and last as entry indices, so entries 1 to 4 join entry 0.
    EXPECT_EQ(found[0].fix, ChapterFix::MergeIntoPrevious);
    // The three contents pages and the real first chapter join the first page.
    EXPECT_EQ(found[0].first, 1);
    EXPECT_EQ(found[0].last, 4);
    EXPECT_TRUE(found[0].explanation.contains(u("第一章"))) << qPrintable(found[0].explanation);

    const Book swallowed =
        Book().chapters(1, 9, zhang).add(zhang(10), 150000).chapters(12, 40, zhang);
    // Every finding here, the oversized one and the gap, must point its Split at entry 9. Its
    // explanation must name the missing chapter with Arabic digits.
    for (const ChapterFinding& f : checkChapters(swallowed.entries)) {
        EXPECT_EQ(f.fix, ChapterFix::Split);
        EXPECT_EQ(f.first, 9); // the chapter that holds the missing one
        EXPECT_TRUE(f.explanation.contains(u("第11章"))) << qPrintable(f.explanation);
    }
}

// A book's chapters as pages of paragraphs, for the checks that read them.
struct Texts {
    // Keyed by entry index. Each entry holds the list of page texts for that chapter, or for the
    // parts of a split chapter.
    std::map<int, std::vector<ChapterPageText>> pages;
    ChapterTextReader reader()
    {
        // Entries without stored pages read as an empty list. The lambda captures this, so the
        // Texts must outlive every call through the reader.
        return [this](int entry) {
            const auto it = pages.find(entry);
            return it == pages.end() ? std::vector<ChapterPageText>{} : it->second;
        };
    }
};

// The first string is the heading. Each later line starts with the line feed that ends the
// paragraph before it, as paragraphs read back from a page.
QStringList paragraphs(const QString& heading, std::initializer_list<const char*> lines)
{
    QStringList out{heading};
    for (const char* line : lines)
        out << u'\n' + u(line);
    return out;
}

TEST(ChapterCheck, FindsTheMissedHeadingInsideTheChapterBefore)
{
    const auto zhang = [](int n) {
        // Unlike the earlier tests, the headings here use Arabic numbers, such as 第12章.
        return QStringLiteral("第%1章 某某").arg(n);
    };
    // Chapters 1 to 11 are entries 0 to 11 minus one, so chapter 12 is entry 11 at 150000 bytes.
    // Chapter 13 is missing, and 14 follows at entry 12.
    const Book book = Book().chapters(1, 11, zhang).add(zhang(12), 150000).chapters(14, 40, zhang);
    const int swallowing = 11; // entry of 第12章
    const struct {
        const char* name;
        std::vector<ChapterPageText> pages;
        // part is the name of the split chapter's part file that holds the line, and empty for a
        // single page. paragraph counts from the heading as 0, and -1 means no line should be
        // found.
        QString part; // empty: no exact place
        int paragraph;
        const char* line;
    } cases[] = {
        {"a quote before the heading",
         {{QString(),
           paragraphs(zhang(12), {"　　正文。", "\"第13章 \"我今异物，父母觌面", "正文"})}},
         QString(),
         2,
         "\"第13章 \"我今异物，父母觌面"},
        {"a bracket and indentation, in the second part of a split chapter",
         {{u("0012_第12章 某某_0001.xml"), paragraphs(zhang(12), {"正文"})},
          {u("0012_第12章 某某_0002.xml"),
           paragraphs(u("正文"), {"正文", "　　【第十三章】 风起"})}},
         u("0012_第12章 某某_0002.xml"),
         2,
         "【第十三章】 风起"},
        {"only mentioned inside a sentence",
         {{QString(), paragraphs(zhang(12), {"他翻到第13章，看了很久", "正文"})}},
         QString(),
         -1,
         ""},
        {"another unit's number",
         {{QString(), paragraphs(zhang(12), {"第13回 风起", "正文"})}},
         QString(),
         -1,
         ""},
    };
    for (const auto& c : cases) {
        Texts texts;
        // Only the swallowing chapter has text to read; every other entry reads as empty.
        texts.pages[swallowing] = c.pages;
        const auto found = checkChapters(book.entries, texts.reader());
        ASSERT_FALSE(found.empty()) << c.name;
        // When no line passes as the missing heading, the result falls back to the two findings
        // the size and numbering show, and offers a plain Split.
        if (c.paragraph < 0) {
            EXPECT_EQ(describe(found, book), (QStringList{u("oversized 0012_第12章 某某.xml"),
                                                          u("gap 0013_第14章 某某.xml")}))
                << c.name;
            EXPECT_EQ(found.back().fix, ChapterFix::Split) << c.name;
            continue;
        }
        // One finding, naming the line and where it lies.
        ASSERT_EQ(describe(found, book), QStringList{u("gap 0013_第14章 某某.xml")}) << c.name;
        const ChapterFinding& f = found[0];
        EXPECT_EQ(f.fix, ChapterFix::SplitAtLine) << c.name;
        EXPECT_EQ(f.first, swallowing) << c.name;
        EXPECT_EQ(f.part, c.part) << c.name;
        EXPECT_EQ(f.paragraph, c.paragraph) << c.name;
        EXPECT_EQ(f.line, u(c.line)) << c.name;
        // The explanation must quote at least the first ten characters of the line it found.
        EXPECT_TRUE(f.explanation.contains(u(c.line).left(10))) << qPrintable(f.explanation);
    }
}

TEST(ChapterCheck, ListsABooksChaptersFromTheDisk)
{
    test::LibraryFolder lib;
    // Paths ending in a slash appear to make folders, and paths without content appear to make
    // empty files.
    lib.add(u("书/0001_第一章.xml"), QByteArray(100, 'x'));
    lib.add(u("书/0002_第二章/0002_第二章_0001.xml"), QByteArray(300, 'x'));
    lib.add(u("书/0002_第二章/0002_第二章_0002.xml"), QByteArray(200, 'x'));
    lib.add(u("书/0003_第三章.XML"), QByteArray(50, 'x'));
    lib.add(u("书/notes.txt"));
    lib.add(u("书/空/"));
    lib.add(u("分类/某书/0001_第一章.xml"));
    // A chapter stored as a folder counts as one entry under the folder's name, with its parts'
    // sizes summed: 300 + 200 = 500. The .XML name in capitals still counts as a chapter, while
    // notes.txt and the empty folder do not.
    const auto chapters = listBookChapters(lib.root() + u("/书"));
    ASSERT_TRUE(chapters.has_value());
    ASSERT_EQ(chapters->size(), 3u);
    EXPECT_EQ((*chapters)[0].name, u("0001_第一章.xml"));
    EXPECT_EQ((*chapters)[1].name, u("0002_第二章"));
    EXPECT_EQ((*chapters)[1].size, 500);
    EXPECT_EQ((*chapters)[2].size, 50);

    // A folder that holds a book folder, a path that does not exist, and a folder with no chapters
    // all give no list.
    EXPECT_FALSE(listBookChapters(lib.root() + u("/分类")).has_value());
    EXPECT_FALSE(listBookChapters(lib.root() + u("/没有")).has_value());
    EXPECT_FALSE(listBookChapters(lib.root() + u("/书/空")).has_value());
}

} // namespace
