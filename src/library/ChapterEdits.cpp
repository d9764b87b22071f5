/*
 * Carries out the two chapter mends on a book folder's files: joining chapters onto the last page
 * of the chapter before, and cutting a chapter's page at a paragraph into a new page named to sort
 * right after it. Both edits first read every page they touch whole and build the result in memory
 * by copying chunks and cells from one PageModel into another. They then compare the new text with
 * the text as read, and only on a match write pages and remove emptied ones. Each returns a
 * ChapterEditResult listing the pages gone and TextMove records of where each page's text now
 * starts.
 */
#include "library/ChapterEdits.h"

#include "library/LibraryListing.h"
#include "library/PageText.h"
#include "library/TxtImporter.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "platform/PathResolver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

namespace lumora {

namespace {

// The unit value of a line feed cell, compared against CharCell::unit.
constexpr uint16_t LineFeed = 0x0A;

// ---- paragraphs -------------------------------------------------------------

Chunk* lastParagraph(const PageModel& page)
{
    // Walks the body's children to the end; null when the page has no body or no paragraphs, which
    // appendParagraphs then treats as nothing to join onto.
    Chunk* p = page.body() ? page.body()->firstChild : nullptr;
    while (p && p->following())
        p = p->following();
    return p;
}

// A paragraph whose first line begins with a line feed: how the import
// starts every paragraph but a page's first.
bool startsWithLineFeed(const Chunk* paragraph)
{
    // Only the first cell of the first line counts; a paragraph with no lines, or whose first line
    // is not text, gives false.
    const Chunk* line = paragraph ? paragraph->firstChild : nullptr;
    return line && line->isText() && line->firstCell && line->firstCell->unit == LineFeed;
}

bool isLineFeedOnly(const Chunk* paragraph)
{
    // The paragraph's whole text is compared, so a line feed followed by anything else, even a
    // space, does not count.
    return PageModel::paragraphText(paragraph) == QStringLiteral("\n");
}

CharCell* copyCell(PageModel& into, const CharCell* src, Chunk* block)
{
    // appendCell makes and links the new cell; its list links and owner are saved, every other
    // field is copied from src, and the saved links are put back so the copy sits in `block`, not
    // in the source's list. The selection flag is cleared so copied text never arrives selected.
    CharCell* cell = into.appendCell(block, src->unit, src->low);
    const CharCell own = *cell;
    *cell = *src;
    cell->prev = own.prev;
    cell->next = own.next;
    cell->owner = own.owner;
    cell->selected = 0;
    return cell;
}

// A copy of a chunk with every attribute, linked into `into` as `links`
// say; with `deep`, and of everything below it.
Chunk* copyChunk(PageModel& into, const Chunk* src, const PageModel::Links& links, bool deep = true)
{
    // With deep false only the chunk's own attributes are copied, which cutParagraphs uses to give
    // a tail page an empty body shaped like the original's.
    Chunk* c = into.newChunkLike(*src, links);
    if (!deep)
        return c;
    for (const CharCell* cell = src->firstCell; cell; cell = cell->next)
        copyCell(into, cell, c);
    const Chunk* previousSource = nullptr;
    Chunk* previous = nullptr;
    for (const Chunk* k = src->firstChild; k; k = k->following()) {
        PageModel::Links l{c};
        // Children keep the chain (column or row) that linked them.
        (previousSource && previousSource->next != k ? l.rowPrev : l.prev) = previous;
        previous = copyChunk(into, k, l);
        previousSource = k;
    }
    return c;
}

void resetCaret(PageModel& page)
{
    // Every edited page is left with no selection and its caret at the start, so no position from
    // before the edit survives.
    page.clearSelection();
    page.caretToStart();
}

// ---- files ------------------------------------------------------------------

// The page files of a chapter: the page itself, or a split chapter's parts.
QStringList pagesOfEntry(const QString& bookFolder, const QString& entry)
{
    // Empty when the name is neither a folder nor an existing file; for a folder the order is
    // pagesBelow's, which merge and split walk as the parts' reading order.
    const QString path = bookFolder + u'/' + entry;
    QStringList out;
    if (QFileInfo(path).isDir()) {
        for (const PageFileInfo& p : pagesBelow(path))
            out << p.path;
    } else if (QFileInfo::exists(path)) {
        out << path;
    }
    return out;
}

// Only a page read whole may be edited: a damaged one would lose the part
// that could not be read when written back.
Status loadForEdit(PageModel& page, const QString& path)
{
    // Three refusals in turn: a read failure keeps its own reason, a page without a body gets the
    // cannot-open message, and a damaged page the message naming its path.
    if (Status read = readPageFile(page, path); !read)
        return read;
    if (!page.body())
        return Status::failure(cannotOpenMessage());
    if (page.damaged())
        return Status::failure(damagedForEditMessage(path));
    return {};
}

Status sameText(const QString& got, const QString& expected)
{
    // The default Status is success; the edits compare the text after the change with the text as
    // read, so any character lost or doubled aborts the edit.
    return got == expected ? Status() : Status::failure(editChangedTextMessage());
}

Status writeEdited(PageModel& page, const QString& path)
{
    // Layout runs before writing so the stored page matches its new paragraphs. An empty page is
    // not written at all and still counts as success; the split checks for an emptied part itself
    // and removes that file. The page is written into the folder of its own path.
    resetCaret(page);
    layoutPage(page);
    if (isPageEmpty(page))
        return {};
    return writePageFile(page, QFileInfo(path).path(), path);
}

// Removes a page, or a split chapter's folder with its parts (anything else
// the folder holds stays, and the folder with it).
Status removeEntry(const QString& path)
{
    // A file already gone counts as removed. For a folder, the first page that cannot be deleted
    // stops the rest; rmdir's result is ignored, since it fails while the folder still holds other
    // files.
    const QFileInfo info(path);
    if (!info.isDir()) {
        if (QFile::remove(path) || !QFileInfo::exists(path))
            return {};
        return Status::failure(removeFailedMessage(path));
    }
    for (const PageFileInfo& p : pagesBelow(path)) {
        if (!QFile::remove(p.path))
            return Status::failure(removeFailedMessage(p.path));
    }
    QDir().rmdir(path);
    return {};
}

ChapterEditResult failedEdit(const Status& why)
{
    // done stays false and no pages or moves are listed, so the caller sees only the reason.
    ChapterEditResult result;
    result.failure = why.why();
    return result;
}

QString headingOf(const Chunk* paragraph)
{
    // Leading line feeds go before trimming, so a paragraph "\n Part Two " gives the heading "Part
    // Two".
    QString line = PageModel::paragraphText(paragraph);
    while (line.startsWith(u'\n'))
        line.remove(0, 1);
    return line.trimmed();
}

QString entryAfter(const QString& bookFolder, const QString& entry)
{
    // Empty when `entry` is the last name or not listed, which splitPageName takes as no neighbour
    // to fit before.
    const std::vector<LibraryEntry> all = listLibraryFolder(bookFolder);
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        if (all[i].name == entry)
            return all[i + 1].name;
    }
    return {};
}

// ---- names ------------------------------------------------------------------

// Letter keys after a chapter's number, ordered as the tree orders names:
// a key sorts before every longer key it begins ("_" follows the number and
// sorts below the letters). No key made here ends in "a", so there is
// always room between two of them.
QString keyAfter(const QString& key)
{
    // Example: "" gives "b", "b" gives "c", "z" gives "zb". Starting at "b" and appending "b"
    // keeps every key made here from ending in "a".
    if (key.isEmpty())
        return QStringLiteral("b");
    if (key.back() < u'z') {
        QString out = key;
        out.back() = QChar(out.back().unicode() + 1);
        return out;
    }
    return key + u'b';
}

QString keyBetween(const QString& low, const QString& high)
{
    // Positions past the end of `low` read as 'a', the lowest letter, so a shorter key compares as
    // if padded with a's.
    const auto at = [](const QString& s, qsizetype i) {
        return i < s.size() ? s[i] : QChar(u'a');
    };
    // n counts the leading letters both share. When all of high is shared no key fits; otherwise a
    // shared prefix is kept and the search continues in the rest.
    qsizetype n = 0;
    while (n < high.size() && at(low, n) == high[n])
        ++n;
    if (n == high.size())
        return {}; // low does not sort before high
    if (n > 0) {
        const QString rest = keyBetween(low.mid(n), high.mid(n));
        return rest.isEmpty() ? QString() : high.left(n) + rest;
    }
    // With no shared prefix the first letters act as digits 0..25. A gap above one takes the
    // middle letter, rounded up: "b" (1) and "e" (4) give (1+4+1)/2 = 3, "d". A gap of one takes a
    // longer high's first letter alone ("c" between "b" and "cd"), or else low's letter followed
    // by a key after low's rest: "" and "b" give "a" + "b" = "ab".
    const int lowDigit = low.isEmpty() ? 0 : low[0].unicode() - u'a';
    const int highDigit = high[0].unicode() - u'a';
    if (highDigit - lowDigit > 1)
        return QChar(u'a' + (lowDigit + highDigit + 1) / 2);
    if (highDigit <= lowDigit)
        return {};
    if (high.size() > 1)
        return high.left(1);
    return QChar(u'a' + lowDigit) + keyAfter(low.mid(1));
}

struct NumberedName {
    QString digits;
    QString key;
};

NumberedName numberOf(const QString& name)
{
    // Names are lowered first, so "0012B_Title.xml" gives digits "0012" and key "b"; a name
    // without leading digits gives empty digits.
    const QString lower = name.toLower();
    qsizetype i = 0;
    while (i < lower.size() && lower[i] >= u'0' && lower[i] <= u'9')
        ++i;
    qsizetype j = i;
    while (j < lower.size() && lower[j] >= u'a' && lower[j] <= u'z')
        ++j;
    return {lower.left(i), lower.mid(i, j - i)};
}

// The tree's order of names in a folder.
bool sortsBefore(const QString& a, const QString& b)
{
    // Names equal apart from case fall back to a case-sensitive compare, so two distinct names are
    // never tied.
    const int c = a.toLower().compare(b.toLower());
    return c != 0 ? c < 0 : a < b;
}

struct SplitPoint {
    QString heading;
    QString name; // of the new page
};

// Whether a split can cut before `paragraph` of a chapter's page (`first`:
// its first page) and what the new page is called; says why not otherwise.
Result<SplitPoint> splitPointOf(const PageModel& page, int paragraph, bool first,
                                const QString& bookFolder, const QString& entry)
{
    const auto refuse = [](const QString& why) {
        return Result<SplitPoint>::failure(why);
    };
    // Each refusal gives the reader a message: a paragraph outside the page, the first paragraph
    // of the chapter's first page (a cut there would move the whole chapter), a blank line, and a
    // name that cannot be made or is already taken, compared without case.
    if (paragraph < 0 || paragraph >= paragraphCount(page))
        return refuse(splitNoLineMessage());
    if (paragraph == 0 && first)
        return refuse(splitAtStartMessage());
    const QString heading = headingOf(paragraphAt(page, paragraph));
    if (heading.isEmpty())
        return refuse(splitBlankLineMessage());
    const QString name = splitPageName(entry, entryAfter(bookFolder, entry), heading);
    if (name.isEmpty() || !findEntryIgnoringCase(bookFolder, name.toLower()).isEmpty())
        return refuse(splitNoNameMessage());
    return SplitPoint{heading, name};
}

} // namespace

