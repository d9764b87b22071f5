// lumora-check APPDIR BOOKDIR
//
// Checks the chapter list of a book in the library of an application folder
// and prints one line per finding: the kind (gap, repeat, order, contents,
// oversized), a tab, the page or folder name it concerns, a tab, a short
// explanation. BOOKDIR is a path, or a folder below the library. Exit status
// 0 with or without findings, 2 when BOOKDIR is not a book.
#include "library/ChapterCheck.h"
#include "settings/AppGlobals.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace lumora;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: lumora-check APPDIR BOOKDIR\n");
        return 2;
    }
    const QString appDir = QString::fromLocal8Bit(argv[1]);
    QString book = QString::fromLocal8Bit(argv[2]);
    const QString inLibrary = QDir(appDir).filePath(libraryFolderName() + u'/' + book);
    if (QDir::isRelativePath(book) && !QFileInfo(book).isDir() && QFileInfo(inLibrary).isDir())
        book = inLibrary;
    const auto chapters = listBookChapters(book);
    if (!chapters) {
        std::fprintf(stderr, "%s\n",
                     QStringLiteral("不是一本书：%1").arg(book).toLocal8Bit().constData());
        return 2;
    }
    for (const ChapterFinding& f : checkChapters(*chapters)) {
        const QString line = findingKindName(f.kind) + u'\t' + (*chapters)[size_t(f.entry)].name +
                             u'\t' + f.explanation;
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
