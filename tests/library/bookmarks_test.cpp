// The reader's bookmarks: kept across a save and a load with every field,
// following renames, moves, deletes, merges and splits, deletes kept as
// tombstones for a while, and a damaged line costing that bookmark only.
#include "LibraryFixture.h"
#include "library/Bookmarks.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace lumora;

namespace {

class BookmarkStore : public testing::Test {
protected:
    QString file() const { return lib.appDir() + QStringLiteral("control/Bookmarks.txt"); }
    QString page(const char* relative) const
    {
        return lib.root() + u'/' + QString::fromUtf8(relative);
    }
    Bookmarks reload()
    {
        Bookmarks again(lib.root(), file(), clock);
        again.load();
        return again;
    }
    QByteArray fileBytes() const
    {
        QFile f(file());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeFile(const QByteArray& bytes) const
    {
        QDir().mkpath(lib.appDir() + QStringLiteral("control"));
        QFile f(file());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    test::LibraryFolder lib;
    QDateTime time = QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
    Bookmarks::Clock clock = [this] {
        return time;
    };
    Bookmarks marks{lib.root(), file(), clock};
};

TEST_F(BookmarkStore, KeepEveryFieldAcrossSaveAndLoad)
{
    EXPECT_FALSE(marks.load()); // no file yet: no bookmarks
    // Tabs, line feeds and backslashes in the texts must not break a line.
    const QString note = QStringLiteral("她说：\t“好”\n第二行 \\n 不是换行");
    const QUuid first = marks.add(page("红楼梦/0001_第一回.xml"), 120, QStringLiteral("第一回"),
                                  QStringLiteral("甄士隐梦幻识通灵"), note);
    time = time.addSecs(60);
    const QUuid second = marks.add(QStringLiteral("红楼梦/0002_第二回.xml"), 0,
                                   QStringLiteral("第二回"), QStringLiteral("贾夫人仙逝扬州城"));
    ASSERT_FALSE(first.isNull());
    EXPECT_NE(first, second);
    EXPECT_TRUE(marks.add(QStringLiteral("/elsewhere/a.xml"), 1, {}, {}).isNull());
    ASSERT_TRUE(marks.save());
    EXPECT_FALSE(marks.isDirty());
    EXPECT_TRUE(fileBytes().startsWith("Lumora bookmarks 1\n"));

    Bookmarks again = reload();
    ASSERT_EQ(again.size(), 2);
    const Bookmark* m = again.find(first);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->page, QStringLiteral("红楼梦/0001_第一回.xml"));
    EXPECT_EQ(m->offset, 120);
    EXPECT_EQ(m->chapter, QStringLiteral("第一回"));
    EXPECT_EQ(m->text, QStringLiteral("甄士隐梦幻识通灵"));
    EXPECT_EQ(m->note, note);
    EXPECT_EQ(m->created, QDateTime(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC));
    EXPECT_EQ(m->modified, m->created);
    EXPECT_EQ(again.pagePath(*m), page("红楼梦/0001_第一回.xml"));

    // Listing: one book or the library, in book order.
    const std::vector<Bookmark> book = again.list(page("红楼梦"));
    ASSERT_EQ(book.size(), 2u);
    EXPECT_EQ(book[0].id, first);
    EXPECT_EQ(book[1].id, second);
    EXPECT_TRUE(again.list(page("西游记")).empty());
    EXPECT_EQ(again.list().size(), 2u);
    EXPECT_EQ(again.offsetsIn(page("红楼梦/0001_第一回.xml")), std::vector<qsizetype>{120});

    // Saving again what was loaded writes the same bytes.
    const QByteArray before = fileBytes();
    time = time.addSecs(60);
    again.setNote(second, QStringLiteral("x"));
    again.setNote(second, QString());
    ASSERT_TRUE(again.save());
    EXPECT_EQ(reload().find(second)->modified, time);
    EXPECT_NE(fileBytes(), before); // the modification time moved on
}

TEST_F(BookmarkStore, DeletesLeaveTombstonesThatAgeOut)
{
    const QUuid a = marks.add(page("书/1.xml"), 5, {}, {});
    const QUuid b = marks.add(page("书/2.xml"), 6, {}, {});
    EXPECT_TRUE(marks.remove(a));
    EXPECT_FALSE(marks.remove(a));
    ASSERT_TRUE(marks.save());
    Bookmarks again = reload();
    EXPECT_EQ(again.find(a), nullptr);
    ASSERT_EQ(again.tombstones().size(), 1u);
    EXPECT_EQ(again.tombstones()[0].id, a);
    EXPECT_EQ(again.tombstones()[0].deleted, time);

    // A copy of the bookmark older than its delete stays deleted.
    const QByteArray line =
        "B\t" + a.toString(QUuid::WithoutBraces).toUtf8() + "\t1\t2\t5\t书/1.xml\t\t\t\n";
    writeFile(fileBytes() + line);
    EXPECT_EQ(reload().find(a), nullptr);

    // After the time they are kept for, tombstones go at the next save.
    time = time.addDays(Bookmarks::TombstoneDays + 1);
    again = reload();
    ASSERT_TRUE(again.save());
    EXPECT_TRUE(reload().tombstones().empty());
    EXPECT_NE(reload().find(b), nullptr);
}

TEST_F(BookmarkStore, DamagedLinesCostOnlyTheirBookmark)
{
    const QUuid good = marks.add(page("书/1.xml"), 5, QStringLiteral("一"), QStringLiteral("文"));
    ASSERT_TRUE(marks.save());
    const QByteArray base = fileBytes();
    const QByteArray id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    const QByteArray damaged[] = {
        "B\tnot-a-uuid\t1\t1\t0\ta.xml\t\t\t\n",
        "B\t" + id + "\t1\t1\t-4\ta.xml\t\t\t\n",      // negative offset
        "B\t" + id + "\tx\t1\t0\ta.xml\t\t\t\n",       // bad time
        "B\t" + id + "\t1\t1\t0\ta.xml\t\t\n",         // a field short
        "B\t" + id + "\t1\t1\t0\t../../etc/x\t\t\t\n", // leads out of the library
        "B\t" + id + "\t1\t1\t0\t/etc/x\t\t\t\n",
        "B\t" + id + "\t1\t1\t0\ta.xml\tbad\\q\t\t\n", // unknown escape
        "D\t" + id + "\tsoon\n",
        "\xff\xfe garbage\n",
        "# a comment\n",
    };
    for (const QByteArray& line : damaged) {
        writeFile(base + line);
        Bookmarks again = reload();
        EXPECT_EQ(again.size(), 1) << line.constData();
        EXPECT_NE(again.find(good), nullptr) << line.constData();
        EXPECT_TRUE(again.tombstones().empty()) << line.constData();
    }
    // A file that is no bookmarks file holds nothing.
    writeFile("Lumora reading places 1\n5\ta.xml\n");
    EXPECT_FALSE(marks.load());
    EXPECT_EQ(marks.size(), 0);
}

TEST_F(BookmarkStore, FollowRenamesMovesAndDeletes)
{
    const QUuid inBook = marks.add(page("书/卷一/0001_甲.xml"), 3, {}, {});
    const QUuid lookAlike = marks.add(page("书籍/0001_甲.xml"), 4, {}, {});
    const QUuid single = marks.add(page("单篇.xml"), 5, {}, {});
    ASSERT_TRUE(marks.save());
    time = time.addSecs(10);

    marks.moved(page("书"), page("新书"));
    EXPECT_TRUE(marks.isDirty());
    EXPECT_EQ(marks.find(inBook)->page, QStringLiteral("新书/卷一/0001_甲.xml"));
    EXPECT_EQ(marks.find(inBook)->modified, time);
    EXPECT_EQ(marks.find(lookAlike)->page, QStringLiteral("书籍/0001_甲.xml"));
    marks.moved(page("单篇.xml"), page("改名.xml"));
    EXPECT_EQ(marks.find(single)->page, QStringLiteral("改名.xml"));

    marks.removed(page("新书/卷一"));
    EXPECT_EQ(marks.find(inBook), nullptr);
    EXPECT_NE(marks.find(lookAlike), nullptr);
    ASSERT_EQ(marks.tombstones().size(), 1u);
    EXPECT_EQ(marks.tombstones()[0].id, inBook);
    ASSERT_TRUE(marks.save());
    EXPECT_EQ(reload().size(), 2);
}

TEST_F(BookmarkStore, FollowTextIntoAnotherPage)
{
    const QUuid before = marks.add(page("书/0001_甲.xml"), 10, {}, {});
    const QUuid atCut = marks.add(page("书/0001_甲.xml"), 40, {}, {});
    const QUuid after = marks.add(page("书/0001_甲.xml"), 55, {}, {});
    const QUuid merged = marks.add(page("书/0002_乙.xml"), 7, {}, {});

    // A split at 40: what lies past the cut goes to the top of the new page.
    marks.textMoved({page("书/0001_甲.xml"), 40, page("书/0001b_丙.xml"), 0});
    EXPECT_EQ(marks.find(before)->page, QStringLiteral("书/0001_甲.xml"));
    EXPECT_EQ(marks.find(before)->offset, 10);
    EXPECT_EQ(marks.find(atCut)->page, QStringLiteral("书/0001b_丙.xml"));
    EXPECT_EQ(marks.find(atCut)->offset, 0);
    EXPECT_EQ(marks.find(after)->offset, 15);

    // A merge: the page joins the end of one 40 units long.
    marks.textMoved({page("书/0002_乙.xml"), 0, page("书/0001_甲.xml"), 40});
    EXPECT_EQ(marks.find(merged)->page, QStringLiteral("书/0001_甲.xml"));
    EXPECT_EQ(marks.find(merged)->offset, 47);
    EXPECT_EQ(marks.offsetsIn(page("书/0001_甲.xml")), (std::vector<qsizetype>{10, 47}));
}

} // namespace
