// Names that are not UTF-8 (a library copied from a GBK system, an archive
// unpacked without its code page) cannot be opened by the names Qt decodes
// for them. Importing such a file says so, by name, instead of failing
// silently or calling the file unreadable.
#include "../frame/ImportWorld.h"

#include "support/FilesBelow.h"
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace lumora;

namespace {

// GBK bytes of 三国 and 书, which are no UTF-8.
const QByteArray Sanguo("\xC8\xFD\xB9\xFA");
const QByteArray Shu("\xCA\xE9");

// Creates `name` (raw bytes) in the folder given by its raw bytes.
bool makeRawFile(const QByteArray& folder, const QByteArray& name, const QByteArray& bytes)
{
    const int fd = ::open((folder + '/' + name).constData(), O_WRONLY | O_CREAT, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

// Qt's listing cannot see these names, so the temporary folder could not
// remove them: they go by their bytes.
struct RawNames {
    std::vector<QByteArray> files, folders;
    ~RawNames()
    {
        for (const QByteArray& f : files)
            ::unlink(f.constData());
        for (const QByteArray& d : folders)
            ::rmdir(d.constData());
    }
};

using test::filesBelow;

using NamesWorld = test::ShelfWorld;

TEST(UndecodableNames, AFolderImportNamesThemInOneMessageAndImportsTheRest)
{
    NamesWorld w;
    const QString shelf = w.input.path() + QStringLiteral("/书架");
    w.writeText(QStringLiteral("书架/甲.txt"), QStringLiteral("甲的正文"));
    const QByteArray raw = QFile::encodeName(shelf);
    RawNames made;
    made.files = {raw + '/' + Sanguo + ".txt", raw + '/' + Sanguo + ".jpg",
                  raw + '/' + Shu + "/乙.txt"};
    made.folders = {raw + '/' + Shu};
    ASSERT_TRUE(makeRawFile(raw, Sanguo + ".txt", "\xD5\xFD\xCE\xC4"));
    ASSERT_TRUE(makeRawFile(raw, Sanguo + ".jpg", "not a book")); // ignored as any picture
    ASSERT_EQ(::mkdir((raw + '/' + Shu).constData(), 0755), 0);
    ASSERT_TRUE(makeRawFile(raw + '/' + Shu, "乙.txt", "x"));
    {
        PageBatch batch(w.page);
        w.importer.importTxtFolder(shelf, w.tree.root(), QString());
    }
    w.switcher.save();
    EXPECT_EQ(filesBelow(w.lib.root()), QStringList{"甲.xml"});
    QStringList named = {shelf + u'/' + QFile::decodeName(Sanguo + ".txt"),
                         shelf + u'/' + QFile::decodeName(Shu)};
    named.sort();
    EXPECT_EQ(w.importer.problems(), QStringList{TxtImporter::undecodableNamesMessage(named)});
    const QString message = w.importer.problems().value(0);
    EXPECT_TRUE(message.contains(QStringLiteral("不是 UTF-8 编码")));
}

TEST(UndecodableNames, AFileGivenByItsDecodedNameIsNamedNotCalledUnreadable)
{
    NamesWorld w;
    RawNames made;
    made.files = {QFile::encodeName(w.input.path()) + '/' + Sanguo + ".txt"};
    ASSERT_TRUE(
        makeRawFile(QFile::encodeName(w.input.path()), Sanguo + ".txt", "\xD5\xFD\xCE\xC4"));
    // What a command line or a drop hands over for that file.
    const QString given = w.input.path() + u'/' + QFile::decodeName(Sanguo + ".txt");
    PageBatch batch(w.page);
    EXPECT_EQ(w.importer.importTxtFile(given, QString()), ImportStatus::UndecodableName);
    EXPECT_EQ(w.importer.problems(), QStringList{TxtImporter::undecodableNamesMessage({given})});
    EXPECT_EQ(w.tree.root()->childCount(), 0);

    // A file that does hold U+FFFD in its name is a file like any other.
    const QString real = w.writeText(QStringLiteral("\uFFFD.txt"), QStringLiteral("正文"));
    EXPECT_EQ(w.importer.importTxtFile(real, QString()), ImportStatus::Imported);
    EXPECT_EQ(w.importer.problems().size(), 1); // the one above, nothing more
}

} // namespace
