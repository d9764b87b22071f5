// 简繁: the offset map, OpenCC's conversion as the `opencc` command gives it,
// and the page shown converted while its file keeps its own characters,
// takes no edits and keeps its own offsets for places and hits.
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageOffsets.h"
#include "page/PageTestUtil.h"
#include "page/opencc/OpenCcConverter.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/RecordingDisplay.h"
#include "support/RecordingMessages.h"
#include "support/TestNovels.h"
#include "support/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace lumora;
using namespace lumora::test;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

// Fonts need a GUI application. This one is never destroyed: a key event
// made a keyboard device that must not outlive it at exit.
void startGuiApplication()
{
    // Only the first call creates the application; later tests reuse it.
    if (QCoreApplication::instance())
        return;
    // An existing platform setting is respected; otherwise the offscreen platform lets the tests
    // run without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt requires argc and argv to stay valid for the application's lifetime, hence the statics.
    static int argc = 1;
    static char name[] = "test_convert";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);
}

const OpenCcConverter& openCc()
{
    // A function-local static: built once on first use and shared by every test.
    static const OpenCcConverter converter;
    return converter;
}

QString readNovel(const char* name)
{
    QFile f(novelPath(name));
    // An unreadable file gives an empty string, which the callers assert against.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// What the `opencc` command makes of a text with a standard configuration.
QString openccCommand(const QString& text, const char* config)
{
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.txt"));
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    // These marker strings can never equal a conversion, so a failed run shows up as a mismatch
    // that names the cause.
    if (!writeFileAtomically(in, text.toUtf8()))
        return QStringLiteral("(not written)");
    QProcess p;
    p.start(QStringLiteral("opencc"), {QStringLiteral("-c"), QString::fromUtf8(config),
                                       QStringLiteral("-i"), in, QStringLiteral("-o"), out});
    // The command gets up to a minute, and a nonzero exit counts as failure along with a timeout.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("(opencc failed: %1)")
            .arg(QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(readWholeFile(out).value_or(QByteArray()));
}

// Pieces are appended as (original length, converted length). Offsets inside a changed piece scale
// in proportion, rounding down. For example, original 4 lies one unit into [3,5), so it maps to 3
// + 1·4/2 = 5. Going back, converted 4 is one unit into [3,7), so it maps to 3 + 1·2/4 = 3. Both
// totals are 15, yet keepsLengths is false because single pieces differ.
TEST(OffsetMap, ChangedPiecesMapInProportionAndTheRestOneToOne)
{
    OffsetMap map;
    map.append(3, 3);
    map.append(2, 4); // [3, 5) -> [3, 7)
    map.append(5, 5);
    map.append(4, 2); // [10, 14) -> [12, 14)
    map.append(1, 1);
    EXPECT_FALSE(map.keepsLengths());
    EXPECT_EQ(map.originalLength(), 15);
    EXPECT_EQ(map.convertedLength(), 15);
    const struct {
        qsizetype original, converted;
    } forward[] = {{0, 0},  {2, 2},   {3, 3},   {4, 5},   {5, 7},
                   {9, 11}, {10, 12}, {12, 13}, {14, 14}, {15, 15}};
    for (const auto& c : forward)
        EXPECT_EQ(map.toConverted(c.original), c.converted) << c.original;
    const struct {
        qsizetype converted, original;
    } back[] = {{0, 0}, {3, 3}, {4, 3}, {5, 4}, {7, 5}, {12, 10}, {13, 12}, {14, 14}};
    for (const auto& c : back)
        EXPECT_EQ(map.toOriginal(c.converted), c.original) << c.converted;
    // Inverting swaps the two directions at every offset from 0 to 15.
    const OffsetMap inverted = map.inverted();
    for (qsizetype at = 0; at <= 15; ++at) {
        EXPECT_EQ(inverted.toConverted(at), map.toOriginal(at)) << at;
        EXPECT_EQ(inverted.toOriginal(at), map.toConverted(at)) << at;
    }

    // When every piece keeps its length, the map is the identity.
    OffsetMap same;
    same.append(4, 4);
    same.append(7, 7);
    EXPECT_TRUE(same.keepsLengths());
    EXPECT_EQ(same.toConverted(9), 9);
    EXPECT_EQ(same.toOriginal(9), 9);
}

TEST(OpenCc, ConvertsWholeNovelsAsTheOpenccCommandDoes)
{
    for (const char* name : {"aqzhengzhuan.utf8.txt", "liaozhai-partial.utf8.txt"}) {
        const QString text = readNovel(name);
        ASSERT_FALSE(text.isEmpty()) << name;
        const ConvertedText traditional =
            openCc().convert(text, ConversionDirection::SimplifiedToTraditional);
        // The expected text comes from the opencc command with the s2t.json configuration.
        EXPECT_EQ(traditional.text, openccCommand(text, "s2t.json")) << name;
        EXPECT_NE(traditional.text, text) << name;
        // The map's two lengths must match the input and the output text.
        EXPECT_EQ(traditional.map.originalLength(), text.size());
        EXPECT_EQ(traditional.map.convertedLength(), traditional.text.size());
        const ConvertedText back =
            openCc().convert(traditional.text, ConversionDirection::TraditionalToSimplified);
        // The way back is compared with the command's t2s output, not with the input.
        EXPECT_EQ(back.text, openccCommand(traditional.text, "t2s.json")) << name;
    }
}

TEST(OpenCc, PhrasesAndCharactersOutsideTheBasicPlane)
{
    // Phrases decide: 头发 and 发展 take different characters for 发.
    EXPECT_EQ(convertForView(&openCc(), ChineseScript::Traditional, u8("头发在发展")),
              openccCommand(u8("头发在发展"), "s2t.json"));
    // A character whose other form lies outside the basic plane takes two
    // units for one: offsets after it move by one, exactly.
    QString wide;
    // The search looks for the first character whose traditional form takes two UTF-16 units, that
    // is, a surrogate pair.
    for (char16_t c = 0x4E00; c < 0x9FA5 && wide.isEmpty(); ++c) {
        const QString one(QChar{c});
        if (openCc().convert(one, ConversionDirection::SimplifiedToTraditional).text.size() == 2)
            wide = one;
    }
    ASSERT_FALSE(wide.isEmpty());
    const QString text = u8("甲乙") + wide + u8("丙丁");
    const ConvertedText converted =
        openCc().convert(text, ConversionDirection::SimplifiedToTraditional);
    ASSERT_EQ(converted.text.size(), text.size() + 1);
    // Worked through: 甲乙 sit at 0 and 1 and the wide character at 2. 丙 moves from 3 to 4, and 丁
    // from 4 to 5. Converted offsets 4 and 5 map back to 3 and 4.
    EXPECT_EQ(converted.map.toConverted(2), 2);
    EXPECT_EQ(converted.map.toConverted(3), 4);
    EXPECT_EQ(converted.map.toConverted(4), 5);
    EXPECT_EQ(converted.map.toOriginal(4), 3);
    EXPECT_EQ(converted.map.toOriginal(5), 4);
}

TEST(OpenCc, MissingConfigurationSaysWhyAndLeavesTheTextAlone)
{
    QTemporaryDir empty;
    // Pointed at an empty folder, the converter finds no configuration.
    const OpenCcConverter converter(empty.path());
    const Status ready = converter.ready(ConversionDirection::SimplifiedToTraditional);
    EXPECT_FALSE(ready);
    EXPECT_TRUE(ready.why().startsWith(u8("简繁转换不可用："))) << qPrintable(ready.why());
    const ConvertedText same =
        converter.convert(u8("头发"), ConversionDirection::SimplifiedToTraditional);
    // Without configuration, the text comes back unchanged with an identity map.
    EXPECT_EQ(same.text, u8("头发"));
    EXPECT_TRUE(same.map.keepsLengths());
}

TEST(OpenCc, ConvertsOnSeveralThreadsAtOnce)
{
    // A fresh converter rather than the shared one, so both threads meet tables that have not been
    // built yet.
    const OpenCcConverter converter; // its tables made by whichever asks first
    const QString text = readNovel("aqzhengzhuan.utf8.txt").left(20000);
    QString results[2];
    std::thread a([&] {
        results[0] = converter.convert(text, ConversionDirection::SimplifiedToTraditional).text;
    });
    std::thread b([&] {
        results[1] = converter.convert(text, ConversionDirection::SimplifiedToTraditional).text;
    });
    a.join();
    b.join();
    // The results must agree with each other and with the shared converter's result.
    EXPECT_EQ(results[0], results[1]);
    EXPECT_EQ(results[0],
              openCc().convert(text, ConversionDirection::SimplifiedToTraditional).text);
}

// Changes lengths as no standard configuration does: 甲 becomes 甲乙, 丙丁
// becomes 戊; the rest stays.
class LengthChangingConverter final : public TextConverter {
public:
    Status ready(ConversionDirection) const override { return {}; }
    // The map is built piece by piece alongside the text. For example, "甲丙丁" becomes "甲乙戊" with
    // pieces (1,2) and (2,1).
    ConvertedText convert(QStringView text, ConversionDirection) const override
    {
        ConvertedText out;
        for (qsizetype i = 0; i < text.size();) {
            if (text[i] == u'甲') {
                out.text += u8("甲乙");
                out.map.append(1, 2);
                ++i;
            } else if (text.mid(i, 2) == u8("丙丁")) {
                out.text += u8("戊");
                out.map.append(2, 1);
                i += 2;
            } else {
                out.text += text[i];
                out.map.append(1, 1);
                ++i;
            }
        }
        return out;
    }
};

class ConvertedPage : public testing::Test {
protected:
    void SetUp() override
    {
        startGuiApplication();
        controller.setDisplay(&display);
        controller.setClipboard(clipboard);
        // initialUpdate comes before setReadingMode(false), so the page starts editable, and the
        // shared OpenCC converter is installed.
        controller.initialUpdate();
        controller.setReadingMode(false);
        controller.setConverter(&openCc());
    }
    QString page() const { return dir.filePath(QStringLiteral("p.xml")); }
    // A page file holding `text`, open in the controller.
    void writeAndOpen(const QString& text)
    {
        controller.openPage(dir.path(), page());
        controller.insertText(text);
        ASSERT_TRUE(controller.savePage(dir.path(), page()));
        controller.clearPage();
        controller.openPage(dir.path(), page());
        bytes = readWholeFile(page()).value_or(QByteArray());
        ASSERT_FALSE(bytes.isEmpty());
    }
    QString shownText() const { return pageModelText(controller.page()); }
    bool type(const QString& text)
    {
        // A Key_unknown press carrying the text; the result is whether the controller took the
        // key.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        return controller.keyPress(key);
    }

    QTemporaryDir dir;
    // The temporary folder, with a trailing slash, serves as the app folder.
    ReaderContext context{dir.path() + u'/'};
    PageController controller{context};
    RecordingDisplay display;
    FakeClipboard clipboard;
    RecordingMessages messages;
    QByteArray bytes; // the page file as written
};

TEST_F(ConvertedPage, ShowsTheConversionWhileTheFileKeepsItsOwnCharacters)
{
    const QString text = readNovel("aqzhengzhuan.utf8.txt").left(3000);
    writeAndOpen(text);
    // The page's own text as laid out from the file is the baseline for every comparison.
    const QString own = shownText();
    controller.setChineseScript(ChineseScript::Traditional);
    EXPECT_TRUE(controller.showsConversion());
    EXPECT_EQ(shownText(), openccCommand(own, "s2t.json"));
    EXPECT_FALSE(controller.isPageModified());
    // Saving, closing and opening again write nothing; the page opens
    // converted.
    EXPECT_TRUE(controller.savePage(dir.path(), page()));
    controller.clearPage();
    controller.openPage(dir.path(), page());
    EXPECT_EQ(shownText(), openccCommand(own, "s2t.json"));
    EXPECT_TRUE(controller.savePage(dir.path(), page()));
    // Only the write inside writeAndOpen counts; saves while converted write nothing.
    EXPECT_EQ(controller.pageWrites(), 1); // the first write only
    EXPECT_EQ(readWholeFile(page()).value_or(QByteArray()), bytes);

    controller.setChineseScript(ChineseScript::Original);
    EXPECT_FALSE(controller.showsConversion());
    EXPECT_EQ(shownText(), own);
    controller.setChineseScript(ChineseScript::Simplified);
    EXPECT_EQ(shownText(), openccCommand(own, "t2s.json"));
    EXPECT_EQ(readWholeFile(page()).value_or(QByteArray()), bytes);
}

TEST_F(ConvertedPage, TheViewIsRememberedInTheSettingsFile)
{
    controller.setChineseScript(ChineseScript::Traditional);
    // The Traditional view is stored as 2.
    EXPECT_EQ(context.settings.chineseScript, 2);
    QDir().mkpath(dir.filePath(QStringLiteral("control")));
    ASSERT_TRUE(saveReaderSettings(context.appDir(), context.settings, u8("1.0")));
    const QString ini =
        QString::fromUtf8(readWholeFile(settingsFilePath(context.appDir())).value_or(QByteArray()));
    EXPECT_TRUE(ini.contains(u8("ChineseScript=2"))) << qPrintable(ini);

    // A fresh context reads the settings file back, so the converted view returns with editing
    // locked from the start.
    ReaderContext again(context.appDir());
    PageController next(again);
    next.initialUpdate();
    EXPECT_EQ(next.chineseScript(), ChineseScript::Traditional);
    EXPECT_TRUE(next.editingLocked());
}

TEST_F(ConvertedPage, TakesNoEditsWhileConverted)
{
    writeAndOpen(u8("头发很长。\n第二段。"));
    controller.setChineseScript(ChineseScript::Traditional);
    const QString shown = shownText();
    ASSERT_NE(shown, u8("头发很长。\n第二段。"));
    EXPECT_TRUE(controller.editingLocked());
    clipboard.content = u8("贴");
    // The typed key is consumed yet changes nothing.
    EXPECT_TRUE(type(u8("字"))); // swallowed, as in reading mode
    // None of these commands, Undo and SelectAll included, alters the text or marks the page
    // modified.
    for (Command c :
         {Command::Paste, Command::Bold, Command::Undo, Command::SelectAll, Command::Cut}) {
        controller.run(c);
    }
    EXPECT_EQ(shownText(), shown);
    EXPECT_FALSE(controller.isPageModified());
    EXPECT_TRUE(controller.savePage(dir.path(), page()));
    EXPECT_EQ(readWholeFile(page()).value_or(QByteArray()), bytes);

    // Back to the original, editing works again.
    controller.setChineseScript(ChineseScript::Original);
    EXPECT_FALSE(controller.editingLocked());
    type(u8("字"));
    EXPECT_TRUE(controller.isPageModified());
}

TEST_F(ConvertedPage, AnEditedPageIsWrittenInItsOwnCharacters)
{
    // The path has no file yet, so the page starts empty.
    controller.openPage(dir.path(), page());
    controller.insertText(u8("头发"));
    // Converted before it was saved: the write still takes its own text.
    controller.setChineseScript(ChineseScript::Traditional);
    EXPECT_EQ(shownText(), u8("頭髮"));
    EXPECT_TRUE(controller.isPageModified());
    ASSERT_TRUE(controller.savePage(dir.path(), page()));
    // The file gets the original characters while the view keeps the converted ones.
    EXPECT_EQ(readPageText(page()).value_or(QString()), u8("头发"));
    EXPECT_EQ(shownText(), u8("頭髮"));
    // Text that comes in (an import) goes in as it is, and shows converted
    // once the page is laid out again.
    controller.insertText(u8("发展"));
    ASSERT_TRUE(controller.savePage(dir.path(), page()));
    EXPECT_EQ(readPageText(page()).value_or(QString()), u8("头发发展"));
    controller.refresh();
    EXPECT_EQ(shownText(), u8("頭髮發展"));
}

TEST_F(ConvertedPage, PlacesAndHitsKeepThePagesOwnOffsets)
{
    // This converter changes lengths, so shown offsets drift away from the file's offsets.
    const LengthChangingConverter changer;
    controller.setConverter(&changer);
    QString text;
    // In each paragraph, each 甲 adds one unit and each 丙丁 removes one: +1, −1, +2, −1, a net +1
    // per paragraph.
    for (int p = 0; p < 60; ++p)
        text += u8("\n甲乙丙丁一二三四五六七八九十甲甲丙丁") + QString::number(p);
    writeAndOpen(text);
    const QString own = shownText();

    // A place taken without conversion is the same place with it.
    const qsizetype paragraph40 = own.indexOf(u8("十甲甲丙丁40"));
    // The place is taken with no conversion on, in the file's own offsets.
    controller.scrollToTextOffset(paragraph40);
    const qsizetype place = controller.readingOffset();
    ASSERT_GT(place, 0);
    // The margin marks a bookmark on its line whichever view is on.
    const qsizetype marked = own.indexOf(u8("一二三四五六七八九十甲甲丙丁40"));
    controller.setBookmarkOffsets({marked});
    EXPECT_EQ(controller.painter().bookmarkOffsets(), std::vector<qsizetype>{marked});
    controller.setChineseScript(ChineseScript::Traditional);
    // The painter gets the bookmark at its shown offset while converted and at the file offset
    // otherwise.
    EXPECT_EQ(controller.painter().bookmarkOffsets(),
              std::vector<qsizetype>{controller.shownOffset(marked)});
    EXPECT_NE(controller.shownOffset(marked), marked);
    ASSERT_TRUE(controller.showsConversion());
    EXPECT_NE(shownText(), own);
    // The reading place stays in file offsets across the view change and across scrolling back to
    // it.
    EXPECT_EQ(controller.readingOffset(), place);
    display.scroll = {};
    controller.scrollToTextOffset(place);
    EXPECT_EQ(controller.readingOffset(), place);

    // Offsets outside changed pieces map both ways exactly.
    for (const char* mark : {"一二三", "十甲", "40", "59"}) {
        const qsizetype at = own.indexOf(u8(mark));
        const qsizetype shownAt = controller.shownOffset(at);
        EXPECT_EQ(shownText().mid(shownAt, 2), own.mid(at, 2)) << mark;
        EXPECT_EQ(controller.originalOffset(shownAt), at) << mark;
        const CellPlace cell = cellAtTextOffset(controller.page(), shownAt);
        ASSERT_TRUE(cell.cell);
        EXPECT_EQ(controller.originalOffset(textOffsetOf(controller.page(), cell.cell)), at);
    }
    // A hit found in the file's text selects the same words on the page.
    const qsizetype hit = own.indexOf(u8("五六七"), paragraph40);
    // The hit's offset and length are in the file's terms, and showTextRange selects the matching
    // characters on the converted page.
    ASSERT_TRUE(controller.showTextRange(hit, 3));
    QString selected;
    for (const CharCell* c : controller.page().selection())
        selected += QChar(c->unit);
    EXPECT_EQ(selected, u8("五六七"));
    // A bookmark taken on the selection points at those words in the file.
    EXPECT_EQ(controller.bookmarkPlace().offset, hit);

    // Back to the original: every character as it was, the file untouched.
    controller.setChineseScript(ChineseScript::Original);
    EXPECT_EQ(shownText(), own);
    EXPECT_EQ(controller.readingOffset(), place);
    // With the view off, the painter is back to the file offset.
    EXPECT_EQ(controller.painter().bookmarkOffsets(), std::vector<qsizetype>{marked});
    EXPECT_EQ(readWholeFile(page()).value_or(QByteArray()), bytes);
}

// Writes a page of `text` at `path`.
void writePage(const QString& path, const QString& text)
{
    PageModel model;
    setUpPage(model);
    model.insertText(text);
    layoutPage(model);
    QDir().mkpath(QFileInfo(path).path());
    // The folder is created first, and writePageFile gets the folder alongside the path.
    ASSERT_TRUE(writePageFile(model, QFileInfo(path).path(), path));
}

TEST(ScriptSearch, FindsAPassageWhicheverFormTheQueryOrTheBookUses)
{
    startGuiApplication();
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("书籍库"));
    const QString simplified = u8("\n他的头发很长，后来发展成一门学问。");
    const QString traditional =
        openCc().convert(simplified, ConversionDirection::SimplifiedToTraditional).text;
    ASSERT_NE(traditional, simplified);
    writePage(root + u8("/简书/0001_一.xml"), simplified);
    writePage(root + u8("/繁书/0001_一.xml"), traditional);

    // Pages are read through readPageText, so each page is searched in its own characters.
    LibrarySearch search(root, dir.filePath(QStringLiteral("cache")),
                         [](const PageFileInfo& page) { return readPageText(page); });
    const auto hits = [&](const QString& query, MatchMode mode) {
        QStringList out;
        search.search(root, query, mode, [&](const SearchHit& hit) {
            const QString text = readPageText(root + u'/' + hit.page).value_or(QString());
            // Each hit is recorded as the book's folder name and the text cut from the page at the
            // hit's offset and length, which shows the book's own characters.
            out << hit.page.section(u'/', 0, 0) + u':' + text.mid(hit.offset, hit.length);
            return true;
        });
        return out;
    };
    ASSERT_EQ(readPageText(root + u8("/繁书/0001_一.xml")).value_or(QString()), traditional);
    // Without a converter each form finds only itself.
    EXPECT_EQ(hits(u8("头发"), MatchMode::Loose), QStringList{u8("简书:头发")});
    search.setConverter(&openCc());
    for (const MatchMode mode : {MatchMode::Loose, MatchMode::Exact}) {
        // Either form of the query finds the passage in both books, and a
        // hit covers the book's own characters.
        const QStringList both{u8("简书:头发"), u8("繁书:頭髮")};
        EXPECT_EQ(hits(u8("头发"), mode), both) << (mode == MatchMode::Exact ? "exact" : "loose");
        EXPECT_EQ(hits(u8("頭髮"), mode), both);
        // Phrases convert as a whole, so 后来发展 and 後來發展 find each other in both books and in both
        // modes.
        const QStringList phrase{u8("简书:后来发展"), u8("繁书:後來發展")};
        EXPECT_EQ(hits(u8("後來發展"), mode), phrase);
        EXPECT_EQ(hits(u8("后来发展"), mode), phrase);
    }
}

TEST(PageTool, CatConvertPrintsWhatOpenccGives)
{
    startGuiApplication();
    QTemporaryDir dir;
    const QString text = readNovel("liaozhai-partial.utf8.txt").left(6000);
    PageModel model;
    setUpPage(model);
    model.insertText(text);
    layoutPage(model);
    const QString path = dir.filePath(QStringLiteral("p.xml"));
    ASSERT_TRUE(writePageFile(model, dir.path(), path));
    const QString own = readPageText(path).value_or(QString());
    for (const char* direction : {"s2t", "t2s"}) {
        // The tool's output for each direction is compared with the command's output on the page's
        // own text.
        const ToolRun run =
            runTool(QStringLiteral("lumora-page"),
                    {QStringLiteral("cat"), path, QStringLiteral("--convert"), u8(direction)});
        EXPECT_EQ(run.status, 0) << qPrintable(run.err);
        EXPECT_EQ(run.out, openccCommand(own, (std::string(direction) + ".json").c_str()))
            << direction;
    }
    const ToolRun wrong =
        runTool(QStringLiteral("lumora-page"),
                {QStringLiteral("cat"), path, QStringLiteral("--convert"), QStringLiteral("x2y")});
    // An unknown direction makes the tool exit with status 2.
    EXPECT_EQ(wrong.status, 2);
}

} // namespace