// ---- paragraphs -------------------------------------------------------------

void appendParagraphs(PageModel& into, const PageModel& from, int first)
{
    // `last` starts as the current last paragraph (null on an empty body), and each copy is linked
    // after the one before it.
    if (!into.body())
        return;
    Chunk* last = lastParagraph(into);
    const Chunk* src = paragraphAt(from, first);
    // The join is decided before copying: `into` must end in a paragraph that is just "\n", and
    // the first copied paragraph must start with a text line but no line feed.
    Chunk* lineFeedOnly = last && src && isLineFeedOnly(last) && !startsWithLineFeed(src) &&
                                  src->firstChild && src->firstChild->isText()
                              ? last
                              : nullptr;
    for (; src; src = src->following())
        last = copyChunk(into, src, {into.body(), last});
    if (!lineFeedOnly)
        return;
    // The line feed moves to the start of the paragraph that followed it.
    Chunk* joined = lineFeedOnly->following();
    // The new cell takes the old line feed's frame style and tag, then the line-feed-only
    // paragraph is removed; the text of `into` is unchanged, since "\n" followed by "…" reads the
    // same as "\n…".
    const CharCell* feed = lineFeedOnly->firstChild->firstCell;
    Chunk* line = joined->firstChild;
    CharCell* cell = into.newCell(LineFeed, 0, nullptr, line->firstCell, line);
    cell->frameStyle = feed->frameStyle;
    cell->tag = feed->tag;
    into.removeChunk(lineFeedOnly);
}

