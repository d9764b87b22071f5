/*
 * Exercises extractZipToFolder and safeEntryPath against archives built on the fly with writeZip
 * and writeOverlappingBomb, and against seed archives from the fuzz corpus. Each ZipTest case gets
 * its own temporary folder holding pack.zip and the out target, so both out and anything beside it
 * can be checked for escapes. The cases cover normal unpacking with folders, modes and times, name
 * encodings, unsafe names, damaged input, links in the archive and on disk, and size limits. The
 * unsafe-name cases expect extraction to stop at the bad entry, keeping what was written before
 * it.
 */
#include "platform/TextCodec.h"
#include "update/TestZip.h"
#include "update/UpdateTestSupport.h"
#include "update/ZipExtract.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <sys/stat.h>

using namespace lumora;
using lumora::test::readAll;
using lumora::test::writeAll;
using lumora::test::writeZip;
using lumora::test::ZipEntry;

class ZipTest : public ::testing::Test {
protected:
    // zip() and out() both lie inside tmp, and at() joins an entry name under out(), so checks
    // address extracted files exactly as the archive names them.
    QString zip() const { return tmp.filePath("pack.zip"); }
    QString out() const { return tmp.filePath("out"); }
    QString at(const QString& rel) const { return out() + '/' + rel; }
    // QTemporaryDir removes itself with the fixture, so each test starts from an empty folder.
    QTemporaryDir tmp;
};

TEST_F(ZipTest, WritesFoldersFilesAttributesAndTimes)
{
    ZipEntry dir{"book/", {}};
    dir.directory = true;
    ZipEntry chapter{"book/第一章.xml", "text of one"};
    ZipEntry tool{"bin/run", "#!/bin/sh\n"};
    // 0100755 is a regular file with mode 755; it must come out executable.
    tool.unixMode = 0100755;
    ZipEntry readOnly{"ro.txt", "fixed"};
    // 0100444 makes the file read-only; the owner-write bit is checked further down.
    readOnly.unixMode = 0100444;
    // The backslash is expected to act as a folder separator, giving sub/inner.txt.
    ZipEntry backslash{"sub\\inner.txt", "dos path"};
    ASSERT_TRUE(writeZip(zip(), {dir, chapter, tool, readOnly, backslash}));

    ASSERT_TRUE(extractZipToFolder(zip(), out())); // the folder is created
    EXPECT_TRUE(QFileInfo(at("book")).isDir());
    EXPECT_EQ(readAll(at("book/第一章.xml")), "text of one");
    EXPECT_EQ(readAll(at("sub/inner.txt")), "dos path");
    EXPECT_TRUE(QFileInfo(at("bin/run")).isExecutable());
    EXPECT_FALSE(QFileInfo(at("ro.txt")).permissions() & QFile::WriteOwner);
    // The extracted file takes its modification time from the archive entry, compared to the
    // second.
    EXPECT_EQ(QFileInfo(at("book/第一章.xml")).lastModified(),
              QDateTime(QDate(2020, 5, 17), QTime(10, 30, 20)));
}

TEST_F(ZipTest, ReplacesExistingFiles)
{
    QDir().mkpath(out());
    writeAll(at("a.txt"), "old and longer");
    // The old text is longer than the new three bytes, so any leftover tail would show that the
    // file was overwritten in place rather than replaced.
    ASSERT_TRUE(writeZip(zip(), {{"a.txt", "new"}}));
    ASSERT_TRUE(extractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("a.txt")), "new");
}

TEST_F(ZipTest, EmptyArchiveIsTrueAndWritesNothing)
{
    ASSERT_TRUE(writeZip(zip(), {}));
    // An archive with no entries counts as success, and out() must hold nothing afterwards.
    EXPECT_TRUE(extractZipToFolder(zip(), out()));
    EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_F(ZipTest, GbkNamesWithoutTheUtf8Flag)
{
    // Name bytes in GB18030 with the UTF-8 flag cleared must still decode to the same Chinese
    // path.
    ZipEntry e{toGb18030(u"西游记/第一回.txt"), "x"};
    e.utf8Flag = false;
    ASSERT_TRUE(writeZip(zip(), {e}));
    ASSERT_TRUE(extractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("西游记/第一回.txt")), "x");
}

