/*
 * Tests the chapter splitter piece by piece and as a whole: the heading-line test around one
 * keyword occurrence, the line helpers, how a heading keyword is chosen, splitIntoChapters under
 * each cut strategy, and the bounded cuts of nextPartEnd. The helpers build Chinese body text that
 * never reads as a heading, and they collect titles or rejoin chapter texts. Most split tests can
 * then check that the chapters put back together equal the input, so no unit is lost or doubled.
 * The strategy tests rely on an empty user keyword letting the splitter move on to the next
 * strategy, down to fixed-size parts.
 */
#include "library/ChapterSplitter.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// The literals in this file are UTF-8, so every Chinese string goes through here to become a
// QString.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// A paragraph of body text: no keyword, no LF, no forbidden mark but the
// fullwidth comma, so it is never a heading line.
QString body(int units)
{
    QString s;
    // Appends whole sentences until the text is long enough, then truncates to exactly units and
    // adds an LF. For example, body(50) builds four 14-unit sentences (56 units), cuts them to 50,
    // and returns 51 units.
    while (s.size() < units)
        s += u("他走进了院子，看见一棵老树。");
    s.truncate(units);
    return s + u'\n';
}

// Titles in chapter order, so that a whole split can be compared with one QStringList.
QStringList titles(const ChapterSplit& split)
{
    QStringList out;
    for (const auto& ch : split.chapters)
        out << ch.title;
    return out;
}

// Concatenates the chapter texts; the result equals the input only if every unit lands in exactly
// one chapter.
QString joined(const ChapterSplit& split)
{
    QString out;
    for (const auto& ch : split.chapters)
        out += ch.text;
    return out;
}

TEST(HeadingLine, DecidesFromTheLineAroundTheOccurrence)
{
    // Each case gives the text before the line, the line holding the occurrence, whether it is a
    // heading, and what headingLineAt returns. An ASCII ":" or "?" at the end is dropped from the
    // title and still passes. A fullwidth colon or comma, an inner ASCII "?", or ASCII quotes rule
    // the line out, while curly quotes do not. Surrounding spaces and asterisks and a CR are
    // trimmed. Lines that are not headings still get their trimmed line back.
    const struct {
        const char* before;
        const char* line;
        bool heading;
        const char* title;
    } cases[] = {
        {"序言\n", "第一章 开始\n", true, "第一章 开始"},
        {"序言\n", "第一章，开始\n", false, "第一章，开始"},
        {"序言\n", "第一章 开始:\n", true, "第一章 开始"},
        {"序言\n", "第一章 开始：\n", false, "第一章 开始："},
        {"序言\n", "第一章 开始？\r\n", true, "第一章 开始"},
        {"序言\n", "第一章 开?始\n", false, "第一章 开?始"},
        {"序言\n", "  *第一章*  \n", true, "第一章"},
        {"", "第一章 开始\n", true, "第一章 开始"}, // measured from the text start
        {"序言\n", "第一章 “开始”\n", true, "第一章 “开始”"},
        {"序言\n", "第一章 \"开始\"\n", false, "第一章 \"开始\""},
    };
    for (const auto& c : cases) {
        // Every "before" text is free of 第, so p is always the occurrence in the line under test,
        // and body(50) keeps text after that line.
        const QString text = u(c.before) + u(c.line) + body(50);
        const qsizetype p = text.indexOf(u("第"));
        EXPECT_EQ(isHeadingAt(text, p), c.heading) << c.line;
        EXPECT_EQ(headingLineAt(text, p), u(c.title)) << c.line;
    }
}

TEST(HeadingLine, NeedsBothLineEndsWithin100Units)
{
    // 120 units lie between the previous LF and 第, so the line start is out of reach.
    const QString farStart = body(300) + QString(120, u'x') + u("第一章\n") + body(50);
    EXPECT_FALSE(isHeadingAt(farStart, farStart.indexOf(u("第"))));
    // Here the line start is close but the closing LF is 120 units away.
    const QString farEnd = body(300) + u("第一章") + QString(120, u'x') + QChar(u'\n');
    EXPECT_FALSE(isHeadingAt(farEnd, farEnd.indexOf(u("第"))));
    const QString noLf = u("第一章 开始");
    EXPECT_FALSE(isHeadingAt(noLf, 0));
    // An occurrence 101 units into a text without LF before it: no line start.
    const QString lateStart = QString(101, u'x') + u("第一章\n");
    // With no LF before it, the text start counts as the line start only within 100 units:
    // position 0 passes in the case list above, position 101 fails.
    EXPECT_FALSE(isHeadingAt(lateStart, 101));
    // A negative position is never a heading.
    EXPECT_FALSE(isHeadingAt(lateStart, -1));
    // Only blank-set units: not a heading.
    const QString blank = u("序\n—— ——\n");
    EXPECT_FALSE(isHeadingAt(blank, blank.indexOf(u("—"))));
}

