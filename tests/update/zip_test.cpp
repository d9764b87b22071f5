#include "platform/TextCodec.h"
#include "update/TestZip.h"
#include "update/UpdateTestSupport.h"
#include "update/ZipExtract.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::readAll;
using lumora::test::writeAll;
using lumora::test::writeZip;
using lumora::test::ZipEntry;

class ZipTest : public ::testing::Test {
protected:
    QString zip() const { return tmp.filePath("pack.zip"); }
    QString out() const { return tmp.filePath("out"); }
    QString at(const QString& rel) const { return out() + '/' + rel; }
    QTemporaryDir tmp;
};

TEST_F(ZipTest, WritesFoldersFilesAttributesAndTimes)
{
    ZipEntry dir{"book/", {}};
    dir.directory = true;
    ZipEntry chapter{"book/第一章.xml", "text of one"};
    ZipEntry tool{"bin/run", "#!/bin/sh\n"};
    tool.unixMode = 0100755;
    ZipEntry readOnly{"ro.txt", "fixed"};
    readOnly.unixMode = 0100444;
    ZipEntry backslash{"sub\\inner.txt", "dos path"};
    ASSERT_TRUE(writeZip(zip(), {dir, chapter, tool, readOnly, backslash}));

    ASSERT_TRUE(ExtractZipToFolder(zip(), out())); // the folder is created
    EXPECT_TRUE(QFileInfo(at("book")).isDir());
    EXPECT_EQ(readAll(at("book/第一章.xml")), "text of one");
    EXPECT_EQ(readAll(at("sub/inner.txt")), "dos path");
    EXPECT_TRUE(QFileInfo(at("bin/run")).isExecutable());
    EXPECT_FALSE(QFileInfo(at("ro.txt")).permissions() & QFile::WriteOwner);
    EXPECT_EQ(QFileInfo(at("book/第一章.xml")).lastModified(),
              QDateTime(QDate(2020, 5, 17), QTime(10, 30, 20)));
}

TEST_F(ZipTest, ReplacesExistingFiles)
{
    QDir().mkpath(out());
    writeAll(at("a.txt"), "old and longer");
    ASSERT_TRUE(writeZip(zip(), {{"a.txt", "new"}}));
    ASSERT_TRUE(ExtractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("a.txt")), "new");
}

TEST_F(ZipTest, EmptyArchiveIsTrueAndWritesNothing)
{
    ASSERT_TRUE(writeZip(zip(), {}));
    EXPECT_TRUE(ExtractZipToFolder(zip(), out()));
    EXPECT_TRUE(QDir(out()).isEmpty());
}

TEST_F(ZipTest, GbkNamesWithoutTheUtf8Flag)
{
    ZipEntry e{toGb18030(u"西游记/第一回.txt"), "x"};
    e.utf8Flag = false;
    ASSERT_TRUE(writeZip(zip(), {e}));
    ASSERT_TRUE(ExtractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("西游记/第一回.txt")), "x");
}

TEST_F(ZipTest, UnsafeEntryStopsWithoutWritingOutside)
{
    for (const QByteArray& bad :
         {QByteArray("../x.txt"), QByteArray("..\\x.txt"), QByteArray("a/../../x.txt"),
          QByteArray("/tmp/x.txt"), QByteArray("\\x.txt"), QByteArray("C:/x.txt"),
          QByteArray("c:x.txt")}) {
        QDir(out()).removeRecursively();
        QFile::remove(tmp.filePath("x.txt"));
        ASSERT_TRUE(writeZip(zip(), {{"first.txt", "1"}, {bad, "evil"}, {"last.txt", "3"}}));
        EXPECT_FALSE(ExtractZipToFolder(zip(), out())) << bad.constData();
        EXPECT_EQ(readAll(at("first.txt")), "1");
        EXPECT_FALSE(QFileInfo::exists(at("last.txt")));
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x.txt")));
    }
}

TEST_F(ZipTest, BadArchivesFailCleanly)
{
    EXPECT_FALSE(ExtractZipToFolder(tmp.filePath("missing.zip"), out()));
    EXPECT_FALSE(ExtractZipToFolder(QString(), out()));
    QByteArray noise(5000, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 2654435761u) >> 13);
    ASSERT_TRUE(writeZip(zip(), {{"a.txt", noise}, {"b.txt", "b"}}));
    EXPECT_FALSE(ExtractZipToFolder(zip(), QString()));

    const QByteArray good = readAll(zip());
    writeAll(zip(), "not a zip at all");
    EXPECT_FALSE(ExtractZipToFolder(zip(), out()));

    writeAll(zip(), good.left(good.size() / 2)); // truncated: no central directory
    EXPECT_FALSE(ExtractZipToFolder(zip(), out()));

    // Damaged data: the CRC check fails and the old file stays untouched.
    QByteArray damaged = good;
    damaged[60] = static_cast<char>(damaged[60] ^ 0x55);
    writeAll(zip(), damaged);
    QDir().mkpath(out());
    writeAll(at("a.txt"), "keep me");
    EXPECT_FALSE(ExtractZipToFolder(zip(), out()));
    EXPECT_EQ(readAll(at("a.txt")), "keep me");
}

TEST(SafeEntryPath, Table)
{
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
