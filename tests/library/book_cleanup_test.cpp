// 净化: the rules file (its format, its mistakes, the defaults on real junk
// lines), the preview of a book, applying what the reader left ticked, and
// undo giving every page back byte for byte, or refusing when a page was
// edited since.
#include "LibraryFixture.h"
#include "library/BookCleanup.h"
#include "library/CleanRules.h"
#include "library/LibraryListing.h"
#include "library/PageText.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "platform/SafeFile.h"
#include "support/TestNovels.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <map>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Shorthand for reading the UTF-8 literals of rules, lines and expected text, used by every test
// here.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// A page as the importer makes it: the text typed into an empty page.
void writePage(const QString& path, const QString& text)
{
    // The folder is made first so that the parts of a split chapter can be written into a chapter
    // subfolder that does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    // The page must be emptied before the text goes in; each line feed of the text then starts a
    // paragraph, which is what CleanChange::paragraph counts later (the third line is paragraph
    // 2).
    PageModel page;
    page.newEmptyPage();
    page.insertText(text);
    // An ASSERT in a void helper only leaves the helper; the calling test carries on after the
    // failure is recorded.
    ASSERT_TRUE(writePageFile(page, QFileInfo(path).path(), path)) << path.toStdString();
}

QString pageText(const QString& path)
{
    // On a read failure the failure is recorded and an empty string comes back, so the caller's
    // comparison fails visibly instead of dereferencing nothing.
    const auto text = readPageText(path);
    EXPECT_TRUE(text) << path.toStdString();
    return text.value_or(QString());
}

// Every file below a folder (hidden ones too) with its bytes.
std::map<QString, QByteArray> filesBelow(const QString& folder)
{
    // Keyed by path, so two snapshots compare equal only with the same files and the same bytes,
    // whatever order the iterator walks in.
    std::map<QString, QByteArray> out;
    // Hidden files are included, so anything left under the book, hidden or not, breaks equality
    // with an earlier snapshot.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // An unreadable file still gets an entry, so it takes part in the comparison instead of
        // dropping out.
        out[path] = readWholeFile(path).value_or(QByteArray("<unreadable>"));
    }
    return out;
}

// ---- the rules file ---------------------------------------------------------

struct RuleCase {
    // One line of the rules file: scope (整行 or 部分), kind (文字 or 正则), the pattern, then an optional
    // comment.
    const char* rule;
    const char* line;
    // What is left of the line: the line itself when nothing matches,
    // "<gone>" when the whole line goes.
    const char* left;
};

// Applies one rule to one line as the cleanup does.
QString afterRule(const CleanRules& rules, const QString& line)
{
    // Each case parses exactly one rule, so index 0 is that rule; each span is a start and a
    // length in the line.
    std::vector<LineSpan> spans = rules.matches(0, line);
    if (spans.empty())
        return line;
    // For a whole-line rule any match removes the line, so the spans themselves are not used.
    if (rules.rules()[0].scope == CleanScope::WholeLine)
        return QStringLiteral("<gone>");
    QString out = line;
    // Removing from the last span back to the first keeps each earlier start valid: for "求票！求票！好"
    // the spans (3,2) then (0,2) leave "求票！！好", then "！！好".
    for (auto it = spans.rbegin(); it != spans.rend(); ++it)
        out.remove(it->first, it->second);
    return out;
}

