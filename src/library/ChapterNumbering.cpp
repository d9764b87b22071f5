/*
 * Turns the numerals of chapter headings into integers and reads volume and chapter numbers out of
 * titles and page names. parseNumeral picks one parser by the first character: Arabic digits,
 * uppercase Roman letters, or Chinese with or without unit characters. numeralAt gathers the
 * numeral characters after a position, and ordinalAt, bareVolumeAt and englishChapterAt each test
 * one heading form at one index. readHeadingNumber tries those forms at each index of a title,
 * while leadingOrdinal and hasOrdinal reuse numeralAt and parseNumeral for narrower questions.
 */
#include "library/ChapterNumbering.h"

#include <array>

namespace lumora {

namespace {

constexpr int MaxValue = 99'999'999;

int chineseDigit(QChar c)
{
    switch (c.unicode()) {
    case u'零':
    case u'〇':
        return 0;
    case u'一':
    case u'壹':
        return 1;
    case u'二':
    case u'贰':
    case u'两':
        return 2;
    case u'三':
    case u'叁':
        return 3;
    case u'四':
    case u'肆':
        return 4;
    case u'五':
    case u'伍':
        return 5;
    case u'六':
    case u'陆':
        return 6;
    case u'七':
    case u'柒':
        return 7;
    case u'八':
    case u'捌':
        return 8;
    case u'九':
    case u'玖':
        return 9;
    default:
        return -1;
    }
}

int chineseUnit(QChar c)
{
    switch (c.unicode()) {
    case u'十':
    case u'拾':
        return 10;
    case u'百':
    case u'佰':
        return 100;
    case u'千':
    case u'仟':
        return 1000;
    case u'万':
    case u'萬':
        return 10000;
    default:
        return 0;
    }
}

int arabicDigit(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'０' && c <= u'９')
        return c.unicode() - u'０';
    return -1;
}

int romanValue(QChar c)
{
    switch (c.unicode()) {
    case u'I':
        return 1;
    case u'V':
        return 5;
    case u'X':
        return 10;
    case u'L':
        return 50;
    case u'C':
        return 100;
    case u'D':
        return 500;
    case u'M':
        return 1000;
    default:
        return 0;
    }
}

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == QChar(0x3000);
}

// Every character a digit of `digit`, most significant first.
std::optional<int> parseDigits(QStringView text, int (*digit)(QChar))
{
    // qint64 and the check after each digit keep value * 10 from overflowing. Leading zeros are
    // fine: "002" gives 2. An empty text gives 0, which parseNumeral avoids by rejecting empty
    // input first.
    qint64 value = 0;
    for (QChar c : text) {
        const int d = digit(c);
        if (d < 0)
            return std::nullopt;
        value = value * 10 + d;
        if (value > MaxValue)
            return std::nullopt;
    }
    return int(value);
}

std::optional<int> parseArabic(QStringView text)
{
    return parseDigits(text, arabicDigit);
}

std::optional<int> parseRoman(QStringView text)
{
    // A letter worth less than the one after it is subtracted, else added: "XIV" gives 10 - 1 + 5
    // = 14. Letter order is not checked beyond that, so "IIII" reads as 4.
    int value = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int v = romanValue(text[i]);
        if (v == 0)
            return std::nullopt;
        const int next = i + 1 < text.size() ? romanValue(text[i + 1]) : 0;
        value += next > v ? -v : v;
    }
    return value > 0 ? std::optional<int>(value) : std::nullopt;
}

// 一二零, 一〇〇: every character a digit.
std::optional<int> parseDigitByDigit(QStringView text)
{
    return parseDigits(text, chineseDigit);
}

// 十五, 二十, 一百零一, 三千零五十, 两万三千: units in falling order within
// each part before and after 万; a unit without a digit before it counts once.
std::optional<int> parseWithUnits(QStringView text)
{
    // total holds the part before 万 times 10000, section the part after it, digit a digit still
    // waiting for its unit (-1 when none), and lastUnit makes units fall. Trace "两万三千": 2 before 万
    // sets total to 20000, then 三千 adds 3000 to section, giving 23000. Trace "一百零一": section
    // becomes 100, 零 clears digit, and the last 一 is added at the end, giving 101.
    qint64 total = 0;
    qint64 section = 0;
    int digit = -1;
    int lastUnit = 10000;
    bool seenTenThousand = false;
    for (QChar c : text) {
        if (const int d = chineseDigit(c); d >= 0) {
            if (d == 0) {
                digit = -1; // 零 only keeps a place
                continue;
            }
            if (digit >= 0)
                return std::nullopt; // two digits without a unit between
            digit = d;
            continue;
        }
        const int unit = chineseUnit(c);
        if (unit == 0)
            return std::nullopt;
        if (unit == 10000) {
            if (seenTenThousand)
                return std::nullopt;
            // A 万 with nothing before it gives 10000, since an empty section counts as one;
            // lastUnit is reset below so that 千 may follow 万.
            section += std::max(digit, 0);
            total = (section == 0 ? 1 : section) * 10000;
            section = 0;
            digit = -1;
            lastUnit = 10000;
            seenTenThousand = true;
            continue;
        }
        if (unit >= lastUnit)
            return std::nullopt; // 十百, 百百
        // "十五": 十 has no digit and adds 10, then 五 is left over and added as the ones place.
        section += qint64(digit < 0 ? 1 : digit) * unit;
        digit = -1;
        lastUnit = unit;
    }
    const qint64 value = total + section + std::max(digit, 0);
    if (value > MaxValue)
        return std::nullopt;
    return int(value);
}

