/*
 * Tests the startup update check, program self-update and book-pack downloads against the shared
 * loopback server. UpdateTest gives each test a temporary application folder holding an executable
 * old program and settings that say version 1.0, plus a fresh server prefix so no test sees files
 * another test published. publish puts a list, a package and its signature under that prefix, and
 * runCheck runs the whole check on the calling thread. Assertions then inspect the program, the
 * settings, the recorded version and the server's request log. One key pair, made once per
 * process, signs packages unless a case passes another.
 */
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/ReaderContext.h"
#include "update/PackageSignature.h"
#include "update/TestZip.h"
#include "update/UpdateCheck.h"
#include "update/UpdateClient.h"
#include "update/UpdateTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace lumora;
using lumora::test::noteTexts;
using lumora::test::readAll;
using lumora::test::sharedServer;
using lumora::test::writeAll;
using lumora::test::ZipEntry;

namespace {

// Generated on the first call and reused by every test; first is the public key given to the
// check, second is the secret key that signs.
const std::pair<QByteArray, QByteArray>& testKeys()
{
    static const auto keys = generatePackageKeyPair();
    return keys;
}

// One application folder and one folder of the server per test.
class UpdateTest : public ::testing::Test {
public:
    // Tests may call SetUp again within one test: the folder stays the same, but program, settings
    // and version are reset, and a new prefix hides whatever was published before.
    void SetUp() override
    {
        ASSERT_TRUE(sharedServer().isRunning());
        // The static counter survives across tests, so the prefixes u1, u2 and so on never repeat
        // within one run.
        static int counter = 0;
        prefix = QStringLiteral("u%1").arg(++counter);
        QDir(app.path()).mkpath("control");
        writeAll(program(), "old program");
        QFile::setPermissions(program(), QFile::permissions(program()) | QFile::ExeOwner);
        writeProfileString(settings(), u"Version", u"Version", "1.0");
        // A marker that lets the tests tell whether the check stored a version at all.
        version.set("unchanged");
    }

    QString program() const { return app.filePath("lumora"); }
    QString settings() const { return app.filePath("control/preSet.ini"); }
    QString server() const { return sharedServer().baseUrl() + '/' + prefix; }

    // An ASSERT in a helper ends only the helper, but gtest still marks the test as failed.
    void put(const QString& rel, const QByteArray& bytes)
    {
        ASSERT_TRUE(sharedServer().put(prefix + '/' + rel, bytes));
    }
    QByteArray zip(const std::vector<ZipEntry>& entries)
    {
        return lumora::test::zipBytes(scratch.filePath("p.zip"), entries);
    }
    // Publishes a list naming `version` and a package signed for `signedFor`.
    void publish(const QString& version, const QByteArray& package,
                 const QString& signedFor = QString(), const QByteArray& secret = QByteArray())
    {
        // The version before the dash is what the check compares.
        put("down/TempUpdate.txt", toGb18030(version + "-2014\r\nhttp://pan\r\n1-a.zip\r\n"));
        put("down/shuvella.zip", package);
        // signPackage reads a file, so the package is written to scratch first; the signature ties
        // the package bytes to a version string.
        const QString file = scratch.filePath("sign.zip");
        writeAll(file, package);
        put("down/shuvella.zip.sig", signPackage(file, signedFor.isEmpty() ? version : signedFor,
                                                 secret.isEmpty() ? testKeys().second : secret));
    }
    QByteArray newProgramPackage()
    {
        ZipEntry exe{"lumora", "new program"};
        // A regular file with mode 755, so the replaced program stays executable.
        exe.unixMode = 0100755;
        return zip({exe, {"control/new.txt", "fresh"}});
    }
    UpdateCheckSetup setup() const
    {
        UpdateCheckSetup s;
        // The trailing slash matches the form updateCheckSetupFromSettings produces.
        s.appDir = app.path() + '/';
        s.programPath = program();
        s.server = server();
        s.publicKey = testKeys().first;
        // A two-second limit keeps cases that meet a stalled route short.
        s.options.stallTimeout = std::chrono::seconds(2);
        // Points at the mutable member, so setup() can stay const.
        s.installedVersion = &version;
        return s;
    }
    void runCheck()
    {
        // runStartupUpdateCheck runs on this thread and must have set done by the time it returns.
        ManualResetEvent done;
        runStartupUpdateCheck(setup(), done);
        EXPECT_TRUE(done.isSet());
    }
    int requestsFor(const QString& path) const
    {
        // Counts the logged request paths equal to the prefixed path, across the whole run.
        return static_cast<int>(sharedServer().requests().count('/' + prefix + path));
    }
    void expectOldProgramKept()
    {
        EXPECT_EQ(readAll(program()), "old program");
        EXPECT_FALSE(QFileInfo::exists(program() + ".PRE"));
        EXPECT_FALSE(QFileInfo::exists(app.filePath("shuvella.zip")));
        EXPECT_FALSE(QFileInfo::exists(app.filePath("shuvella.zip.sig")));
        // Not the SetUp marker: the check read 1.0 from the settings and kept it, since no update
        // was applied.
        EXPECT_EQ(version.get(), "1.0"); // as the settings file says
    }

