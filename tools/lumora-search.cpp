// lumora-search [--exact] APPDIR QUERY [BOOKDIR]
//
// Finds a text in the pages of the library of an application folder, or of
// one book (a path, or a folder below the library), with the code the
// reader's search bar runs: without regard to case and to full or half
// width, across the line breaks of hard-wrapped text; --exact compares unit
// for unit. One line per hit: the page path relative to the library, a tab,
// the offset in the page text, a tab, a line of context. Exit status 0 with
// or without hits, 2 for a wrong call or a missing book.
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

using namespace lumora;

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    MatchMode mode = MatchMode::Loose;
    if (!args.isEmpty() && args.front() == QLatin1String("--exact")) {
        mode = MatchMode::Exact;
        args.pop_front();
    }
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: lumora-search [--exact] APPDIR QUERY [BOOKDIR]\n");
        return 2;
    }
    const QString appDir = QDir(args.at(0)).absolutePath();
    const ReaderContext context(appDir);
    const QString& query = args[1];
    const QString library = context.libraryRoot();
    QString scope = library;
    if (args.size() == 3) {
        scope = args[2];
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
    LibrarySearch search(library, context.searchCachePath(), [](const PageFileInfo& page) {
        Result<QString> text = readPageText(page);
        if (!text)
            std::fprintf(stderr, "%s\n", text.why().toLocal8Bit().constData());
        return text;
    });
    search.setKeepFolded(false);
    // Lines go out a batch at a time: a common word has thousands of hits.
    QString lines;
    const auto flush = [&] {
        const QByteArray bytes = lines.toUtf8();
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
        lines.clear();
    };
    search.search(scope, query, mode, [&](const SearchHit& hit) {
        lines += hit.page;
        lines += u'\t';
        lines += QString::number(hit.offset);
        lines += u'\t';
        lines += hit.context;
        lines += u'\n';
        if (lines.size() > 32 * 1024)
            flush();
        return true;
    });
    flush();
    return 0;
}
