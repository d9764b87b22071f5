// Two application folders sync through a real apache2 mod_dav server on
// 127.0.0.1, as two computers of one reader would.

#include "SyncWorld.h"
#include "library/Bookmarks.h"
#include "library/ReadingPlaces.h"
#include "sync/BookmarkMerge.h"
#include "sync/ServerLock.h"

#include <QDirIterator>
#include <atomic>
#include <thread>

using namespace lumora;
using namespace lumora::test;

namespace {

// Two books with three pages, plus the colours file. All four are synced.
const QString page1 = QStringLiteral("书籍库/阿Q正传/0001_第一章 序.xml");
const QString page2 = QStringLiteral("书籍库/阿Q正传/0002_第二章 优胜记略.xml");
const QString page3 = QStringLiteral("书籍库/聊斋/0001_考城隍.xml");
const QString colours = QStringLiteral("control/Color.xml");

// Writes the four shared files plus preSet.ini, which stays on its machine. That is why the counts
// below are 4.
void fillLibrary(const Computer& c)
{
    c.write(page1, "<page>我要给阿Q做正传，已经不止一两年了。</page>");
    c.write(page2, "<page>阿Q不独是姓名籍贯有些渺茫。</page>");
    c.write(page3, "<page>予姊丈之祖，宋公讳焘，邑廪生。</page>");
    c.write(colours, "<CORLOR/>");
    c.write(QStringLiteral("control/preSet.ini"), "[Main]\nnPageWidth=800\n");
}

// Reads the server's folder straight from disk, past the WebDAV layer. The folder and its slash
// are cut off so paths match the client's relative ones.
QStringList serverFiles(const ApacheDavServer& server)
{
    QStringList out;
    QDirIterator it(server.filesFolder(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next().mid(server.filesFolder().size() + 1);
    out.sort();
    return out;
}

} // namespace

TEST_F(SyncWorld, FirstUploadThenTheSecondComputerGetsEverything)
{
    fillLibrary(a);
    const SyncReport up = sync(a);
    ASSERT_TRUE(up.agreed) << up.message.toStdString();
    // Three pages plus Color.xml; preSet.ini is not among them.
    EXPECT_EQ(up.uploaded, 4);
    // One machine's settings stay on it.
    EXPECT_FALSE(serverFiles(server).contains(QStringLiteral("control/preSet.ini")));
    EXPECT_TRUE(serverFiles(server).contains(page1));

    const SyncReport down = sync(b);
    ASSERT_TRUE(down.agreed) << down.message.toStdString();
    EXPECT_EQ(down.downloaded, 4);
    EXPECT_EQ(a.synced(), b.synced());
    EXPECT_FALSE(b.has(QStringLiteral("control/preSet.ini")));

    // Nothing changed: one conditional request answered 304.
    for (const Computer* c : {&a, &b}) {
        const SyncReport idle = sync(*c);
        EXPECT_TRUE(idle.agreed);
        EXPECT_EQ(idle.requests, 1);
        EXPECT_FALSE(idle.changedHere());
    }
}

TEST_F(SyncWorld, EditsOnEachSideMeet)
{
    fillLibrary(a);
    settle();
    a.write(page1, "<page>A 改了第一章</page>");
    b.write(page2, "<page>B 改了第二章</page>");
    b.write(QStringLiteral("书籍库/新书/0001_开始.xml"), "<page>B 的新书</page>");
    // page3 is the only page of the book 聊斋.
    QFile::remove(a.appDir() + page3);
    settle();
    EXPECT_EQ(b.read(page1), "<page>A 改了第一章</page>");
    EXPECT_EQ(a.read(page2), "<page>B 改了第二章</page>");
    EXPECT_TRUE(a.has(QStringLiteral("书籍库/新书/0001_开始.xml")));
    EXPECT_FALSE(b.has(page3));
    // The emptied book folder went with its last page.
    EXPECT_FALSE(QFileInfo::exists(b.appDir() + QStringLiteral("书籍库/聊斋")));
}

TEST_F(SyncWorld, AnEditOnBothSidesKeepsBothTexts)
{
    fillLibrary(a);
    settle();
    a.write(page1, "<page>A 的版本</page>");
    b.write(page1, "<page>B 的版本</page>");
    // a syncs first, so its text is on the server. b then sees both sides changed since the base.
    // It keeps its own text at the page path and puts the server's text in a conflict copy.
    ASSERT_TRUE(sync(a).agreed);
    const SyncReport r = sync(b);
    ASSERT_TRUE(r.agreed) << r.message.toStdString();
    ASSERT_EQ(r.conflictCopies.size(), 1);
    const QString copy = r.conflictCopies.front();
    EXPECT_TRUE(copy.startsWith(QStringLiteral("书籍库/阿Q正传/0001_第一章 序（冲突副本 ")));
    EXPECT_TRUE(copy.endsWith(QStringLiteral(".xml"))); // a page the tree shows
    EXPECT_EQ(b.read(page1), "<page>B 的版本</page>");
    EXPECT_EQ(b.read(copy), "<page>A 的版本</page>");
    // settle brings b's text and the conflict copy to a.
    settle();
    EXPECT_EQ(a.read(page1), "<page>B 的版本</page>");
    EXPECT_EQ(a.read(copy), "<page>A 的版本</page>");
}

TEST_F(SyncWorld, AnEditBeatsADeleteWhicheverSyncsFirst)
{
    fillLibrary(a);
    settle();
    // Deleted here, edited there; the delete syncs first.
    QFile::remove(a.appDir() + page1);
    b.write(page1, "<page>B 还在读，还改了</page>");
    // a's sync deletes the page on the server. b's sync finds it changed here and deleted there,
    // so it uploads the page again. a's next sync downloads it.
    ASSERT_TRUE(sync(a).agreed);
    ASSERT_TRUE(sync(b).agreed);
    ASSERT_TRUE(sync(a).agreed);
    EXPECT_EQ(a.read(page1), "<page>B 还在读，还改了</page>");
    // Edited here, deleted there; the edit syncs first.
    a.write(page2, "<page>A 改了</page>");
    QFile::remove(b.appDir() + page2);
    // a uploads its edit. b has no local file but finds a remote change, so it downloads the page
    // instead of deleting it on the server.
    ASSERT_TRUE(sync(a).agreed);
    ASSERT_TRUE(sync(b).agreed);
    EXPECT_EQ(b.read(page2), "<page>A 改了</page>");
    settle();
}

TEST_F(SyncWorld, RenamesArriveAsRenames)
{
    fillLibrary(a);
    settle();
    QDir lib(a.library());
    // The folder 聊斋 holds a single page, so the folder rename and the page rename count as two
    // renamed files. No bytes are uploaded again.
    ASSERT_TRUE(lib.rename(QStringLiteral("聊斋"), QStringLiteral("聊斋志异")));
    const QString renamedPage = QStringLiteral("书籍库/阿Q正传/0001_第一章 序言.xml");
    ASSERT_TRUE(QFile::rename(a.appDir() + page1, a.appDir() + renamedPage));
    const SyncReport here = sync(a);
    ASSERT_TRUE(here.agreed) << here.message.toStdString();
    EXPECT_EQ(here.renamed, 2);
    EXPECT_EQ(here.uploaded, 0);
    const SyncReport there = sync(b);
    ASSERT_TRUE(there.agreed);
    EXPECT_EQ(there.renamed, 2);
    EXPECT_EQ(there.downloaded, 0);
    EXPECT_TRUE(b.has(QStringLiteral("书籍库/聊斋志异/0001_考城隍.xml")));
    // On b the folder emptied by the rename is removed as well.
    EXPECT_FALSE(QFileInfo::exists(b.appDir() + QStringLiteral("书籍库/聊斋")));
    EXPECT_FALSE(serverFiles(server).contains(page1));
    EXPECT_EQ(a.synced(), b.synced());
}

TEST_F(SyncWorld, TwoComputersSyncingAtOnceLoseNothing)
{
    fillLibrary(a);
    settle();
    // Twenty new pages per computer, in books of their own, give 40 files that cannot clash. page1
    // is edited on both sides at once.
    for (int i = 0; i < 20; ++i) {
        a.write(QStringLiteral("书籍库/A 的书/%1.xml").arg(i, 4, 10, QChar(u'0')),
                QByteArray("A ") + QByteArray::number(i));
        b.write(QStringLiteral("书籍库/B 的书/%1.xml").arg(i, 4, 10, QChar(u'0')),
                QByteArray("B ") + QByteArray::number(i));
    }
    a.write(page1, "<page>A 同时改</page>");
    b.write(page1, "<page>B 同时改</page>");
    SyncReport ra, rb;
    // Both syncs run at the same time on two threads. Each must still report agreement.
    std::thread ta([&] { ra = sync(a); });
    std::thread tb([&] { rb = sync(b); });
    ta.join();
    tb.join();
    EXPECT_TRUE(ra.agreed) << ra.message.toStdString();
    EXPECT_TRUE(rb.agreed) << rb.message.toStdString();
    settle();
    const QMap<QString, QByteArray> files = a.synced();
    // Keys of synced() leave out the library folder's name, so the page is looked up as 阿Q正传/….
    EXPECT_EQ(files.value(QStringLiteral("阿Q正传/0001_第一章 序.xml")).isEmpty(), false);
    QStringList versions;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // The prefix matches both the page and its conflict copy, whichever computer kept which
        // text.
        if (it.key().startsWith(QStringLiteral("阿Q正传/0001_第一章 序")))
            versions << QString::fromUtf8(it.value());
    }
    versions.sort();
    EXPECT_EQ(versions, QStringList({QStringLiteral("<page>A 同时改</page>"),
                                     QStringLiteral("<page>B 同时改</page>")}));
    EXPECT_EQ(files.size(), 3 + 40 + 1 + 1); // pages, new books, a conflict copy, colours
}

// Another computer in the middle of its sync holds the server's lock.
TEST_F(SyncWorld, ASyncWaitsWhileAnotherComputerWrites)
{
    fillLibrary(a);
    settle();
    WebDavClient other(account());
    // Holds the server's sync lock for 60 seconds, as another computer in the middle of its sync
    // would.
    const DavReply held = other.lock(ServerLock::resourcePath(), std::chrono::seconds(60));
    ASSERT_TRUE(held.ok() && !held.lockToken.isEmpty()) << held.status;

    b.write(page2, "<page>B 改了第二章</page>");
    SyncSetup impatient;
    impatient.appDir = b.appDir();
    impatient.account = account();
    // A wait of 300 ms is shorter than the lock is held, so this sync gives up with Locked.
    impatient.lockWait = std::chrono::milliseconds(300);
    const SyncReport refused = runSync(impatient);
    EXPECT_FALSE(refused.agreed);
    EXPECT_EQ(refused.error, DavError::Locked);
    EXPECT_EQ(refused.message, QStringLiteral("另一台电脑正在同步，请稍后再试"));
    // The server's copy of page2 is still a's, so the refused sync wrote nothing.
    EXPECT_EQ(readWholeFile(server.filesFolder() + u'/' + page2).value_or(QByteArray()),
              a.read(page2));

    // Reading goes on without the lock: a sync with nothing to write takes none.
    EXPECT_TRUE(sync(a).agreed);

    // The lock is freed after 600 ms, so b's next sync has to wait, and reports that it is waiting
    // through its progress callback.
    std::thread done([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        other.unlock(ServerLock::resourcePath(), held.lockToken);
    });
    QStringList lines;
    const SyncReport waited = sync(b, [&](const SyncProgress& p) { lines << p.text; });
    done.join();
    EXPECT_TRUE(waited.agreed) << waited.message.toStdString();
    EXPECT_EQ(waited.uploaded, 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("等待另一台电脑完成同步……")));