void cutParagraphs(PageModel& page, int at, PageModel& tail)
{
    Chunk* split = paragraphAt(page, at);
    // Nothing happens when the paragraph does not exist or `tail` already has a body, so a tail is
    // filled only once.
    if (!split || tail.body())
        return;
    // The tail takes the page's version, column setting and a childless copy of its body before
    // paragraphs are appended.
    tail.clearPage();
    tail.setPageVersion(page.pageVersion());
    tail.setColumnDis(page.columnDis());
    tail.setBody(copyChunk(tail, page.body(), {}, false));
    appendParagraphs(tail, page, at);

    const bool feed = startsWithLineFeed(split);
    if (feed) {
        // The copy begins with its heading; the line feed stays behind.
        Chunk* line = tail.body()->firstChild->firstChild;
        tail.removeCell(line->firstCell);
        // If the removed line feed was the whole first line, only its end-of-line mark remains;
        // that line is dropped when another follows, so the tail opens on the heading line.
        if (line->firstCell && line->firstCell->isEndOfLine() && line->following())
            tail.removeChunk(line);
    }
    Chunk* from = split;
    if (feed) {
        // In the page the cut paragraph is kept but shrunk to its first line's leading line feed
        // and end-of-line cells; the paragraphs after it are removed whole. Paragraphs A,
        // "\nChapter 9 …", C cut at 1 leave A and "\n" in the page and put "Chapter 9 …", C in the
        // tail.
        Chunk* line = split->firstChild;
        while (Chunk* extra = line->following())
            page.removeChunk(extra);
        for (CharCell* c = line->firstCell->next; c;) {
            CharCell* next = c->next;
            if (!c->isEndOfLine())
                page.removeCell(c);
            c = next;
        }
        from = split->following();
    }
    while (from) {
        Chunk* next = from->following();
        page.removeChunk(from);
        from = next;
    }
    resetCaret(page);
    resetCaret(tail);
}

