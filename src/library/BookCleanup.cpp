/*
 * Previews, applies and undoes the removal of rule matches from a book's pages. `previewCleanup`
 * loads each page, runs every rule on each paragraph's line, and keeps the matches and the page
 * bytes it read. `applyCleanup` groups the ticked matches by page and paragraph, then checks that
 * each page file still holds those bytes. `cleanedBytes` then edits the page model and checks the
 * result against a text built separately from the plain strings. The JSON record, holding each
 * changed page's original bytes and digests, is written before any page. `undoCleanup` checks the
 * record and the current files, and restores only when no page has changed in between.
 */
#include "library/BookCleanup.h"

#include "library/ChapterNumbering.h"
#include "library/LibraryListing.h"
#include "library/PageText.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/TextPosition.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <map>

namespace lumora {

namespace {

constexpr char16_t LineFeed = u'\n';
// `readRecord` refuses any record whose version differs.
const int RecordVersion = 1;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QByteArray digest(QByteArrayView bytes)
{
    // A 64-character hex SHA-256, kept in the record as Latin-1 text and compared as bytes.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// ---- the pages of a book ----------------------------------------------------

struct BookPage {
    QString path;
    QString relative;
    QString chapter;
};

// Entries that are folders are split chapters: each file in them is a page named after the chapter
// with its part number in brackets, starting at 1. `++part` runs before `add`'s encoding check, so
// a dropped file still uses up its number.
std::vector<BookPage> pagesOfBook(const QString& book)
{
    std::vector<BookPage> out;
    const auto add = [&](const LibraryEntry& e, const QString& path, const QString& chapter) {
        // A name the file-name encoding cannot give back is not reached by
        // its path; such pages stay as they are.
        if (QFile::encodeName(path) != e.nativePath)
            return;
        // `relative` is below the book folder, which is how the record names the page.
        out.push_back({path, QDir(book).relativeFilePath(path), chapter});
    };
    for (const LibraryEntry& entry : listChapterEntries(book)) {
        const QString path = book + u'/' + entry.name;
        const QString chapter = readableEntryName(entry.name);
        if (!entry.isDir) {
            add(entry, path, chapter);
            continue;
        }
        int part = 0;
        for (const LibraryEntry& p : listLibraryFolder(path)) {
            if (!p.isDir)
                add(p, path + u'/' + p.name, QStringLiteral("%1（%2）").arg(chapter).arg(++part));
        }
    }
    return out;
}

// ---- lines of a page --------------------------------------------------------

// The characters of a paragraph with the UTF-16 offset of each in its text.
struct ParagraphCells {
    std::vector<CharCell*> cells;
    std::vector<qsizetype> offsets;
};

void collectCells(Chunk* chunk, ParagraphCells& out, qsizetype& offset)
{
    // Walks the paragraph depth first, going into groups and taking the cells of text chunks in
    // order.
    for (Chunk* c = chunk->firstChild; c; c = c->following()) {
        if (c->isGroup()) {
            collectCells(c, out, offset);
            continue;
        }
        if (!c->isText())
            continue;
        for (CharCell* cell = c->firstCell; cell; cell = cell->next) {
            // A text chunk's closing line-end cell is not part of the paragraph's characters.
            if (cell == c->lastCell && cell->isEndOfLine())
                break;
            out.cells.push_back(cell);
            out.offsets.push_back(offset);
            // A high surrogate with its low half is one cell but two UTF-16 units, so offsets line
            // up with positions in the paragraph's QString text.
            offset += cell->isHighSurrogate() && cell->low ? 2 : 1;
        }
    }
}

// The line a paragraph holds: its text without the line feed that starts it.
QString lineOf(const QString& paragraphText)
{
    return paragraphText.startsWith(LineFeed) ? paragraphText.mid(1) : paragraphText;
}

std::vector<LineSpan> merged(std::vector<LineSpan> spans)
{
    // Sorts the spans and joins those that overlap or touch. (2,3), (4,4) and (8,1) become (2,7):
    // 4 ≤ 5 gives end 8, and then 8 ≤ 8 gives end 9.
    std::sort(spans.begin(), spans.end());
    std::vector<LineSpan> out;
    for (const LineSpan& s : spans) {
        if (!out.empty() && s.first <= out.back().first + out.back().second) {
            const qsizetype end =
                std::max(out.back().first + out.back().second, s.first + s.second);
            out.back().second = end - out.back().first;
        } else {
            out.push_back(s);
        }
    }
    return out;
}

QString withoutSpans(const QString& line, const std::vector<LineSpan>& spans)
{
    // Needs sorted spans that do not overlap and lie inside `line`, as `merged` gives. For
    // "abcdef" and (1,2) the result is "adef".
    QString out;
    qsizetype at = 0;
    for (const LineSpan& s : spans) {
        out += QStringView(line).sliced(at, s.first - at);
        at = s.first + s.second;
    }
    out += QStringView(line).sliced(at);
    return out;
}

// What the reader ticked for one paragraph.
struct ParagraphEdit {
    bool whole = false;
    std::vector<LineSpan> spans;
    int changes = 0;
};

Status loadPage(PageModel& page, const QByteArray& bytes, const QString& path)
{
    // Fails on a read error, a page without a body, or a damaged page.
    if (const Status read = readPageFileBytes(page, bytes); !read)
        return read;
    if (!page.body())
        return Status::failure(cannotOpenMessage());
    if (page.damaged())
        return Status::failure(QStringLiteral("页面文件已损坏，不能净化：%1").arg(shown(path)));
    return {};
}

void resetCaret(PageModel& page)
{
    page.clearSelection();
    page.caretToStart();
}

// The page's new bytes, or why it stays as it is.
Result<QByteArray> cleanedBytes(const CleanPage& source, std::map<int, ParagraphEdit> edits)
{
    // `edits` is taken by value, so the `whole` flags set below stay local.
    PageModel page;
    if (const Status loaded = loadPage(page, source.bytes, source.path); !loaded)
        return Result<QByteArray>::failure(loaded.why());
    // The paragraph texts are taken before any edit, so indices and span offsets refer to the page
    // as the preview saw it.
    const int count = paragraphCount(page);
    QStringList texts;
    for (int i = 0; i < count; ++i)
        texts << PageModel::paragraphText(paragraphAt(page, i));
    // A part rule that leaves only white space takes the line with it.
    for (auto& [index, edit] : edits) {
        // Fails if the page now has fewer paragraphs than the preview counted.
        if (index >= count)
            return Result<QByteArray>::failure(
                QStringLiteral("这一页在预览之后改过，没有净化：%1").arg(shown(source.path)));
        if (!edit.whole && isBlankText(withoutSpans(lineOf(texts[index]), edit.spans)))
            edit.whole = true;
    }
    // Tells whether the page's first paragraph began with a line feed; only then may the rebuilt
    // page start with one.
    const bool firstHasFeed = count > 0 && texts[0].startsWith(LineFeed);
    // `expected` is the page's text as it should be after the edit, built from plain strings and
    // compared with the edited model further on.
    QString expected;
    bool firstKept = false;
    for (int i = 0; i < count; ++i) {
        const auto found = edits.find(i);
        if (found != edits.end() && found->second.whole)
            continue;
        QString text = texts[i];
        if (found != edits.end()) {
            // Spans are positions in the line without its leading line feed, so the feed is kept
            // and the spans are cut from the rest.
            const qsizetype feed = text.startsWith(LineFeed) ? 1 : 0;
            text = text.left(feed) + withoutSpans(text.mid(feed), found->second.spans);
        }
        // The page's first line never begins with a line feed of its own
        // unless it did before.
        if (!firstKept && !firstHasFeed && text.startsWith(LineFeed))
            text.remove(0, 1);
        firstKept = true;
        expected += text;
    }
    // Fails when every paragraph would go, leaving the page unchanged.
    if (expected.isEmpty())
        return Result<QByteArray>::failure(
            QStringLiteral("整页都是要删去的内容，这一页保持原样：%1").arg(shown(source.path)));

    // Last paragraph first, so the indices of the others hold.
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        Chunk* paragraph = paragraphAt(page, it->first);
        if (it->second.whole) {
            page.removeChunk(paragraph);
            continue;
        }
        ParagraphCells cells;
        qsizetype offset = 0;
        collectCells(paragraph, cells, offset);
        // Cell offsets count the paragraph's leading line feed, but spans do not. Subtracting it
        // gives line positions, and the feed cell itself, at -1, is never removed.
        const qsizetype feed = texts[it->first].startsWith(LineFeed) ? 1 : 0;
        for (size_t k = cells.cells.size(); k-- > 0;) {
            const qsizetype at = cells.offsets[k] - feed;
            const bool inSpan =
                at >= 0 && std::any_of(it->second.spans.begin(), it->second.spans.end(),
                                       [at](const LineSpan& s) {
                                           return at >= s.first && at < s.first + s.second;
                                       });
            if (inSpan)
                page.removeCell(cells.cells[k]);
        }
        cutLines(page, paragraph);
    }
    // Once whole paragraphs have gone, a paragraph that began with a line feed may now be first.
    // Its feed cell goes, as it did from `expected`.
    if (!firstHasFeed) {
        Chunk* first = paragraphAt(page, 0);
        Chunk* line = first ? first->firstChild : nullptr;
        if (line && line->isText() && line->firstCell && line->firstCell->unit == LineFeed) {
            page.removeCell(line->firstCell);
            cutLines(page, first);
        }
    }
    // Any difference between the edited model and the string-built text leaves the page unchanged,
    // so it is never written in a form not previewed.
    if (pageModelText(page) != expected)
        return Result<QByteArray>::failure(
            QStringLiteral("净化后的文字与预期不一致，这一页保持原样：%1").arg(shown(source.path)));
    resetCaret(page);
    layoutPage(page);
    bool ok = false;
    // Layout and encoding run only after the text check has passed.
    QByteArray bytes = encodePageFileBytes(pageDocumentText(page), &ok);
    if (!ok)
        return Result<QByteArray>::failure(QStringLiteral("保存文件时，堆中未能成功分配空间"));
    return bytes;
}

// ---- the record -------------------------------------------------------------

struct RecordPage {
    QString relative;
    QByteArray before; // digest of the bytes before the cleanup
    QByteArray after;  // digest of the bytes it wrote
    QByteArray original;
    QJsonArray removed;
};

QByteArray recordBytes(const std::vector<RecordPage>& pages)
{
    QJsonArray list;
    for (const RecordPage& p : pages) {
        QJsonObject o;
        o[QStringLiteral("path")] = p.relative;
        o[QStringLiteral("before")] = QString::fromLatin1(p.before);
        o[QStringLiteral("after")] = QString::fromLatin1(p.after);
        // The original bytes are stored zlib-compressed at level 9 and base64-encoded, inside the
        // JSON text.
        o[QStringLiteral("original")] = QString::fromLatin1(qCompress(p.original, 9).toBase64());
        o[QStringLiteral("removed")] = p.removed;
        list.append(o);
    }
    QJsonObject root;
    root[QStringLiteral("version")] = RecordVersion;
    root[QStringLiteral("pages")] = list;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

Result<std::vector<RecordPage>> readRecord(const QString& bookFolder)
{
    using R = Result<std::vector<RecordPage>>;
    const std::optional<QByteArray> bytes = readWholeFile(cleanupRecordPath(bookFolder));
    // A missing or unreadable record reads as no cleanup to undo.
    if (!bytes)
        return R::failure(noRecordMessage());
    const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
    const QString damaged =
        QStringLiteral("净化记录已损坏，无法撤销：%1").arg(shown(cleanupRecordPath(bookFolder)));
    if (!doc.isObject() || doc.object().value(QStringLiteral("version")).toInt() != RecordVersion)
        return R::failure(damaged);
    std::vector<RecordPage> pages;
    for (const QJsonValue& v : doc.object().value(QStringLiteral("pages")).toArray()) {
        const QJsonObject o = v.toObject();
        RecordPage p;
        p.relative = o.value(QStringLiteral("path")).toString();
        p.before = o.value(QStringLiteral("before")).toString().toLatin1();
        p.after = o.value(QStringLiteral("after")).toString().toLatin1();
        // `qUncompress` gives an empty array on bad data, whose digest then fails the `before`
        // check below.
        p.original = qUncompress(
            QByteArray::fromBase64(o.value(QStringLiteral("original")).toString().toLatin1()));
        // The record names pages inside the book and nothing else.
        const QString clean = QDir::cleanPath(p.relative);
        // After `cleanPath`, "a/../../x" becomes "../x" and is refused. The digest check proves
        // the stored original is the page as it was before the cleanup.
        if (clean.isEmpty() || clean.startsWith(QLatin1String("../")) || clean == u".." ||
            QDir::isAbsolutePath(clean) || digest(p.original) != p.before)
            return R::failure(damaged);
        p.relative = clean;
        pages.push_back(std::move(p));
    }
    return pages;
}

} // namespace

// ---- preview ----------------------------------------------------------------

QString CleanChange::removedText() const
{
    QStringList parts;
    for (const LineSpan& s : spans)
        parts << line.mid(s.first, s.second);
    // Parts are joined in the order of `spans`.
    return parts.join(QStringLiteral("…"));
}

std::vector<int> CleanPreview::countPerRule(size_t rules) const
{
    std::vector<int> counts(rules, 0);
    for (const CleanChange& c : changes) {
        // Changes whose rule lies outside `rules` are not counted.
        if (c.rule >= 0 && size_t(c.rule) < rules)
            ++counts[size_t(c.rule)];
    }
    return counts;
}

int CleanPreview::tickedCount() const
{
    return int(std::count_if(changes.begin(), changes.end(),
                             [](const CleanChange& c) { return c.ticked; }));
}

void CleanPreview::tickRule(int rule, bool ticked)
{
    for (CleanChange& c : changes) {
        if (c.rule == rule)
            c.ticked = ticked;
    }
}

QString cleanupRecordPath(const QString& bookFolder)
{
    return bookFolder + QStringLiteral("/.lumora-cleanup");
}

bool hasCleanupRecord(const QString& bookFolder)
{
    return QFileInfo::exists(cleanupRecordPath(bookFolder));
}

QString notABookMessage(const QString& folder)
{
    return QStringLiteral("不是一本书：%1").arg(shown(folder));
}

QString noRecordMessage()
{
    return QStringLiteral("这本书没有可以撤销的净化");
}

Result<CleanPreview> previewCleanup(const QString& bookFolder, const CleanRules& rules,
                                    const QStringList& only)
{
    // The folder must exist as a directory and hold chapters.
    if (!QFileInfo(bookFolder).isDir() || !holdsChapters(bookFolder))
        return Result<CleanPreview>::failure(notABookMessage(bookFolder));
    CleanPreview preview;
    preview.book = bookFolder;
    const int ruleCount = int(rules.rules().size());
    for (const BookPage& p : pagesOfBook(bookFolder)) {
        // `only` holds full paths and is compared with the page's joined path exactly.
        if (!only.isEmpty() && !only.contains(p.path))
            continue;
        const std::optional<QByteArray> bytes = readWholeFile(p.path);
        if (!bytes) {
            // An unreadable or damaged page does not stop the preview; it is listed in `skipped`
            // with its reason.
            preview.skipped << QStringLiteral("未能打开：%1").arg(shown(p.path));
            continue;
        }
        PageModel page;
        if (const Status loaded = loadPage(page, *bytes, p.path); !loaded) {
            preview.skipped << loaded.why();
            continue;
        }
        // This is the index the page will get in `pages`. The page is added only when it has
        // changes, so every change made below points at it.
        const int pageIndex = int(preview.pages.size());
        bool any = false;
        int index = 0;
        for (const Chunk* para = page.body()->firstChild; para; para = para->following(), ++index) {
            const QString line = lineOf(PageModel::paragraphText(para));
            // A line that goes whole is one change, by the first rule that
            // takes it; else each part rule that matches is one.
            const size_t first = preview.changes.size();
            for (int r = 0; r < ruleCount; ++r) {
                std::vector<LineSpan> spans = rules.matches(r, line);
                if (spans.empty())
                    continue;
                if (rules.rules()[size_t(r)].scope == CleanScope::WholeLine) {
                    // A whole-line match drops the part changes that earlier rules made on this
                    // line, and later rules are not tried. If rule 0 cuts part of the line and
                    // rule 1 takes it whole, only rule 1's change stays.
                    preview.changes.resize(first);
                    preview.changes.push_back({pageIndex, index, r, line, true, std::move(spans)});
                    break;
                }
                preview.changes.push_back({pageIndex, index, r, line, false, std::move(spans)});
            }
            any = any || preview.changes.size() > first;
        }
        if (any)
            preview.pages.push_back({p.path, p.relative, p.chapter, *bytes});
    }
    return preview;
}

// ---- apply ------------------------------------------------------------------

Result<CleanOutcome> applyCleanup(const CleanPreview& preview)
{
    CleanOutcome outcome;
    std::map<int, std::map<int, ParagraphEdit>> edits; // page -> paragraph -> edit
    for (const CleanChange& c : preview.changes) {
        if (!c.ticked)
            continue;
        // Several ticked changes on one paragraph merge into one edit: any whole-line change makes
        // it whole, and all spans are pooled.
        ParagraphEdit& e = edits[c.page][c.paragraph];
        e.whole = e.whole || c.wholeLine;
        e.spans.insert(e.spans.end(), c.spans.begin(), c.spans.end());
        ++e.changes;
    }
    std::vector<RecordPage> record;
    std::vector<QByteArray> written;
    std::vector<const CleanPage*> targets;
    std::vector<int> lines;
    for (auto& [pageIndex, paragraphs] : edits) {
        const CleanPage& page = preview.pages[size_t(pageIndex)];
        const std::optional<QByteArray> now = readWholeFile(page.path);
        // A page that is missing, unreadable or different from the preview's bytes is left alone
        // and listed as a failure.
        if (!now || *now != page.bytes) {
            outcome.failures
                << QStringLiteral("这一页在预览之后改过，没有净化：%1").arg(shown(page.path));
            continue;
        }
        for (auto& [index, edit] : paragraphs)
            edit.spans = merged(std::move(edit.spans));
        QJsonArray removed;
        for (const CleanChange& c : preview.changes) {
            if (c.ticked && c.page == pageIndex) {
                QJsonObject o;
                // The record gives line numbers from 1, as the preview shows them.
                o[QStringLiteral("line")] = c.paragraph + 1;
                o[QStringLiteral("text")] = c.removedText();
                removed.append(o);
            }
        }
        Result<QByteArray> bytes = cleanedBytes(page, paragraphs);
        if (!bytes) {
            outcome.failures << bytes.why();
            continue;
        }
        record.push_back({page.relative, digest(page.bytes), digest(*bytes), page.bytes, removed});
        written.push_back(*bytes);
        targets.push_back(&page);
        // Counts paragraphs touched, not changes, so two rules on one line count once.
        lines.push_back(int(paragraphs.size()));
    }
    // With nothing to write, no record is written and any earlier record stays.
    if (record.empty())
        return outcome;
    // The record first: whatever happens to the pages after it, undo can
    // give each back.
    QString reason;
    if (!writeFileAtomically(cleanupRecordPath(preview.book), recordBytes(record), &reason))
        return Result<CleanOutcome>::failure(
            saveFailedMessage(cleanupRecordPath(preview.book), reason));
    // A page that fails to write keeps its record entry. Its file still matches `before`, so undo
    // passes over it.
    for (size_t i = 0; i < targets.size(); ++i) {
        if (!writeFileAtomically(targets[i]->path, written[i], &reason)) {
            outcome.failures << saveFailedMessage(targets[i]->path, reason);
            continue;
        }
        ++outcome.pages;
        outcome.lines += lines[i];
    }
    return outcome;
}

// ---- undo -------------------------------------------------------------------

Result<int> undoCleanup(const QString& bookFolder)
{
    // Unlike the preview, only a directory is required here, not chapters.
    if (!QFileInfo(bookFolder).isDir())
        return Result<int>::failure(notABookMessage(bookFolder));
    const Result<std::vector<RecordPage>> record = readRecord(bookFolder);
    if (!record)
        return Result<int>::failure(record.why());
    QStringList changed;
    std::vector<const RecordPage*> restore;
    for (const RecordPage& p : *record) {
        const QString path = bookFolder + u'/' + p.relative;
        const std::optional<QByteArray> now = readWholeFile(path);
        // A missing file gets an empty digest, which matches neither `after` nor `before`, so it
        // counts as changed.
        const QByteArray nowDigest = now ? digest(*now) : QByteArray();
        if (nowDigest == p.after)
            restore.push_back(&p);
        else if (nowDigest != p.before) // already as it was: nothing to do
            changed << shown(path);
    }
    // One changed page stops the undo before any file is written.
    if (!changed.isEmpty()) {
        return Result<int>::failure(
            QStringLiteral("撤销净化没有进行：下面的页面在净化之后又被修改、删除或改名，"
                           "恢复会丢掉这些改动。一页也没有恢复。\n") +
            changed.join(u'\n'));
    }
    int restored = 0;
    for (const RecordPage* p : restore) {
        const QString path = bookFolder + u'/' + p->relative;
        QString reason;
        // A failed write stops at that page. Pages restored earlier now match `before`, so a
        // second undo skips them.
        if (!writeFileAtomically(path, p->original, &reason))
            return Result<int>::failure(saveFailedMessage(path, reason) +
                                        QStringLiteral("\n净化记录还在，可以再撤销一次。"));
        ++restored;
    }
    // The record goes only once every page is back.
    QFile::remove(cleanupRecordPath(bookFolder));
    return restored;
}

} // namespace lumora