    // A sync killed while it held the lock frees it when it runs again.
    const DavReply left = other.lock(ServerLock::resourcePath(), std::chrono::seconds(60));
    ASSERT_TRUE(left.ok());
    // This lock file names the server and a held token, as b would leave it if it had been killed
    // while holding the lock.
    b.write(QStringLiteral("control/SyncLock.txt"), server.url().toUtf8() + '\n' + left.lockToken);
    a.write(page2, "<page>A 又改了</page>");
    impatient.appDir = a.appDir();
    // a holds no such file, so it cannot free the lock, and its 300 ms wait runs out.
    EXPECT_FALSE(runSync(impatient).agreed); // not a's lock
    impatient.appDir = b.appDir();
    b.write(page3, "<page>B 改了</page>");
    // b reads the token it left, frees the lock, uploads its change to page3 and removes the lock
    // file.
    const SyncReport freed = runSync(impatient);
    EXPECT_TRUE(freed.agreed) << freed.message.toStdString();
    EXPECT_FALSE(b.has(QStringLiteral("control/SyncLock.txt")));
    settle();
}

TEST_F(SyncWorld, AServerKilledMidSyncLosesNothing)
{
    fillLibrary(a);
    // Sixty pages of just over 2000 bytes each. With fillLibrary's four files that makes the 64
    // synced files counted at the end.
    for (int i = 0; i < 60; ++i)
        a.write(QStringLiteral("书籍库/长篇/%1.xml").arg(i, 4, 10, QChar(u'0')),
                QByteArray(2000, 'x') + QByteArray::number(i));
    std::atomic<int> seen{0};
    // The server is killed at the twentieth progress report, which cuts the sync off partway
    // through its uploads.
    const SyncReport cut = sync(a, [&](const SyncProgress&) {
        if (++seen == 20)
            server.kill();
    });
    EXPECT_FALSE(cut.agreed);
    EXPECT_EQ(cut.error, DavError::Network);
    EXPECT_FALSE(cut.message.isEmpty());
    ASSERT_TRUE(server.restart()) << server.error().toStdString();
    const SyncReport again = sync(a);
    ASSERT_TRUE(again.agreed) << again.message.toStdString();
    EXPECT_LT(again.uploaded, 64); // what reached the server before stays there
    settle();
    EXPECT_EQ(b.synced().size(), 64);
}