bool hasUnit(QStringView text)
{
    for (QChar c : text) {
        if (chineseUnit(c) > 0)
            return true;
    }
    return false;
}

struct NumeralAt {
    qsizetype end = -1; // index after the numeral (and, in Chinese, the spaces after it)
    QString digits;     // the numeral without spaces
};

// The numeral starting at `from` after any spaces. Chinese headings allow
// spaces inside (第 二 章); an English numeral is one word.
NumeralAt numeralAt(QStringView title, qsizetype from, bool english)
{
    // In Chinese mode Arabic digits also count as numeral characters (第12回); mixed text such as
    // "1二" is gathered here and rejected later by parseNumeral. Trace "第 二 章" from index 1: the
    // space is skipped, 二 is kept, the following space is passed over, and 章 stops the loop,
    // giving digits "二" and end at 章.
    NumeralAt out;
    qsizetype i = from;
    while (i < title.size() && isSpace(title[i]))
        ++i;
    for (; i < title.size(); ++i) {
        const QChar c = title[i];
        const bool digit = arabicDigit(c) >= 0;
        if (english ? !(digit || romanValue(c) > 0)
                    : !(digit || chineseDigit(c) >= 0 || chineseUnit(c) > 0 || isSpace(c)))
            break;
        if (!isSpace(c))
            out.digits += c;
    }
    out.end = out.digits.isEmpty() ? -1 : i;
    return out;
}

bool isChapterUnit(QChar c)
{
    return c == u'章' || c == u'回' || c == u'节' || c == u'集' || c == u'篇';
}

bool isVolumeUnit(QChar c)
{
    return c == u'卷' || c == u'部';
}

struct Match {
    qsizetype end = -1;
    int value = 0;
    QChar unit;
    QString written;
};

// "第" + numeral + unit at i.
Match ordinalAt(QStringView title, qsizetype i)
{
    if (title[i] != u'第')
        return {};
    const NumeralAt n = numeralAt(title, i + 1, false);
    // The unit must stand right after the numeral and its spaces; a numeral that runs to the end
    // of the title is no ordinal.
    if (n.end < 0 || n.end >= title.size())
        return {};
    const QChar unit = title[n.end];
    if (!isChapterUnit(unit) && !isVolumeUnit(unit))
        return {};
    const std::optional<int> value = parseNumeral(n.digits);
    if (!value)
        return {};
    // Spaces are dropped from written: "第 二 章" gives "第二章".
    return {n.end + 1, *value, unit, u'第' + n.digits + unit};
}

// "卷一", "卷之三" at i.
Match bareVolumeAt(QStringView title, qsizetype i)
{
    if (title[i] != u'卷')
        return {};
    // 之 is optional and kept in written as the title writes it; no unit has to follow, so n.end
    // may be the end of the title.
    qsizetype from = i + 1;
    if (from < title.size() && title[from] == u'之')
        ++from;
    const NumeralAt n = numeralAt(title, from, false);
    if (n.end < 0)
        return {};
    const std::optional<int> value = parseNumeral(n.digits);
    if (!value)
        return {};
    return {n.end, *value, u'卷', title.sliced(i, from - i).toString() + n.digits};
}

// "CHAPTER XII", "Chapter 12" at i, the numeral ending the word.
Match englishChapterAt(QStringView title, qsizetype i)
{
    static const QString word = QStringLiteral("chapter");
    if (!title.sliced(i).startsWith(word, Qt::CaseInsensitive))
        return {};
    if (i > 0 && title[i - 1].isLetter())
        return {};
    const qsizetype after = i + word.size();
    if (after >= title.size() || !isSpace(title[after]))
        return {};
    const NumeralAt n = numeralAt(title, after, true);
    // A letter or digit right after the numeral rejects the match ("Chapter IVy"), while
    // punctuation passes ("Chapter 12.").
    if (n.end < 0 || (n.end < title.size() && title[n.end].isLetterOrNumber()))
        return {};
    const std::optional<int> value = parseNumeral(n.digits);
    if (!value)
        return {};
    return {n.end, *value, QChar(), title.sliced(i, word.size()).toString() + u' ' + n.digits};
}

} // namespace