TEST(CleanRules, EachKindOfRuleOnItsLines)
{
    const RuleCase cases[] = {
        // A whole-line text rule takes a line holding the text alone, with
        // white space and punctuation around it; a story line quoting it stays.
        {"整行 文字 本章未完，请翻页", "（本章未完，请翻页）", "<gone>"},
        {"整行 文字 本章未完，请翻页", "　　本章未完，请翻页　", "<gone>"},
        {"整行 文字 本章未完，请翻页", "他说本章未完，请翻页就好", "他说本章未完，请翻页就好"},
        // Text is found whatever the case of its letters.
        {"部分 文字 sjtxt.com", "痛哭而返。SJTXT.Com", "痛哭而返。"},
        {"部分 文字 求票", "求票！求票！好", "！！好"},
        // A whole-line regex takes the line wherever it matches.
        {"整行 正则 求.{0,4}月票", "各位读者求个月票吧", "<gone>"},
        {"整行 正则 ^\\s*扫校\\s*$", "　扫校　", "<gone>"},
        {"整行 正则 ^\\s*扫校\\s*$", "扫校了一遍", "扫校了一遍"},
        {"部分 正则 (?i)www\\.[a-z]+\\.com", "看WWW.Abc.com和www.x.com", "看和"},
        // The comment is what follows a "#" after white space.
        {"部分 文字 a#b  # 说明", "xa#by", "xy"},
    };
    for (const RuleCase& c : cases) {
        const CleanRules rules = CleanRules::parse(u(c.rule));
        ASSERT_EQ(rules.rules().size(), 1u) << c.rule;
        EXPECT_EQ(afterRule(rules, u(c.line)), u(c.left)) << c.rule << " | " << c.line;
    }
    // The label is the comment when the rule has one and the whole rule text otherwise.
    EXPECT_EQ(CleanRules::parse(u("部分 文字 a#b  # 说明")).rules()[0].label(), u("说明"));
    EXPECT_EQ(CleanRules::parse(u("部分 文字 ab")).rules()[0].label(), u("部分 文字 ab"));
}

TEST(CleanRules, MistakesAreNamedByLineAndTheRestStillApply)
{
    const CleanRules rules = CleanRules::parse(u("# 注释\n"
                                                 "\n"
                                                 "全部 文字 x\n"
                                                 "整行 字 x\n"
                                                 "整行 正则 (\n"
                                                 "部分 文字   # 只有说明\n"
                                                 "整行 文字 好\r\n"));
    ASSERT_EQ(rules.rules().size(), 1u);
    EXPECT_EQ(rules.rules()[0].fileLine, 7);
    EXPECT_EQ(rules.rules()[0].pattern, u("好"));
    ASSERT_EQ(rules.errors().size(), 4u);
    EXPECT_EQ(rules.errors()[0].fileLine, 3);
    EXPECT_EQ(rules.errors()[2].fileLine, 5);
    // The summary names each bad line by its file line number and its reason.
    EXPECT_TRUE(rules.errorSummary().contains(u("规则文件第 5 行没有用上：正则表达式有误")))
        << rules.errorSummary().toStdString();
}

TEST(CleanRules, TheFileInControlOrElseTheDefaults)
{
    test::LibraryFolder app;
    // With no rules file in control/, load falls back to the built-in text, and an empty source()
    // is how that shows.
    const CleanRules defaults = CleanRules::load(app.appDir());
    EXPECT_TRUE(defaults.source().isEmpty());
    EXPECT_TRUE(defaults.errors().empty()) << defaults.errorSummary().toStdString();
    EXPECT_GE(defaults.rules().size(), 5u);
    // The shipped control/ file is the built-in default, word for word.
    const auto shipped =
        readWholeFile(QStringLiteral(LUMORA_SOURCE_DIR "/res/control/CleanRules.txt"));
    ASSERT_TRUE(shipped);
    // Keeps the shipped resource and defaultText() in step: editing one without the other fails
    // here.
    EXPECT_EQ(QString::fromUtf8(*shipped), CleanRules::defaultText());

    QDir().mkpath(app.appDir() + QStringLiteral("control"));
    ASSERT_TRUE(
        writeFileAtomically(CleanRules::filePath(app.appDir()), u("部分 文字 甲\n").toUtf8()));
    // Once the file exists it replaces the defaults rather than adding to them, so exactly one
    // rule is loaded.
    const CleanRules own = CleanRules::load(app.appDir());
    EXPECT_EQ(own.source(), CleanRules::filePath(app.appDir()));
    ASSERT_EQ(own.rules().size(), 1u);
    EXPECT_EQ(own.rules()[0].pattern, u("甲"));
}

