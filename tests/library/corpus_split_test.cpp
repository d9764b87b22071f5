// Real novels through decoding and chapter detection. Where a count differs
// from a plain "第N回" line count, the detector's rules explain it (see the
// notes beside each row).
#include "library/ChapterSplitter.h"
#include "library/TxtDecoder.h"
#include "platform/SafeFile.h"
#include "support/TestNovels.h"

#include <gtest/gtest.h>
#include <ostream>
#include <vector>

using namespace lumora;
using lumora::test::novelPath;

namespace {

QByteArray corpusBytes(const char* name)
{
    const std::optional<QByteArray> bytes = readWholeFile(novelPath(name));
    EXPECT_TRUE(bytes) << name;
    return bytes.value_or(QByteArray());
}

struct CorpusCase {
    const char* file;
    CutStrategy strategy;
    int chapters;
    const char* firstTitle;
    const char* lastTitle;
};

void PrintTo(const CorpusCase& c, std::ostream* os)
{
    *os << c.file;
}

class CorpusSplit : public testing::TestWithParam<CorpusCase> {};

TEST_P(CorpusSplit, FindsTheChaptersAndLosesNoText)
{
    const CorpusCase c = GetParam();
    LUMORA_SKIP_WITHOUT_NOVEL(c.file);
    const QString text = decodeTxtBytes(corpusBytes(c.file));
    const ChapterSplit split = splitIntoChapters(text, QString());
    ASSERT_EQ(split.strategy, c.strategy);
    ASSERT_EQ(split.chapters.size(), c.chapters);
    EXPECT_EQ(split.chapters.first().title, QString::fromUtf8(c.firstTitle));
    EXPECT_EQ(split.chapters.last().title, QString::fromUtf8(c.lastTitle));

    // Chapters are consecutive pieces running to the end of the text, and
    // every chapter after the first begins with its own heading line.
    QString joined;
    for (qsizetype i = 0; i < split.chapters.size(); ++i) {
        const BookChapter& ch = split.chapters[i];
        EXPECT_EQ(ch.number, i + 1);
        if (i > 0 && !ch.title.isEmpty()) {
            EXPECT_TRUE(ch.text.left(200).contains(ch.title)) << i;
        }
        joined += ch.text;
    }
    EXPECT_TRUE(text.endsWith(joined));
    if (c.strategy == CutStrategy::Keyword) {
        EXPECT_EQ(joined.size(), text.size());
    }
}

// 红楼梦 120: the headings of 第六十二回 and 第一零二回 hold an ASCII "?"
// between the title halves, which rules them out, while two indented body
// lines (第三十八回…, 第一一九回…) hold no forbidden mark and count.
// 西游记 102: the table of contents is one run of heading lines, so it ends
// in chapter 1 (titled by its first line) except its last entry, whose
// chapter also holds the biography that follows; then the 100 chapters.
// 西游记 rain8 103: the TOC run breaks twice (the un-numbered 附录 line, and
// the garbled 第071回 line with an inner "?"), giving two more TOC pieces.
// 隋唐演义 102: the text lost every fullwidth comma, so two short body lines
// holding 第 pass as headings.
// Pride and Prejudice: no probe passes ("Chapter" is not "CHAPTER"), so the
// numbered lines "Chapter 1" … cut it; the PG header before it is not part of
// any chapter, and a licence line holding "62" starts a 62nd piece.
INSTANTIATE_TEST_SUITE_P(
    Corpus, CorpusSplit,
    testing::Values(
        CorpusCase{"hongloumeng.utf8.txt", CutStrategy::Keyword, 120,
                   "第一回  甄士隐梦幻识通灵　贾雨村风尘怀闺秀",
                   "第一二零回  甄士隐详说太虚情　贾雨村归结红楼梦"},
        CorpusCase{"xiyouji.orig-utf16le-bom.txt", CutStrategy::Keyword, 102,
                   "第　一　回　　灵根育孕源流出　心性修持大道生",
                   "第一〇〇回　　径回东土　五圣成真"},
        CorpusCase{"xiyouji-rain8.orig-gbk-with-gb18030-bytes.txt", CutStrategy::Keyword, 103,
                   "第001回　灵根育孕源流出　　　心性修持大道生", "第一百回　径回东土　五圣成真"},
        CorpusCase{"suitangyanyi.utf8.txt", CutStrategy::Keyword, 102,
                   "第01回 隋主起兵代陈 晋王树功夺嫡", "第100回 迁西内离间父子情 遣鸿都结证隋唐事"},
        CorpusCase{"jingshitongyan.utf8.txt", CutStrategy::Keyword, 40,
                   "第一卷　　俞伯牙摔琴谢知音", "第四十卷　旌阳宫铁树镇妖"},
        CorpusCase{"liaozhai-partial.orig-gbk.txt", CutStrategy::Keyword, 3, "卷一", "卷三"},
        CorpusCase{"aqzhengzhuan.gbk.txt", CutStrategy::Keyword, 9, "第一章　序", "第九章大团圆"},
        CorpusCase{"alice.utf8.txt", CutStrategy::Keyword, 12, "CHAPTER I. Down the Rabbit-Hole",
                   "CHAPTER XII. Alice's Evidence"},
        CorpusCase{"pride-and-prejudice.utf8bom.txt", CutStrategy::Numbered, 62, "", ""}));

TEST(CorpusSplit, NumberedChaptersOfPrideAndPrejudiceStartAtTheirLines)
{
    const QString text = decodeTxtBytes(corpusBytes("pride-and-prejudice.utf8bom.txt"));
    const ChapterSplit split = splitIntoChapters(text, QString());
    ASSERT_EQ(split.chapters.size(), 62);
    // The title page and contents stay in chapter 1, before its heading.
    EXPECT_EQ(split.chapters[0].text.data(), text.constData());
    EXPECT_TRUE(split.chapters[0].text.contains(QStringLiteral("\nChapter 1\n")));
    for (int n = 2; n <= 61; ++n)
        EXPECT_TRUE(split.chapters[n - 1].text.startsWith(QStringLiteral("Chapter %1\n").arg(n)))
            << n;
}

// Every copy of one book decodes to the same text, whatever its encoding.
struct Family {
    std::vector<const char*> files;
};

void PrintTo(const Family& f, std::ostream* os)
{
    *os << f.files.front();
}

class CorpusDecodeFamily : public testing::TestWithParam<Family> {};

TEST_P(CorpusDecodeFamily, EncodingsOfOneBookGiveTheSameText)
{
    const std::vector<const char*>& family = GetParam().files;
    for (const char* file : family)
        LUMORA_SKIP_WITHOUT_NOVEL(file);
    const QString reference = decodeTxtBytes(corpusBytes(family.front()));
    EXPECT_FALSE(reference.contains(QChar(0xFFFD))) << family.front();
    for (const char* other : family)
        EXPECT_EQ(decodeTxtBytes(corpusBytes(other)), reference) << other;
}

INSTANTIATE_TEST_SUITE_P(
    CorpusDecode, CorpusDecodeFamily,
    testing::Values(
        Family{{"hongloumeng.utf8.txt", "hongloumeng.gbk.txt", "hongloumeng.utf16le-bom.txt"}},
        Family{{"aqzhengzhuan.utf8.txt", "aqzhengzhuan.gbk.txt", "aqzhengzhuan.utf16le-bom.txt"}},
        Family{{"xiyouji.utf8.txt", "xiyouji.orig-utf16le-bom.txt"}},
        Family{{"xiyouji-rain8.utf8.txt", "xiyouji-rain8.orig-gbk-with-gb18030-bytes.txt"}},
        Family{{"liaozhai-partial.utf8.txt", "liaozhai-partial.orig-gbk.txt"}}));

struct EncodingCase {
    const char* file;
    TxtEncoding encoding;
    qsizetype units;
};

void PrintTo(const EncodingCase& c, std::ostream* os)
{
    *os << c.file;
}

class CorpusEncoding : public testing::TestWithParam<EncodingCase> {};

TEST_P(CorpusEncoding, EncodingIsRecognised)
{
    const EncodingCase c = GetParam();
    LUMORA_SKIP_WITHOUT_NOVEL(c.file);
    TxtEncoding used{};
    EXPECT_EQ(decodeTxtBytes(corpusBytes(c.file), &used).size(), c.units) << c.file;
    EXPECT_EQ(used, c.encoding) << c.file;
}

INSTANTIATE_TEST_SUITE_P(
    CorpusDecode, CorpusEncoding,
    testing::Values(EncodingCase{"hongloumeng.gbk.txt", TxtEncoding::Gb18030, 860933},
                    EncodingCase{"hongloumeng.utf16le-bom.txt", TxtEncoding::Utf16Le, 860933},
                    EncodingCase{"hongloumeng.utf8.txt", TxtEncoding::Utf8, 860933},
                    EncodingCase{"xiyouji-rain8.orig-gbk-with-gb18030-bytes.txt",
                                 TxtEncoding::Gb18030, 651145},
                    EncodingCase{"pride-and-prejudice.utf8bom.txt", TxtEncoding::Utf8Bom, 704146},
                    EncodingCase{"alice.utf8.txt", TxtEncoding::Utf8, 147763},
                    EncodingCase{"aqzhengzhuan.gbk.txt", TxtEncoding::Gb18030, 23065},
                    EncodingCase{"aqzhengzhuan.utf16le-bom.txt", TxtEncoding::Utf16Le, 23065},
                    EncodingCase{"aqzhengzhuan.utf8.txt", TxtEncoding::Utf8, 23065}));

} // namespace
