// Reading aloud without a widget or a sound: how text is cut into what is
// spoken, which piece is spoken and marked, going on into the next chapter,
// stopping, and that reading never writes the page. A fake engine stands in
// for the speech service and ends each utterance when the test says so.

#include "../library/LibraryFixture.h"
#include "frame/ChapterSwitcher.h"
#include "frame/ReadAloud.h"
#include "frame/SpokenSentences.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/FakeSpeechEngine.h"
#include "support/FilesBelow.h"
#include "support/RecordingDisplay.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::FakeEngine;
using lumora::test::LibraryFolder;

namespace {

QStringList piecesOf(const QString& text, qsizetype longest = LongestSpokenPiece)
{
    QStringList out;
    for (const TextRange& r : spokenSentences(text, longest))
        out << text.mid(r.offset, r.length);
    return out;
}

TEST(SpokenSentences, CutAtSentenceEndsWithQuotesKept)
{
    struct Case {
        const char* text;
        QStringList pieces;
    };
    const Case cases[] = {
        {"第一句。第二句！第三句？", {"第一句。", "第二句！", "第三句？"}},
        // A closing quote goes with the sentence it closes, an opening one
        // with the sentence it opens.
        {"“你来了。”他说。“坐吧！”", {"“你来了。”", "他说。", "“坐吧！”"}},
        {"「真的嗎？！」她問。", {"「真的嗎？！」", "她問。"}},
        {"He said. \"Go now!\" She left.", {"He said.", "\"Go now!\"", "She left."}},
        // Not inside numbers or names.
        {"圆周率约为3.14左右，见www.example.org。", {"圆周率约为3.14左右，见www.example.org。"}},
        {"啊……好吧。", {"啊……", "好吧。"}},
        // Paragraphs are always apart; the white space around a piece and
        // pieces with nothing to say are left out.
        {"\n　　第一段没有句号\n　　第二段。\n……\n", {"第一段没有句号", "第二段。"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(piecesOf(QString::fromUtf8(c.text)), c.pieces) << c.text;
}

TEST(SpokenSentences, LongSentencesAreCutAtCommas)
{
    const QString clause = QStringLiteral("这是一个不太短的分句，");
    QString sentence;
    for (int i = 0; i < 12; ++i)
        sentence += clause;
    sentence += QStringLiteral("完。");
    const QStringList pieces = piecesOf(sentence, 30);
    ASSERT_GT(pieces.size(), 3);
    EXPECT_EQ(pieces.join(QString()), sentence);
    for (const QString& p : pieces) {
        EXPECT_LE(p.size(), 30) << qPrintable(p);
        EXPECT_TRUE(p.endsWith(u'，') || p == pieces.last()) << qPrintable(p);
    }
    // With no comma in reach, a long sentence stays whole.
    const QString unbroken(80, QChar(u'长'));
    EXPECT_EQ(piecesOf(unbroken + QStringLiteral("。"), 30), QStringList{unbroken + u'。'});
}

// A display whose caret is in sight when the test says so.
struct Display : test::RecordingDisplay {
    bool caretSeen = false;
    bool caretInSight() const override { return caretSeen; }
};

// A library of chapters written by the page code itself, opened through the
// chapter switcher as the window does.
struct Reading : ::testing::Test {
    LibraryFolder lib;
    ReaderContext context{lib.appDir()};
    PageController page{context};
    Display display;
    LibraryTreeModel tree;
    ChapterSwitcher switcher{tree, page};
    FakeEngine* engine = new FakeEngine;
    ReadAloud reader{page, tree, context.settings, [this] {
                         return engine;
                     }};
    test::RecordingMessages messages;

    void SetUp() override
    {
        page.setDisplay(&display);
        page.initialUpdate();
        QObject::connect(&page, &PageController::nextPageRequested,
                         [this] { switcher.nextChapter(); });
    }
    void TearDown() override
    {
        page.setDisplay(nullptr);
        if (!reader.engine())
            delete engine; // never asked for: the reader did not take it
    }

    void writeChapter(const QString& name, const QString& text)
    {
        QDir().mkpath(lib.root() + QStringLiteral("/书"));
        const QString file = lib.root() + QStringLiteral("/书/") + name;
        page.openPage(lib.root() + QStringLiteral("/书"), file);
        page.insertText(text);
        ASSERT_TRUE(page.savePage(QString(), file));
        page.clearPage();
    }
    void openLibrary(const QString& first)
    {
        tree.loadLibrary(lib.root());
        LibraryItem* book =
            LibraryTreeModel::findChildIgnoringCase(tree.root(), QStringLiteral("书"));
        ASSERT_TRUE(book);
        tree.expandLibraryItem(book);
        tree.selectItem(LibraryTreeModel::findChildIgnoringCase(book, first));
        ASSERT_TRUE(page.hasPage());
    }
    QString marked() const
    {
        const TextRange m = page.textMark();
        return PageModel::paragraphText(page.page().body()).mid(m.offset, m.length);
    }
    QString chapter() const { return QFileInfo(page.openPagePath()).fileName(); }
};

TEST_F(Reading, SpeaksEachSentenceMarkedAndGoesOnIntoTheNextChapter)
{
    writeChapter(QStringLiteral("0001.xml"), QStringLiteral("第一章\n甲说：“早。”乙答。"));
    writeChapter(QStringLiteral("0002.xml"), QStringLiteral("第二章\n丙走了。"));
    writeChapter(QStringLiteral("0003.xml"), QStringLiteral("……")); // nothing to read: passed
    writeChapter(QStringLiteral("0004.xml"), QStringLiteral("完！"));
    openLibrary(QStringLiteral("0001.xml"));
    context.settings.readAloudRate = 3;
    context.settings.readAloudVoice = QStringLiteral("乙");

    ASSERT_TRUE(reader.start());
    EXPECT_TRUE(reader.running());
    EXPECT_EQ(engine->rate, 3);
    EXPECT_EQ(engine->voice, QStringLiteral("乙"));
    QStringList heard;
    while (reader.running()) {
        ASSERT_LT(heard.size(), 20);
        // What is marked is what is being said, on the chapter it is in.
        EXPECT_EQ(marked(), engine->said.last());
        EXPECT_EQ(reader.spoken(), page.textMark());
        heard << chapter() + u' ' + engine->said.last();
        engine->finish();
    }
    EXPECT_EQ(heard, QStringList({"0001.xml 第一章", "0001.xml 甲说：“早。”", "0001.xml 乙答。",
                                  "0002.xml 第二章", "0002.xml 丙走了。", "0004.xml 完！"}));
    // The end of the last chapter: the reading stops and takes its mark away.
    EXPECT_TRUE(page.textMark().isEmpty());
    EXPECT_EQ(chapter(), QStringLiteral("0004.xml"));
}

TEST_F(Reading, StartsAtTheFirstParagraphShownOrTheCaretsAndKeepsTheMarkInSight)
{
    QString text;
    for (int i = 1; i <= 60; ++i)
        text += QStringLiteral("\n第%1段。这一段的第二句。").arg(i);
    writeChapter(QStringLiteral("0001.xml"), text.mid(1));
    openLibrary(QStringLiteral("0001.xml"));
    const PageModel& model = page.page();

    // Scrolled into paragraph 20: reading starts at its beginning.
    Chunk* twentieth = paragraphAt(model, 19);
    ASSERT_TRUE(twentieth);
    display.scroll = QPoint(0, PageModel::firstBlock(twentieth)->y + 2);
    ASSERT_TRUE(reader.start());
    EXPECT_EQ(engine->said.last(), QStringLiteral("第20段。"));
    reader.stop();
    EXPECT_EQ(engine->calls.last(), QStringLiteral("stop"));
    EXPECT_TRUE(page.textMark().isEmpty());

    // A caret in sight wins: paragraph 3.
    ASSERT_TRUE(placeCaretAt(page.page(), TextPos{2, 3}));
    display.caretSeen = true;
    ASSERT_TRUE(reader.start());
    EXPECT_EQ(engine->said.last(), QStringLiteral("第3段。"));

    // Read on down the page: each mark is in sight when it is spoken.
    const int height = display.size.clientHeight;
    for (int i = 0; i < 100 && reader.running(); ++i) {
        const std::vector<QRect> boxes = textRangeRects(model, page.textMark());
        ASSERT_FALSE(boxes.empty());
        EXPECT_GE(boxes.front().top(), display.scroll.y()) << i;
        EXPECT_LE(boxes.back().bottom(), display.scroll.y() + height) << i;
        engine->finish();
    }
    EXPECT_GT(display.scroll.y(), height);
}

TEST_F(Reading, StopsOnAChapterSwitchOrWhenTold)
{
    writeChapter(QStringLiteral("0001.xml"), QStringLiteral("一。二。三。"));
    writeChapter(QStringLiteral("0002.xml"), QStringLiteral("四。"));
    openLibrary(QStringLiteral("0001.xml"));
    int changes = 0;
    QObject::connect(&reader, &ReadAloud::runningChanged, [&] { ++changes; });

    ASSERT_TRUE(reader.start());
    engine->finish();
    EXPECT_EQ(engine->said.last(), QStringLiteral("二。"));
    // The reader turns to the next chapter: the reading stops there.
    switcher.nextChapter();
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(engine->calls.last(), QStringLiteral("stop"));
    EXPECT_TRUE(page.textMark().isEmpty());
    EXPECT_EQ(changes, 2);
    // A late end of the stopped utterance says nothing more.
    engine->finish();
    EXPECT_EQ(engine->said.size(), 2);

    // Paused, an utterance that ends waits for the resume.
    switcher.previousChapter();
    ASSERT_TRUE(reader.start());
    reader.togglePause();
    EXPECT_TRUE(reader.paused());
    engine->finish();
    EXPECT_EQ(engine->said.last(), QStringLiteral("一。"));
    reader.togglePause();
    EXPECT_EQ(engine->said.last(), QStringLiteral("二。"));
    // An engine that begins speaking a moment after it is asked: a Ready
    // still due from the stop before does not skip the new piece.
    reader.stop();
    engine->speakLater = true;
    ASSERT_TRUE(reader.start());
    EXPECT_EQ(engine->said.last(), QStringLiteral("一。"));
    engine->finish(); // the stop's
    EXPECT_EQ(engine->said.last(), QStringLiteral("一。"));
    engine->set(FakeEngine::State::Speaking);
    engine->finish();
    EXPECT_EQ(engine->said.last(), QStringLiteral("二。"));
}

TEST_F(Reading, ReadingWritesNothing)
{
    writeChapter(QStringLiteral("0001.xml"), QStringLiteral("一。二。"));
    writeChapter(QStringLiteral("0002.xml"), QStringLiteral("三。"));
    const auto before = test::fileBytesBelow(lib.root());
    openLibrary(QStringLiteral("0001.xml"));
    const int writes = page.pageWrites();
    ASSERT_TRUE(reader.start());
    while (reader.running())
        engine->finish();
    EXPECT_FALSE(page.isPageModified());
    EXPECT_TRUE(page.page().selection().empty());
    switcher.save();
    EXPECT_EQ(page.pageWrites(), writes);
    EXPECT_TRUE(test::fileBytesBelow(lib.root()) == before);
}

TEST_F(Reading, WithoutAWorkingEngineItSaysWhatToInstallAndDoesNothing)
{
    writeChapter(QStringLiteral("0001.xml"), QStringLiteral("一。"));
    openLibrary(QStringLiteral("0001.xml"));
    engine->working = false;
    QStringList told;
    QObject::connect(&reader, &ReadAloud::failed, [&](const QString& m) { told << m; });
    EXPECT_FALSE(reader.start());
    EXPECT_FALSE(reader.running());
    EXPECT_TRUE(engine->said.isEmpty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], ReadAloud::noEngineMessage());
    for (const char* package : {"speech-dispatcher", "espeak-ng", "qt6-speech-speechd-plugin"})
        EXPECT_TRUE(told[0].contains(QLatin1String(package))) << package;

    // An engine that fails while speaking stops the reading and says so.
    engine->working = true;
    ASSERT_TRUE(reader.start());
    engine->set(FakeEngine::State::Failed);
    EXPECT_FALSE(reader.running());
    EXPECT_EQ(told.size(), 2);
}

TEST_F(Reading, SpeedAndVoiceAreKeptInTheSettingsFile)
{
    reader.setRate(4);
    reader.faster();
    reader.setVoice(QStringLiteral("乙"));
    for (int i = 0; i < 30; ++i)
        reader.slower();
    EXPECT_EQ(reader.rate(), SlowestReadAloudRate);
    reader.setRate(5);
    QDir().mkpath(lib.appDir() + QStringLiteral("control"));
    ASSERT_TRUE(saveReaderSettings(lib.appDir(), context.settings, QStringLiteral("1.0")));
    QFile file(lib.appDir() + QStringLiteral("control/preSet.ini"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    EXPECT_TRUE(stored.contains("[ReadAloud]")) << stored.constData();
    ReaderSettings again;
    ViewTextSettings view;
    PictureCatalogs catalogs;
    ASSERT_TRUE(loadReaderSettings(lib.appDir(), again, view, catalogs));
    EXPECT_EQ(again.readAloudRate, 5);
    EXPECT_EQ(again.readAloudVoice, QStringLiteral("乙"));
}

} // namespace