// ---- edits ------------------------------------------------------------------

ChapterEditResult mergeChapters(const QString& bookFolder, const std::vector<QString>& entries,
                                int first, int last)
{
    // Bad indices return an empty result with no failure; entry 0 has no entry before it to join
    // onto.
    if (first < 1 || last < first || size_t(last) >= entries.size())
        return {};
    // Text goes onto the last page of the entry before, which for a split chapter is its last
    // part.
    const QStringList targetPages = pagesOfEntry(bookFolder, entries[size_t(first - 1)]);
    PageModel target;
    if (targetPages.isEmpty())
        return {};
    if (const Status loaded = loadForEdit(target, targetPages.back()); !loaded)
        return failedEdit(loaded);
    // `expected` grows with each source page's text, and each TextMove says that page's text from
    // offset 0 now begins at this offset in the target: a target of 1200 characters with sources
    // of 800 and 500 gives offsets 1200 and 2000. Every source is loaded before anything is
    // written, so a page that cannot be read leaves all files untouched.
    QString expected = pageModelText(target);
    std::vector<TextMove> moves;
    for (int i = first; i <= last; ++i) {
        for (const QString& path : pagesOfEntry(bookFolder, entries[size_t(i)])) {
            PageModel source;
            if (const Status loaded = loadForEdit(source, path); !loaded)
                return failedEdit(loaded);
            moves.push_back({path, 0, targetPages.back(), expected.size()});
            expected += pageModelText(source);
            appendParagraphs(target, source);
        }
    }
    if (const Status same = sameText(pageModelText(target), expected); !same)
        return failedEdit(same);
    if (const Status written = writeEdited(target, targetPages.back()); !written)
        return failedEdit(written);
    ChapterEditResult result;
    result.done = true;
    result.page = targetPages.back();
    result.moves = std::move(moves);
    // The first removal that fails stops the loop; `removed` then lists only the entries that are
    // gone, and done stays true because the text already sits in the target.
    for (int i = first; i <= last; ++i) {
        if (const Status removed = removeEntry(bookFolder + u'/' + entries[size_t(i)]); !removed) {
            result.failure = removed.why();
            break;
        }
        result.removed << entries[size_t(i)];
    }
    return result;
}