TEST_F(SyncWorld, AWrongPasswordChangesNothing)
{
    fillLibrary(a);
    // Every file under a's folder, with its bytes, before the refused sync.
    const QMap<QString, QByteArray> before = fileBytesBelow(a.dir.path());
    SyncSetup setup;
    setup.appDir = a.appDir();
    setup.account = account(QStringLiteral("falsch"));
    const SyncReport r = runSync(setup);
    EXPECT_FALSE(r.agreed);
    EXPECT_EQ(r.error, DavError::Login);
    EXPECT_EQ(r.message, QStringLiteral("同步服务器拒绝登录：请检查用户名和密码"));
    QMap<QString, QByteArray> after = fileBytesBelow(a.dir.path());
    // The sync may leave SyncState.lock behind. Every other file must be byte for byte as before.
    after.remove(QStringLiteral("control/SyncState.lock"));
    EXPECT_EQ(after, before);
    EXPECT_TRUE(serverFiles(server).isEmpty());
}

namespace {
// The time that ReadingPlaces reads through setClockForTests, so each place gets a timestamp the
// test chooses.
qint64 fakeNow = 0;
qint64 fakeClock()
{
    return fakeNow;
}
} // namespace

TEST_F(SyncWorld, ReadingPlacesNewestWinsAndBookmarksUnite)
{
    fillLibrary(a);
    settle();
    const QString placesFile = QStringLiteral("control/ReadingPlaces.txt");
    ReadingPlaces::setClockForTests(fakeClock);
    {
        ReadingPlaces pa(a.library(), a.appDir() + placesFile);
        ReadingPlaces pb(b.library(), b.appDir() + placesFile);
        fakeNow = 1000;
        // mid(4) drops "书籍库/" (three characters and a slash), because places are kept relative to
        // the library.
        pa.setPlace(page1.mid(4), 10);
        pa.setPlace(page2.mid(4), 20);
        pa.setOpenPage(page1.mid(4));
        fakeNow = 2000;
        pb.setPlace(page1.mid(4), 111); // read further on B later
        pb.setOpenPage(page3.mid(4));
        fakeNow = 500;
        // B's place for page2 is stamped 500, earlier than A's 1000, so A's 20 wins even though B
        // saved afterwards.
        pb.setPlace(page2.mid(4), 5); // older than A's
        ASSERT_TRUE(pa.save());
        ASSERT_TRUE(pb.save());
    }
    // The real clock is restored so that later code does not read fakeNow.
    ReadingPlaces::setClockForTests(nullptr);
    // Bookmarks as their store writes them: the union, the later change
    // winning, a delete winning over an entry of its own time.
    const QByteArray id1 = "00000000-0000-4000-8000-000000000001";
    const QByteArray id2 = "00000000-0000-4000-8000-000000000002";
    const QByteArray id3 = "00000000-0000-4000-8000-000000000003";
    const QByteArray id4 = "00000000-0000-4000-8000-000000000004";
    // One tab-separated bookmark line with the given id, modification time, offset and page. The
    // other fields are fixed.
    const auto mark = [](const QByteArray& id, int modified, int offset, const QString& page) {
        return "B\t" + id + "\t50\t" + QByteArray::number(modified) + '\t' +
               QByteArray::number(offset) + '\t' + page.toUtf8() + "\t第一回\t正文\t\n";
    };
    // A deletion record: the id and the time it was deleted.
    const auto tomb = [](const QByteArray& id, int deleted) {
        return "D\t" + id + '\t' + QByteArray::number(deleted) + '\n';
    };
    const QString p1 = page1.mid(4), p2 = page2.mid(4), p3 = page3.mid(4);
    // Expected merge: id1 takes B's offset 7 (200 beats 100). id2's tombstone at 100 ties A's mark
    // at 100 and wins. id3's tombstone at 300 beats B's mark at 200. id4, only on B, is kept.
    a.write(QStringLiteral("control/Bookmarks.txt"), "Lumora bookmarks 1\n" +
                                                         mark(id1, 100, 5, p1) +
                                                         mark(id2, 100, 9, p2) + tomb(id3, 300));
    b.write(QStringLiteral("control/Bookmarks.txt"),
            "Lumora bookmarks 1\n" + mark(id1, 200, 7, p1) + tomb(id2, 100) +
                mark(id3, 200, 1, p3) + mark(id4, 50, 2, p3));
    settle();
    ReadingPlaces merged(a.library(), a.appDir() + placesFile);
    ASSERT_TRUE(merged.load());
    EXPECT_EQ(merged.placeOf(p1), 111);
    EXPECT_EQ(merged.placeOf(p2), 20);
    // The page opened last, on either computer, opens on both.
    EXPECT_EQ(merged.openPage(), a.library() + u'/' + p3);
    const QByteArray united = "Lumora bookmarks 1\n" + mark(id1, 200, 7, p1) + tomb(id2, 100) +
                              tomb(id3, 300) + mark(id4, 50, 2, p3);
    EXPECT_EQ(a.read(QStringLiteral("control/Bookmarks.txt")), united);
    EXPECT_EQ(b.read(QStringLiteral("control/Bookmarks.txt")), united);
    // The store reads what the sync wrote.
    Bookmarks marks(a.library(), a.appDir() + QStringLiteral("control/Bookmarks.txt"));
    ASSERT_TRUE(marks.load());
    // id1 and id4 remain as live marks; id2 and id3 remain as tombstones.
    ASSERT_EQ(marks.size(), 2);
    EXPECT_EQ(marks.find(QUuid(id1))->offset, 7);
    EXPECT_EQ(marks.tombstones().size(), 2u);
}
