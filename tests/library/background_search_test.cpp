// The search on its worker: hits arrive on the owner's thread in tree order,
// a new search cancels the one under way and nothing of it arrives later,
// and a damaged page on the worker opens no message box.
#include "LibraryFixture.h"
#include "library/BackgroundSearch.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "support/RecordingMessages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QString u(const char* s)
{
    return QString::fromUtf8(s);
}

class Background : public testing::Test {
protected:
    void writePage(const QString& relative, const QString& text)
    {
        PageModel m;
        m.setBodyWidth(1300);
        m.setPageWidth(1000);
        m.newEmptyPage();
        m.insertText(text);
        const QString path = lib.root() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).path());
        ASSERT_TRUE(writePageFile(m, QFileInfo(path).path(), path));
    }

    // Runs the event loop until the search `id` finished.
    bool waitFor(int id)
    {
        QElapsedTimer t;
        t.start();
        while (finishedId != id && t.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return finishedId == id;
    }

    int argc = 0;
    QCoreApplication app{argc, nullptr};
    test::LibraryFolder lib;
    BackgroundSearch search{lib.root(), lib.appDir() + QStringLiteral("control/search"),
                            BackgroundSearch::quietPageReader()};
    QList<SearchHit> hits;
    QList<int> deliveredFor;
    int finishedId = 0;
    int finishedTotal = -1;

    void SetUp() override
    {
        QObject::connect(&search, &BackgroundSearch::hitsFound,
                         [this](int id, const QList<SearchHit>& batch) {
                             hits += batch;
                             deliveredFor.append(id);
                         });
        QObject::connect(&search, &BackgroundSearch::finished, [this](int id, int total) {
            finishedId = id;
            finishedTotal = total;
        });
    }
};

TEST_F(Background, APreparedBookReportsNothingAndASearchStartedMeanwhileIsWhole)
{
    for (int i = 1; i <= 30; ++i)
        writePage(QStringLiteral("书/%1_章.xml").arg(i, 4, 10, QChar(u'0')),
                  u("宝玉") + QString(u'文').repeated(3000));
    search.prepare({lib.root() + u("/书")});
    const int id = search.start(lib.root(), u("宝玉"));
    ASSERT_TRUE(waitFor(id));
    EXPECT_EQ(finishedTotal, 30);
    EXPECT_EQ(hits.size(), 30);
    EXPECT_EQ(QSet<int>(deliveredFor.begin(), deliveredFor.end()), QSet<int>{id});

    // Prepared while idle: nothing arrives, and the next search is whole.
    hits.clear();
    search.prepare({lib.root() + u("/书")});
    const int next = search.start(lib.root() + u("/书"), u("宝玉"));
    ASSERT_TRUE(waitFor(next));
    EXPECT_EQ(hits.size(), 30);
}

TEST_F(Background, HitsArriveInTreeOrderAndOnlyForTheLatestSearch)
{
    for (int i = 1; i <= 40; ++i)
        writePage(QStringLiteral("书/%1_章.xml").arg(i, 4, 10, QChar(u'0')),
                  u("开头宝玉，") + QString(u'文').repeated(2000) + u("宝玉结尾"));
    writePage(u("另一本/0001_章.xml"), u("宝玉"));

    // Typing goes on: the first searches are cancelled, none of their hits
    // reach the owner.
    search.start(lib.root(), u("宝"));
    search.start(lib.root(), u("宝玉结"));
    const int last = search.start(lib.root() + u("/书"), u("宝玉"));
    EXPECT_TRUE(search.isRunning());
    ASSERT_TRUE(waitFor(last));
    EXPECT_FALSE(search.isRunning());
    EXPECT_EQ(finishedTotal, 80);
    ASSERT_EQ(hits.size(), 80);
    for (int id : deliveredFor)
        EXPECT_EQ(id, last);
    EXPECT_EQ(hits.front().page, u("书/0001_章.xml"));
    EXPECT_EQ(hits.front().offset, 2);
    EXPECT_EQ(hits.back().page, u("书/0040_章.xml"));

    // An empty query cancels without a new search.
    hits.clear();
    search.start(lib.root(), u("宝玉"));
    search.cancel();
    EXPECT_FALSE(search.isRunning());
    QCoreApplication::processEvents();
    const int probe = search.start(lib.root(), u("不存在的字"));
    ASSERT_TRUE(waitFor(probe));
    EXPECT_TRUE(hits.isEmpty());
    EXPECT_EQ(finishedTotal, 0);
}

TEST_F(Background, DamagedPageShowsNoMessageFromTheWorker)
{
    test::RecordingMessages messages;
    writePage(u("书/0001_好.xml"), u("宝玉"));
    lib.add(u("书/0002_坏.xml"), "<not a page");
    const int id = search.start(lib.root(), u("宝玉"));
    ASSERT_TRUE(waitFor(id));
    EXPECT_EQ(finishedTotal, 1);
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join(u'|').toStdString();
}

} // namespace