    QTemporaryDir app, scratch;
    // What the check records as the installed version.
    mutable GuardedString version;
    QString prefix;
};

} // namespace

TEST_F(UpdateTest, FullSelfUpdateThenNoSecondUpdate)
{
    publish("2.0", newProgramPackage());
    runCheck();
    EXPECT_EQ(readAll(program()), "new program");
    EXPECT_TRUE(QFileInfo(program()).isExecutable());
    // The old program is kept beside the new one with a .PRE suffix.
    EXPECT_EQ(readAll(program() + ".PRE"), "old program");
    EXPECT_EQ(readAll(app.filePath("control/new.txt")), "fresh");
    EXPECT_FALSE(QFileInfo::exists(app.filePath("shuvella.zip")));
    EXPECT_EQ(version.get(), "2.0");
    EXPECT_EQ(requestsFor("/down/shuvella.zip"), 1);
    EXPECT_EQ(requestsFor("/down/TempUpdate.txt"), 2); // refreshed after the update
    EXPECT_TRUE(QFileInfo::exists(app.filePath("control/TempUpdate.txt")));

    // The settings writer stores the new version at exit; the next start
    // then finds nothing to do.
    writeProfileString(settings(), u"Version", u"Version", version.get());
    runCheck();
    // Still 1: the second check found 2.0 installed and fetched no package.
    EXPECT_EQ(requestsFor("/down/shuvella.zip"), 1);
    EXPECT_EQ(readAll(program()), "new program");
}

