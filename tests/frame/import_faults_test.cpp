// Imports that do not run to their end: a disk that refuses writes, a file
// size limit, a cancel, kill -9. Written pages stay whole, the book says it
// is incomplete, and importing the same file again replaces it.
#include "ImportWorld.h"
#include "library/PageText.h"
#include "settings/ReaderContext.h"
#include "support/FilesBelow.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumora;

namespace {

using test::fileBytesBelow;

const QString appBin = QStringLiteral(LUMORA_BINARY_DIR "/app/");

QString body(int units)
{
    return (QStringLiteral("字").repeated(49) + u'\n').repeated(units / 50);
}

// A novel of `chapters` chapters; chapter k has sizes[k % sizes.size()] units.
QString novel(int chapters, std::initializer_list<int> sizes = {3000})
{
    const std::vector<int> s(sizes);
    QString text;
    for (int n = 1; n <= chapters; ++n)
        text += QStringLiteral("第%1章 标题\n").arg(n) + body(s[size_t(n - 1) % s.size()]);
    return text;
}

struct Library : test::ImportWorld {
    Library()
    {
        page.beginBatch();
        tree.loadLibrary(lib.root());
        tree.selectItem(tree.root());
    }
    ~Library() { page.endBatch(); }
    QString marker(const QString& book) const
    {
        return lib.root() + u'/' + book + u'/' + LibraryTreeModel::importMarkerName();
    }
};

namespace {

void aFolderThatCannotBeWritten(bool fold)
{
    Library l;
    l.importer.setFoldBlankLines(fold);
    const QString path = l.writeText(QStringLiteral("书.txt"), novel(12));
    const QString book = l.lib.root() + QStringLiteral("/书");
    // After the fourth page the book's folder turns into a file: every later
    // write fails, whoever runs the test.
    int pages = 0;
    l.importer.setWatcher([&](const ImportStep& step) {
        if (step.chapter > 0 && ++pages == 4) {
            QDir().rename(book, book + QStringLiteral(".moved"));
            l.lib.add(QStringLiteral("书"));
        }
        return true;
    });
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::WriteFailed);
    // One message, naming the folder and why; one write tried and failed.
    EXPECT_EQ(l.importer.problems(), QStringList{TxtImporter::writeFailedMessage(
                                         book, TxtImporter::writeFailureReason(book))});
    EXPECT_EQ(l.view.failedPageWrites(), 1);
    // The three pages written before stay; the fourth is still open, unsaved.
    EXPECT_EQ(fileBytesBelow(book + QStringLiteral(".moved")).keys(),
              QStringList({".lumora-importing", "0001_第1章 标题.xml", "0002_第2章 标题.xml",
                           "0003_第3章 标题.xml"}));
    EXPECT_EQ(l.switcher.openPage().labels()[1], QStringLiteral("0004_第4章 标题.xml"));
    EXPECT_TRUE(l.view.isPageModified());
    EXPECT_TRUE(pageModelText(l.page).startsWith(QStringLiteral("第4章 标题\n字")));
    EXPECT_EQ(l.labels(l.tree.root()->child(0)),
              QStringList({"0001_第1章 标题.xml", "0002_第2章 标题.xml", "0003_第3章 标题.xml",
                           "0004_第4章 标题.xml"}));
    EXPECT_TRUE(l.tree.root()->child(0)->isIncomplete());
    // Nothing more is imported by this importer.
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::WriteFailed);
    EXPECT_EQ(l.importer.problems().size(), 1);
}

} // namespace

TEST(ImportFaults, AFolderThatCannotBeWrittenStopsTheImportWithOneMessage)
{
    // Pages go to disk while the next one fills: the failed one comes back,
    // with empty lines folded or not.
    for (const bool fold : {false, true}) {
        SCOPED_TRACE(fold);
        aFolderThatCannotBeWritten(fold);
    }
}

TEST(ImportFaults, AReadOnlyTargetStopsBeforeTheFirstPage)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not bind root";
    Library l;
    QFile::setPermissions(l.lib.root(), QFile::ReadOwner | QFile::ExeOwner);
    const QString path = l.writeText(QStringLiteral("书.txt"), novel(3));
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::WriteFailed);
    QFile::setPermissions(l.lib.root(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(l.importer.problems().size(), 1);
    EXPECT_TRUE(l.importer.problems()[0].contains(describeFileError(EACCES)));
    EXPECT_EQ(l.tree.root()->childCount(), 0);
}

// The import in a child process whose files may not grow past `limit`
// bytes (SIGXFSZ ignored, so a write beyond it fails with EFBIG instead of
// killing the process). The child records what it said in `log`.
void importWithSizeLimit(const QString& appDir, const QString& txt, rlim_t limit,
                         const QString& log)
{
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
        int code = 0;
        {
            test::RecordingMessages messages;
            LibraryTreeModel tree;
            ReaderContext pageContext;
            PageController view{pageContext};
            PageModel& page = view.page();
            ChapterSwitcher switcher(tree, view);
            TxtImporter importer(tree, view);
            tree.loadLibrary(appDir + QStringLiteral("书籍库"));
            tree.selectItem(tree.root());
            page.beginBatch();
            code = int(importer.importTxtFile(txt, QString()));
            QFile out(log);
            if (out.open(QIODevice::WriteOnly))
                out.write((messages.texts + importer.problems()).join(u'\n').toUtf8());
        }
        _exit(code);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), int(ImportStatus::WriteFailed));
}