ChapterEditResult splitChapter(const QString& bookFolder, const QString& entry, const QString& part,
                               int paragraph, const SplitConfirm& confirm)
{
    // The part is found by full path among the chapter's pages; for a single-page chapter `part`
    // is not used.
    const QString entryPath = bookFolder + u'/' + entry;
    const QStringList parts = pagesOfEntry(bookFolder, entry);
    const bool folder = QFileInfo(entryPath).isDir();
    const qsizetype at = parts.indexOf(folder ? entryPath + u'/' + part : entryPath);
    if (at < 0)
        return failedEdit(Status::failure(splitNoLineMessage()));
    PageModel page;
    if (const Status loaded = loadForEdit(page, parts[at]); !loaded)
        return failedEdit(loaded);
    // `at == 0` marks the chapter's first page, where paragraph 0 cannot be cut.
    const Result<SplitPoint> point = splitPointOf(page, paragraph, at == 0, bookFolder, entry);
    if (!point)
        return failedEdit(Status::failure(point.why()));
    // A declined confirmation returns an empty result: not done and no failure.
    if (confirm && !confirm(point->heading, point->name))
        return {};
    const QString& name = point->name;
    QString expected = pageModelText(page);
    PageModel tail;
    cutParagraphs(page, paragraph, tail);
    const QString newPath = bookFolder + u'/' + name;
    // `cut` is the length of what stays, so the moved text starts at that offset of the old part
    // and at 0 of the new page. Later parts follow in the new page at their offset in `expected`
    // less `cut`: a part of 5000 characters cut at 3000 puts the next part at 2000.
    const qsizetype cut = pageModelText(page).size();
    std::vector<TextMove> moves{{parts[at], cut, newPath, 0}};
    for (qsizetype i = at + 1; i < parts.size(); ++i) {
        PageModel later;
        if (const Status loaded = loadForEdit(later, parts[i]); !loaded)
            return failedEdit(loaded);
        moves.push_back({parts[i], 0, newPath, expected.size() - cut});
        expected += pageModelText(later);
        appendParagraphs(tail, later);
    }
    // The kept text plus the tail must equal the part and later parts as read; otherwise nothing
    // is written.
    if (const Status same = sameText(pageModelText(page) + pageModelText(tail), expected); !same)
        return failedEdit(same);
    if (const Status written = writeEdited(tail, newPath); !written)
        return failedEdit(written);
    ChapterEditResult result;
    result.page = newPath;
    result.newEntry = name;
    // What stays of the part is written once the new page exists; when it
    // cannot be, the new page goes again and the book is as it was.
    if (const Status kept =
            isPageEmpty(page) ? removeEntry(parts[at]) : writeEdited(page, parts[at]);
        !kept) {
        QFile::remove(newPath);
        return failedEdit(kept);
    }
    result.done = true;
    result.moves = std::move(moves);
    // A part emptied by the cut is reported by file name among the removed, like the later parts
    // whose text moved on.
    if (isPageEmpty(page))
        result.removed << QFileInfo(parts[at]).fileName();
    // Later parts are deleted only after the kept page is written; the first failure stops the
    // loop and is reported while done stays true.
    for (qsizetype i = at + 1; i < parts.size(); ++i) {
        if (const Status removed = removeEntry(parts[i]); !removed) {
            result.failure = removed.why();
            break;
        }
        result.removed << QFileInfo(parts[i]).fileName();
    }
    return result;
}

QString splitPageName(const QString& entry, const QString& next, const QString& heading)
{
    const NumberedName own = numberOf(entry);
    if (own.digits.isEmpty())
        return {};
    // Only a next entry with the same digits bounds the key; with other digits or no next entry
    // only the entry's own key matters, so keyAfter is used.
    const NumberedName following = numberOf(next);
    const QString key = !next.isEmpty() && following.digits == own.digits
                            ? keyBetween(own.key, following.key)
                            : keyAfter(own.key);
    if (key.isEmpty())
        return {};
    const QString name = own.digits + key + u'_' +
                         TxtImporter::safeNamePart(heading, TxtImporter::TitleBytes) +
                         QStringLiteral(".xml");
    // The finished name must sort after the entry and before `next` in the tree's order; otherwise
    // the split is refused by returning empty.
    if (!sortsBefore(entry, name) || (!next.isEmpty() && !sortsBefore(name, next)))
        return {};
    return name;
}

QString damagedForEditMessage(const QString& path)
{
    // Paths in messages are shown with the platform's separators.
    return QStringLiteral("页面文件已损坏，不能合并或拆分：\n%1")
        .arg(QDir::toNativeSeparators(path));
}

QString splitAtStartMessage()
{
    return QStringLiteral("光标在本章的第一行，不必拆分：请把光标放在漏掉的章节标题那一行");
}

QString splitNoLineMessage()
{
    return QStringLiteral("找不到光标所在的行：请打开这一章，把光标放在漏掉的章节标题那一行");
}

QString splitBlankLineMessage()
{
    return QStringLiteral("光标所在的是空行：请把光标放在漏掉的章节标题那一行");
}

QString splitNoNameMessage()
{
    return QStringLiteral(
        "无法为拆出的新章节取名：本章的名字前没有编号，或者后一章的名字与它挨得太紧");
}

QString editChangedTextMessage()
{
    return QStringLiteral("合并或拆分后的文字与原来的不一致，已经放弃，书中的文件没有改动");
}

QString removeFailedMessage(const QString& path)
{
    return QStringLiteral("文字已经移到别的章节，但未能删除原来的文件：\n%1")
        .arg(QDir::toNativeSeparators(path));
}

} // namespace lumora