std::optional<int> parseNumeral(QStringView text)
{
    // Empty text is rejected here because the digit parsers would read it as 0.
    if (text.isEmpty())
        return std::nullopt;
    if (arabicDigit(text[0]) >= 0)
        return parseArabic(text);
    if (romanValue(text[0]) > 0)
        return parseRoman(text);
    // Chinese without any unit character is read positionally ("一二零" gives 120); with any unit it
    // goes to parseWithUnits, which rejects two digits in a row.
    if (!hasUnit(text))
        return parseDigitByDigit(text);
    return parseWithUnits(text);
}

HeadingNumber readHeadingNumber(QStringView title)
{
    HeadingNumber out;
    qsizetype volumeEnd = -1;
    // Each index is tried in turn. The bare-volume and English forms are tried only before a
    // volume is found, and an English match returns at once with a chapter and no volume.
    for (qsizetype i = 0; i < title.size(); ++i) {
        // Once a volume is read, a chapter must follow it closely to belong
        // to the same heading (第一卷 第三章); later numbers are title text.
        if (volumeEnd >= 0 && i > volumeEnd + 12)
            break;
        Match m = ordinalAt(title, i);
        if (m.end < 0 && !out.volume)
            m = bareVolumeAt(title, i);
        if (m.end < 0 && !out.volume) {
            m = englishChapterAt(title, i);
            if (m.end >= 0) {
                out.chapter = m.value;
                out.unit = QStringLiteral("CHAPTER");
                out.written = m.written;
                return out;
            }
        }
        if (m.end < 0)
            continue;
        if (isVolumeUnit(m.unit)) {
            if (out.volume)
                break; // a second volume word is title text
            out.volume = m.value;
            out.unit = QString(m.unit);
            out.written = m.written;
            volumeEnd = m.end;
            // The search resumes just after the volume. Trace "第一卷 第三章": the volume ends at 3,
            // index 3 is a space, and index 4 gives chapter 3, whose "章" and "第三章" overwrite unit
            // and written.
            i = m.end - 1;
            continue;
        }
        out.chapter = m.value;
        out.unit = QString(m.unit);
        out.written = m.written;
        return out;
    }
    return out;
}

qsizetype leadingMarks(QStringView line)
{
    // Membership in this fixed string decides; carriage returns and line breaks count as marks
    // too.
    static const QString marks = QStringLiteral(" \t\r\n\u3000\"'“‘「『【〖〔［[（(《〈<*#·•-—=~");
    qsizetype i = 0;
    while (i < line.size() && marks.contains(line[i]))
        ++i;
    return i;
}

std::optional<LeadingOrdinal> leadingOrdinal(QStringView title)
{
    const qsizetype i = leadingMarks(title);
    if (i >= title.size() || title[i] != u'第')
        return std::nullopt;
    const NumeralAt n = numeralAt(title, i + 1, false);
    if (n.end < 0 || n.end >= title.size())
        return std::nullopt;
    const std::optional<int> value = parseNumeral(n.digits);
    if (!value)
        return std::nullopt;
    const QChar unit = title[n.end];
    return LeadingOrdinal{*value, unit, u'第' + n.digits + unit};
}

bool hasOrdinal(QStringView title)
{
    // Every 第 is tried. Unlike ordinalAt, no unit is required, so a "第三" that ends the title
    // counts.
    for (qsizetype i = title.indexOf(u'第'); i >= 0; i = title.indexOf(u'第', i + 1)) {
        const NumeralAt n = numeralAt(title, i + 1, false);
        if (n.end >= 0 && parseNumeral(n.digits))
            return true;
    }
    return false;
}

QString titleOfEntryName(QStringView name)
{
    QStringView title = name;
    if (title.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        title.chop(4);
    qsizetype digits = 0;
    while (digits < title.size() && title[digits] >= u'0' && title[digits] <= u'9')
        ++digits;
    if (digits == title.size())
        return {}; // "0001", "00001": numbered without a title
    // A page split off a chapter carries letters after the number: "0012b_".
    qsizetype end = digits;
    while (end < title.size() && title[end] >= u'a' && title[end] <= u'z')
        ++end;
    // Fewer than four digits keep the prefix, so "12_序" is returned whole. "0012_" gives an empty
    // title because nothing follows the underscore.
    if (digits >= 4 && end < title.size() && title[end] == u'_')
        title = title.sliced(end + 1);
    return title.toString();
}

QString readableEntryName(QStringView name)
{
    const QString title = titleOfEntryName(name);
    if (!title.isEmpty())
        return title;
    // This covers names such as "0012_.xml", which gives "0012_".
    if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toString();
}

} // namespace lumora
