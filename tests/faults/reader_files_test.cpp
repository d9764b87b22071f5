// Files the reader keeps in the library are the reader's: clean-up removes
// only the program's own leftovers, and importing a file again after an
// interrupted import removes only what that import wrote.
#include "../frame/ImportWorld.h"
#include "library/PageText.h"
#include "page/PageFile.h"

#include "support/FilesBelow.h"
#include <QDateTime>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace lumora;

namespace {

QString novel(int chapters)
{
    QString text;
    for (int n = 1; n <= chapters; ++n)
        text += QStringLiteral("第%1章 标题\n").arg(n) +
                (QStringLiteral("字").repeated(49) + u'\n').repeated(60);
    return text;
}

void makeOld(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite)) << qPrintable(path);
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                              QFileDevice::FileModificationTime));
}

TEST(ReaderFiles, NamesThatOnlyLookLikeTemporaryFilesSurviveEveryListing)
{
    // The reader's backups, drafts and notes, and the names earlier versions
    // of the writer used: none of them is provably ours.
    const QStringList readers = {"书/01 欢迎.xml.backup",   "书/读书笔记.xml.202401",
                                 "书/plan.XML.orig01",      "书/.草稿.tmp-v2beta",
                                 "书/.0001.xml.tmp-AbC123", "页.xml.k9K9k9"};
    const QString ours = QStringLiteral("书/.lumora-write.0001.xml.tmp-AbC123");
    test::LibraryFolder lib;
    lib.add(QStringLiteral("书/0001.xml"));
    for (const QString& name : readers + QStringList{ours}) {
        lib.add(name, name.toUtf8());
        makeOld(lib.root() + u'/' + name);
    }

    // Start-up lists two levels, expansion the rest.
    LibraryTreeModel tree;
    tree.loadLibrary(lib.root());
    tree.expandLibraryItem(tree.root()->child(0));
    for (const QString& name : readers) {
        const std::optional<QByteArray> bytes = readWholeFile(lib.root() + u'/' + name);
        ASSERT_TRUE(bytes.has_value()) << qPrintable(name);
        EXPECT_EQ(*bytes, name.toUtf8());
    }
    EXPECT_FALSE(lib.exists(ours));
}

TEST(ReaderFiles, ImportingAgainAfterAnInterruptionKeepsWhatTheReaderAddedOrChanged)
{
    test::ImportWorld w;
    w.page.beginBatch();
    w.tree.loadLibrary(w.lib.root());
    w.tree.selectItem(w.tree.root());
    const QString path = w.writeText(QStringLiteral("书.txt"), novel(10));
    w.importer.setWatcher([](const ImportStep& step) { return step.chapter < 3; });
    ASSERT_EQ(w.importer.importTxtFile(path, QString()), ImportStatus::Cancelled);
    w.page.endBatch();

    // Later the reader adds a page and a picture and rewrites a chapter.
    QThread::msleep(1100);
    w.lib.add(QStringLiteral("书/我的笔记.xml"), "notes");
    w.lib.add(QStringLiteral("书/插图.png"), "png");
    const QString changed = w.lib.root() + QStringLiteral("/书/0002_第2章 标题.xml");
    ASSERT_TRUE(writeFileAtomically(changed, "the reader's own chapter"));

    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    ChapterSwitcher switcher(tree, view);
    TxtImporter importer(tree, view);
    tree.loadLibrary(w.lib.root());
    ASSERT_TRUE(tree.root()->child(0)->isIncomplete());
    tree.selectItem(tree.root());
    ASSERT_EQ(importer.importTxtFile(path, QString()), ImportStatus::Imported);

    // What the import wrote is gone; the reader's files stay, no longer in
    // an incomplete book, and the whole book takes the name beside it.
    EXPECT_EQ(test::filesBelow(w.lib.root() + QStringLiteral("/书"), true),
              QStringList({"0002_第2章 标题.xml", "我的笔记.xml", "插图.png"}));
    EXPECT_EQ(readWholeFile(changed), QByteArray("the reader's own chapter"));
    EXPECT_EQ(test::filesBelow(w.lib.root() + QStringLiteral("/书 (2)"), true).size(), 10);
    ASSERT_EQ(w.labels(tree.root()), QStringList({"书", "书 (2)"}));
    LibraryItem* kept = tree.root()->child(0);
    EXPECT_FALSE(kept->isIncomplete());
    tree.expandLibraryItem(kept);
    EXPECT_EQ(w.labels(kept), QStringList({"0002_第2章 标题.xml", "我的笔记.xml"}));
}

} // namespace