TEST(HeadingLine, LineHelpers)
{
    const QString text = u("ab\ncd\nef");
    // lineStartAt returns the index just after the nearest LF before the position, or 0. Position
    // 3, right after the first LF, is its own line start.
    EXPECT_EQ(lineStartAt(text, 0), 0);
    EXPECT_EQ(lineStartAt(text, 4), 3);
    EXPECT_EQ(lineStartAt(text, 3), 3);
    EXPECT_EQ(nextLineStart(text, 0), 3);
    // An LF at the position itself counts, so position 2 (the LF) gives 3. With no LF ahead, as
    // from 6 or -1, the text size (8) comes back.
    EXPECT_EQ(nextLineStart(text, 2), 3);
    EXPECT_EQ(nextLineStart(text, 6), text.size());
    EXPECT_EQ(nextLineStart(text, -1), text.size());
}

TEST(HeadingKeyword, ProbesLookBeyondTheirStart)
{
    // "第二章" within the first 1000 units is not probed.
    const QString early = u("第一章 甲\n") + body(300) + u("第二章 乙\n") + body(2000);
    // The first heading sits at 0 and the second at 307, both inside the first 1000 units, so no
    // probe succeeds and the user keyword comes back.
    EXPECT_EQ(chooseHeadingKeyword(early, u("回")), u("回"));
    const QString late = u("第一章 甲\n") + body(1200) + u("第二章 乙\n") + body(200);
    // Now 第二章 sits at 1207, past the first 1000 units, and it is a heading line, so the 第 probe
    // wins.
    EXPECT_EQ(chooseHeadingKeyword(late, u("回")), u("第"));
    // A probe occurrence that is no heading ends that probe: only the first
    // occurrence is looked at.
    const QString notHeading = body(1200) + u("第二章，说过\n") + u("第二章 乙\n") + body(200);
    // With no probe passing and an empty user keyword, the result is empty.
    EXPECT_EQ(chooseHeadingKeyword(notHeading, QString()), QString());
    const QString volume = body(5200) + u("卷二\n") + body(200);
    // The 卷 probe starts further in: an occurrence at 3001 is not looked at, while one at 5201
    // passes.
    EXPECT_EQ(chooseHeadingKeyword(volume, QString()), u("卷"));
    const QString volumeEarly = body(3000) + u("卷二\n") + body(3000);
    EXPECT_EQ(chooseHeadingKeyword(volumeEarly, QString()), QString());
    const QString english = u("CHAPTER I. Start\n") + body(100);
    // The CHAPTER probe is taken at offset 0, ahead of the user keyword, even though only 100
    // units follow.
    EXPECT_EQ(chooseHeadingKeyword(english, u("第")), u("CHAPTER"));
    const QString juanzhi = body(1200) + u("卷之三 某事\n") + body(100);
    // 卷之 at 1201 is found where 卷 alone would be too early, and the two-unit keyword is returned.
    EXPECT_EQ(chooseHeadingKeyword(juanzhi, QString()), u("卷之"));
}

TEST(KeywordStrategy, TableOfContentsEndsInChapterOne)
{
    // The TOC's last line is followed by a blank line and then body text, not by another heading.
    const QString toc = u("目录\n第一章 起\n第二章 承\n第三章 转\n\n");
    const QString text = u("书名\n") + toc + body(1200) + u("第一章 起\n") + body(800) +
                         u("第二章 承\n") + body(800) + u("第三章 转\n") + body(800);
    const ChapterSplit split = splitIntoChapters(text, QString());
    ASSERT_EQ(split.strategy, CutStrategy::Keyword);
    // The last TOC line is followed by no heading within 40 units: it starts
    // chapter 2 and runs up to the body's first heading.
    EXPECT_EQ(titles(split), QStringList({u("第一章 起"), u("第三章 转"), u("第一章 起"),
                                          u("第二章 承"), u("第三章 转")}));
    // Chapter 1 starts at the text start, so the book title and the start of the TOC belong to it.
    EXPECT_TRUE(split.chapters[0].text.startsWith(u("书名\n目录\n第一章 起\n第二章 承\n")));
    EXPECT_TRUE(split.chapters[1].text.startsWith(u("第三章 转\n\n")));
    EXPECT_EQ(joined(split), text);
}