// The default rules on junk lines of real downloads (the corpus's 隋唐演义,
// 聊斋, 经世通言 and 西游记 files) and on story lines that must stay.
TEST(CleanRules, DefaultsTakeTheCommonJunkAndLeaveTheStory)
{
    const CleanRules rules = CleanRules::parse(CleanRules::defaultText());
    // Applies every default rule to one line together, as a cleanup of a page would.
    const auto apply = [&](const QString& line) {
        bool whole = false;
        std::vector<LineSpan> spans;
        for (int r = 0; r < int(rules.rules().size()); ++r) {
            for (const LineSpan& s : rules.matches(r, line)) {
                // A single match from any whole-line rule removes the whole line, whatever the
                // partial rules found.
                whole = whole || rules.rules()[size_t(r)].scope == CleanScope::WholeLine;
                spans.push_back(s);
            }
        }
        if (whole)
            return QStringLiteral("<gone>");
        // Spans from different rules can overlap; sorted by start and walked with `at` as the end
        // of everything removed so far, text is copied only from before a span that starts at or
        // past `at`. With (0,5) and (3,4): nothing is copied, at becomes 5 and then 7.
        std::sort(spans.begin(), spans.end());
        QString out;
        qsizetype at = 0;
        for (const LineSpan& s : spans) {
            if (s.first >= at)
                out += line.mid(at, s.first - at);
            at = std::max(at, s.first + s.second);
        }
        out += line.mid(at);
        // A partial removal that leaves only white space counts as the line gone.
        return isBlankText(out) ? QStringLiteral("<gone>") : out;
    };
    // Story lines that look like junk (求推荐信, 未完的诗稿, 下回分解) must come through untouched next to the
    // real junk.
    const std::pair<const char*, const char*> cases[] = {
        {"    亦凡图书馆扫校", "<gone>"},
        {"《 笔下文学 》整理收藏  Http://Www.Bxwx.Org", "<gone>"},
        {"本章未完，请翻页", "<gone>"},
        {"（本章未完，请点击下一页继续阅读）", "<gone>"},
        {"（未完待续）", "<gone>"},
        {"求月票！求推荐！", "<gone>"},
        {"新书上传，求收藏，求推荐，谢谢大家！", "<gone>"},
        {"输入：中华古籍oldbook.126.com", "<gone>"},
        {"更多精彩好书，更多原创电子书，请登陆SJTXT小说下载网--www.sjtxt.com", "<gone>"},
        {"申明:本书由奇书网(Www.Qisuu.Com)自网络收集整理制作,仅供预览交流学习使用,"
         "版权归原作者和出版社所有,如果喜欢,请支持订阅购买正版.",
         "<gone>"},
        {"更多TXT电子书下载,请访问雨枫轩:http://www.rain8.com  ", "<gone>"},
        {"痛哭而返。SJTXT小说下载网+sjtxt.Com", "痛哭而返。"},
        {"看这里 http://example.com/a.html 就有", "看这里  就有"},
        // Story lines.
        {"    诗曰：", "    诗曰："},
        {"　　东坡开砚匣，乃是两句未完的诗稿。", "　　东坡开砚匣，乃是两句未完的诗稿。"},
        {"他求推荐信不成，只得回家。这一年他二十岁，家中只有老母，日日盼他考中，"
         "好光耀门楣，谁知连一封推荐信也求不到。",
         "他求推荐信不成，只得回家。这一年他二十岁，家中只有老母，日日盼他考中，"
         "好光耀门楣，谁知连一封推荐信也求不到。"},
        {"未知后事如何且听下回分解。", "未知后事如何且听下回分解。"},
        {"虽系钟鼎之家，却亦是书香之族．", "虽系钟鼎之家，却亦是书香之族．"},
        {"Mr. Bennet was among the earliest of those who waited on Mr. Bingley.",
         "Mr. Bennet was among the earliest of those who waited on Mr. Bingley."},
    };
    for (const auto& [line, left] : cases)
        EXPECT_EQ(apply(u(line)), u(left)) << line;
}

// ---- a book -----------------------------------------------------------------

