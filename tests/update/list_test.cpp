/*
 * Tests how the update list is parsed: raw bytes split into lines, dash-separated fields read, and
 * pack names checked against the library folder; it also tests UpdateClient::loadPackList reading
 * the list file under control/ and reporting through notes. parsePackList takes both the lines and
 * the application folder, because whether a pack is still offered depends on folders already
 * present there.
 */
#include "platform/TextCodec.h"
#include "update/UpdateClient.h"
#include "update/UpdateList.h"
#include "update/UpdateTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::noteTexts;

TEST(ListFile, LinesAndFields)
{
    // Lines end at CRLF or LF; an empty line between two others is kept, but a final line break
    // adds no empty line.
    EXPECT_EQ(splitListLines("2.0-2014\r\nhttp://pan\n0-a.zip"),
              (QStringList{"2.0-2014", "http://pan", "0-a.zip"}));
    EXPECT_EQ(splitListLines("one\n\ntwo\n"), (QStringList{"one", "", "two"}));
    EXPECT_TRUE(splitListLines("").isEmpty());
    // The raw bytes are GB18030, and the backslash inside them comes through intact.
    EXPECT_EQ(splitListLines(toGb18030(u"1-书籍库\\西游记.zip")),
              QStringList{"1-书籍库\\西游记.zip"});

    struct Case {
        QString line;
        int n;
        QString field;
    };
    // Fields are split at each dash; a missing field, or the one before a leading dash, is empty.
    const std::vector<Case> cases = {
        {"2.0-2014", 0, "2.0"}, {"2.0-2014", 1, "2014"}, {"2.0", 0, "2.0"},
        {"2.0", 1, ""},         {"a-b-c", 2, "c"},       {"a-b-c", 3, ""},
        {"-x", 0, ""},          {"-x", 1, "x"},          {"", 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(listField(c.line, c.n), c.field) << c.line.toStdString() << " " << c.n;

    EXPECT_EQ(remoteVersionFromList({"2.0-2014"}), "2.0");
    EXPECT_EQ(remoteVersionFromList({"1.2A"}), "1.2A");
    EXPECT_EQ(remoteVersionFromList({}), "");

    // A huge line without a dash is the version as a whole; one without a
    // pack name offers nothing.
    const QByteArray huge(1 << 20, '7');
    // With no dash, the version is the whole first line, all 1 MiB of it.
    EXPECT_EQ(remoteVersionFromList(splitListLines(huge + "\n")).size(), 1 << 20);
    // The first two lines are the version and the disk link; the third names a pack ending in a
    // slash, which is not offered.
    EXPECT_TRUE(parsePackList(splitListLines("v\nu\n1-" + huge + "/\n"), "/nonexistent")
                    .packNames.isEmpty());
}

TEST(ListFile, SafePackPaths)
{
    // Backslashes become slashes; any .. or . component, a leading separator, a drive letter, a
    // trailing separator or an empty name gives an empty path, while .. inside a name is allowed.
    const std::vector<std::pair<QString, QString>> cases = {
        {"x.zip", "x.zip"},
        {"书籍库\\x.zip", "书籍库/x.zip"},
        {"..\\x.zip", ""},
        {"a/../../x.zip", ""},
        {"\\abs.zip", ""},
        {"/etc/passwd", ""},
        {"C:\\x.zip", ""},
        {"dir\\", ""},
        {"", ""},
        {"a/.", ""},
        {"a..b.zip", "a..b.zip"},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(safePackPath(name), path) << name.toStdString();
}

TEST(ListFile, PacksGoIntoTheLibraryOnly)
{
    // Once . components are dropped, the first component must be exactly 书籍库, with a file below
    // it.
    const std::vector<std::pair<QString, QString>> cases = {
        {"书籍库\\x.zip", "书籍库/x.zip"},
        {"./书籍库/./武侠/x.zip", "书籍库/武侠/x.zip"},
        {"书籍库\\lumora", "书籍库/lumora"}, // a file in the library, not the program
        {"x.zip", ""},
        {"lumora", ""},
        {"control\\preSet.ini", ""},
        {"control/IMG/背景/a.jpg", ""},
        {"书籍库", ""},
        {"书籍库\\", ""},
        {"书籍库\\..\\lumora", ""},
        {"书籍库2\\x.zip", ""},
        {"/abs/书籍库/x.zip", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(libraryPackPath(name), path) << name.toStdString();
}

TEST(ListFile, PackEntriesFollowFlagsAndWhatIsOnDisk)
{
    QTemporaryDir app;
    const QStringList lines = {
        "2.0-x",
        "https://pan.example/s-1",
        "0-书籍库\\西游记.zip",
        "1-书籍库\\水浒传.zip",
        "2-书籍库\\x.zip",
        "abc-书籍库\\garbage.zip",
        "0-..\\evil.zip",
        "1-/abs.zip",
        "1",
        "",
        "1-书籍库\\y.zip",
        "1-lumora",
        "0-control\\preSet.ini",
        "1-西游记.zip",
    };
    PackList list = parsePackList(lines, app.path());
    // The disk link is field 0 of the second line, so -1 is cut off.
    EXPECT_EQ(list.diskUrl, "https://pan.example/s");
    // A flag that is not a number reads as 0.
    EXPECT_EQ(list.packNames, (QStringList{"书籍库\\西游记.zip", "书籍库\\水浒传.zip",
                                           "书籍库\\garbage.zip", "书籍库\\y.zip"}));
    // Whatever would land outside the library is named, so it can be reported.
    EXPECT_EQ(list.refused, (QStringList{"..\\evil.zip", "/abs.zip", "lumora",
                                         "control\\preSet.ini", "西游记.zip"}));

    // Unpacked before: flag 0 is no longer offered (letter case ignored), flag 1 still is.
    QDir(app.path()).mkpath("书籍库/西游记");
    list = parsePackList(lines, app.path());
    EXPECT_EQ(list.packNames,
              (QStringList{"书籍库\\水浒传.zip", "书籍库\\garbage.zip", "书籍库\\y.zip"}));
    const QStringList abc = {"v", "u", "0-书籍库/Abc.zip"};
    EXPECT_EQ(parsePackList(abc, app.path()).packNames, QStringList{"书籍库/Abc.zip"});
    QDir(app.path()).mkpath("书籍库/aBC");
    EXPECT_TRUE(parsePackList(abc, app.path()).packNames.isEmpty());

    EXPECT_TRUE(parsePackList({"2.0", "http://pan"}, app.path()).packNames.isEmpty());
    EXPECT_EQ(parsePackList({"2.0"}, app.path()).diskUrl, "");
}

TEST(ListFile, LoadPackListReadsTheFileOrSaysWhyNot)
{
    QTemporaryDir app;
    UpdateClient client;
    client.localFolder = app.path();
    client.packNames = {"stale"};
    // A missing list returns false and also clears packNames left over from before.
    EXPECT_FALSE(client.loadPackList());
    EXPECT_TRUE(client.packNames.isEmpty());
    EXPECT_EQ(noteTexts(client),
              QStringList{"还没有书包列表：" + app.path() +
                          "/control/TempUpdate.txt\n程序启动时会从更新服务器下载它。"});

    QDir(app.path()).mkpath("control/TempUpdate.txt"); // a folder cannot be read as a list
    EXPECT_FALSE(client.loadPackList());
    EXPECT_EQ(noteTexts(client),
              QStringList{"无法读取书包列表：" + app.path() + "/control/TempUpdate.txt"});
    QDir(app.path()).rmdir("control/TempUpdate.txt");

    lumora::test::writeAll(client.listFilePath(),
                           toGb18030(u"2.0-2014\r\nhttp://pan\r\n1-书籍库\\三国.zip\r\n"
                                     u"1-lumora\r\n1-control\\preSet.ini\r\n"));
    EXPECT_TRUE(client.loadPackList());
    EXPECT_EQ(client.diskUrl, "http://pan");
    EXPECT_EQ(client.packNames, QStringList{"书籍库\\三国.zip"});
    // Refused names are reported together in one note, one per line.
    EXPECT_EQ(noteTexts(client),
              QStringList{"书包只能放进书籍库，以下书包已略过：\nlumora\ncontrol\\preSet.ini"});
}
