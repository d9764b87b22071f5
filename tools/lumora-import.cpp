// lumora-import [--keyword TEXT] APPDIR PATH...
//
// Imports TXT files and folders into the library of an application folder,
// as a drop on the library's root item would, and saves the last page. One
// line per book: its folder or page name, the strategy and the pages written,
// and "incomplete" when the import stopped inside it. A write that fails
// stops everything with one line on standard error and exit status 1. Runs of
// empty lines become one paragraph break unless the settings file of APPDIR
// says otherwise ([Import] FoldBlankLines=0), as in the window.
#include "frame/ChapterSwitcher.h"
#include "library/LibraryTreeModel.h"
#include "library/TxtDecoder.h"
#include "library/TxtImporter.h"
#include "page/PageController.h"
#include "settings/PictureCatalogs.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <cstdio>

using namespace lumora;

namespace {

void err(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
}

const char* strategyName(const ImportedBook& book)
{
    if (book.singlePage)
        return "single-page";
    switch (book.strategy) {
    case CutStrategy::Keyword:
        return "keyword";
    case CutStrategy::Numbered:
        return "numbered";
    case CutStrategy::Roman:
        return "roman";
    case CutStrategy::FixedSize:
        return "fixed-size";
    }
    return "";
}

int pagesOnDisk(const QString& path)
{
    if (QFileInfo(path).isFile())
        return 1;
    int n = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().contains(QLatin1String(".xml")) &&
            !LibraryTreeModel::isWriteLeftover(it.fileName()))
            ++n;
    }
    return n;
}

int usage()
{
    err(QStringLiteral("usage: lumora-import [--keyword TEXT] APPDIR PATH..."));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QString keyword;
    if (!args.isEmpty() && args.first() == QLatin1String("--keyword")) {
        if (args.size() < 2)
            return usage();
        keyword = args[1];
        args = args.mid(2);
    }
    if (args.size() < 2)
        return usage();

    ReaderContext context(QDir(args.takeFirst()).absolutePath());
    const QString libraryRoot = context.libraryRoot();
    if (!QDir().mkpath(libraryRoot)) {
        err(QStringLiteral("无法创建书籍库：") + libraryRoot);
        return 1;
    }

    PageController view(context);
    QObject::connect(&view, &PageController::problem, [](const QString& why) { err(why); });
    PageModel& page = view.page();
    ViewTextSettings text;
    if (loadReaderSettings(context.appDir(), context.settings, text, context.catalogs)) {
        page.setPageWidth(context.settings.pageWidth);
        page.setTextStyle(text.style());
    }

    LibraryTreeModel tree;
    ChapterSwitcher switcher(tree, view);
    TxtImporter importer(tree, view);
    importer.setFoldBlankLines(context.settings.foldBlankLines);
    LibraryItem* root = tree.loadLibrary(libraryRoot);

    int status = 0;
    // One batch: the page is never laid out while the books are filed.
    page.beginBatch();
    for (const QString& path : args) {
        if (importer.stopped())
            break;
        const QFileInfo info(path);
        tree.selectItem(root);
        if (info.isDir()) {
            if (!QDir(path).isReadable()) {
                err(QStringLiteral("无法读取：") + path);
                status = 1;
                continue;
            }
            importer.importTxtFolder(info.absoluteFilePath(), root, keyword);
            continue;
        }
        const QString lower = path.toLower();
        if (info.exists() && !lower.contains(QLatin1String(".txt"))) {
            err(QStringLiteral("不是TXT文件，已忽略：") + path);
            continue;
        }
        switch (importer.importTxtFile(info.absoluteFilePath(), keyword)) {
        case ImportStatus::Imported:
        case ImportStatus::WriteFailed: // said on standard error at the end
        case ImportStatus::NotText:
        case ImportStatus::Blank:
            break;
        case ImportStatus::UndecodableName: // said on standard error at the end
            status = 1;
            break;
        case ImportStatus::Empty:
            err(QStringLiteral("文件没有文字，未导入：") + path);
            break;
        default:
            err(QStringLiteral("无法读取：") + path);
            status = 1;
            break;
        }
    }
    page.endBatch();
    for (const QString& problem : importer.problems())
        err(problem);

    for (const ImportedBook& book : importer.books()) {
        std::printf("%s\t%s\t%d%s\n", book.name.toUtf8().constData(), strategyName(book),
                    pagesOnDisk(book.path), book.complete ? "" : "\tincomplete");
    }
    if (importer.stopped() || view.failedPageWrites() > 0)
        status = 1;
    return status;
}
