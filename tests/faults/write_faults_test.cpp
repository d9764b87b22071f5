// Writes that fail part-way: a file-size limit (every machine) and a full
// tmpfs (where this process may mount one). The old file must stay byte for
// byte and the write must say it failed. The writes run in a forked child, so
// the limit and the mount never reach the test process.

#include "page/PageFile.h"
#include "page/PageModel.h"
#include "platform/Messages.h"
#include "settings/ColourSchemes.h"
#include "settings/ReaderSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumora;

namespace {

// What the child reports through its exit code.
enum ChildOutcome : int {
    ReportedFailure = 10, // the write said it failed
    ReportedSuccess = 11, // the write said it succeeded
    OldFileChanged = 12,  // (tmpfs) it failed but the old file is not as it was
    TempLeftBehind = 13,  // (tmpfs) it failed and left a file beside the old one
    SetupFailed = 14,
    CannotMount = 77,
};

class QuietMessages : public MessageSink {
public:
    MessageAnswer show(const QString&, MessageButtons, MessageIcon) override
    {
        return MessageAnswer::Ok;
    }
};

// One kind of file the program writes. `write` writes the file for the
// application directory `appDir` with content that grows with `size`.
struct Writer {
    const char* name;
    QString relativePath;
    std::function<bool(const QString& appDir, int size)> write;
};

QString pagePath(const QString& appDir)
{
    return appDir + QStringLiteral("书籍库/书/0001_第一章.xml");
}

bool writePage(const QString& appDir, int size)
{
    PageModel page;
    page.setTextSize(22);
    page.setPageWidth(1000);
    page.setBodyWidth(1300);
    page.newEmptyPage();
    QString text;
    for (int i = 0; i < size; ++i)
        text += QChar(char16_t(0x4E00 + (i * 7919) % 20000));
    page.insertText(text);
    return bool(writePageFile(page, appDir + QStringLiteral("书籍库/书"), pagePath(appDir)));
}

bool writeSettings(const QString& appDir, int size)
{
    ReaderSettings settings;
    settings.backgroundFolder = QStringLiteral("/") + QString(size, u'背');
    return saveReaderSettings(appDir, settings, QStringLiteral("2.0"));
}

bool writeColours(const QString& appDir, int size)
{
    ColourSchemes state;
    for (int i = 0; i < size / 40; ++i)
        state.schemes.push_back({QStringLiteral("方案%1").arg(i), i, 16777215 - i});
    return saveColourSchemes(appDir, state);
}

const Writer writers[] = {
    {"page", QStringLiteral("书籍库/书/0001_第一章.xml"), writePage},
    {"settings", QStringLiteral("control/preSet.ini"), writeSettings},
    {"colours", QStringLiteral("control/Color.xml"), writeColours},
};

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QStringList listing(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

int runInChild(const std::function<int()>& body)
{
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
        QuietMessages quiet;
        setMessageSink(&quiet);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Counted over every case of this program, for the record.
int g_filesLost = 0;

struct Sizes {
    const char* label;
    int oldSize;
    int newSize;
};

// Below 16 KB a buffered writer only meets the error at its final flush.
const Sizes sizeCases[] = {{"small", 100, 3000}, {"large", 8000, 60000}};

void prepareAppDir(const QString& appDir)
{
    QDir().mkpath(appDir + QStringLiteral("control"));
    QDir().mkpath(appDir + QStringLiteral("书籍库/书"));
}

TEST(WriteFaults, FileSizeLimitLeavesOldFileAndReportsFailure)
{
    for (const Writer& w : writers) {
        for (const Sizes& s : sizeCases) {
            QTemporaryDir dir;
            const QString appDir = dir.path() + u'/';
            prepareAppDir(appDir);
            ASSERT_TRUE(w.write(appDir, s.oldSize)) << w.name;
            const QString target = appDir + w.relativePath;
            const QByteArray old = fileBytes(target);
            const QString folder = QFileInfo(target).path();
            const QStringList before = listing(folder);

            // The new file is bigger than the old one; limits from nothing at
            // all to one byte short of the whole file.
            QByteArray expected;
            {
                QTemporaryDir probe;
                prepareAppDir(probe.path() + u'/');
                ASSERT_TRUE(w.write(probe.path() + u'/', s.newSize));
                expected = fileBytes(probe.path() + u'/' + w.relativePath);
            }
            ASSERT_GT(expected.size(), old.size());
            const rlim_t limits[] = {0, rlim_t(old.size()) + 1, rlim_t(expected.size()) / 2,
                                     rlim_t(expected.size()) - 1};
            for (rlim_t limit : limits) {
                const int rc = runInChild([&] {
                    signal(SIGXFSZ, SIG_IGN);
                    const rlimit r{limit, limit};
                    if (setrlimit(RLIMIT_FSIZE, &r) != 0)
                        return int(SetupFailed);
                    return w.write(appDir, s.newSize) ? int(ReportedSuccess) : int(ReportedFailure);
                });
                const bool lost = fileBytes(target) != old;
                g_filesLost += lost ? 1 : 0;
                EXPECT_EQ(rc, ReportedFailure)
                    << w.name << " " << s.label << " limit " << limit << " of " << expected.size();
                EXPECT_FALSE(lost) << w.name << " " << s.label << " limit " << limit;
                EXPECT_EQ(listing(folder), before)
                    << w.name << " " << s.label << " limit " << limit;
            }
            // Without a limit the same write goes through whole.
            ASSERT_TRUE(w.write(appDir, s.newSize)) << w.name;
            EXPECT_EQ(fileBytes(target), expected) << w.name;
        }
    }
    std::printf("files lost under a file-size limit: %d\n", g_filesLost);
    EXPECT_EQ(g_filesLost, 0);
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Pages, settings and colours are ordinary files of the user, as an editor's
// would be: the umask decides for a new one, a replaced one keeps its mode.
TEST(WriteModes, NewFilesFollowTheUmaskAndReplacedFilesKeepTheirMode)
{
    for (const Writer& w : writers) {
        for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002)}) {
            QTemporaryDir dir;
            const QString appDir = dir.path() + u'/';
            prepareAppDir(appDir);
            const mode_t old = ::umask(mask);
            const bool written = w.write(appDir, 100);
            const mode_t created = modeOf(appDir + w.relativePath);
            ::chmod(QFile::encodeName(appDir + w.relativePath).constData(), 0640);
            const bool rewritten = w.write(appDir, 200);
            ::umask(old);
            ASSERT_TRUE(written && rewritten) << w.name;
            EXPECT_EQ(created, 0666 & ~mask) << w.name << " umask " << std::oct << mask;
            EXPECT_EQ(modeOf(appDir + w.relativePath), 0640u) << w.name;
        }
    }
}

bool writeText(const char* path, const char* text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0)
        return false;
    const ssize_t n = ::write(fd, text, strlen(text));
    ::close(fd);
    return n == ssize_t(strlen(text));
}

