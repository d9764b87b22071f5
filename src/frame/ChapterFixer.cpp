/*
 * Runs a chapter check on a book folder and carries out its merge and split fixes against the
 * library tree and the open page. checkBook lists the chapters and collects findings. merge and
 * split first refuse while an import runs or when the finding does not fit the checked chapters.
 * They then confirm the chapter names are unchanged and ask the reader. Next they save and close
 * the open page when it is involved, list the book's tree item, apply the edit, pass text moves to
 * the place followers, patch the tree and reopen a page.
 */
#include "frame/ChapterFixer.h"

#include "frame/ChapterSwitcher.h"
#include "library/ChapterEdits.h"
#include "library/ChapterNumbering.h"
#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"
#include "platform/Messages.h"

#include <QFileInfo>

namespace lumora {

namespace {

// Only the entry names, in order, so two listings can be compared by name alone or handed to the
// edit functions.
std::vector<QString> namesOf(const std::vector<ChapterEntry>& chapters)
{
    std::vector<QString> out;
    out.reserve(chapters.size());
    for (const ChapterEntry& c : chapters)
        out.push_back(c.name);
    return out;
}

// A linear search over the children the parent has right now; it does not expand the parent, so
// callers list it first. A null parent gives nullptr, and with duplicate names the first row wins.
LibraryItem* childNamed(const LibraryItem* parent, const QString& name)
{
    for (int row = 0; parent && row < parent->childCount(); ++row) {
        if (parent->child(row)->name() == name)
            return parent->child(row);
    }
    return nullptr;
}

// True only for an explicit Yes; every other answer counts as no.
bool ask(const QString& question)
{
    return showMessage(question, MessageButtons::YesNo, MessageIcon::Question) ==
           MessageAnswer::Yes;
}

} // namespace

ChapterFixer::ChapterFixer(LibraryTreeModel& tree, ChapterSwitcher& chapters)
    : tree_(tree), chapters_(chapters)
{}

// A failed listing gives nullopt; otherwise checkChapters reads the texts through a reader built
// for the same folder and list.
std::optional<BookCheck> ChapterFixer::checkBook(const QString& bookFolder)
{
    std::optional<std::vector<ChapterEntry>> chapters = listBookChapters(bookFolder);
    if (!chapters)
        return std::nullopt;
    // The chapters are moved into the result first, so the check below reads check.chapters and
    // not the emptied local.
    BookCheck check{bookFolder, std::move(*chapters), {}};
    check.findings = checkChapters(check.chapters, bookTextReader(bookFolder, check.chapters));
    return check;
}

QString ChapterFixer::summaryLine(int findings)
{
    // Zero findings gets its own sentence instead of a count of 0.
    if (findings == 0)
        return QStringLiteral("检查章节：没有发现问题");
    return QStringLiteral("检查章节：发现 %1 处可能有误").arg(findings);
}

QString ChapterFixer::kindText(FindingKind kind)
{
    switch (kind) {
    case FindingKind::Gap:
        return QStringLiteral("缺章");
    case FindingKind::Repeat:
        return QStringLiteral("重复");
    case FindingKind::Order:
        return QStringLiteral("顺序");
    case FindingKind::Contents:
        return QStringLiteral("目录");
    case FindingKind::Oversized:
        return QStringLiteral("过长");
    case FindingKind::Heading:
        return QStringLiteral("假标题");
    }
    // Reached only for a value outside the listed cases, which then gets an empty text.
    return {};
}

QString ChapterFixer::readableName(const QString& entryName)
{
    // A title from titleOfEntryName wins; otherwise the entry name is shown with a trailing ".xml"
    // in any case cut off, e.g. "notes.XML" gives "notes".
    const QString title = titleOfEntryName(entryName);
    if (!title.isEmpty())
        return title;
    QString name = entryName;
    if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

int ChapterFixer::splitTarget(const ChapterFinding& finding)
{
    // A finding with first < 0 names no range, so its own entry is the target: first 4 gives 4
    // whatever entry is, and first -1 with entry 7 gives 7.
    return finding.first >= 0 ? finding.first : finding.entry;
}

QString ChapterFixer::fixLabel(ChapterFix fix)
{
    switch (fix) {
    case ChapterFix::MergeIntoPrevious:
        return QStringLiteral("并入前一章");
    case ChapterFix::Split:
        return QStringLiteral("在光标处拆分");
    case ChapterFix::SplitAtLine:
        return QStringLiteral("在找到的标题处拆分");
    case ChapterFix::None:
        break;
    }
    // None, like any value outside the cases, offers no button, so the label is empty.
    return {};
}

QString ChapterFixer::mergeQuestion(const BookCheck& check, const ChapterFinding& finding)
{
    // Indexes check.chapters without a bound check; merge has already kept first - 1 to last
    // inside the list, and any other caller must do the same.
    const auto name = [&](int i) {
        return readableName(check.chapters[size_t(i)].name);
    };
    // One chapter is quoted alone; a range names both ends and a count, e.g. first 3 and last 5
    // give 5 - 3 + 1 = 3 chapters.
    const QString what = finding.first == finding.last
                             ? QStringLiteral("“%1”").arg(name(finding.first))
                             : QStringLiteral("“%1”至“%2”这%3章")
                                   .arg(name(finding.first), name(finding.last))
                                   .arg(finding.last - finding.first + 1);
    // The chapter merged into is always the one at first - 1, so first must be at least 1.
    return QStringLiteral("把%1并入前一章“%2”？\n文字原样接在“%2”的末尾，并入的页面随之删除，"
                          "其余章节的名字不变。")
        .arg(what, name(finding.first - 1));
}

QString ChapterFixer::splitQuestion(const QString& heading, const QString& newName)
{
    return QStringLiteral("从“%1”这一行起拆成新的一章？\n新章节的文件名是“%2”，排在本章之后；"
                          "文字一字不改。")
        .arg(heading, newName);
}

QString ChapterFixer::bookChangedMessage()
{
    return QStringLiteral("这本书的章节在检查之后有了变化，请重新检查章节");
}

QString ChapterFixer::pickLineMessage()
{
    return QStringLiteral("已打开这一章：请把光标放在漏掉的章节标题那一行，再点“在光标处拆分”");
}

// The path must begin with the root's label and a slash. Each later segment is then looked up
// under the item reached so far, expanding it first so that lazily listed children exist. E.g.
// root "/lib" and "/lib/Book/a.xml" walk "Book", then "a.xml". A missing segment gives nullptr,
// and so does the root's own label, because the slash is missing.
LibraryItem* ChapterFixer::itemOf(const QString& path)
{
    LibraryItem* item = tree_.root();
    if (!item || !path.startsWith(item->label() + u'/'))
        return nullptr;
    const QStringList names = path.mid(item->label().size() + 1).split(u'/');
    for (const QString& name : names) {
        tree_.expandLibraryItem(item);
        item = childNamed(item, name);
        if (!item)
            return nullptr;
    }
    return item;
}

bool ChapterFixer::openChapter(const BookCheck& check, int entry)
{
    // An import keeps the window answering; the tree is its own meanwhile.
    if (TxtImporter::running(chapters_.view()) || entry < 0 ||
        size_t(entry) >= check.chapters.size())
        return false;
    // A chapter entry is either a page or a folder of parts. For a folder, the first page after it
    // counts only when it is the folder's own child, so an empty folder never opens the next
    // chapter.
    LibraryItem* item = itemOf(check.book + u'/' + check.chapters[size_t(entry)].name);
    if (item && !item->isPage()) {
        LibraryItem* firstPart = chapters_.pageAfter(item);
        item = firstPart && firstPart->parent() == item ? firstPart : nullptr;
    }
    if (!item)
        return false;
    tree_.selectItem(item);
    // Success means the selection really landed on the item; the switcher keeps the old page
    // selected when it cannot save it.
    return tree_.selectedItem() == item;
}

bool ChapterFixer::stillCurrent(const BookCheck& check)
{
    // Names are compared in order, and a failed listing counts as changed. The message is shown
    // here, so callers just stop.
    const std::optional<std::vector<ChapterEntry>> now = listBookChapters(check.book);
    if (now && namesOf(*now) == namesOf(check.chapters))
        return true;
    showMessage(bookChangedMessage());
    return false;
}

bool ChapterFixer::openPageWithin(const QString& bookFolder,
                                  const std::vector<QString>& entries) const
{
    // True when the open file is one of the entries or lies inside an entry's folder (a split
    // chapter's part); false when nothing is open.
    const QString open = chapters_.currentFilePath();
    if (open.isEmpty())
        return false;
    for (const QString& e : entries) {
        const QString path = bookFolder + u'/' + e;
        if (open == path || open.startsWith(path + u'/'))
            return true;
    }
    return false;
}

bool ChapterFixer::saveAndClose()
{
    // When saving fails the page stays open and save() has already told the reader; closing only
    // follows a successful write.
    if (!chapters_.save())
        return false;
    chapters_.closePage();
    return true;
}

// The book's item, listed whole before its folder changes: a later first
// listing would add again what the tree was given here.
LibraryItem* ChapterFixer::listedBook(const QString& bookFolder)
{
    // Expanding is what makes the tree list the book's children now.
    LibraryItem* book = itemOf(bookFolder);
    if (book)
        tree_.expandLibraryItem(book);
    return book;
}

// Places in the text go where it went; the pages it left are gone.
void ChapterFixer::tellFollowers(const ChapterEditResult& result)
{
    // An edit that was not done passes no moves on, whatever it lists.
    if (!result.done)
        return;
    PlaceFollowers& followers = chapters_.placeFollowers();
    for (const TextMove& move : result.moves)
        followers.textMoved(move);
}

bool ChapterFixer::merge(const BookCheck& check, const ChapterFinding& finding)
{
    // Refused while an import runs, for a finding that offers no merge, and unless 1 <= first <=
    // last < chapter count.
    if (TxtImporter::running(chapters_.view()) || finding.fix != ChapterFix::MergeIntoPrevious ||
        finding.first < 1 || finding.last < finding.first ||
        size_t(finding.last) >= check.chapters.size())
        return false;
    // The listing is checked before the question, so the reader is never asked about chapters that
    // have since moved.
    if (!stillCurrent(check) || !ask(mergeQuestion(check, finding)))
        return false;
    const std::vector<QString> names = namesOf(check.chapters);
    // From the chapter merged into through the last merged one, e.g. first 3 and last 5 take
    // names[2] to names[5].
    const std::vector<QString> involved(names.begin() + finding.first - 1,
                                        names.begin() + finding.last + 1);
    // Taken before closing, so a merge that fails can reopen the same page.
    const QString open = chapters_.currentFilePath();
    const bool openInvolved = openPageWithin(check.book, involved);
    // The open page reaches its file first, so the merge joins what the
    // reader sees; it opens again once the files are joined.
    if (openInvolved && !saveAndClose())
        return false;
    LibraryItem* book = listedBook(check.book);
    // A failure is shown, but the result is still applied: followers hear only of a finished edit,
    // and removed entries leave the tree whatever the outcome.
    const ChapterEditResult result = mergeChapters(check.book, names, finding.first, finding.last);
    if (!result.failure.isEmpty())
        showMessage(result.failure);
    tellFollowers(result);
    // book may be null, and childNamed then finds nothing, so no item is removed.
    for (const QString& gone : result.removed) {
        if (LibraryItem* item = childNamed(book, gone))
            tree_.removeItem(item);
    }
    if (openInvolved)
        chapters_.openAgain(result.done ? result.page : open);
    return result.done;
}

bool ChapterFixer::split(const BookCheck& check, const ChapterFinding& finding, int paragraph)
{
    const int target = splitTarget(finding);
    // The check found the line itself, or the reader puts the caret on it.
    const bool found = finding.fix == ChapterFix::SplitAtLine;
    // Needs Split or SplitAtLine, a target inside the checked chapters and an unchanged book.
    // stillCurrent runs last, so its message appears only when the other checks pass.
    if (TxtImporter::running(chapters_.view()) || (finding.fix != ChapterFix::Split && !found) ||
        target < 0 || size_t(target) >= check.chapters.size() || !stillCurrent(check))
        return false;
    const QString entry = check.chapters[size_t(target)].name;
    const QString entryPath = check.book + u'/' + entry;
    const QString open = chapters_.currentFilePath();
    // inFolder means a part file directly inside the chapter's folder is open; openHere also
    // covers the chapter's own file.
    const bool inFolder = QFileInfo(open).path() == entryPath;
    const bool openHere = open == entryPath || inFolder;
    // A caret split needs the chapter on screen. The chapter is opened, the reader is told to
    // place the caret on the heading, and this call returns false until they run it again.
    if (!found && !openHere) {
        openChapter(check, target);
        showMessage(pickLineMessage(), MessageButtons::Ok, MessageIcon::Information);
        return false;
    }
    // The open page is saved for a found line too, so the split reads the current text; a failed
    // save stops the split.
    if (openHere && !chapters_.save())
        return false;
    // Closed only once the reader agreed: the split reads the saved file.
    bool closed = false;
    // splitChapter calls this with the heading line and the new entry name. A No leaves the page
    // open and the files untouched.
    const auto confirm = [&](const QString& heading, const QString& newName) {
        if (!ask(splitQuestion(heading, newName)))
            return false;
        if (openHere) {
            chapters_.closePage();
            closed = true;
        }
        return true;
    };
    LibraryItem* book = listedBook(check.book);
    // The part file to split: the finding's part for a found line, the open part file for a caret
    // split in a split chapter, and empty for a single-file chapter.
    const QString part = found ? finding.part : inFolder ? QFileInfo(open).fileName() : QString();
    const ChapterEditResult result =
        splitChapter(check.book, entry, part, found ? finding.paragraph : paragraph, confirm);
    if (!result.failure.isEmpty())
        showMessage(result.failure);
    tellFollowers(result);
    // The new entry goes right after the chapter's row; removed part files are looked up under the
    // chapter item, not the book.
    LibraryItem* chapter = childNamed(book, entry);
    if (result.done && chapter) {
        tree_.insertItemAt(book, chapter->row() + 1, result.newEntry, result.newEntry);
        for (const QString& gone : result.removed) {
            if (LibraryItem* item = childNamed(chapter, gone))
                tree_.removeItem(item);
        }
    }
    // The new chapter opens, where the reader sees the heading begin it.
    if (closed || (found && result.done))
        chapters_.openAgain(result.done ? result.page : open);
    return result.done;
}

} // namespace lumora
