// lumora-check APPDIR BOOKDIR
//
// Checks the chapter list of a book in the library of an application folder
// and prints one line per finding: the kind (gap, repeat, order, contents,
// oversized, heading), a tab, the page or folder name it concerns, a tab, a
// short explanation (quoting the heading line a missing chapter was found
// at), a tab and the fix the window offers for it. BOOKDIR is a path, or a folder below the
// library. Exit status 0 with or without findings, 2 when BOOKDIR is not a book.
#include "library/ChapterCheck.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace lumora;

namespace {

// The fix as the window offers it, naming what it changes.
QString fixText(const ChapterFinding& f, const std::vector<ChapterEntry>& chapters)
{
    const auto name = [&](int i) {
        return chapters[size_t(i)].name;
    };
    switch (f.fix) {
    case ChapterFix::MergeIntoPrevious:
        return f.first == f.last
                   ? QStringLiteral("merge %1 into %2").arg(name(f.first), name(f.first - 1))
                   : QStringLiteral("merge %1..%2 into %3")
                         .arg(name(f.first), name(f.last), name(f.first - 1));
    case ChapterFix::Split:
        return QStringLiteral("split %1 at a line to pick").arg(name(f.first));
    case ChapterFix::SplitAtLine:
        return QStringLiteral("split %1%2 at paragraph %3")
            .arg(name(f.first), f.part.isEmpty() ? QString() : u'/' + f.part)
            .arg(f.paragraph);
    case ChapterFix::None:
        break;
    }
    return QStringLiteral("-");
}

} // namespace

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
    for (const ChapterFinding& f : checkChapters(*chapters, bookTextReader(book, *chapters))) {
        const QString line = findingKindName(f.kind) + u'\t' + (*chapters)[size_t(f.entry)].name +
                             u'\t' + f.explanation + u'\t' + fixText(f, *chapters);
        std::printf("%s\n", line.toUtf8().constData());
    }
    return 0;
}
