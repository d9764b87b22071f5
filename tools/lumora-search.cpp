// lumora-search APPDIR QUERY [BOOKDIR]
//
// Finds a literal text in the pages of the library of an application folder,
// or of one book (a path, or a folder below the library), with the code the
// reader's search bar runs. One line per hit: the page path relative to the
// library, a tab, the offset in the page text, a tab, a line of context.
// Exit status 0 with or without hits, 2 for a wrong call or a missing book.
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

using namespace lumora;

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: lumora-search APPDIR QUERY [BOOKDIR]\n");
        return 2;
    }
    const ReaderContext context(QDir(QString::fromLocal8Bit(argv[1])).absolutePath());
    const QString query = QString::fromLocal8Bit(argv[2]);
    const QString library = context.libraryRoot();
    QString scope = library;
    if (argc == 4) {
        scope = QString::fromLocal8Bit(argv[3]);
        const QString inLibrary = library + u'/' + scope;
        if (QDir::isRelativePath(scope) && !QFileInfo::exists(scope) &&
            QFileInfo::exists(inLibrary))
            scope = inLibrary;
        scope = QFileInfo(scope).absoluteFilePath();
        if (!QFileInfo::exists(scope)) {
            std::fprintf(stderr, "%s\n",
                         QStringLiteral("没有这本书：%1").arg(scope).toLocal8Bit().constData());
            return 2;
        }
    }
    LibrarySearch search(library, context.searchCachePath(),
                         [](const PageFileInfo& page) { return readPageText(page); });
    search.search(scope, query, [](const SearchHit& hit) {
        const QString line = hit.page + u'\t' + QString::number(hit.offset) + u'\t' + hit.context;
        std::printf("%s\n", line.toUtf8().constData());
        return true;
    });
    return 0;
}
