/*
 * Drives 净化本书 and 撤销净化 for the selected book, and the cleanup after an import. Each interactive
 * action refuses while an import runs and resolves the book folder from the tree selection. The
 * file change runs inside withBookClosed, which saves and closes the open page when it lies in
 * that book and reopens it from the changed file afterwards. Rules are loaded from appDir_ on
 * every clean, so setAppDir has to come first. cleanSelected also needs a chooser set.
 */
#include "frame/BookCleaner.h"

#include "frame/ChapterSwitcher.h"
#include "library/LibraryListing.h"
#include "library/LibraryTreeModel.h"
#include "platform/Messages.h"

#include <QFileInfo>

namespace lumora {

BookCleaner::BookCleaner(LibraryTreeModel& tree, ChapterSwitcher& chapters)
    : tree_(tree), chapters_(chapters)
{}

// Gives the page and line counts; pages that failed are listed after them, one per line.
QString BookCleaner::doneMessage(const CleanOutcome& outcome)
{
    QString text = QStringLiteral("净化完成：改了 %1 页中的 %2 行。用“撤销净化”可以原样恢复。")
                       .arg(outcome.pages)
                       .arg(outcome.lines);
    if (!outcome.failures.isEmpty())
        text += QStringLiteral("\n下面的页面没有改动：\n") + outcome.failures.join(u'\n');
    return text;
}

QString BookCleaner::nothingFoundMessage()
{
    return QStringLiteral("净化本书：按现在的规则，这本书里没有要删去的内容");
}

QString BookCleaner::notABookMessage()
{
    return QStringLiteral("请先在书籍库中选中一本书，或书中的一章");
}

QString BookCleaner::undoneMessage(int pages)
{
    return QStringLiteral("撤销净化：恢复了 %1 页").arg(pages);
}

QString BookCleaner::importCleanedMessage(int lines, int books)
{
    return QStringLiteral("导入后净化：%1 本书中删去了 %2 行。用“撤销净化”可以原样恢复。")
        .arg(books)
        .arg(lines);
}

bool BookCleaner::busy() const
{
    // An import keeps the window answering; the tree is its own meanwhile.
    return TxtImporter::running(chapters_.view());
}

// Walks up from the selection: a page to its folder, then a split-chapter folder to the book above
// it. The result is a path only when holdsChapters accepts it.
QString BookCleaner::selectedBook() const
{
    const LibraryItem* item = tree_.selectedItem();
    if (!item)
        return {};
    // A page's parent can be null; the check after the split-folder step covers that.
    if (item->isPage())
        item = item->parent();
    // A part of a split chapter belongs to the book above its folder.
    if (item && !item->isRoot() && isSplitChapterFolder(tree_.libraryItemPath(item)))
        item = item->parent();
    if (!item)
        return {};
    const QString path = tree_.libraryItemPath(item);
    return holdsChapters(path) ? path : QString();
}

bool BookCleaner::saveOpenPageIn(const QString& book, bool& inBook)
{
    const QString open = chapters_.currentFilePath();
    // The trailing slash keeps a sibling whose name starts the same way out of the book: a page in
    // Book2/ does not count as inside book Book.
    inBook = !open.isEmpty() && open.startsWith(book + u'/');
    // The preview reads what the reader sees: the open page reaches its file.
    return !inBook || chapters_.save();
}

template <class Change>
std::optional<std::invoke_result_t<Change>> BookCleaner::withBookClosed(const QString& book,
                                                                        Change change)
{
    // Returns nullopt only when the save fails. Otherwise change() runs and its result is passed
    // back as it is, including a failure result.
    bool inBook = false;
    if (!saveOpenPageIn(book, inBook))
        return std::nullopt;
    // Read before the page is closed, so the path is still known for reopening.
    const QString open = chapters_.currentFilePath();
    // Closed while its file changes, opened again from the file after.
    if (inBook)
        chapters_.closePage();
    auto result = change();
    // Reopened even when change() reported a failure, so the reader gets the page back.
    if (inBook)
        chapters_.openAgain(open);
    return result;
}

bool BookCleaner::cleanSelected()
{
    // While an import runs, the action returns false without a message.
    if (busy())
        return false;
    const QString book = selectedBook();
    if (book.isEmpty()) {
        showMessage(notABookMessage());
        return false;
    }
    bool inBook = false;
    // Saved before previewing so the preview sees unsaved edits; withBookClosed saves again before
    // applying.
    if (!saveOpenPageIn(book, inBook))
        return false;
    const CleanRules rules = CleanRules::load(appDir_);
    Result<CleanPreview> preview = previewCleanup(book, rules);
    if (!preview) {
        showMessage(preview.why());
        return false;
    }
    // When nothing matched, the rule-loading errors are appended, since broken rules can leave
    // nothing to find.
    if (preview->changes.empty()) {
        QString text = nothingFoundMessage();
        if (!rules.errors().empty())
            text += u'\n' + rules.errorSummary();
        showMessage(text, MessageButtons::Ok, MessageIcon::Information);
        return false;
    }
    // No chooser, a cancelled choice or zero ticked changes each end here with no file touched.
    if (!chooser_ || !chooser_->choose(*preview, rules) || preview->tickedCount() == 0)
        return false;
    const std::optional<Result<CleanOutcome>> applied =
        withBookClosed(preview->book, [&] { return applyCleanup(*preview); });
    if (!applied)
        return false;
    const Result<CleanOutcome>& outcome = *applied;
    if (!outcome) {
        showMessage(outcome.why());
        return false;
    }
    // The warning icon is used when some pages were left unchanged.
    showMessage(doneMessage(*outcome), MessageButtons::Ok,
                outcome->failures.isEmpty() ? MessageIcon::Information : MessageIcon::Warning);
    // True only when at least one page changed. A run where every page failed returns false, even
    // though the message was shown.
    return outcome->pages > 0;
}

bool BookCleaner::undoSelected()
{
    if (busy())
        return false;
    const QString book = selectedBook();
    if (book.isEmpty()) {
        showMessage(notABookMessage());
        return false;
    }
    // A book with no cleanup record is reported here, before any page is closed.
    if (!hasCleanupRecord(book)) {
        showMessage(noRecordMessage(), MessageButtons::Ok, MessageIcon::Information);
        return false;
    }
    const std::optional<Result<int>> undone =
        withBookClosed(book, [&] { return undoCleanup(book); });
    if (!undone)
        return false;
    const Result<int>& restored = *undone;
    if (!restored) {
        showMessage(restored.why());
        return false;
    }
    showMessage(undoneMessage(*restored), MessageButtons::Ok, MessageIcon::Information);
    return true;
}

// Rules are loaded once for all the books.
int BookCleaner::cleanImported(const QList<ImportedBook>& books)
{
    const CleanRules rules = CleanRules::load(appDir_);
    int lines = 0;
    int cleaned = 0;
    QStringList failures;
    for (const ImportedBook& b : books) {
        // A book cut short is left for its import to finish or replace.
        if (!b.complete)
            continue;
        // A single page is cleaned alone, not with the pages beside it.
        const QString folder = b.singlePage ? QFileInfo(b.path).path() : b.path;
        // For a single page, the preview is limited to that page's path inside its folder.
        const Result<CleanPreview> preview =
            previewCleanup(folder, rules, b.singlePage ? QStringList{b.path} : QStringList{});
        // Preview errors and books with no changes are skipped without any message.
        if (!preview || preview->changes.empty())
            continue;
        const std::optional<Result<CleanOutcome>> applied =
            withBookClosed(preview->book, [&] { return applyCleanup(*preview); });
        // A page that could not be saved skips only this book; the loop goes on.
        if (!applied)
            continue;
        const Result<CleanOutcome>& outcome = *applied;
        if (!outcome) {
            failures << outcome.why();
            continue;
        }
        // Per-page failures are gathered with apply errors into the one closing message.
        failures << outcome->failures;
        lines += outcome->lines;
        ++cleaned;
    }
    // Nothing is shown when no book was cleaned and nothing failed.
    if (cleaned > 0 || !failures.isEmpty()) {
        QString text = importCleanedMessage(lines, cleaned);
        if (!failures.isEmpty())
            text += QStringLiteral("\n下面的页面没有改动：\n") + failures.join(u'\n');
        showMessage(text, MessageButtons::Ok,
                    failures.isEmpty() ? MessageIcon::Information : MessageIcon::Warning);
    }
    // Returns lines removed, not books; a run with only failures returns 0.
    return lines;
}

} // namespace lumora
