// Search over real page files: every occurrence in the pages' text and no
// other, in the tree's order, with a cache that never answers with old text.
#include "LibraryFixture.h"
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

// Turns the UTF-8 literals of these tests into QStrings.
QString u(const char* s)
{
    return QString::fromUtf8(s);
}

// Fixture that writes real page files into a library folder and records each page's text by
// relative path. A counter, bumped by the reader callback, lets a test tell pages that were read
// apart from answers given by the cache.
class Search : public testing::Test {
protected:
    // A page whose paragraphs are laid out 200 pixels wide, so that a long
    // paragraph runs over several display lines.
    void writePage(const QString& relative, const QString& text)
    {
        PageModel m;
        m.setBodyWidth(1300);
        m.setPageWidth(200);
        m.newEmptyPage();
        m.insertText(text);
        const QString path = lib.root() + u'/' + relative;
        // Nested pages such as 红楼/0010_第十回/… need their folders made before the page file can be
        // written.
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writePageFile(m, QFileInfo(path).path(), path));
        // Remembered so that expected() can compute the hits by brute force from the same text.
        texts[relative] = text;
    }

    std::vector<SearchHit> find(const QString& query, const QString& scope = QString(),
                                MatchMode mode = MatchMode::Loose)
    {
        std::vector<SearchHit> hits;
        // An empty scope searches the whole library root; otherwise the scope is a folder or a
        // single page below it. The callback returns true, so every hit is collected.
        search.search(scope.isEmpty() ? lib.root() : lib.root() + u'/' + scope, query, mode,
                      [&](const SearchHit& h) {
                          hits.push_back(h);
                          return true;
                      });
        return hits;
    }

    // Every occurrence by brute force, in the given page order.
    std::vector<std::pair<QString, qsizetype>> expected(const QString& query,
                                                        const QStringList& order)
    {
        std::vector<std::pair<QString, qsizetype>> out;
        for (const QString& page : order) {
            const QString& text = texts[page];
            // Tries every offset and, after a match, jumps past it, so matches never overlap:
            // "宝玉宝玉" gives 0 and 2.
            for (qsizetype at = 0; at + query.size() <= text.size(); ++at) {
                if (QStringView(text).sliced(at, query.size()) == query) {
                    out.push_back({page, at});
                    at += query.size() - 1;
                }
            }
        }
        return out;
    }

    static std::vector<std::pair<QString, qsizetype>> places(const std::vector<SearchHit>& hits)
    {
        std::vector<std::pair<QString, qsizetype>> out;
        // Reduces hits to page and offset, the shape that expected() returns.
        for (const SearchHit& h : hits)
            out.push_back({h.page, h.offset});
        return out;
    }

    // Declared before search, whose initialiser calls lib.root() and lib.appDir(). Members are
    // built in declaration order, so moving this below search would use it unbuilt.
    test::LibraryFolder lib;
    QMap<QString, QString> texts;
    // Counts the calls to the reader callback below, that is, every page actually read instead of
    // answered from the cache.
    int reads = 0;
    // The cache lives under appDir()/control/search. The tests below delete, truncate and corrupt
    // it there.
    LibrarySearch search{lib.root(), lib.appDir() + QStringLiteral("control/search"),
                         [this](const PageFileInfo& page) -> Result<QString> {
                             ++reads;
                             return readPageText(page);
                         }};
};