class BookCleanup : public testing::Test {
protected:
    void SetUp() override
    {
        // Four chapters: the first holds a whole junk line and a partial one, the second a vote
        // plea after a leading empty line, the third is split into two parts with junk opening
        // part two, and the fourth holds none.
        book = app.root() + QStringLiteral("/灯下集");
        writePage(book + u("/0001_第一章 夜雨.xml"),
                  u("第一章 夜雨\n　　夜里下起了雨。\n（本章未完，请翻页）\n"
                    "　　雨一直没停。小说网+example.com"));
        writePage(book + u("/0002_第二章 灯市.xml"),
                  u("\n第二章 灯市\n　　灯市照常开张。\n求月票！求推荐！\n　　老周买了一盏灯。"));
        // A chapter split into parts, junk at the start of its second part.
        writePage(book + u("/0003_第三章 归家/0003_第三章 归家_0001.xml"),
                  u("第三章 归家\n　　到家的时候，雨已经停了。"));
        writePage(book + u("/0003_第三章 归家/0003_第三章 归家_0002.xml"),
                  u("亦凡图书馆扫校\n　　屋里的灯还亮着。"));
        writePage(book + u("/0004_第四章 无事.xml"), u("第四章 无事\n　　一夜无话。"));
        rules = CleanRules::parse(CleanRules::defaultText());
    }

    CleanPreview preview()
    {
        // On failure the reason is printed and an empty preview returned, so the test goes on to
        // fail on its checks.
        Result<CleanPreview> p = previewCleanup(book, rules);
        EXPECT_TRUE(p) << p.why().toStdString();
        return p ? *p : CleanPreview{};
    }

    int ruleNamed(const char* comment) const
    {
        // Rules are looked up by the start of their comment, so these tests do not depend on the
        // order of the default rules.
        for (size_t r = 0; r < rules.rules().size(); ++r)
            if (rules.rules()[r].comment.startsWith(u(comment)))
                return int(r);
        ADD_FAILURE() << comment;
        return -1;
    }

    test::LibraryFolder app;
    QString book;
    CleanRules rules;
};

TEST_F(BookCleanup, PreviewListsEveryChangeWithChapterLineAndRule)
{
    const CleanPreview p = preview();
    struct Seen {
        QString chapter;
        int line;
        QString goes;
    };
    std::vector<Seen> seen;
    for (const CleanChange& c : p.changes)
        seen.push_back({p.pages[size_t(c.page)].chapter, c.paragraph + 1, c.removedText()});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].chapter, u("第一章 夜雨"));
    EXPECT_EQ(seen[0].line, 3);
    EXPECT_EQ(seen[0].goes, u("（本章未完，请翻页）"));
    EXPECT_EQ(seen[1].line, 4);
    EXPECT_EQ(seen[1].goes, u("小说网+example.com"));
    EXPECT_EQ(seen[2].chapter, u("第二章 灯市"));
    EXPECT_EQ(seen[2].line, 4);
    // A part is named after its chapter with its part number in full-width brackets.
    EXPECT_EQ(seen[3].chapter, u("第三章 归家（2）"));
    EXPECT_EQ(seen[3].line, 1);
    // Pages without junk are not in it; counts are per rule.
    EXPECT_EQ(p.pages.size(), 3u);
    const std::vector<int> counts = p.countPerRule(rules.rules().size());
    EXPECT_EQ(counts[size_t(ruleNamed("求月票"))], 1);
    EXPECT_EQ(counts[size_t(ruleNamed("扫校者"))], 1);
    // Every change starts ticked.
    EXPECT_EQ(p.tickedCount(), 4);
    // Reading is not writing.
    EXPECT_FALSE(hasCleanupRecord(book));
}