TEST(KeywordStrategy, HeadingsWithinTheFirstGapJoinChapterOne)
{
    // The first three headings are only 61 units apart, and the fourth comes 1201 units after the
    // third.
    const QString text = body(200) + u("第一章 甲\n") + body(60) + u("第二章 乙\n") + body(60) +
                         u("第三章 丙\n") + body(1200) + u("第四章 丁\n") + body(300);
    const ChapterSplit split = splitIntoChapters(text, u("第"));
    ASSERT_EQ(split.strategy, CutStrategy::Keyword);
    // Only 第一章 and 第四章 start chapters, so headings close behind the first one stay inside chapter
    // 1.
    EXPECT_EQ(titles(split), QStringList({u("第一章 甲"), u("第四章 丁")}));
    EXPECT_EQ(joined(split), text);
}

TEST(KeywordStrategy, UserKeywordWhenNoProbePasses)
{
    // 篇 is not one of the probed keywords, so the cuts here come from the user keyword alone.
    const QString text = u("甲篇 开端\n") + body(800) + u("乙篇 继续\n") + body(800);
    EXPECT_EQ(titles(splitIntoChapters(text, u("篇"))),
              QStringList({u("甲篇 开端"), u("乙篇 继续")}));
    // An empty user keyword finds nothing, and the next strategy runs.
    EXPECT_EQ(splitIntoChapters(text, QString()).strategy, CutStrategy::FixedSize);
    // Once chosen, any heading line holding the keyword starts a chapter.
    const QString loose = u("第一回 甲\n") + body(1200) + u("第二回 乙\n") + body(300) +
                          u("说到第三次\n") + body(300);
    EXPECT_EQ(titles(splitIntoChapters(loose, QString())),
              QStringList({u("第一回 甲"), u("第二回 乙"), u("说到第三次")}));
}

TEST(NumberedStrategy, CutsAtNumberLinesAndKeepsThePrefaceInChapterOne)
{
    // No keyword and no digits appear before the first number line, so the Numbered strategy is
    // the one that applies.
    const QString preface = u("书名\n前言，无数字\n");
    const QString text =
        preface + u("1\n") + body(300) + u("2\n") + body(300) + u("3\n") + body(300);
    const ChapterSplit split = splitIntoChapters(text, QString());
    ASSERT_EQ(split.strategy, CutStrategy::Numbered);
    ASSERT_EQ(split.chapters.size(), 3);
    EXPECT_TRUE(split.chapters[0].text.startsWith(preface + u("1\n")));
    EXPECT_TRUE(split.chapters[1].text.startsWith(u("2\n")));
    EXPECT_TRUE(split.chapters[2].text.startsWith(u("3\n")));
    EXPECT_EQ(joined(split), text);
    // Numbered cuts give their chapters no title.
    EXPECT_TRUE(split.chapters[0].title.isEmpty());
}

// Each chapter is a numeral line followed by 250 units of text, so consecutive numerals are about
// 258 units apart.
QString romanBook(int chapters)
{
    QString text = u("Preface without numerals.\n");
    for (int n = 1; n <= chapters; ++n)
        text += romanNumeral(n) + u(" Part\n") + QString(250, u'a') + QChar(u'\n');
    return text;
}

TEST(RomanStrategy, CutsAtNumeralsFromTheTextStart)
{
    const QString text = romanBook(5);
    const ChapterSplit split = splitIntoChapters(text, QString());
    ASSERT_EQ(split.strategy, CutStrategy::Roman);
    ASSERT_EQ(split.chapters.size(), 5);
    // The preface has no numeral, yet it opens chapter 1 rather than being left out.
    EXPECT_TRUE(split.chapters[0].text.startsWith(u("Preface")));
    EXPECT_TRUE(split.chapters[1].text.startsWith(u("II Part")));
    EXPECT_TRUE(split.chapters[4].text.startsWith(u("V Part")));
    EXPECT_EQ(joined(split), text);
}

TEST(RomanStrategy, NeedsAGapAfterTheFirstNumeral)
{
    // Only 100 units separate the first numeral line from the second, which is too short a gap.
    // The Numbered strategy finds nothing either, so fixed-size parts are used.
    const QString text = u("I Part\n") + QString(100, u'a') + u("\nII Part\n") + QString(400, u'a');
    EXPECT_EQ(splitIntoChapters(text, QString()).strategy, CutStrategy::FixedSize);
}

TEST(RomanStrategy, Numerals)
{
    // Subtractive pairs (IV, XC, CD, CM) are produced as such. Only 1 to 999 get a numeral: 1000
    // yields an empty string and 1001 the same as 1.
    EXPECT_EQ(romanNumeral(1), u("I"));
    EXPECT_EQ(romanNumeral(4), u("IV"));
    EXPECT_EQ(romanNumeral(90), u("XC"));
    EXPECT_EQ(romanNumeral(94), u("XCIV"));
    EXPECT_EQ(romanNumeral(444), u("CDXLIV"));
    EXPECT_EQ(romanNumeral(999), u("CMXCIX"));
    EXPECT_EQ(romanNumeral(1000), QString());
    EXPECT_EQ(romanNumeral(1001), u("I"));
}