TEST_F(Search, FindsEveryOccurrenceInTreeOrder)
{
    // The string pieces join into "…林黛玉与宝玉同行，宝玉宝玉。…", and the paragraph ends in a lone 宝 whose 玉
    // starts the next paragraph.
    const QString longParagraph = u("宝玉") + QString(u'甲').repeated(30) + u("林黛玉与宝") +
                                  u("玉同行，宝玉宝玉。") + QString(u'乙').repeated(30) + u("宝");
    writePage(u("红楼/0002_第二回.xml"), longParagraph + u("\n玉在行首\n"));
    // Pages are written out of order on purpose, and 西游 holds no hit. The order list is the order
    // the search must report.
    writePage(u("红楼/0001_第一回.xml"), u("甄士隐\n宝玉出场，宝玉又来\n"));
    writePage(u("红楼/0010_第十回/0010_第十回_0001.xml"), u("分卷的宝玉"));
    writePage(u("Alpha.xml"), u("宝玉在书外"));
    writePage(u("西游/0001_第一回.xml"), u("悟空"));
    const QStringList order = {u("Alpha.xml"), u("红楼/0001_第一回.xml"), u("红楼/0002_第二回.xml"),
                               u("红楼/0010_第十回/0010_第十回_0001.xml")};

    // A paragraph laid out over several lines is one text: "宝\n玉" across
    // the display lines is found; an exact search does not cross the LF
    // between paragraphs.
    const auto exact = MatchMode::Exact;
    const auto hits = find(u("宝玉"), QString(), exact);
    EXPECT_EQ(places(hits), expected(u("宝玉"), order));
    // Exact hits: 1 in Alpha, 2 in 第一回, 4 in 第二回, 1 in 第十回, which makes 8.
    EXPECT_EQ(hits.size(), 8u);
    EXPECT_EQ(hits[0].context, u("宝玉在书外"));
    // Context is the paragraph holding the hit, here the second line of the page, not the 甄士隐 line
    // before it.
    EXPECT_EQ(hits[1].context, u("宝玉出场，宝玉又来"));

    // The folder scope leaves out Alpha.xml, the first entry of the order.
    EXPECT_EQ(places(find(u("宝玉"), u("红楼"), exact)), expected(u("宝玉"), order.mid(1)));
    EXPECT_EQ(places(find(u("宝玉"), u("红楼/0001_第一回.xml"), exact)),
              expected(u("宝玉"), {u("红楼/0001_第一回.xml")}));
    EXPECT_TRUE(find(u("宝玉"), u("西游"), exact).empty());
    EXPECT_TRUE(find(u("玉\n玉"), QString(), exact).empty());
    // An empty query yields no hits at all.
    EXPECT_TRUE(find(QString(), QString(), exact).empty());
    EXPECT_EQ(find(u("玉在行首"), QString(), exact).size(), 1u);
    // The loose search also finds the one across the paragraphs' break.
    EXPECT_EQ(find(u("宝玉")).size(), 9u);
}

TEST_F(Search, CacheFollowsSavesRenamesAndDeletes)
{
    writePage(u("书/0001_一.xml"), u("旧的宝玉"));
    writePage(u("书/0002_二.xml"), u("宝玉二"));
    // The first search reads each of the two pages once.
    ASSERT_EQ(find(u("宝玉")).size(), 2u);
    const int firstReads = reads;
    EXPECT_EQ(firstReads, 2);
    ASSERT_EQ(find(u("宝玉")).size(), 2u);
    EXPECT_EQ(reads, firstReads); // answered from the cache

    // Rewriting the page changes it on disk, and the next search has to notice.
    writePage(u("书/0001_一.xml"), u("新的宝玉，宝玉")); // same folder, new text
    QFile::rename(lib.root() + u("/书/0002_二.xml"), lib.root() + u("/书/0003_三.xml"));
    // The brute-force texts move to the new name so that expected() matches the renamed page.
    texts[u("书/0003_三.xml")] = texts.take(u("书/0002_二.xml"));
    EXPECT_EQ(places(find(u("宝玉"))),
              expected(u("宝玉"), {u("书/0001_一.xml"), u("书/0003_三.xml")}));

    QFile::remove(lib.root() + u("/书/0003_三.xml"));
    EXPECT_EQ(places(find(u("宝玉"))), expected(u("宝玉"), {u("书/0001_一.xml")}));

    // A new search object reads the cache file instead of the pages.
    LibrarySearch again(lib.root(), lib.appDir() + QStringLiteral("control/search"),
                        [](const PageFileInfo&) -> Result<QString> {
                            return Result<QString>::failure(QStringLiteral("读不出"));
                        });
    int hits = 0;
    // The callback always returns true, so the search never stops early.
    again.search(lib.root(), u("宝玉"), [&](const SearchHit&) { return ++hits > 0; });
    EXPECT_EQ(hits, 2);
}