TEST_F(UpdateTest, RefusesPackagesThatDoNotVerify)
{
    struct Case {
        const char* what;
        std::function<void(UpdateTest&)> serve;
    };
    // Each case serves something that must fail verification, or no package at all, and each must
    // leave the old program, version 1.0 and no unpacked file.
    const std::vector<Case> cases = {
        {"another key",
         [](UpdateTest& t) {
             t.publish("2.0", t.newProgramPackage(), {}, generatePackageKeyPair().second);
         }},
        {"signed for another version",
         [](UpdateTest& t) {
             t.publish("2.0", t.newProgramPackage(), "1.9");
         }},
        {"tampered package",
         [](UpdateTest& t) {
             t.publish("2.0", t.newProgramPackage());
             QByteArray other = t.zip({{"lumora", "evil program"}});
             // The signature still belongs to the first package, so these other bytes fail
             // verification.
             t.put("down/shuvella.zip", other);
         }},
        {"no signature",
         [](UpdateTest& t) {
             t.publish("2.0", t.newProgramPackage());
             t.put("down/shuvella.zip.sig", "");
         }},
        {"no package",
         [](UpdateTest& t) {
             // Nothing else is published under the new prefix, so the package request finds no
             // file.
             t.put("down/TempUpdate.txt", "2.0\r\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh prefix for each case puts the previous case's files out of reach.
        SetUp();
        c.serve(*this);
        runCheck();
        expectOldProgramKept();
        EXPECT_FALSE(QFileInfo::exists(app.filePath("control/new.txt")));
    }
}

TEST_F(UpdateTest, FailedExtractionKeepsTheOldVersion)
{
    // The program entry comes after the bad one, so the old program must return.
    publish("2.0", zip({{"control/a.txt", "a"}, {"../escape.txt", "x"}, {"lumora", "new"}}));
    runCheck();
    // Entries before the failing one stay written; only the program is put back.
    EXPECT_EQ(readAll(app.filePath("control/a.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(app.path() + "/../escape.txt"));
    EXPECT_EQ(readAll(program()), "old program");
    EXPECT_EQ(version.get(), "1.0"); // the next start tries again
    EXPECT_FALSE(QFileInfo::exists(app.filePath("shuvella.zip")));

    // A package without a program file leaves the program in place too.
    SetUp();
    publish("3.0", zip({{"control/data.txt", "d"}}));
    runCheck();
    EXPECT_EQ(readAll(program()), "old program");
    // With no program entry the update counts as applied, so the version moves to 3.0.
    EXPECT_EQ(version.get(), "3.0");
}

TEST_F(UpdateTest, VersionComparison)
{
    UpdateClient client;
    client.useServer(server());
    client.localFolder = app.path();
    put("down/TempUpdate.txt", "1.2A-note\r\n");
    // Versions are compared without regard to letter case; any other difference, even 1.2 against
    // 1.2A, counts as an update.
    EXPECT_FALSE(client.isUpdateAvailable("1.2a"));
    EXPECT_TRUE(client.isUpdateAvailable("1.2"));
    // An empty installed version updates; an empty list offers nothing.
    EXPECT_TRUE(client.isUpdateAvailable(""));
    put("down/TempUpdate.txt", "");
    EXPECT_FALSE(client.isUpdateAvailable(""));
    client.useServer(sharedServer().baseUrl() + "/nowhere");
    EXPECT_FALSE(client.isUpdateAvailable("1.0"));
    // A failed list download leaves the previous list for the book-pack dialog.
    EXPECT_EQ(readAll(client.listFilePath()), "");

    EXPECT_EQ(readInstalledVersion(app.path()), QString("1.0"));
    writeAll(settings(), "[Other]\r\nx=1\r\n");
    // A settings file that lacks the key still reads as 1.0; only a missing file gives nullopt.
    EXPECT_EQ(readInstalledVersion(app.path()), QString("1.0"));
    QFile::remove(settings());
    EXPECT_EQ(readInstalledVersion(app.path()), std::nullopt);
}

TEST_F(UpdateTest, MissingSettingsFileMeansAnyVersionUpdates)
{
    QFile::remove(settings());
    publish("1.0", newProgramPackage());
    runCheck();
    EXPECT_EQ(readAll(program()), "new program");
    // Publishing the same 1.0 still updates, since no installed version is known.
    EXPECT_EQ(version.get(), "1.0");
}

TEST_F(UpdateTest, ThreadWithoutServerMakesNoRequest)
{
    const int before = static_cast<int>(sharedServer().requests().size());
    UpdateCheckSetup s = setup();
    s.server.clear();
    UpdateCheckThread thread(s);
    // With an empty server, the thread still starts and signals done without making a single
    // request.
    EXPECT_TRUE(thread.start());
    thread.wait();
    EXPECT_TRUE(thread.updateCheckDone().isSet());
    EXPECT_EQ(static_cast<int>(sharedServer().requests().size()), before);
    // Even without a server the installed version comes from the settings
    // file, so the settings writer stores it back unchanged at exit.
    EXPECT_EQ(version.get(), "1.0");
    QFile::remove(settings());
    ManualResetEvent done;
    runStartupUpdateCheck(s, done);
    // With no settings file and no server, the recorded version is left empty.
    EXPECT_EQ(version.get(), "");

    UpdateCheckThread never(s);
    // A thread that was never started counts as finished at once.
    EXPECT_TRUE(never.waitFor(std::chrono::milliseconds(0))); // nothing to wait for
}

TEST_F(UpdateTest, StalledServerDoesNotHoldTheThread)
{
    put("down/TempUpdate.txt", QByteArray(100000, 'v'));
    UpdateCheckSetup s = setup();
    s.server = sharedServer().baseUrl("stall") + '/' + prefix;
    // A list on the stall route with a 30-second limit keeps the thread busy well past 300 ms.
    s.options.stallTimeout = std::chrono::seconds(30);
    UpdateCheckThread thread(s);
    ASSERT_TRUE(thread.start());
    EXPECT_FALSE(thread.waitFor(std::chrono::milliseconds(300)));
    // requestStop must end the running download long before the 30-second limit.
    thread.requestStop();
    EXPECT_TRUE(thread.waitFor(std::chrono::seconds(5)));
    expectOldProgramKept();

    // On its own the thread gives up once the stall time has passed.
    s.options.stallTimeout = std::chrono::seconds(1);
    UpdateCheckThread alone(s);
    ASSERT_TRUE(alone.start());
    EXPECT_TRUE(alone.waitFor(std::chrono::seconds(10)));
}

TEST_F(UpdateTest, StalledPackageNeverLeavesTheProgramMissing)
{
    // The list comes at once, the package never: the program must stay in
    // place while the package is awaited, and a stop ends the wait.
    publish("2.0", newProgramPackage());
    std::atomic<bool> stop{false};
    UpdateClient client;
    client.useServer(server());
    // Only the package comes from the stall route; the list and the signature come from the normal
    // one.
    client.packageUrl = sharedServer().baseUrl("stall") + '/' + prefix + "/down/shuvella.zip";
    client.localFolder = app.path();
    client.programPath = program();
    client.publicKey = testKeys().first;
    client.downloadOptions.cancel = &stop;
    ASSERT_TRUE(client.isUpdateAvailable("1.0"));

    ManualResetEvent finished;
    // It starts as true, so false afterwards shows that selfUpdate returned false.
    bool updated = true;
    std::thread worker([&] {
        updated = client.selfUpdate();
        finished.set();
    });
    EXPECT_FALSE(finished.waitFor(std::chrono::milliseconds(500)));
    // The package request has been made, yet the program is untouched and no .PRE exists, so the
    // program is not moved aside before the package is in.
    EXPECT_EQ(sharedServer().requests().count("/stall/" + prefix + "/down/shuvella.zip"), 1);
    EXPECT_EQ(readAll(program()), "old program");
    EXPECT_FALSE(QFileInfo::exists(program() + ".PRE"));
    stop.store(true);
    EXPECT_TRUE(finished.waitFor(std::chrono::seconds(5)));
    // Joining before reading updated makes the worker's write visible here.
    worker.join();
    EXPECT_FALSE(updated);
    EXPECT_EQ(readAll(program()), "old program");
    EXPECT_FALSE(QFileInfo::exists(program() + ".PRE"));
    EXPECT_FALSE(QFileInfo::exists(app.filePath("shuvella.zip")));
}

TEST_F(UpdateTest, PacksGoIntoTheLibrary)
{
    put("down/TempUpdate.txt", toGb18030(u"1.0\r\nhttp://pan\r\n1-书籍库\\西游 记.zip\r\n"
                                         u"1-书籍库\\readme.txt\r\n1-书籍库\\gone.zip\r\n"));
    put("down/西游 记.zip", zip({{"西游记/第一回.xml", "chapter"}}));
    put("down/readme.txt", "read me");

    UpdateClient client;
    client.useServer(server());
    client.localFolder = app.path();
    ASSERT_TRUE(client.downloadList());
    ASSERT_TRUE(client.loadPackList());
    // All three names are offered, since each is a flag-1 pack inside the library.
    ASSERT_EQ(client.packNames.size(), 3);

    EXPECT_TRUE(client.downloadPack(0));
    EXPECT_EQ(requestsFor("/down/西游 记.zip"), 1);
    // A zip is unpacked into the library folder, and the zip file itself is removed.
    EXPECT_EQ(readAll(app.filePath("书籍库/西游记/第一回.xml")), "chapter");
    EXPECT_FALSE(QFileInfo::exists(app.filePath("书籍库/西游 记.zip")));

    EXPECT_TRUE(client.downloadPack(1)); // not a zip: stays as downloaded
    EXPECT_EQ(readAll(app.filePath("书籍库/readme.txt")), "read me");

    EXPECT_TRUE(noteTexts(client).isEmpty());
    // gone.zip was never published, so the download fails with a note and leaves no file behind.
    EXPECT_FALSE(client.downloadPack(2));
    EXPECT_EQ(noteTexts(client), QStringList{"下载失败"});
    EXPECT_FALSE(QFileInfo::exists(app.filePath("书籍库/gone.zip")));
    // Index 3 is past the three packs, so the call fails.
    EXPECT_FALSE(client.downloadPack(3)); // no such entry
}

TEST_F(UpdateTest, APackNeverReplacesAReadersFile)
{
    put("down/TempUpdate.txt", toGb18030(u"1.0\r\nhttp://pan\r\n1-书籍库\\西游记.zip\r\n"
                                         u"1-书籍库\\readme.txt\r\n"));
    put("down/西游记.zip",
        zip({{"西游记/第一回.xml", "chapter one"}, {"西游记/第二回.xml", "chapter two"}}));
    put("down/readme.txt", "read me");
    QDir().mkpath(app.filePath("书籍库/西游记"));
    writeAll(app.filePath("书籍库/西游记/第一回.xml"), "the reader's own edit");
    writeAll(app.filePath("书籍库/readme.txt"), "the reader's notes");

    UpdateClient client;
    client.useServer(server());
    client.localFolder = app.path();
    ASSERT_TRUE(client.downloadList());
    ASSERT_TRUE(client.loadPackList());

    // Twice: the second download brings nothing new, so nothing more is kept.
    for (int round = 0; round < 2; ++round) {
        // A reader's file is never overwritten; the pack's copy goes under the next free name,
        // with (2) before the suffix.
        EXPECT_TRUE(client.downloadPack(0));
        EXPECT_TRUE(client.downloadPack(1));
        EXPECT_EQ(readAll(app.filePath("书籍库/西游记/第一回.xml")), "the reader's own edit");
        EXPECT_EQ(readAll(app.filePath("书籍库/西游记/第一回 (2).xml")), "chapter one");
        EXPECT_EQ(readAll(app.filePath("书籍库/西游记/第二回.xml")), "chapter two");
        EXPECT_EQ(readAll(app.filePath("书籍库/readme.txt")), "the reader's notes");
        EXPECT_EQ(readAll(app.filePath("书籍库/readme (2).txt")), "read me");
        // Round two finds the same content already under (2), so no (3) copy appears.
        EXPECT_FALSE(QFileInfo::exists(app.filePath("书籍库/西游记/第一回 (3).xml")));
        EXPECT_FALSE(QFileInfo::exists(app.filePath("书籍库/readme (3).txt")));
        EXPECT_FALSE(QFileInfo::exists(app.filePath("书籍库/西游记 (2).zip")));
        const QStringList said = noteTexts(client);
        EXPECT_EQ(said.size(), round == 0 ? 2 : 0) << qPrintable(said.join('\n'));
    }
}

TEST_F(UpdateTest, PacksCannotTouchTheProgramOrItsSettings)
{
    const QByteArray settingsBefore = readAll(settings());
    put("down/lumora", "unsigned program");
    put("down/preSet.ini", "[Update]\r\nServer=http://evil.example\r\n");
    ZipEntry link{"link", "../lumora"};
    // Mode 0120777 marks a symbolic link whose target is the entry body, here ../lumora.
    link.unixMode = 0120777;
    ZipEntry open{"open.xml", "x"};
    // A regular file writable by everyone; after unpacking it must have no group or other write
    // bits.
    open.unixMode = 0100777;
    put("down/evil.zip", zip({link,
                              open,
                              {"../control/preSet.ini", "[Update]\r\nServer=x\r\n"},
                              {"../lumora", "unsigned program"}}));
    const QString bomb = scratch.filePath("bomb.zip");
    // 200 records share one 16 MiB body: 3355443200 bytes, or 3.125 GiB, shown cut to 3.12 GB.
    ASSERT_TRUE(lumora::test::writeOverlappingBomb(bomb, 200, 16 << 20));
    put("down/bomb.zip", readAll(bomb));

    UpdateClient client;
    client.useServer(server());
    client.localFolder = app.path();
    // Names that reach past the library are refused even when asked for directly.
    for (const QString& name : QStringList{"lumora", "control\\preSet.ini", "书籍库\\..\\lumora"}) {
        client.packNames = {name};
        EXPECT_FALSE(client.downloadPack(0)) << name.toStdString();
        EXPECT_EQ(noteTexts(client), QStringList{"书包只能放进书籍库，已略过：" + name});
    }
    // These names are refused before any request, so the server never saw the paths.
    EXPECT_EQ(requestsFor("/down/lumora"), 0);
    EXPECT_EQ(requestsFor("/down/preSet.ini"), 0);

    // Entries that reach past the library are not written and are reported.
    client.packNames = {"书籍库\\evil.zip"};
    EXPECT_TRUE(client.downloadPack(0));
    EXPECT_EQ(noteTexts(client), QStringList{"书包 evil.zip 中有些内容未解压：\nlink（符号链接）\n"
                                             "../control/preSet.ini（路径超出了解压目录）"});
    // Entries aimed at ../lumora and ../control/preSet.ini leave the program and the settings file
    // untouched.
    EXPECT_EQ(readAll(program()), "old program");
    EXPECT_EQ(readAll(settings()), settingsBefore);
    EXPECT_FALSE(QFileInfo(app.filePath("书籍库/link")).isSymLink());
    EXPECT_EQ(QFile::permissions(app.filePath("书籍库/open.xml")) &
                  (QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());

    client.packNames = {"书籍库\\bomb.zip"};
    EXPECT_TRUE(client.downloadPack(0));
    const QStringList said = noteTexts(client);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith("书包解压后有 3.12 GB，超出了允许的大小"))
        << said[0].toStdString();
    // Neither the bomb's entries nor the downloaded zip files remain; only open.xml from the
    // earlier pack is in the library.
    EXPECT_EQ(QDir(app.filePath("书籍库")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"open.xml"});
}

TEST_F(UpdateTest, OnlyAProgramInTheApplicationDirectoryIsReplaced)
{
    EXPECT_EQ(selfUpdatableProgram(program(), app.path()), program());
    // With or without a trailing slash on the folder, the result is the program path.
    EXPECT_EQ(selfUpdatableProgram(program(), app.path() + '/'), program());
    // Installed: the program in PREFIX/bin, the application directory in the
    // user's data folder.
    const QString installed = scratch.filePath("prefix/bin/lumora");
    // A program outside the application folder gives an empty path.
    EXPECT_EQ(selfUpdatableProgram(installed, app.path()), QString());

    publish("2.0", newProgramPackage());
    UpdateCheckSetup s = setup();
    s.programPath = selfUpdatableProgram(installed, s.appDir);
    ManualResetEvent done;
    runStartupUpdateCheck(s, done);
    // An empty program path stops the check before the package is fetched.
    EXPECT_EQ(requestsFor("/down/shuvella.zip"), 0);
    EXPECT_FALSE(QFileInfo::exists(app.filePath("control/new.txt")));
    expectOldProgramKept();
}

TEST_F(UpdateTest, SetupComesFromTheSettingsFile)
{
    ReaderContext context(app.path());
    writeProfileString(settings(), u"Update", u"Server", "http://updates.example:8080/");
    const UpdateCheckSetup s = updateCheckSetupFromSettings(context);
    EXPECT_EQ(s.appDir, app.path() + '/');
    EXPECT_EQ(s.server, "http://updates.example:8080/");
    EXPECT_EQ(s.publicKey, builtInPackagePublicKey());
    // The setup refers to the context's own version string, not to a copy.
    EXPECT_EQ(s.installedVersion, &context.installedVersion);

    UpdateClient client;
    client.useServer(s.server);
    // The server's trailing slash is not doubled: each URL is the server without it, then /down
    // and, for all but packBaseUrl, the file name.
    EXPECT_EQ(client.listUrl, "http://updates.example:8080/down/TempUpdate.txt");
    EXPECT_EQ(client.packageUrl, "http://updates.example:8080/down/shuvella.zip");
    EXPECT_EQ(client.signatureUrl, "http://updates.example:8080/down/shuvella.zip.sig");
    EXPECT_EQ(client.packBaseUrl, "http://updates.example:8080/down");
    // A server made only of spaces gives empty URLs, so downloadList fails.
    client.useServer("  ");
    EXPECT_TRUE(client.listUrl.isEmpty());
    EXPECT_FALSE(client.downloadList());
}

TEST_F(UpdateTest, ListsAndDownloadsHaveCaps)
{
    const QByteArray oldList = toGb18030(u"1.0\r\nhttp://pan\r\n1-书籍库\\a.zip\r\n");
    writeAll(app.filePath("control/TempUpdate.txt"), oldList);
    // A list is read up to its cap and no further: one byte more refuses it
    // and keeps the list of the last start for the book-pack dialog.
    const QByteArray head = "1.0-note\r\nhttp://pan\r\n";
    for (const qint64 size : {UpdateClient::MaxListBytes, UpdateClient::MaxListBytes + 1}) {
        SCOPED_TRACE(size);
        const bool fits = size <= UpdateClient::MaxListBytes;
        // The body is exactly size bytes: the head, then size minus the head's length minus 2
        // filler bytes, then CRLF.
        put("down/TempUpdate.txt", head + QByteArray(size - head.size() - 2, '#') + "\r\n");
        std::atomic<bool> refused{!fits};
        UpdateCheckSetup s = setup();
        s.listTooLarge = &refused;
        ManualResetEvent done;
        runStartupUpdateCheck(s, done);
        EXPECT_EQ(refused.load(), !fits);
        // A list that fits replaces the file; one byte over the cap leaves the old list in place.
        EXPECT_EQ(QFileInfo(app.filePath("control/TempUpdate.txt")).size(),
                  fits ? size : oldList.size());
        // Neither size leads to a package request, since the list names version 1.0, which is
        // already installed.
        EXPECT_EQ(requestsFor("/down/shuvella.zip"), 0);
        writeAll(app.filePath("control/TempUpdate.txt"), oldList);
    }

    // A list on disk past the cap (left by an older version) is refused with
    // a message, not read.
    writeAll(app.filePath("control/TempUpdate.txt"),
             oldList + QByteArray(UpdateClient::MaxListBytes, '#'));
    UpdateClient client;
    client.useServer(server());
    client.localFolder = app.path();
    EXPECT_FALSE(client.loadPackList());
    EXPECT_TRUE(client.packNames.isEmpty());
    // The path in the note uses native separators.
    EXPECT_EQ(noteTexts(client),
              QStringList{"书包列表太大（超过 1.00 MB），不是有效的列表，没有读取：" +
                          QDir::toNativeSeparators(client.listFilePath())});

    // A pack past the download cap is stopped, and nothing of it stays.
    QByteArray noise(5000, '\0');
    // Varying bytes keep deflate from packing the 5000 bytes under the 1024-byte cap.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    put("down/big.zip", zip({{"big/1.xml", noise}}));
    client.packNames = {"书籍库\\big.zip"};
    client.downloadOptions.maxBytes = 1024;
    EXPECT_FALSE(client.downloadPack(0));
    // The 1024-byte cap is shown as 1.00 KB.
    EXPECT_EQ(noteTexts(client),
              QStringList{"下载失败：书包 big.zip 超过了 1.00 KB，已停止下载。"});
    // Not even a hidden temporary file or an empty folder remains.
    EXPECT_EQ(QDir(app.filePath("书籍库"))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{});
}

TEST_F(UpdateTest, KilledDownloadsAreClearedAtTheNextStart)
{
    // What a download killed with the program leaves, beside look-alikes
    // that belong to the reader or to other writes.
    const QStringList leftovers = {".lumora-download.shuvella.zip.tmp-AbC123",
                                   "control/.lumora-download.TempUpdate.txt.tmp-x1Y2z3"};
    // Each look-alike breaks one rule: a random part of five characters or not at the end, no
    // leading dot, no .lumora-download prefix, another prefix, or a folder other than the
    // application root or control.
    const QStringList kept = {
        ".lumora-download.shuvella.zip.tmp-AbC12",     ".lumora-download.notes.tmp-AbC123.txt",
        "lumora-download.shuvella.zip.tmp-AbC123",     ".shuvella.zip.tmp-AbC123",
        "control/.lumora-write.preSet.ini.tmp-AbC123", "control/preSet.ini.tmp-AbC123",
        "书籍库/.lumora-download.a.zip.tmp-AbC123"};
    QDir(app.path()).mkpath("书籍库");
    for (const QString& name : leftovers + kept)
        ASSERT_TRUE(writeAll(app.filePath(name), "x")) << name.toStdString();
    // A folder with a leftover-style name is kept; only files are removed.
    QDir(app.path()).mkpath(".lumora-download.folder.tmp-AbC123");

    UpdateCheckSetup s = setup();
    s.server.clear(); // cleared even when no server is asked
    ManualResetEvent done;
    runStartupUpdateCheck(s, done);
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(app.filePath(name))) << name.toStdString();
    for (const QString& name : kept)
        EXPECT_TRUE(QFileInfo::exists(app.filePath(name))) << name.toStdString();
    EXPECT_TRUE(QFileInfo(app.filePath(".lumora-download.folder.tmp-AbC123")).isDir());
}
