/*
 * Tests the byte-size text, the progress line and downloadFile against the shared loopback server.
 * Each download test gets its own temporary folder and checks what is left in it: on success only
 * the target, on failure an earlier target untouched, and in neither case any other file. Recorder
 * collects the text and percent that a DownloadProgress hands on, so the sequence can be checked
 * after the download returns.
 */
#include "update/ByteSize.h"
#include "update/Download.h"
#include "update/UpdateTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

using namespace lumora;
using lumora::test::readAll;
using lumora::test::sharedServer;

namespace {

// Appends are taken under the mutex so that calls from more than one thread do not interleave; the
// tests read calls only after the download has returned.
struct Recorder : ProgressReceiver {
    std::mutex mutex;
    std::vector<std::pair<QString, int>> calls;
    void showProgress(const QString& text, int percent) override
    {
        std::lock_guard lock(mutex);
        calls.emplace_back(text, percent);
    }
};

// Each byte is i*7+3, so a dropped, repeated or shifted chunk changes the content; byte 1, for
// example, is 10.
QByteArray pattern(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + 3);
    return bytes;
}

} // namespace

TEST(ByteSize, FollowsTheShellStyle)
{
    // Units step up at 1000 of the smaller unit, counted in powers of 1024, and show three
    // significant digits cut off rather than rounded: 1000 bytes is 0.9766 KB, shown as 0.97; 1340
    // is 1.3086, shown as 1.30; 23506 is 22.955, shown as 22.9.
    const std::vector<std::pair<qint64, QString>> cases = {
        {0, "0 字节"},
        {532, "532 字节"},
        {999, "999 字节"},
        {1000, "0.97 KB"},
        {1024, "1.00 KB"},
        {1340, "1.30 KB"},
        {23506, "22.9 KB"},
        {1023 * 1024, "0.99 MB"},
        {2400016, "2.28 MB"},
        {2400000000LL, "2.23 GB"},
        {std::numeric_limits<qint64>::max(), "7.99 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(formatByteSize(bytes), text) << bytes;
}

TEST(Progress, TextAndPercentRule)
{
    struct Case {
        qint64 received, total;
        QString text;
        int percent;
    };
    // Percent is cut to a whole number, so 1 of 3 gives 33; a total of 0 means the size is unknown
    // and keeps percent at 0.
    const std::vector<Case> cases = {
        {1, 3, "已下载 1 字节，共 3 字节", 33},
        {3, 3, "已下载 3 字节，共 3 字节", 100},
        {2048, 0, "已下载 2.00 KB（总大小未知）", 0},
        {5000000000LL, 10000000000LL, "已下载 4.65 GB，共 9.31 GB", 50},
    };
    for (const Case& c : cases) {
        const auto line = DownloadProgress::progressLine(c.received, c.total);
        EXPECT_EQ(line.text, c.text);
        EXPECT_EQ(line.percent, c.percent);
    }
    Recorder r;
    DownloadProgress cb(&r);
    // Only this first call reaches the recorder; after setReceiver(nullptr), progress is dropped.
    cb.onProgress(1, 3);
    cb.setReceiver(nullptr);
    cb.onProgress(2, 3); // no receiver: nothing to tell
    ASSERT_EQ(r.calls.size(), 1u);
    EXPECT_EQ(r.calls[0].second, 33);
}

TEST(createFoldersAlongPath, CreatesEveryFolderButNotTheFile)
{
    QTemporaryDir tmp;
    const QString path = tmp.path() + "/A/B/c.zip";
    EXPECT_TRUE(createFoldersAlongPath(path));
    EXPECT_TRUE(QFileInfo(tmp.path() + "/A").isDir());
    EXPECT_TRUE(QFileInfo(tmp.path() + "/A/B").isDir());
    EXPECT_FALSE(QFileInfo::exists(path));
    // A file in the way of a folder cannot be turned into one.
    QFile(tmp.path() + "/F").open(QIODevice::WriteOnly);
    EXPECT_FALSE(createFoldersAlongPath(tmp.path() + "/F/x/y.zip"));
}

class DownloadTest : public ::testing::Test {
protected:
    // The server is shared by every test and started on first use; a test that cannot reach it
    // stops here.
    void SetUp() override { ASSERT_TRUE(sharedServer().isRunning()); }
    QTemporaryDir tmp;
};

TEST_F(DownloadTest, FetchesWithProgressUpToAHundred)
{
    const QByteArray body = pattern(300000);
    ASSERT_TRUE(sharedServer().put("dl/big.bin", body));
    Recorder r;
    DownloadProgress cb(&r);
    const QString target = tmp.filePath("big.bin");
    const DownloadResult res =
        downloadFile(sharedServer().baseUrl("slow") + "/dl/big.bin", target, &cb);
    EXPECT_TRUE(res.started);
    EXPECT_EQ(res.code, 0);
    EXPECT_TRUE(res.succeeded());
    EXPECT_EQ(readAll(target), body);
    ASSERT_FALSE(r.calls.empty());
    // 300000 bytes are 292.97 KB, cut to 292.
    EXPECT_EQ(r.calls.back(), std::make_pair(QString("已下载 292 KB，共 292 KB"), 100));
    // Percent must never go down between calls.
    int last = 0;
    for (const auto& [text, percent] : r.calls) {
        EXPECT_GE(percent, last) << text.toStdString();
        last = percent;
    }
    // Nothing but the target is left in the folder.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"big.bin"});
}

TEST_F(DownloadTest, UnknownLengthKeepsTheBarAtZero)
{
    ASSERT_TRUE(sharedServer().put("dl/nolen.bin", pattern(5000)));
    Recorder r;
    DownloadProgress cb(&r);
    const QString target = tmp.filePath("nolen.bin");
    EXPECT_TRUE(downloadFile(sharedServer().baseUrl("nolength") + "/dl/nolen.bin", target, &cb)
                    .succeeded());
    EXPECT_EQ(readAll(target).size(), 5000);
    ASSERT_FALSE(r.calls.empty());
    for (const auto& [text, percent] : r.calls) {
        EXPECT_TRUE(text.endsWith("（总大小未知）")) << text.toStdString();
        EXPECT_EQ(percent, 0);
    }
    // 5000 bytes are 4.88 KB.
    EXPECT_EQ(r.calls.back().first, "已下载 4.88 KB（总大小未知）");
}

TEST_F(DownloadTest, FailuresLeaveTheTargetAlone)
{
    const QString target = tmp.filePath("keep.txt");
    lumora::test::writeAll(target, "old");
    struct Case {
        QString url;
        int code;
    };
    // Failure codes are the negated curl error or HTTP status: 404 for the missing file, and
    // curl's 1 and 7 for the refused scheme and the closed port.
    const std::vector<Case> cases = {
        {sharedServer().baseUrl() + "/dl/missing.bin", -404},
        {"file:///etc/hostname", -1},       // only http and https
        {"http://127.0.0.1:1/nothing", -7}, // nobody listens
    };
    Recorder r;
    DownloadProgress cb(&r);
    for (const Case& c : cases) {
        const DownloadResult res = downloadFile(c.url, target, &cb);
        // Each of these is attempted, so started is true even though nothing arrives.
        EXPECT_TRUE(res.started);
        EXPECT_EQ(res.code, c.code) << c.url.toStdString();
        EXPECT_FALSE(res.succeeded());
        EXPECT_EQ(readAll(target), "old");
    }
    EXPECT_TRUE(r.calls.empty()); // an error page is no progress
    // A target folder that does not exist fails before any request.
    EXPECT_FALSE(downloadFile(sharedServer().baseUrl() + "/dl/nolen.bin",
                              tmp.filePath("no/such/dir/x"), nullptr)
                     .succeeded());
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{"keep.txt"});
}

TEST_F(DownloadTest, StalledServerAndCancelGiveUp)
{
    ASSERT_TRUE(sharedServer().put("dl/stall.bin", pattern(100000)));
    const QString url = sharedServer().baseUrl("stall") + "/dl/stall.bin";
    const QString target = tmp.filePath("stall.bin");

    DownloadOptions stall;
    stall.stallTimeout = std::chrono::seconds(1);
    const DownloadResult stalled = downloadFile(url, target, nullptr, stall);
    // With a one-second stall limit, the stall route fails with curl's timeout code and no target
    // is created.
    EXPECT_EQ(stalled.code, -CURLE_OPERATION_TIMEDOUT);
    EXPECT_FALSE(QFileInfo::exists(target));

    // The flag is already set when the download begins, so the download is aborted through the
    // progress callback.
    std::atomic<bool> cancel{true};
    DownloadOptions cancelled;
    cancelled.cancel = &cancel;
    EXPECT_EQ(downloadFile(url, target, nullptr, cancelled).code, -CURLE_ABORTED_BY_CALLBACK);
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(DownloadTest, SizeCapEndsTheTransfer)
{
    const QByteArray body = pattern(5000);
    ASSERT_TRUE(sharedServer().put("dl/capped.bin", body));
    const QString target = tmp.filePath("capped.bin");
    lumora::test::writeAll(target, "old");
    struct Case {
        const char* mode; // with a length, or a body that just goes on
        qint64 cap;
        bool fits;
    };
    // A cap equal to the 5000-byte body fits and one byte less fails, whether or not the server
    // sends a length.
    const Case cases[] = {
        {"", 5000, true},          {"nolength", 5000, true}, {"", 4999, false},
        {"nolength", 4999, false}, {"", 1, false},           {"nolength", 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.cap));
        lumora::test::writeAll(target, "old");
        DownloadOptions options;
        options.maxBytes = c.cap;
        const DownloadResult res = downloadFile(sharedServer().baseUrl(c.mode) + "/dl/capped.bin",
                                                target, nullptr, options);
        EXPECT_EQ(res.succeeded(), c.fits);
        EXPECT_EQ(res.tooLarge(), !c.fits);
        EXPECT_EQ(readAll(target), c.fits ? body : QByteArray("old"));
        // Hidden files are listed too, so a dot-named temporary file left behind would show up
        // here.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{"capped.bin"});
    }

    // A body without a length is cut off once it passes the cap, not
    // fetched whole first.
    ASSERT_TRUE(sharedServer().put("dl/endless.bin", pattern(8 << 20)));
    Recorder r;
    DownloadProgress cb(&r);
    DownloadOptions small;
    // Any text in MB would mean at least 1000 KB had arrived, far past the 64 KiB cap on an 8 MiB
    // body.
    small.maxBytes = 64 << 10;
    const DownloadResult cut = downloadFile(sharedServer().baseUrl("nolength") + "/dl/endless.bin",
                                            tmp.filePath("endless.bin"), &cb, small);
    EXPECT_TRUE(cut.tooLarge());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("endless.bin")));
    for (const auto& [text, percent] : r.calls)
        EXPECT_FALSE(text.contains("MB")) << text.toStdString();
}