// A book of three small chapters, a large one, then small ones again, its
// pages as a complete import writes them, and a file size limit between the
// small and the large page.
struct SizeLimitCase {
    explicit SizeLimitCase(bool foldBlankLines = false)
    {
        reference.importer.setFoldBlankLines(foldBlankLines);
        txt = reference.writeText(QStringLiteral("书.txt"),
                                  novel(8, {3000, 3000, 3000, 15000, 3000}));
        EXPECT_EQ(reference.importer.importTxtFile(txt, QString()), ImportStatus::Imported);
        whole = fileBytesBelow(reference.lib.root() + QStringLiteral("/书"));
        const qint64 small = whole.value(QStringLiteral("0001_第1章 标题.xml")).size();
        const qint64 large = whole.value(QStringLiteral("0004_第4章 标题.xml")).size();
        EXPECT_LT(small * 2, large);
        limit = rlim_t((small + large) / 2);
    }
    // What a stopped import leaves: the three small pages, whole, and the marker.
    void expectFirstThreePages(const QString& book) const
    {
        const QMap<QString, QByteArray> written = fileBytesBelow(book);
        EXPECT_EQ(written.keys(), QStringList({".lumora-importing", "0001_第1章 标题.xml",
                                               "0002_第2章 标题.xml", "0003_第3章 标题.xml"}));
        for (auto it = written.begin(); it != written.end(); ++it) {
            if (it.key() == LibraryTreeModel::importMarkerName())
                continue;
            EXPECT_EQ(it.value(), whole.value(it.key())) << qPrintable(it.key());
        }
    }
    Library reference;
    QString txt;
    QMap<QString, QByteArray> whole;
    rlim_t limit = 0;
};

TEST(ImportFaults, AFileSizeLimitStopsTheImportAtTheFirstPageOverIt)
{
    SizeLimitCase c;
    test::LibraryFolder lib;
    const QString log = lib.appDir() + QStringLiteral("messages.txt");
    importWithSizeLimit(lib.appDir(), c.txt, c.limit, log);
    const QString book = lib.root() + QStringLiteral("/书");
    c.expectFirstThreePages(book);
    EXPECT_EQ(QString::fromUtf8(readWholeFile(log).value_or(QByteArray())),
              TxtImporter::writeFailedMessage(book, QStringLiteral("写入出错")));
}

TEST(ImportFaults, TheCommandLineImportStopsWithOneLineAndFails)
{
    const QString tool = appBin + QStringLiteral("lumora-import");
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "build lumora-import first";
    // The tool folds runs of empty lines, as the window does by default.
    SizeLimitCase c(true);
    test::LibraryFolder lib;
    QProcess p;
    const rlim_t limit = c.limit;
    p.setChildProcessModifier([limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit r{limit, limit};
        setrlimit(RLIMIT_FSIZE, &r);
    });
    p.start(tool, {lib.appDir(), c.txt});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 1);
    const QString book = lib.root() + QStringLiteral("/书");
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardError()),
              TxtImporter::writeFailedMessage(book, QStringLiteral("写入出错")) + u'\n');
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()),
              QStringLiteral("书\tkeyword\t3\tincomplete\n"));
    c.expectFirstThreePages(book);
}

TEST(ImportFaults, ACancelStopsAfterThePageAndKeepsWhatWasWritten)
{
    Library l;
    const QString path = l.writeText(QStringLiteral("书.txt"), novel(10));
    int pages = 0;
    l.importer.setWatcher([&](const ImportStep& step) {
        EXPECT_EQ(step.book, QStringLiteral("书"));
        if (step.chapter == 0)
            return true;
        EXPECT_EQ(step.chapters, 10);
        EXPECT_EQ(step.chapter, pages + 1);
        EXPECT_GT(step.done, 0);
        EXPECT_LE(step.done, step.total);
        return ++pages < 3;
    });
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::Cancelled);
    EXPECT_TRUE(l.messages.texts.isEmpty());
    EXPECT_TRUE(l.importer.problems().isEmpty());
    // The page filled last was saved when the import stopped.
    EXPECT_EQ(fileBytesBelow(l.lib.root()).keys(),
              QStringList({"书/.lumora-importing", "书/0001_第1章 标题.xml",
                           "书/0002_第2章 标题.xml", "书/0003_第3章 标题.xml"}));
    EXPECT_EQ(l.tree.root()->child(0)->childCount(), 3);
    EXPECT_TRUE(l.tree.root()->child(0)->isIncomplete());
    ASSERT_EQ(l.importer.books().size(), 1);
    EXPECT_FALSE(l.importer.books()[0].complete);
}