TEST_F(Search, PreparingABookReadsItOnceAndFindsNothing)
{
    writePage(u("书/0001_一.xml"), u("宝玉一"));
    writePage(u("书/0002_二.xml"), u("宝玉\n二"));
    writePage(u("别的书/0001_一.xml"), u("宝玉"));
    // Only the two pages under 书 are read; 别的书 is outside the prepared folder.
    search.prepare(lib.root() + u("/书"));
    EXPECT_EQ(reads, 2);
    // Held in memory now: the cache file may go, the pages are not read.
    QDir(lib.appDir() + QStringLiteral("control/search")).removeRecursively();
    EXPECT_EQ(places(find(u("宝玉"), u("书"))),
              expected(u("宝玉"), {u("书/0001_一.xml"), u("书/0002_二.xml")}));
    EXPECT_EQ(reads, 2);
}

TEST_F(Search, APageSavedDuringTheSearchIsNeverAnsweredFromOldText)
{
    writePage(u("书/0001_一.xml"), u("宝玉"));
    writePage(u("书/0002_二.xml"), u("宝玉"));
    // The reader saves the second page while the search reads the first.
    bool saved = false;
    LibrarySearch racing(lib.root(), lib.appDir() + QStringLiteral("control/search"),
                         [&](const PageFileInfo& page) -> Result<QString> {
                             const QString text = readPageText(page).value_or(QString());
                             if (!saved) {
                                 saved = true;
                                 writePage(u("书/0002_二.xml"), u("没有了"));
                             }
                             return text;
                         });
    std::vector<SearchHit> hits;
    racing.search(lib.root(), u("宝玉"), [&](const SearchHit& h) {
        hits.push_back(h);
        return true;
    });
    // Only page 1 gives a hit, so page 2 was read after the save.
    EXPECT_EQ(hits.size(), 1u); // the second page was read as saved
    writePage(u("书/0001_一.xml"), u("也没有了"));
    // The fixture's search object shares the cache folder. Once both pages are rewritten, it must
    // report neither old hit.
    EXPECT_TRUE(find(u("宝玉")).empty());
}