namespace {

qint64 changeTime(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0
               ? qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec
               : -1;
}

TEST(ReaderFiles, ReadingWritesNothingAndAPageThatCannotBeSavedAsksBeforeTheClose)
{
    test::ImportWorld w;
    w.tree.loadLibrary(w.lib.root());
    w.tree.selectItem(w.tree.root());
    {
        PageBatch batch(w.page);
        ASSERT_EQ(
            w.importer.importTxtFile(w.writeText(QStringLiteral("书.txt"), novel(10)), QString()),
            ImportStatus::Imported);
    }
    const QString book = w.lib.root() + QStringLiteral("/书");
    QMap<QString, qint64> before;
    for (const QString& name : test::filesBelow(book, true))
        before.insert(name, changeTime(book + u'/' + name));

    // Through the book and back: every page as it was read.
    const int writes = w.view.pageWrites();
    for (int i = 0; i < 4; ++i)
        w.switcher.previousChapter();
    w.switcher.nextChapter();
    EXPECT_TRUE(w.switcher.save());
    EXPECT_TRUE(w.switcher.saveBeforeClosing());
    EXPECT_EQ(w.view.pageWrites(), writes);
    for (auto it = before.begin(); it != before.end(); ++it)
        EXPECT_EQ(changeTime(book + u'/' + it.key()), it.value()) << qPrintable(it.key());

    // A change the disk refuses: the book's folder is a file now.
    const QString open = w.switcher.currentFilePath();
    w.view.insertText(QStringLiteral("新写的字"));
    ASSERT_TRUE(QDir().rename(book, book + QStringLiteral(".moved")));
    w.lib.add(QStringLiteral("书"));
    w.messages.answers = {MessageAnswer::Yes, MessageAnswer::Cancel};
    EXPECT_FALSE(w.switcher.saveBeforeClosing()); // tried twice, then stays
    // One question each time, naming the page and why it was not written.
    ASSERT_EQ(w.messages.texts.size(), 2);
    EXPECT_EQ(w.messages.texts[0], w.messages.texts[1]);
    const QString failure = w.messages.texts[0].section(QStringLiteral("。\n"), 0, 0);
    EXPECT_TRUE(failure.startsWith(saveFailedMessage(open, QString()) + QStringLiteral("（")))
        << qPrintable(failure);
    EXPECT_EQ(w.messages.texts[0], ChapterSwitcher::unsavedAtCloseMessage(failure));

    // The disk is back: the retry writes the page.
    ASSERT_TRUE(QFile::remove(book));
    ASSERT_TRUE(QDir().rename(book + QStringLiteral(".moved"), book));
    w.messages.texts.clear();
    EXPECT_TRUE(w.switcher.saveBeforeClosing());
    EXPECT_TRUE(w.messages.texts.isEmpty());
    EXPECT_TRUE(readPageText(open).value_or(QString()).contains(QStringLiteral("新写的字")));

    // Giving the change up closes and leaves the file as it was.
    w.view.insertText(QStringLiteral("不要了"));
    const std::optional<QByteArray> kept = readWholeFile(open);
    ASSERT_TRUE(QDir().rename(book, book + QStringLiteral(".moved")));
    w.lib.add(QStringLiteral("书"));
    w.messages.answers = {MessageAnswer::No};
    EXPECT_TRUE(w.switcher.saveBeforeClosing());
    EXPECT_EQ(w.messages.texts.size(), 1);
    ASSERT_TRUE(QFile::remove(book));
    ASSERT_TRUE(QDir().rename(book + QStringLiteral(".moved"), book));
    EXPECT_EQ(readWholeFile(open), kept);
}

} // namespace