TEST(ImportFaults, ACancelDuringTheLastPageLeavesAWholeBook)
{
    Library l;
    const QString path = l.writeText(QStringLiteral("书.txt"), novel(10));
    l.importer.setWatcher(
        [](const ImportStep& step) { return step.chapters == 0 || step.chapter < step.chapters; });
    EXPECT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::Imported);
    EXPECT_EQ(fileBytesBelow(l.lib.root()).size(), 10); // no marker
    EXPECT_FALSE(l.tree.root()->child(0)->isIncomplete());
    EXPECT_TRUE(l.importer.stopped()); // nothing more after it
}

TEST(ImportFaults, ImportingTheSameFileAgainReplacesTheIncompleteBook)
{
    Library l;
    const QString path = l.writeText(QStringLiteral("书.txt"), novel(10));
    l.importer.setWatcher([](const ImportStep& step) { return step.chapter < 4; });
    ASSERT_EQ(l.importer.importTxtFile(path, QString()), ImportStatus::Cancelled);

    // At the next start the tree says the book is incomplete.
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    ChapterSwitcher switcher(tree, view);
    TxtImporter importer(tree, view);
    tree.loadLibrary(l.lib.root());
    ASSERT_EQ(tree.root()->childCount(), 1);
    EXPECT_TRUE(tree.root()->child(0)->isIncomplete());

    // Another file of the same name is another book.
    tree.selectItem(tree.root());
    const QString other = l.writeText(QStringLiteral("其他/书.txt"), novel(9));
    ASSERT_EQ(importer.importTxtFile(other, QString()), ImportStatus::Imported);
    EXPECT_EQ(l.labels(tree.root()), QStringList({"书", "书 (2)"}));

    // The same file replaces it: no twin, every page, no marker.
    tree.selectItem(tree.root());
    ASSERT_EQ(importer.importTxtFile(path, QString()), ImportStatus::Imported);
    EXPECT_EQ(l.labels(tree.root()), QStringList({"书 (2)", "书"}));
    LibraryItem* book = tree.root()->child(1);
    EXPECT_FALSE(book->isIncomplete());
    EXPECT_EQ(book->childCount(), 10);
    EXPECT_EQ(fileBytesBelow(l.lib.root() + QStringLiteral("/书")).size(), 10);
    EXPECT_TRUE(l.messages.texts.isEmpty());
    EXPECT_TRUE(l.importer.problems().isEmpty());
}

TEST(ImportFaults, TheOpenPageIsSavedWhenTheImportEnds)
{
    Library l;
    l.importer.importTxtFile(l.writeText(QStringLiteral("短.txt"), QStringLiteral("一页")),
                             QString());
    l.importer.importTxtFile(l.writeText(QStringLiteral("长.txt"), novel(10)), QString());
    // Nothing else saved them: the import did.
    EXPECT_TRUE(l.lib.exists(QStringLiteral("短.xml")));
    EXPECT_TRUE(l.lib.exists(QStringLiteral("长/0010_第10章 标题.xml")));
    EXPECT_FALSE(l.lib.exists(QStringLiteral("长/.lumora-importing")));
}