TEST_F(ZipTest, UnsafeEntryStopsWithoutWritingOutside)
{
    // Parent steps with either separator, absolute paths and drive-letter forms, including c:x.txt
    // with no slash, must all be refused.
    for (const QByteArray& bad :
         {QByteArray("../x.txt"), QByteArray("..\\x.txt"), QByteArray("a/../../x.txt"),
          QByteArray("/tmp/x.txt"), QByteArray("\\x.txt"), QByteArray("C:/x.txt"),
          QByteArray("c:x.txt")}) {
        // Each pass starts with no out folder and no x.txt beside it, so leftovers from an earlier
        // name can't hide a failure.
        QDir(out()).removeRecursively();
        QFile::remove(tmp.filePath("x.txt"));
        ASSERT_TRUE(writeZip(zip(), {{"first.txt", "1"}, {bad, "evil"}, {"last.txt", "3"}}));
        // The bad entry sits between two good ones: the result is false, the entry before it stays
        // and the one after is never written.
        EXPECT_FALSE(extractZipToFolder(zip(), out())) << bad.constData();
        EXPECT_EQ(readAll(at("first.txt")), "1");
        EXPECT_FALSE(QFileInfo::exists(at("last.txt")));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x.txt")));
    }
}

TEST_F(ZipTest, BadArchivesFailCleanly)
{
    EXPECT_FALSE(extractZipToFolder(tmp.filePath("missing.zip"), out()));
    EXPECT_FALSE(extractZipToFolder(QString(), out()));
    // Filler bytes computed from the index give a.txt a sizeable body; this archive is later
    // reused as the source of the damaged copies.
    QByteArray noise(5000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    ASSERT_TRUE(writeZip(zip(), {{"a.txt", noise}, {"b.txt", "b"}}));
    // An empty target path is refused even for a valid archive.
    EXPECT_FALSE(extractZipToFolder(zip(), QString()));

    const QByteArray good = readAll(zip());
    writeAll(zip(), "not a zip at all");
    EXPECT_FALSE(extractZipToFolder(zip(), out()));

    writeAll(zip(), good.left(good.size() / 2)); // truncated: no central directory
    EXPECT_FALSE(extractZipToFolder(zip(), out()));

    // Damaged data: the CRC check fails and the old file stays untouched.
    QByteArray damaged = good;
    // XOR with 0x55 flips several bits of one byte of the stored data, so the archive still parses
    // but the checksum no longer matches.
    damaged[60] = static_cast<char>(damaged[60] ^ 0x55);
    writeAll(zip(), damaged);
    QDir().mkpath(out());
    // a.txt already holds other text; after the CRC failure it must be unchanged.
    writeAll(at("a.txt"), "keep me");
    EXPECT_FALSE(extractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("a.txt")), "keep me");
}

