// Where the reader keeps its files: a portable folder, an install with its
// defaults in share/, or anything else; and the first start in a user
// folder, which copies the installed defaults without touching what the
// user already has.
#include "platform/AppLocation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace lumora;

namespace {

void put(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
    f.write(bytes);
}

QByteArray get(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

const QString kRel = QStringLiteral("../share/lumora");

} // namespace

TEST(AppLocation, PortableFolderInstallAndAnythingElse)
{
    QTemporaryDir dir;
    const QString t = dir.path();
    const QString user = t + QStringLiteral("/home/.local/share/Lumora");
    // A portable folder: the program beside control/, with or without an
    // install tree around it.
    put(t + QStringLiteral("/p/portable/control/preSet.ini"));
    put(t + QStringLiteral("/p/share/lumora/control/preSet.ini"));
    // An install: PREFIX/bin/lumora, PREFIX/share/lumora/control.
    put(t + QStringLiteral("/prefix/bin/lumora"));
    put(t + QStringLiteral("/prefix/share/lumora/control/preSet.ini"));
    // Neither: a bare program.
    put(t + QStringLiteral("/bare/lumora"));

    struct Case {
        QString exe, rel, appDir, seedFrom;
    } cases[] = {
        {t + QStringLiteral("/p/portable/lumora"), kRel, t + QStringLiteral("/p/portable/"), {}},
        {t + QStringLiteral("/prefix/bin/lumora"), kRel, user + u'/',
         t + QStringLiteral("/prefix/share/lumora/")},
        // Without a known install tree the program's folder serves.
        {t + QStringLiteral("/prefix/bin/lumora"), {}, t + QStringLiteral("/prefix/bin/"), {}},
        {t + QStringLiteral("/bare/lumora"), kRel, t + QStringLiteral("/bare/"), {}},
    };
    for (const Case& c : cases) {
        const AppLocation got = locateAppDirectory(c.exe, user, c.rel);
        EXPECT_EQ(got.appDir, c.appDir) << qPrintable(c.exe);
        EXPECT_EQ(got.seedFrom, c.seedFrom) << qPrintable(c.exe);
    }
    EXPECT_TRUE(QFileInfo(user).isDir());
}

TEST(AppLocation, ReadOnlyPortableFolderUsesTheUserFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("ro"));
    put(folder + QStringLiteral("/control/preSet.ini"));
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    if (QFileInfo(folder).isWritable())
        GTEST_SKIP() << "running as a user who may write anywhere";
    const QString user = dir.filePath(QStringLiteral("user"));
    const AppLocation got = locateAppDirectory(folder + QStringLiteral("/lumora"), user, kRel);
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(got.appDir, user + u'/');
    EXPECT_EQ(got.seedFrom, QString());
}

TEST(AppLocation, FirstStartCopiesDefaultsAndGuideButKeepsWhatTheUserHas)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("share/lumora"));
    put(from + QStringLiteral("/control/preSet.ini"), "defaults");
    put(from + QStringLiteral("/control/IMG/背景/素雅/01.jpg"), "jpeg");
    put(from + QStringLiteral("/书籍库/使用指南/0001_欢迎.xml"), "guide");
    put(from + QStringLiteral("/书籍库/样书/0001.xml"), "sample");
    // Installed files are often read-only; the copies must be writable.
    QFile::setPermissions(from + QStringLiteral("/control/preSet.ini"),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup);

    const QString to = dir.filePath(QStringLiteral("user"));
    // The user already has a book of the same name: it stays as it is.
    put(to + QStringLiteral("/书籍库/样书/mine.xml"), "mine");

    EXPECT_EQ(seedUserFolder(from, to), SeedOutcome::Seeded);
    EXPECT_EQ(get(to + QStringLiteral("/control/preSet.ini")), "defaults");
    EXPECT_EQ(get(to + QStringLiteral("/control/IMG/背景/素雅/01.jpg")), "jpeg");
    EXPECT_EQ(get(to + QStringLiteral("/书籍库/使用指南/0001_欢迎.xml")), "guide");
    EXPECT_EQ(get(to + QStringLiteral("/书籍库/样书/mine.xml")), "mine");
    EXPECT_FALSE(QFile::exists(to + QStringLiteral("/书籍库/样书/0001.xml")));
    EXPECT_TRUE(QFileInfo(to + QStringLiteral("/control/preSet.ini")).isWritable());
    EXPECT_EQ(QDir(to).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("control"), QStringLiteral("书籍库")}))
        << "no staging folder is left behind";

    // Later starts copy nothing, even what the user deleted or changed.
    put(to + QStringLiteral("/control/preSet.ini"), "changed");
    QDir(to + QStringLiteral("/书籍库/使用指南")).removeRecursively();
    EXPECT_EQ(seedUserFolder(from, to), SeedOutcome::NotNeeded);
    EXPECT_EQ(get(to + QStringLiteral("/control/preSet.ini")), "changed");
    EXPECT_FALSE(QFile::exists(to + QStringLiteral("/书籍库/使用指南")));
}

TEST(AppLocation, SeedThatCannotWriteFailsAndTriesAgainNextTime)
{
    QTemporaryDir dir;
    const QString from = dir.filePath(QStringLiteral("share"));
    put(from + QStringLiteral("/control/preSet.ini"), "defaults");
    put(from + QStringLiteral("/书籍库/使用指南/0001.xml"), "guide");
    const QString to = dir.filePath(QStringLiteral("user"));
    // A file where the library folder belongs: the guide cannot be copied.
    put(to + QStringLiteral("/书籍库"), "in the way");
    EXPECT_EQ(seedUserFolder(from, to), SeedOutcome::Failed);
    EXPECT_FALSE(QFile::exists(to + QStringLiteral("/control"))) << "not counted as set up";
    EXPECT_TRUE(seedFailedMessage(to).contains(to));

    QFile::remove(to + QStringLiteral("/书籍库"));
    EXPECT_EQ(seedUserFolder(from, to), SeedOutcome::Seeded);
    EXPECT_EQ(get(to + QStringLiteral("/control/preSet.ini")), "defaults");
    EXPECT_EQ(get(to + QStringLiteral("/书籍库/使用指南/0001.xml")), "guide");
}