// A private mount namespace with a tmpfs of `bytes` over `folder`: as root
// directly, otherwise inside a user namespace of our own. False when the
// machine allows neither.
bool mountSmallTmpfs(const QString& folder, qint64 bytes)
{
    if (geteuid() == 0) {
        if (unshare(CLONE_NEWNS) != 0)
            return false;
    } else {
        const uid_t uid = getuid();
        const gid_t gid = getgid();
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
            return false;
        writeText("/proc/self/setgroups", "deny");
        const QByteArray uidMap = "0 " + QByteArray::number(uid) + " 1";
        const QByteArray gidMap = "0 " + QByteArray::number(gid) + " 1";
        if (!writeText("/proc/self/uid_map", uidMap.constData()) ||
            !writeText("/proc/self/gid_map", gidMap.constData()))
            return false;
    }
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    const QByteArray options = "size=" + QByteArray::number(bytes);
    return mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) ==
           0;
}

// Fills the file system of `folder` until only about `leave` bytes are free.
bool fillDisk(const QString& folder, qint64 leave)
{
    QFile filler(folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size()) {
    }
    return filler.resize(std::max<qint64>(0, filler.size() - leave));
}

TEST(WriteFaults, FullDiskLeavesOldFileAndReportsFailure)
{
    int lostHere = 0;
    for (const Writer& w : writers) {
        for (const Sizes& s : sizeCases) {
            QTemporaryDir dir;
            const QString mountPoint = dir.path() + QStringLiteral("/disk");
            QDir().mkpath(mountPoint);
            const int rc = runInChild([&] {
                if (!mountSmallTmpfs(mountPoint, 512 * 1024))
                    return int(CannotMount);
                const QString appDir = mountPoint + u'/';
                prepareAppDir(appDir);
                if (!w.write(appDir, s.oldSize))
                    return int(SetupFailed);
                const QString target = appDir + w.relativePath;
                const QByteArray old = fileBytes(target);
                const QString folder = QFileInfo(target).path();
                const QStringList before = listing(folder);
                if (!fillDisk(mountPoint, 4096))
                    return int(SetupFailed);
                if (w.write(appDir, s.newSize))
                    return int(ReportedSuccess);
                if (fileBytes(target) != old)
                    return int(OldFileChanged);
                if (listing(folder) != before)
                    return int(TempLeftBehind);
                return int(ReportedFailure);
            });
            if (rc == CannotMount)
                GTEST_SKIP() << "no tmpfs can be mounted here";
            lostHere += rc == OldFileChanged ? 1 : 0;
            EXPECT_EQ(rc, ReportedFailure) << w.name << " " << s.label;
        }
    }
    std::printf("files lost on a full tmpfs: %d\n", lostHere);
}

} // namespace
