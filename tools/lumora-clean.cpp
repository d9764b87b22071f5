// lumora-clean APPDIR BOOKDIR [--apply | --undo]
//
// 净化 of a book in the library of an application folder, by the rules of
// APPDIR/control/CleanRules.txt (the built-in defaults without it). Prints
// the preview, one line per change: the chapter, a tab, the line number in
// the chapter, a tab, the rule, a tab, what goes. The count per rule goes to
// standard error. --apply then makes every change; --undo instead restores
// what the last cleanup of the book removed. BOOKDIR is a path, or a folder
// below the library. Exit status 0 when done, 1 when the changes or the undo
// could not be made (why on standard error), 2 when BOOKDIR is not a book.
#include "library/BookCleanup.h"
#include "library/CleanRules.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

using namespace lumora;

namespace {

void printErr(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

void printOut(const QString& text)
{
    std::printf("%s\n", text.toUtf8().constData());
}

} // namespace

int main(int argc, char** argv)
{
    const bool apply = argc == 4 && std::strcmp(argv[3], "--apply") == 0;
    const bool undo = argc == 4 && std::strcmp(argv[3], "--undo") == 0;
    if (argc != 3 && !apply && !undo) {
        std::fprintf(stderr, "usage: lumora-clean APPDIR BOOKDIR [--apply | --undo]\n");
        return 2;
    }
    const QString appDir = QString::fromLocal8Bit(argv[1]);
    QString book = QString::fromLocal8Bit(argv[2]);
    const QString inLibrary = QDir(appDir).filePath(libraryFolderName() + u'/' + book);
    if (QDir::isRelativePath(book) && !QFileInfo(book).isDir() && QFileInfo(inLibrary).isDir())
        book = inLibrary;
    book = QDir::cleanPath(book);

    if (undo) {
        if (!QFileInfo(book).isDir()) {
            printErr(notABookMessage(book));
            return 2;
        }
        const Result<int> restored = undoCleanup(book);
        if (!restored) {
            printErr(restored.why());
            return 1;
        }
        printErr(QStringLiteral("撤销净化：恢复了 %1 页").arg(*restored));
        return 0;
    }

    const CleanRules rules = CleanRules::load(appDir);
    if (!rules.errors().empty())
        printErr(rules.errorSummary());
    const Result<CleanPreview> preview = previewCleanup(book, rules);
    if (!preview) {
        printErr(preview.why());
        return 2;
    }
    for (const CleanChange& c : preview->changes) {
        const CleanRule& rule = rules.rules()[size_t(c.rule)];
        printOut(preview->pages[size_t(c.page)].chapter + u'\t' + QString::number(c.paragraph + 1) +
                 u'\t' + rule.label() + u'\t' + c.removedText());
    }
    const std::vector<int> counts = preview->countPerRule(rules.rules().size());
    for (size_t r = 0; r < counts.size(); ++r) {
        if (counts[r] > 0)
            printErr(QStringLiteral("%1\t%2").arg(counts[r]).arg(rules.rules()[r].label()));
    }
    for (const QString& s : preview->skipped)
        printErr(s);
    if (!apply)
        return 0;
    const Result<CleanOutcome> outcome = applyCleanup(*preview);
    if (!outcome) {
        printErr(outcome.why());
        return 1;
    }
    for (const QString& f : outcome->failures)
        printErr(f);
    printErr(QStringLiteral("净化：改了 %1 页中的 %2 行").arg(outcome->pages).arg(outcome->lines));
    return outcome->failures.isEmpty() ? 0 : 1;
}