TEST(ImportFaults, LeftoversOfWritesAreNeverListedAndOldOnesRemoved)
{
    test::LibraryFolder lib;
    const QStringList leftovers = {
        "书/.lumora-write.0001.xml.tmp-AbC123", "书/.lumora-write..lumora-importing.tmp-Q1w2E3",
        ".lumora-write.页.xml.tmp-k9K9k9",
        "书/.lumora-download.西游记.zip.tmp-Zz9Zz9"}; // a killed pack download
    for (const QString& name : leftovers)
        lib.add(name);
    lib.add(QStringLiteral("书/0001.xml"));
    lib.add(QStringLiteral("书/notes.xml.bak")); // a page by its name, not a leftover
    lib.add(QStringLiteral("书/.lumora-write.0003.xml.tmp-fresh1"));
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    for (const QString& name : leftovers) {
        QFile f(lib.root() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
    }
    LibraryTreeModel tree;
    tree.loadLibrary(lib.root());
    LibraryItem* book = tree.root()->child(0);
    tree.expandLibraryItem(book);
    EXPECT_EQ(test::ImportWorld().labels(tree.root()), QStringList({"书"}));
    EXPECT_EQ(test::ImportWorld().labels(book), QStringList({"0001.xml", "notes.xml.bak"}));
    for (const QString& name : leftovers)
        EXPECT_FALSE(lib.exists(name)) << qPrintable(name);
    EXPECT_TRUE(
        lib.exists(QStringLiteral("书/.lumora-write.0003.xml.tmp-fresh1"))); // may still be written
}

TEST(ImportFaults, AnApplicationFolderWithXmlInItsPathWorksLikeAnyOther)
{
    test::RecordingMessages messages;
    QTemporaryDir dir;
    const QString root = dir.path() + QStringLiteral("/lumora.xml/书籍库");
    ASSERT_TRUE(QDir().mkpath(root));
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    PageModel& page = view.page();
    ChapterSwitcher switcher(tree, view);
    TxtImporter importer(tree, view);
    tree.loadLibrary(root);
    EXPECT_FALSE(tree.root()->isPage());
    tree.selectItem(tree.root());
    page.beginBatch();
    QTemporaryDir input;
    const QString txt = input.path() + QStringLiteral("/书.txt");
    ASSERT_TRUE(writeFileAtomically(txt, novel(10).toUtf8()));
    EXPECT_EQ(importer.importTxtFile(txt, QString()), ImportStatus::Imported);
    page.endBatch();
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/书/0002_第2章 标题.xml")));
    // And its pages open.
    tree.selectItem(tree.root()->child(0)->child(1));
    EXPECT_EQ(switcher.currentFilePath(), root + QStringLiteral("/书/0002_第2章 标题.xml"));
    EXPECT_TRUE(pageModelText(page).startsWith(QStringLiteral("第2章 标题\n")));
    EXPECT_TRUE(messages.texts.isEmpty());
}

// kill -9 at random points of a command-line import: every page on disk is
// whole (the same bytes as a complete import writes), the book says it is
// incomplete, and importing the file again gives the complete book.
TEST(ImportFaults, KillAtRandomPointsLeavesWholePagesAndAMarkedBook)
{
    const QString tool = appBin + QStringLiteral("lumora-import");
    if (!QFileInfo::exists(tool))
        GTEST_SKIP() << "build lumora-import first";
    QTemporaryDir input;
    const QString txt = input.path() + QStringLiteral("/书.txt");
    ASSERT_TRUE(writeFileAtomically(txt, novel(120, {2000, 600, 25000, 900}).toUtf8()));

    const auto run = [&](const QString& appDir, int killAfterMs) {
        QProcess p;
        p.start(tool, {appDir, txt});
        EXPECT_TRUE(p.waitForStarted());
        if (killAfterMs >= 0 && !p.waitForFinished(killAfterMs))
            p.kill(); // SIGKILL
        p.waitForFinished(-1);
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };

    QTemporaryDir referenceDir;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(run(referenceDir.path(), -1));
    const int fullMs = int(timer.elapsed());
    const QMap<QString, QByteArray> whole =
        fileBytesBelow(referenceDir.path() + QStringLiteral("/书籍库"));
    ASSERT_GT(whole.size(), 150);

    std::random_device seed;
    const unsigned s = seed();
    std::mt19937 random(s);
    std::uniform_int_distribution<int> delay(0, fullMs);
    int killed = 0;
    for (int round = 0; round < 12; ++round) {
        QTemporaryDir appDir;
        const int ms = delay(random);
        const bool finished = run(appDir.path(), ms);
        const QString library = appDir.path() + QStringLiteral("/书籍库");
        const QMap<QString, QByteArray> found = fileBytesBelow(library);
        for (auto it = found.begin(); it != found.end(); ++it) {
            if (it.key().endsWith(LibraryTreeModel::importMarkerName()) ||
                LibraryTreeModel::isWriteLeftover(QFileInfo(it.key()).fileName()))
                continue;
            EXPECT_EQ(it.value(), whole.value(it.key()))
                << qPrintable(it.key()) << " seed " << s << " after " << ms << " ms";
        }
        const bool marked = QFileInfo::exists(library + QStringLiteral("/书/") +
                                              LibraryTreeModel::importMarkerName());
        killed += !finished;
        if (!marked) {
            // Not begun, or done (perhaps killed on its way out).
            EXPECT_TRUE(found.isEmpty() || found == whole)
                << "seed " << s << " after " << ms << " ms";
            continue;
        }
        LibraryTreeModel tree;
        tree.loadLibrary(library);
        ASSERT_EQ(tree.root()->childCount(), 1);
        EXPECT_TRUE(tree.root()->child(0)->isIncomplete());
        // Importing it again gives the whole book, under the same name.
        ASSERT_TRUE(run(appDir.path(), -1));
        QMap<QString, QByteArray> again = fileBytesBelow(library);
        EXPECT_EQ(again, whole) << "seed " << s << " after " << ms << " ms";
    }
    EXPECT_GT(killed, 0);
}

} // namespace