TEST_F(BookCleanup, ApplyTakesOnlyTickedLinesAndUndoGivesEveryByteBack)
{
    const std::map<QString, QByteArray> before = filesBelow(book);
    CleanPreview p = preview();
    // The reader keeps the vote plea (by rule) and the address (by line).
    p.tickRule(ruleNamed("求月票"), false);
    for (CleanChange& c : p.changes)
        if (c.removedText().contains(u("example.com")))
            c.ticked = false;
    const Result<CleanOutcome> done = applyCleanup(p);
    ASSERT_TRUE(done) << done.why().toStdString();
    EXPECT_TRUE(done->failures.isEmpty()) << done->failures.join(u'\n').toStdString();
    EXPECT_EQ(done->pages, 2);
    EXPECT_EQ(done->lines, 2);
    EXPECT_EQ(pageText(book + u("/0001_第一章 夜雨.xml")),
              u("第一章 夜雨\n　　夜里下起了雨。\n　　雨一直没停。小说网+example.com"));
    EXPECT_EQ(pageText(book + u("/0002_第二章 灯市.xml")),
              u("\n第二章 灯市\n　　灯市照常开张。\n求月票！求推荐！\n　　老周买了一盏灯。"));
    // The first line of a part goes with its line feed: the part begins
    // with the next line, as an import of the cleaned text would.
    EXPECT_EQ(pageText(book + u("/0003_第三章 归家/0003_第三章 归家_0002.xml")),
              u("　　屋里的灯还亮着。"));
    EXPECT_TRUE(hasCleanupRecord(book));
    // The tree lists no record.
    for (const LibraryEntry& e : listLibraryFolder(book))
        EXPECT_FALSE(e.name.startsWith(u'.')) << e.name.toStdString();

    const Result<int> undone = undoCleanup(book);
    ASSERT_TRUE(undone) << undone.why().toStdString();
    // Undo reports how many pages it put back, matching the two that apply changed.
    EXPECT_EQ(*undone, 2);
    // Equality with the snapshot taken before the preview shows the pages are back byte for byte
    // and nothing is left under the book.
    EXPECT_EQ(filesBelow(book), before);
    // Undo consumes the record, so a second undo fails with the no-record message.
    EXPECT_FALSE(undoCleanup(book));
    EXPECT_EQ(undoCleanup(book).why(), noRecordMessage());
}

TEST_F(BookCleanup, PartsGoAndEverythingElseOnTheLineKeepsItsStyle)
{
    const QString path = book + u("/0001_第一章 夜雨.xml");
    {
        // Styles on the kept words of the matched line and on another line.
        PageModel page;
        ASSERT_TRUE(readPageFile(page, path));
        // Paragraphs 1 and 3 are the kept story line and the line holding the address; every cell
        // of both gets style 7.
        for (int para : {1, 3}) {
            Chunk* line = paragraphAt(page, para)->firstChild;
            for (CharCell* c = line->firstCell; c; c = c->next)
                c->frameStyle = 7;
        }
        ASSERT_TRUE(writePageFile(page, book, path));
    }
    CleanPreview p = preview();
    for (CleanChange& c : p.changes)
        c.ticked = c.removedText().contains(u("example.com"));
    ASSERT_TRUE(applyCleanup(p));
    PageModel page;
    ASSERT_TRUE(readPageFile(page, path));
    EXPECT_EQ(pageModelText(page),
              u("第一章 夜雨\n　　夜里下起了雨。\n（本章未完，请翻页）\n　　雨一直没停。"));
    for (int para : {1, 3}) {
        const Chunk* line = paragraphAt(page, para)->firstChild;
        // The end-of-line cell is left out of the check; every kept character must still carry
        // style 7, so removal takes out the matched cells and leaves the rest of the line alone.
        for (const CharCell* c = line->firstCell; c && !c->isEndOfLine(); c = c->next)
            EXPECT_EQ(c->frameStyle, 7) << para;
    }
}

TEST_F(BookCleanup, UndoRefusesWhenAPageWasEditedSinceAndRestoresNothing)
{
    // Everything the preview found is applied, including the vote plea on the page edited next.
    ASSERT_TRUE(applyCleanup(preview()));
    const QString edited = book + u("/0002_第二章 灯市.xml");
    writePage(edited, u("\n第二章 灯市\n　　读者自己改过的一行。"));
    const std::map<QString, QByteArray> now = filesBelow(book);
    const Result<int> undone = undoCleanup(book);
    ASSERT_FALSE(undone);
    // The refusal is all or nothing: no page is restored, and the message names the edited page in
    // native separators.
    EXPECT_TRUE(undone.why().contains(u("一页也没有恢复"))) << undone.why().toStdString();
    EXPECT_TRUE(undone.why().contains(QDir::toNativeSeparators(edited)));
    EXPECT_EQ(filesBelow(book), now);

    // A page removed since is refused the same way.
    QFile::remove(edited);
    EXPECT_FALSE(undoCleanup(book));
    // Its bytes of before the cleanup count as restored already.
    writePage(edited,
              u("\n第二章 灯市\n　　灯市照常开张。\n求月票！求推荐！\n　　老周买了一盏灯。"));
    EXPECT_TRUE(undoCleanup(book));
}