TEST_F(Search, StopsWhenToldAndSurvivesADamagedCache)
{
    for (int i = 1; i <= 5; ++i)
        writePage(QStringLiteral("书/%1.xml").arg(i), u("宝玉宝玉"));
    int seen = 0;
    // The callback stops at the third hit, and search returns the number of hits delivered, 3.
    EXPECT_EQ(search.search(lib.root(), u("宝玉"), [&](const SearchHit&) { return ++seen < 3; }),
              3);
    std::atomic_bool cancel = true;
    // With cancel already set, the search delivers nothing.
    EXPECT_EQ(search.search(
                  lib.root(), u("宝玉"), [](const SearchHit&) { return true; }, &cancel),
              0);

    // Five pages with two hits each; this full run also leaves the cache file the next lines
    // damage.
    ASSERT_EQ(find(u("宝玉")).size(), 10u);
    const QDir cache(lib.appDir() + QStringLiteral("control/search"));
    const QStringList files = cache.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(cache.filePath(files[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Halving the cache file damages it. The fresh object below must still find all 10 hits by
    // reading the pages.
    f.resize(f.size() / 2);
    f.close();
    LibrarySearch fresh(lib.root(), cache.path(), [](const PageFileInfo& page) {
        return Result<QString>(readPageText(page).value_or(QString()));
    });
    int hits = 0;
    fresh.search(lib.root(), u("宝玉"), [&](const SearchHit&) { return ++hits > 0; });
    EXPECT_EQ(hits, 10);
}

// What the reader typed against the page's own text: each hit is given as
// the part of the page it covers, so a wrong offset or length shows.
struct LooseCase {
    const char* name;
    const char* text;
    const char* query;
    std::vector<const char*> loose; // the hits of a loose search, in order
    std::vector<const char*> exact; // the hits of an exact one
};

TEST_F(Search, LooseSearchIgnoresCaseWidthAndHardLineBreaks)
{
    // The cases cover case and width folding, space against ideographic space, and breaks with
    // indentation (ideographic spaces, spaces, tabs) but not blank lines. They also cover a space
    // in the query standing for a break between Latin words, characters beyond the basic plane,
    // and Greek and Cyrillic case.
    const std::vector<LooseCase> cases = {
        {"case",
         "Alice was here; ALICE and alice.",
         "alice",
         {"Alice", "ALICE", "alice"},
         {"alice"}},
        {"query full width", "阿Q正传", "阿Ｑ", {"阿Q"}, {}},
        {"text full width", "阿Ｑ说：ＡＢＣ！", "abc!", {"ＡＢＣ！"}, {}},
        {"ideographic space", "第一章　开头", "第一章 开头", {"第一章　开头"}, {}},
        {"space finds ideographic", "第一章 开头", "第一章　开头", {"第一章 开头"}, {}},
        {"across a break", "他说宝\n玉来了", "宝玉", {"宝\n玉"}, {}},
        {"across indentation", "宝\n　　玉，宝\n \t玉", "宝玉", {"宝\n　　玉", "宝\n \t玉"}, {}},
        {"not across a blank line", "宝\n\n玉，宝\n　　\n玉", "宝玉", {}, {}},
        {"after indentation", "甲\n　　宝玉", "宝玉", {"宝玉"}, {"宝玉"}},
        {"words keep a space",
         "Mr.\nDarcy and Mr.\n  darcy",
         "mr. darcy",
         {"Mr.\nDarcy", "Mr.\n  darcy"},
         {}},
        {"words do not run together", "Mr.\nDarcy", "mr.darcy", {}, {}},
        {"a break in the query", "宝\n玉", "宝\n玉", {"宝\n玉"}, {"宝\n玉"}},
        {"beyond the basic plane",
         "\U00020000A\U00020000a",
         "\U00020000a",
         {"\U00020000A", "\U00020000a"},
         {"\U00020000a"}},
        {"other cased letters", "ΑΒΓ и АБВ", "αβγ и абв", {"ΑΒΓ и АБВ"}, {}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const LooseCase& c = cases[i];
        SCOPED_TRACE(c.name);
        // Zero-padded names give each case its own page (表/00.xml, 表/01.xml, …), so a scoped
        // search sees only that case's text.
        const QString page = QStringLiteral("表/%1.xml").arg(i, 2, 10, QChar(u'0'));
        writePage(page, u(c.text));
        // Offsets into c.text are only meaningful if the page reads back unchanged.
        ASSERT_EQ(readPageText(lib.root() + u'/' + page), u(c.text));
        // A search that keeps no page folded (the tool's) looks at a page
        // before folding it: first that, then with the page kept folded.
        for (const bool keepFolded : {false, true})
            for (const MatchMode mode : {MatchMode::Loose, MatchMode::Exact}) {
                search.setKeepFolded(keepFolded);
                const auto& want = mode == MatchMode::Loose ? c.loose : c.exact;
                const QString text = u(c.text);
                std::vector<std::pair<qsizetype, QString>> expectedHits;
                qsizetype from = 0;
                // Each wanted piece is looked up after the previous one, so repeated pieces map to
                // successive places.
                for (const char* w : want) {
                    const qsizetype at = text.indexOf(u(w), from);
                    ASSERT_GE(at, 0) << w;
                    expectedHits.push_back({at, u(w)});
                    from = at + u(w).size();
                }
                std::vector<std::pair<qsizetype, QString>> got;
                for (const SearchHit& h : find(u(c.query), page, mode))
                    got.push_back({h.offset, text.mid(h.offset, h.length)});
                EXPECT_EQ(got, expectedHits)
                    << (mode == MatchMode::Loose ? "loose" : "exact") << " keep " << keepFolded;
            }
    }
}

TEST_F(Search, AHitAcrossABreakIsShownJoined)
{
    writePage(u("书/0001_一.xml"), u("上一段\n他说宝\n　　玉来了，又走了\n下一段"));
    const auto hits = find(u("宝玉来"));
    ASSERT_EQ(hits.size(), 1u);
    // The context removes the LF and indentation inside the hit's paragraph but takes in neither
    // neighbouring paragraph.
    EXPECT_EQ(hits[0].context, u("他说宝玉来了，又走了"));
}

TEST_F(Search, ACacheFooledByARestoredTimeOrDamagedBytesIsNotBelieved)
{
    writePage(u("书/0001_一.xml"), u("宝玉，宝玉"));
    writePage(u("书/0002_二.xml"), u("宝玉在此"));
    ASSERT_EQ(find(u("宝玉")).size(), 3u);

    // The page is rewritten in place, same size, and its time set back.
    const QString path = lib.root() + u("/书/0001_一.xml");
    const QByteArray native = QFile::encodeName(path);
    struct stat before;
    ASSERT_EQ(::stat(native.constData(), &before), 0);
    // A second page with different text of the same byte size provides the bytes to write over
    // page 1.
    writePage(u("书/other.xml"), u("宝玉，没有"));
    const std::optional<QByteArray> rewritten = readWholeFile(lib.root() + u("/书/other.xml"));
    ASSERT_TRUE(rewritten && rewritten->size() == before.st_size);
    QFile::remove(lib.root() + u("/书/other.xml"));
    // The inode change time only moves with the clock's tick: wait for one.
    struct stat probe = before;
    // Reopening the scratch file for writing refreshes its change time; the loop ends once that
    // time differs from the page's old one.
    while (probe.st_ctim.tv_sec == before.st_ctim.tv_sec &&
           probe.st_ctim.tv_nsec == before.st_ctim.tv_nsec) {
        QFile scratch(lib.appDir() + QStringLiteral("tick"));
        ASSERT_TRUE(scratch.open(QIODevice::WriteOnly));
        ASSERT_EQ(::fstat(scratch.handle(), &probe), 0);
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_EQ(f.write(*rewritten), rewritten->size());
    }
    // Puts back the old access and modification times. Size, inode and modification time now all
    // match what the cache saw, while the change time is newer.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    struct stat after;
    ASSERT_EQ(::stat(native.constData(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_ino, before.st_ino);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    texts[u("书/0001_一.xml")] = u("宝玉，没有");
    const int readsBefore = reads;
    EXPECT_EQ(find(u("宝玉")).size(), 2u);
    // Exactly one read: page 1 again, with page 2 still answered from the cache.
    EXPECT_EQ(reads, readsBefore + 1);

    // A byte of a cached text flips in the cache file: a new search object
    // reads that page again instead of believing the cache.
    const QDir cacheDir(lib.appDir() + QStringLiteral("control/search"));
    const QStringList files = cacheDir.entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString cacheFile = cacheDir.filePath(files[0]);
    QByteArray bytes = readWholeFile(cacheFile).value_or(QByteArray());
    const QString needle = u("宝玉在此");
    // Looks for the page text as raw UTF-16 units in the cache bytes, then flips the low bit of
    // the first byte found.
    const qsizetype at = bytes.indexOf(
        QByteArrayView(reinterpret_cast<const char*>(needle.utf16()), needle.size() * 2));
    ASSERT_GE(at, 0);
    bytes[at] = char(bytes[at] ^ 0x01);
    ASSERT_TRUE(writeFileAtomically(cacheFile, bytes));
    int freshReads = 0;
    LibrarySearch fresh(lib.root(), cacheDir.path(), [&](const PageFileInfo& page) {
        ++freshReads;
        return readPageText(page);
    });
    int hits = 0;
    fresh.search(lib.root(), u("宝玉"), [&](const SearchHit&) { return ++hits > 0; });
    EXPECT_EQ(hits, 2);
    EXPECT_EQ(freshReads, 1); // the damaged page only
}

TEST(SearchContext, ShowsThePartOfTheParagraphAroundTheHit)
{
    const QString text = u("第一段\n") + QString(u'甲').repeated(30) + u("宝玉") +
                         QString(u'乙').repeated(50) + u("\n第三段");
    const qsizetype at = text.indexOf(u("宝玉"));
    // Five 甲 before and eight 乙 after the hit, with an ellipsis on each side where the paragraph
    // was cut. Nothing comes from the neighbouring paragraphs.
    EXPECT_EQ(LibrarySearch::contextAround(text, at, 2, 5, 10),
              u("…甲甲甲甲甲宝玉乙乙乙乙乙乙乙乙…"));
    // A hit covering a whole short paragraph gives exactly that paragraph, with no ellipsis and no
    // LF.
    EXPECT_EQ(LibrarySearch::contextAround(text, 0, 3), u("第一段"));
    EXPECT_EQ(LibrarySearch::contextAround(text, text.size() - 3, 3), u("第三段"));
}

} // namespace