TEST(SafeEntryPath, Table)
{
    // Each pair is an entry name and its expected relative path, with empty meaning refused.
    // Separators become '/', '.' and empty segments drop out, a trailing '/' marks a folder, and
    // names that merely contain dots stay as they are.
    const std::vector<std::pair<QString, QString>> cases = {
        {"a/b.txt", "a/b.txt"},
        {"a\\b.txt", "a/b.txt"},
        {"./a//b", "a/b"},
        {"dir/", "dir/"},
        {"../a", ""},
        {"a/..", ""},
        {"/a", ""},
        {"\\a", ""},
        {"D:\\a", ""},
        {"", ""},
        {"a..b/c", "a..b/c"},
        {"...", "..."},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(safeEntryPath(name), expected) << name.toStdString();
}

namespace {

mode_t modeOf(const QString& path)
{
    // lstat reports a link's own mode instead of following it; a failed call yields 0.
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode : 0;
}

} // namespace

TEST_F(ZipTest, LinksAndSpecialEntriesAreSkippedAndReported)
{
    // 0120777 marks a symbolic link whose stored content is the target path.
    ZipEntry link{"book/link", "../../lumora"};
    link.unixMode = 0120777;
    ZipEntry fifo{"book/pipe", {}};
    // 0010644 marks a FIFO.
    fifo.unixMode = 0010644;
    ZipEntry open{"book/open.xml", "everyone may write"};
    open.unixMode = 0100777;
    ZipEntry setuid{"book/run", "#!/bin/sh\n"};
    // 0106775 is a 775 regular file with both set-user-id and set-group-id bits.
    setuid.unixMode = 0106775;
    ASSERT_TRUE(writeZip(zip(), {{"book/a.xml", "a"}, link, fifo, open, setuid, {"z.xml", "z"}}));

    ZipExtractReport report;
    // Skipped entries still allow a true result; each one is listed in report.skipped with a
    // suffix naming its kind.
    EXPECT_TRUE(extractZipToFolder(zip(), out(), {}, &report));
    EXPECT_EQ(report.skipped, (QStringList{"book/link（符号链接）", "book/pipe（特殊文件）"}));
    EXPECT_FALSE(QFileInfo::exists(at("book/link")));
    EXPECT_FALSE(QFileInfo(at("book/link")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(at("book/pipe")));
    EXPECT_EQ(readAll(at("z.xml")), "z"); // the rest is unpacked
    // Never writable by group or others, never set-id.
    EXPECT_EQ(modeOf(at("book/open.xml")) & 07777, 0755u);
    EXPECT_EQ(modeOf(at("book/run")) & 07777, 0755u);
    // Entries with no mode given must not be writable by group or others either.
    for (const char* name : {"book/a.xml", "z.xml"})
        EXPECT_EQ(modeOf(at(name)) & 022, 0u) << name;
}

TEST_F(ZipTest, LinksAlreadyOnDiskLeadNowhere)
{
    // A folder link out of the target stops the entry; a file link is
    // replaced by the entry's file, and what it named stays as it was.
    const QString outside = tmp.filePath("outside");
    QDir().mkpath(outside);
    writeAll(outside + "/victim", "untouched");
    QDir().mkpath(out());
    // escape links to a folder outside out(), victim to a file outside it.
    ASSERT_TRUE(QFile::link(outside, at("escape")));
    ASSERT_TRUE(QFile::link(outside + "/victim", at("victim")));

    ASSERT_TRUE(writeZip(zip(), {{"victim", "replaced link"}}));
    EXPECT_TRUE(extractZipToFolder(zip(), out()));
    EXPECT_FALSE(QFileInfo(at("victim")).isSymLink());
    EXPECT_EQ(readAll(at("victim")), "replaced link");
    EXPECT_EQ(readAll(outside + "/victim"), "untouched");

    // A file below the linked folder, the linked folder as a directory entry and a deeper path
    // through it are each refused with exactly one skipped entry, and nothing new appears outside.
    for (const QByteArray& name :
         {QByteArray("escape/new.txt"), QByteArray("escape/"), QByteArray("escape/sub/x.txt")}) {
        ZipExtractReport report;
        ASSERT_TRUE(writeZip(zip(), {{name, "x"}}));
        EXPECT_FALSE(extractZipToFolder(zip(), out(), {}, &report)) << name.constData();
        EXPECT_EQ(report.skipped.size(), 1) << name.constData();
        EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{"victim"})
            << name.constData();
    }
}

TEST_F(ZipTest, ArchivesTooBigAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        std::function<bool()> build;
        ZipExtractLimits limits;
    };
    // The first case uses the default limits; the second lifts the byte cap to the qint64 maximum
    // so that only free disk space can refuse it.
    const std::vector<Case> cases = {
        // 200 records over one 16 MiB body: 3.4 GB from about 30 KB.
        {"overlapping bomb past 2 GiB",
         [&] { return lumora::test::writeOverlappingBomb(zip(), 200, 16 << 20); },
         {}},
        // Over a thousand records claiming 4 GiB each: more than any free disk.
        {"past the free disk space",
         [&] { return lumora::test::writeOverlappingBomb(zip(), 1100, 1000, 0xFFFFFFFEu); },
         {std::numeric_limits<qint64>::max(), true}},
        {"past a set limit",
         [&] {
             // 600000 + 600000 = 1200000 bytes exceeds the 1000000 cap of this case, whose flag is
             // off.
             return writeZip(
                 zip(), {{"a.txt", QByteArray(600000, 'a')}, {"b.txt", QByteArray(600000, 'b')}});
         },
         {1000000, false}},
    };
    for (const Case& c : cases) {
        QDir(out()).removeRecursively();
        ASSERT_TRUE(c.build()) << c.what;
        ZipExtractReport report;
        EXPECT_FALSE(extractZipToFolder(zip(), out(), c.limits, &report)) << c.what;
        EXPECT_TRUE(report.refusedTooBig) << c.what;
        // Refusal happens before anything is created, not even out().
        EXPECT_FALSE(QFileInfo::exists(out())) << c.what;
    }
    // Within the limit the same kind of archive unpacks.
    ASSERT_TRUE(lumora::test::writeOverlappingBomb(zip(), 3, 1000));
    // Three records over one 1000-byte body stay within the default limits; entry 00002 holds the
    // shared zero-filled body.
    EXPECT_TRUE(extractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("00002")), QByteArray(1000, '\0'));
}

