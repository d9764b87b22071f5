// Files named on the command line or handed over by a second start: which
// of them are imported, and that the first book filed is opened.
#include "ImportWorld.h"
#include "frame/OpenRequest.h"
#include "library/PageText.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(OpenRequest, ArgumentsBecomeAbsoluteAndOnlyWhatADropTakesIsKept)
{
    // Relative paths resolve against the given folder with ".." collapsed, absolute paths are kept
    // as they are, and the empty argument is dropped.
    EXPECT_EQ(absolutePaths({QStringLiteral("a.txt"), QStringLiteral("../b/c.TXT"),
                             QStringLiteral("/abs/d.txt"), QString()},
                            QStringLiteral("/home/u/书")),
              (QStringList{QStringLiteral("/home/u/书/a.txt"), QStringLiteral("/home/u/b/c.TXT"),
                           QStringLiteral("/abs/d.txt")}));

    test::ImportWorld w;
    const QString txt = w.writeText(QStringLiteral("小说.TXT"), QStringLiteral("正文"));
    // A folder is importable even though its name contains .txt.
    const QString folder = w.input.path() + QStringLiteral("/文件夹.txt.d");
    QDir().mkpath(folder);
    const QString page = w.writeText(QStringLiteral("页.xml"), QStringLiteral("x"));
    const QString missing = w.input.path() + QStringLiteral("/没有.txt");
    const QString relative = QStringLiteral("小说.TXT");
    // Of these, only the .TXT file (letter case ignored) and the folder are importable. The .xml
    // page, the missing file and the relative path, though it names an existing file, are ignored,
    // each list keeping input order.
    const OpenRequest r = sortOpenRequest({page, txt, missing, folder, relative});
    EXPECT_EQ(r.importable, (QStringList{txt, folder}));
    EXPECT_EQ(r.ignored, (QStringList{page, missing, relative}));
    const QString note = ignoredPathsNote(r.ignored);
    EXPECT_TRUE(note.contains(missing) && note.contains(page)) << qPrintable(note);
}

TEST(OpenRequest, ImportsIntoTheRootAndOpensTheFirstBooksFirstChapter)
{
    test::ImportWorld w;
    w.lib.add(QStringLiteral("旧书/0001_第一章.xml"));
    w.tree.loadLibrary(w.lib.root());
    // A page deep in another book is open: the files still go to the root.
    w.tree.selectItem(w.tree.root()->child(0));
    w.tree.expandLibraryItem(w.tree.root()->child(0));
    w.tree.selectItem(w.tree.root()->child(0)->child(0));
    ASSERT_TRUE(w.switcher.isPageOpen());

    QString novel;
    // Three chapters of 9000 characters, each starting with a 第N章 heading.
    for (int i = 1; i <= 3; ++i)
        novel +=
            QStringLiteral("第%1章 标题\n").arg(i) + QStringLiteral("字").repeated(9000) + u'\n';
    const QString first = w.writeText(QStringLiteral("Long Novel.txt"), novel);
    const QString second = w.writeText(QStringLiteral("短篇.txt"), QStringLiteral("很短的故事"));

    // importAndOpen returns the item it opened, the first chapter of the first book. The long
    // novel becomes a folder after 旧书, and the short story becomes the single page 短篇.xml.
    LibraryItem* opened = importAndOpen(w.importer, w.tree, {first, second}, QString());
    w.switcher.save();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(w.labels(w.tree.root()),
              (QStringList{QStringLiteral("旧书"), QStringLiteral("Long Novel"),
                           QStringLiteral("短篇.xml")}));
    EXPECT_EQ(opened->parent()->label(), QStringLiteral("Long Novel"));
    EXPECT_EQ(opened->label(), QStringLiteral("0001_第1章 标题.xml"));
    EXPECT_EQ(w.tree.selectedItem(), opened);
    EXPECT_EQ(w.switcher.currentFilePath(),
              w.lib.root() + QStringLiteral("/Long Novel/0001_第1章 标题.xml"));
    // The opened chapter's text starts with its heading.
    const QString text = pageModelText(w.page);
    EXPECT_TRUE(text.startsWith(QStringLiteral("第1章 标题"))) << qPrintable(text.left(20));

    // Nothing importable: nothing changes, nothing is opened.
    EXPECT_EQ(importAndOpen(w.importer, w.tree, {}, QString()), nullptr);
    EXPECT_EQ(w.tree.selectedItem(), opened);
}