TEST_F(BookCleanup, APageChangedAfterThePreviewIsLeftAlone)
{
    const CleanPreview p = preview();
    const QString changed = book + u("/0001_第一章 夜雨.xml");
    // The page changes after the preview was taken but before it is applied.
    writePage(changed, u("第一章 夜雨\n（本章未完，请翻页）\n　　新写的一行。"));
    const Result<CleanOutcome> done = applyCleanup(p);
    ASSERT_TRUE(done);
    // Only the changed page is refused and left as it is; the other two pages of the preview are
    // still cleaned.
    ASSERT_EQ(done->failures.size(), 1);
    EXPECT_TRUE(done->failures[0].contains(u("预览之后改过")));
    EXPECT_EQ(pageText(changed), u("第一章 夜雨\n（本章未完，请翻页）\n　　新写的一行。"));
    EXPECT_EQ(done->pages, 2);
}

TEST_F(BookCleanup, APageOfNothingButJunkStaysWhole)
{
    const QString junk = book + u("/0005_尾声.xml");
    // Both lines match default rules, so cleaning would leave the page with no line.
    writePage(junk, u("求月票！\n亦凡图书馆扫校"));
    const QByteArray bytes = *readWholeFile(junk);
    const Result<CleanOutcome> done = applyCleanup(preview());
    ASSERT_TRUE(done);
    // Such a page is reported as a failure and its bytes are not touched.
    EXPECT_EQ(done->failures.size(), 1);
    EXPECT_EQ(*readWholeFile(junk), bytes);
}

TEST(BookCleanupFolders, AFolderWithoutChaptersIsNoBook)
{
    test::LibraryFolder app;
    app.add(QStringLiteral("空/"));
    app.add(QStringLiteral("书架/某书/"));
    const CleanRules rules = CleanRules::parse(CleanRules::defaultText());
    // An empty folder, a folder holding only another folder, and a path that does not exist are
    // all refused as no book.
    for (const char* folder : {"空", "书架", "不存在"}) {
        const Result<CleanPreview> p = previewCleanup(app.root() + u'/' + u(folder), rules);
        ASSERT_FALSE(p) << folder;
        EXPECT_TRUE(p.why().startsWith(u("不是一本书"))) << folder;
    }
    EXPECT_FALSE(undoCleanup(app.root() + u("/空")));
}

// The defaults on whole downloads, each filed as one page: every change
// they find, and nothing else.
TEST(BookCleanupFixtures, DefaultsOnDownloadedTexts)
{
    // Whole-line changes are listed as 整行： plus the full line, partial ones as the text they
    // remove.
    const std::pair<const char*, QStringList> cases[] = {
        {"webnovel-junk.utf8.txt",
         {u("整行：本书由某某小说网(www.example-novels.com)整理收藏，仅供试读"),
          u("整行：（本章未完，请翻页）"), u("小说下载网+example-novels.com"),
          u("求月票！求推荐！"), u("整行：新书上传，求收藏，求推荐，谢谢大家！"),
          u("整行：更多精彩好书，请访问 http://www.example-novels.com/book/42.html"),
          u("整行：亦凡图书馆扫校")}},
        {"suitangyanyi-ch1-2.utf8.txt",
         {u("整行：《 笔下文学 》整理收藏  Http://Www.Bxwx.Org"), u("整行：    亦凡图书馆扫校"),
          u("整行：    亦凡图书馆扫校"), u("整行：    亦凡图书馆扫校")}},
    };
    const CleanRules rules = CleanRules::parse(CleanRules::defaultText());
    for (const auto& [file, expected] : cases) {
        test::LibraryFolder app;
        const auto bytes = readWholeFile(test::novelPath(file));
        ASSERT_TRUE(bytes) << file;
        // The whole download goes into one page, so every junk line in it shows up in the one
        // preview.
        writePage(app.root() + u("/书/0001.xml"), QString::fromUtf8(*bytes));
        const Result<CleanPreview> p = previewCleanup(app.root() + u("/书"), rules);
        ASSERT_TRUE(p) << file;
        QStringList got;
        for (const CleanChange& c : p->changes)
            got << QString(c.wholeLine ? u("整行：") + c.line : c.removedText()).remove(u'\r');
        EXPECT_EQ(got, expected) << file;
    }
}