// The crafted archives of the fuzz target's seed corpus, unpacked as a pack.
TEST_F(ZipTest, SeedCorpusArchivesStayInsideTheFolder)
{
    // LUMORA_SOURCE_DIR is a macro set at build time, pasted in front of the corpus path as a
    // string literal.
    const QString seeds = QStringLiteral(LUMORA_SOURCE_DIR "/fuzz/corpus/zip_extract/");
    struct Case {
        const char* file;
        bool result;
        QStringList present; // below out/
        int skipped;
    };
    const std::vector<Case> cases = {
        {"good_book.zip", true, {"西游记/0001_第一回.xml", "西游记/0002_第二回.xml"}, 0},
        {"program_file.zip", false, {"book/a.xml"}, 1},
        {"control_folder.zip", false, {}, 1},
        // The links are skipped; what would have gone through them lands in plain folders.
        {"symlink.zip", true, {"link/preSet.ini", "dirlink/preSet.ini", "after.xml"}, 2},
        {"mode_0777.zip", true, {"open.xml", "run", "shared"}, 1},
        {"bomb_overlapping.zip", false, {}, 0},
    };
    for (const Case& c : cases) {
        // All of tmp is wiped on each pass, so the listing beside out() shows only what this
        // archive produced.
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
        ZipExtractReport report;
        EXPECT_EQ(extractZipToFolder(seeds + c.file, out(), {}, &report), c.result) << c.file;
        EXPECT_EQ(report.skipped.size(), c.skipped)
            << c.file << " " << report.skipped.join(", ").toStdString();
        for (const QString& rel : c.present)
            EXPECT_TRUE(QFileInfo::exists(at(rel))) << c.file << " " << rel.toStdString();
        // Nothing beside the folder, no link and nothing others may write inside it.
        const QStringList beside =
            QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // out() may be missing when the archive is refused before anything is written.
        EXPECT_TRUE(beside.isEmpty() || beside == QStringList{"out"}) << c.file;
        // QDir::System adds entries such as broken links and special files, so none slip past the
        // checks below.
        QDirIterator it(out(),
                        QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << path.toStdString();
            EXPECT_EQ(modeOf(path) & 022, 0u) << path.toStdString();
        }
    }
}