TEST(FixedSizeStrategy, CutsAtTheFirstLfAfter9000Units)
{
    // LF exactly 9000 units after the start of the first part.
    const QString first = QString(9000, u'a');
    const QString second = QString(9500, u'b');
    const QString rest = u("cc\ndd");
    // The first cut falls on the LF at 9000, and that LF belongs to neither part: chapters[0] is
    // exactly the 9000 a's.
    const QString text = first + QChar(u'\n') + second + QChar(u'\n') + rest;
    const ChapterSplit split = splitIntoChapters(text, QString());
    ASSERT_EQ(split.strategy, CutStrategy::FixedSize);
    ASSERT_EQ(split.chapters.size(), 2);
    EXPECT_EQ(split.chapters[0].text, first);
    // The rest joins the last part with its line break kept.
    EXPECT_EQ(split.chapters[1].text, second + QChar(u'\n') + rest);
}

TEST(FixedSizeStrategy, ShortAndEmptyTexts)
{
    for (const QString& text :
         {QString(), u("x"), QString(8999, u'a') + QChar(u'\n'), QString(20000, u'a')}) {
        const ChapterSplit split = splitIntoChapters(text, QString());
        ASSERT_EQ(split.chapters.size(), 1);
        EXPECT_EQ(split.chapters[0].text, text);
    }
    // Here the LF at 9000 would be a cut point but nothing follows it, so it stays in the single
    // part.
    const QString endsWithLf = QString(9000, u'a') + QChar(u'\n');
    const ChapterSplit split = splitIntoChapters(endsWithLf, QString());
    ASSERT_EQ(split.chapters.size(), 1);
    EXPECT_EQ(split.chapters[0].text, endsWithLf); // nothing of the text is dropped
}

TEST(FixedSizeStrategy, LinesLongerThanAPageAreCutWithinThem)
{
    // No line break at all: parts of 20000 units and the rest.
    const QString flat = QString(50000, u'a');
    ChapterSplit split = splitIntoChapters(flat, QString());
    ASSERT_EQ(split.chapters.size(), 3);
    EXPECT_EQ(split.chapters[0].text.size(), heading::MaxPartSize);
    EXPECT_EQ(split.chapters[1].text.size(), heading::MaxPartSize);
    EXPECT_EQ(joined(split), flat); // a cut inside a line drops nothing

    // A line break beyond the limit does not stretch the part.
    const QString late = QString(30000, u'a') + QChar(u'\n') + QString(30000, u'b');
    split = splitIntoChapters(late, QString());
    EXPECT_EQ(split.chapters[0].text.size(), heading::MaxPartSize);
    EXPECT_EQ(split.chapters[1].text.size(), 10000); // up to the line break, as ever
    EXPECT_EQ(joined(split), QString(late).remove(30000, 1));
}

TEST(PartEnds, LineBreakOrBoundedCut)
{
    // A character beyond the basic plane, two UTF-16 units long.
    const QString pair = QString::fromUcs4(U"\U0001F600");
    const struct {
        const char* what;
        QString text;
        qsizetype end;
        qsizetype next;
    } cases[] = {
        {"line break after the size", QString(120, u'a') + u'\n' + QString(5, u'b'), 120, 121},
        {"line break right at the limit", QString(200, u'a') + u'\n' + QString(300, u'b'), 200,
         201},
        {"line break past the limit", QString(201, u'a') + u'\n' + QString(300, u'b'), 200, 200},
        {"no line break, rest fits", QString(200, u'a'), -1, -1},
        {"no line break, rest too long", QString(201, u'a'), 200, 200},
        {"a surrogate pair at the limit stays whole", QString(199, u'a') + pair + QString(9, u'b'),
         199, 199},
        {"a line break before the size does not count", u("ab\n") + QString(300, u'a'), 200, 200},
    };
    for (const auto& c : cases) {
        // As the cases show, 100 and 200 act as the least and most units of a part. An LF between
        // them ends the part, with next just past the LF. Otherwise a longer rest is cut at 200
        // with next equal to end, so nothing is dropped, and a rest that fits gives -1 for both.
        // The pair at 199 and 200 moves the cut back to 199.
        const PartEnd cut = nextPartEnd(c.text, 0, 100, 200);
        EXPECT_EQ(cut.end, c.end) << c.what;
        EXPECT_EQ(cut.next, c.next) << c.what;
    }
}

} // namespace