// ---- the command-line tool --------------------------------------------------

class CleanTool : public testing::Test {
protected:
    void SetUp() override
    {
        // The tests run the built programs, so they are skipped until both binaries exist.
        for (const char* tool : {"lumora-clean", "lumora-import"})
            if (!QFileInfo::exists(QStringLiteral(LUMORA_BINARY_DIR "/app/") + u(tool)))
                GTEST_SKIP() << "build " << tool << " first";
    }
    test::LibraryFolder app;
};

TEST_F(CleanTool, PreviewApplyAndUndoOnAnImportedNovel)
{
    const test::ToolRun imported =
        test::runTool(QStringLiteral("lumora-import"),
                      {app.appDir(), test::novelPath("liaozhai-partial.utf8.txt")});
    ASSERT_EQ(imported.status, 0) << imported.err.toStdString();
    // The imported novel is the first and only entry of the library root.
    const QString bookName = listLibraryFolder(app.root()).at(0).name;
    const QString book = app.root() + u'/' + bookName;
    const std::map<QString, QByteArray> before = filesBelow(book);

    const test::ToolRun shown =
        test::runTool(QStringLiteral("lumora-clean"), {app.appDir(), bookName});
    ASSERT_EQ(shown.status, 0) << shown.err.toStdString();
    // One line per change: chapter, line, rule, what goes; junk of the
    // site's banner and three credits glued to story lines.
    const QStringList lines = shown.lines();
    ASSERT_GE(lines.size(), 4) << shown.out.toStdString();
    for (const QString& l : lines)
        EXPECT_EQ(l.split(u'\t').size(), 4) << l.toStdString();
    EXPECT_TRUE(shown.out.contains(u("SJTXT小说下载网+sjtxt.Com"))) << shown.out.toStdString();
    // Previewing leaves every file of the book as it was.
    EXPECT_EQ(filesBelow(book), before);

    const test::ToolRun applied = test::runTool(QStringLiteral("lumora-clean"),
                                                {app.appDir(), book, QStringLiteral("--apply")});
    ASSERT_EQ(applied.status, 0) << applied.err.toStdString();
    EXPECT_NE(filesBelow(book), before);
    const test::ToolRun again = test::runTool(QStringLiteral("lumora-clean"), {app.appDir(), book});
    EXPECT_EQ(again.status, 0);
    // After applying, a second preview finds nothing left to clean.
    EXPECT_TRUE(again.lines().isEmpty()) << again.out.toStdString();

    const test::ToolRun undone = test::runTool(QStringLiteral("lumora-clean"),
                                               {app.appDir(), book, QStringLiteral("--undo")});
    ASSERT_EQ(undone.status, 0) << undone.err.toStdString();
    EXPECT_EQ(filesBelow(book), before);

    app.add(QStringLiteral("空/"));
    // A folder that is no book gives exit status 2, for a preview and for --apply.
    EXPECT_EQ(
        test::runTool(QStringLiteral("lumora-clean"), {app.appDir(), QStringLiteral("空")}).status,
        2);
    EXPECT_EQ(test::runTool(QStringLiteral("lumora-clean"),
                            {app.appDir(), QStringLiteral("空"), QStringLiteral("--apply")})
                  .status,
              2);
    // After the undo above, no record is left, so --undo now gives exit status 1.
    EXPECT_EQ(test::runTool(QStringLiteral("lumora-clean"),
                            {app.appDir(), book, QStringLiteral("--undo")})
                  .status,
              1);
}

} // namespace
