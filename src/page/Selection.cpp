/*
 * Turns mouse and arrow-key input on a PageModel into caret moves and cell selections, and moves
 * selected text to and from a Clipboard. Hit testing finds a character block by height through
 * nested groups, then a cell in that block by x. The mouse and key handlers set the page's current
 * block and caret, toggle cells one at a time, and return SelectionFeedback for the view. Copy and
 * cut rebuild the selection in document order and put its text on the clipboard before anything is
 * deleted. Paste reads the clipboard, trims it, and inserts the text at the caret.
 */
#include "page/Selection.h"

#include "page/Clipboard.h"
#include "page/Layout.h"
#include "page/PageHistory.h"

#include <algorithm>
#include <unordered_set>

namespace lumora {

namespace clipmsg {
QString copyNotText()
{
    return QStringLiteral("只提供纯文本请选择字符数据！");
}
QString cutNotText()
{
    return QStringLiteral("目前只提供纯文本（无格式）字符数据剪切，请选择字符数据！");
}
QString pasteOutside()
{
    return QStringLiteral("请在字符数据块中粘贴文本！");
}
QString cannotOpen()
{
    return QStringLiteral("不能打开剪贴板！");
}
QString cannotEmpty()
{
    return QStringLiteral("不能清空剪贴板！");
}
QString cannotSet()
{
    return QStringLiteral("不能复制到剪贴板！");
}
QString noText()
{
    return QStringLiteral("不能获取剪贴板数据！");
}
} // namespace clipmsg

namespace {

// The extent a point's y is tested against: the chunk's, 5 pixels lower.
bool holdsY(const Chunk* c, int y)
{
    // Example: a chunk with y 100 and bottom 120 holds y from 105 through 125.
    return y >= c->y + 5 && y <= c->bottom + 5;
}

bool holdsPoint(const Chunk* c, QPoint p)
{
    return p.x() >= c->x && p.x() <= c->right && p.y() >= c->y && p.y() <= c->bottom;
}

// Scans each column (firstChild, then next) down its rowNext chain. The first text chunk whose
// extent holds y wins. A group that holds y is searched recursively, and the scan goes on if that
// search finds nothing.
Chunk* hitIn(const Chunk* group, int y)
{
    for (Chunk* col = group->firstChild; col; col = col->next) {
        for (Chunk* c = col; c; c = c->rowNext) {
            if (!holdsY(c, y))
                continue;
            if (c->isText())
                return c;
            if (c->isGroup())
                if (Chunk* hit = hitIn(c, y))
                    return hit;
        }
    }
    return nullptr;
}

// Climbs parents until level 2 or less, or until the top is reached. Copy uses the result to place
// line breaks.
const Chunk* paragraphOf(const Chunk* chunk)
{
    while (chunk && chunk->parent && chunk->level > 2)
        chunk = chunk->parent;
    return chunk;
}

// Flips a cell's selection: a newly selected cell is appended, a cell no
// longer selected leaves the list (its last entry), so that copy never
// picks up a cell the reader unselected.
void toggle(PageModel& page, CharCell* cell)
{
    if (cell->selected)
        page.unselect(cell);
    else
        page.select(cell);
}

// The block after `block` in document order.
Chunk* nextBlock(PageModel& page, Chunk* block)
{
    // A sibling in the same paragraph comes first; otherwise the first block of the following
    // paragraph.
    if (block->next)
        return block->next;
    return PageModel::firstBlock(PageModel::nextInOrder(page.paragraphOf(block)));
}

bool onlyCharacters(const PageModel& page)
{
    // True for an empty selection, so callers test emptiness first. A cell without an owner counts
    // as not text.
    return std::all_of(page.selection().begin(), page.selection().end(),
                       [](const CharCell* c) { return c->owner && c->owner->isText(); });
}

void appendUnit(QString& out, const CharCell* c)
{
    out += QChar(c->unit);
    // A high surrogate keeps its low half in the same cell, so one cell may add two UTF-16 units.
    if (c->isHighSurrogate() && c->low)
        out += QChar(c->low);
}

Status putOnClipboard(Clipboard& clipboard, const QString& text)
{
    // Once the open succeeds, every path closes the clipboard, including the failure to empty it.
    if (!clipboard.open())
        return Status::failure(clipmsg::cannotOpen());
    if (!clipboard.empty()) {
        clipboard.close();
        return Status::failure(clipmsg::cannotEmpty());
    }
    const bool ok = clipboard.setText(text);
    clipboard.close();
    return ok ? Status() : Status::failure(clipmsg::cannotSet());
}

} // namespace

// ---- hit testing -----------------------------------------------------------------

Chunk* hitBlock(const PageModel& page, QPoint point)
{
    return page.body() ? hitIn(page.body(), point.y()) : nullptr;
}

CharCell* hitCell(const PageModel& page, const Chunk* block, int x)
{
    if (!block || !block->firstCell)
        return nullptr;
    // Cells lie where they are drawn; a point in a cell's last 5 pixels
    // (the last half of a narrow one) is taken as before the next cell.
    for (CharCell* c = block->firstCell; c->next; c = c->next) {
        // Example: a cell spanning 100 to 120 has shift 5 and claims x 95..115, so x 117 falls to
        // a next cell starting at 120. The loop stops before the last cell, which is reached only
        // through the fallback below.
        const double shift = std::min(5.0, (c->right - c->x) / 2);
        if (x >= c->x - shift && x <= c->right - shift)
            return c;
    }
    return x <= page.marginLeft() ? block->firstCell : block->lastCell;
}

// ---- keyboard selection ------------------------------------------------------------

bool selectParagraph(PageModel& page)
{
    if (!page.current())
        return false;
    Chunk* para = page.paragraphOf(page.current());
    page.selectChunk(para ? para : page.current());
    return true;
}

bool extendSelectionBackward(PageModel& page)
{
    if (!page.current() || !page.current()->isText() || !page.caret() || !page.caret()->prev)
        return false;
    // Backward moves first and toggles the cell it lands on; forward toggles the cell it leaves,
    // then moves. Either way the cell between the two caret places flips. With the caret on B,
    // backward selects A; forward then unselects A and returns to B.
    page.setCaret(page.caret()->prev);
    toggle(page, page.caret());
    return true;
}

bool extendSelectionForward(PageModel& page)
{
    if (!page.current() || !page.current()->isText() || !page.caret() || !page.caret()->next)
        return false;
    toggle(page, page.caret());
    page.setCaret(page.caret()->next);
    return true;
}

// ---- mouse selection ----------------------------------------------------------------

SelectionFeedback mousePress(PageModel& page, QPoint logical)
{
    SelectionFeedback fb;
    if (!page.body())
        return fb;
    Chunk* block = hitBlock(page, logical);
    if (block) {
        page.setCurrent(block);
        page.setCaret(hitCell(page, block, logical.x()));
    }
    // Asks for a repaint only if there was a selection to clear, unless a block was hit.
    fb.repaint = !page.selection().empty();
    page.clearSelection();
    if (block)
        fb.showCaret = fb.repaint = true;
    return fb;
}

SelectionFeedback mouseDrag(PageModel& page, QPoint logical)
{
    SelectionFeedback fb;
    Chunk* block = page.current();
    // Dragging acts only while the caret sits in the current text block.
    if (!page.body() || !block || !block->isText() || !page.caret() || page.caret()->owner != block)
        return fb;
    if (!holdsPoint(block, logical)) {
        // Outside the block the selection stays as it is and only the guide is drawn.
        fb.guide = QLineF(block->x, block->y, block->x, logical.y());
        return fb;
    }
    CharCell* old = page.caret();
    CharCell* now = hitCell(page, block, logical.x());
    if (!now)
        return fb;
    page.setCaret(now);
    fb.showCaret = now != old;
    // The same flip rule as the keyboard, so reversing a drag unselects what it selected.
    if (now == old->next) {
        toggle(page, old);
    } else if (now == old->prev) {
        toggle(page, now);
    } else if (now != old) {
        // Too fast to follow cell by cell: start again.
        page.clearSelection();
        // The caret has already moved, so the next step continues from the new cell.
        fb.repaint = true;
        return fb;
    }
    fb.underlines.reserve(page.selection().size());
    for (const CharCell* c : page.selection()) {
        const double left = drawnLeft(c);
        fb.underlines.emplace_back(left, c->bottom, left + drawnWidth(c), c->bottom);
    }
    return fb;
}

SelectionFeedback mouseRelease(PageModel& page, QPoint logical)
{
    SelectionFeedback fb;
    Chunk* r = hitBlock(page, logical);
    Chunk* c = page.current();
    if (!r || !c)
        return fb;
    // The released block has siblings: every block from the higher of the two blocks down to the
    // lower one, inclusive, joins the selection through nextBlock. Two blocks at the same y add
    // nothing.
    if (r->next || r->prev) {
        if (r->y != c->y) {
            Chunk* upper = r->y < c->y ? r : c;
            Chunk* lower = upper == r ? c : r;
            for (Chunk* b = upper; b; b = nextBlock(page, b)) {
                page.selectChunk(b);
                if (b == lower)
                    break;
            }
        }
    } else {
        // A lone block: whole paragraphs from the upper one to the lower one are selected, but
        // only when the two differ.
        Chunk* rp = page.paragraphOf(r);
        Chunk* cp = page.paragraphOf(c);
        if (rp && cp && rp != cp) {
            Chunk* upper = rp->y < cp->y ? rp : cp;
            Chunk* lower = upper == rp ? cp : rp;
            for (Chunk* p = upper; p; p = PageModel::nextInOrder(p)) {
                page.selectChunk(p);
                if (p == lower)
                    break;
            }
        }
    }
    fb.showCaret = fb.repaint = true;
    return fb;
}

SelectionFeedback mouseDoubleClick(PageModel& page, QPoint logical)
{
    SelectionFeedback fb;
    page.clearSelection();
    fb.repaint = true;
    if (!page.body() || !page.current())
        return fb;
    // Inside the body this selects the current block; left of the body it selects the current
    // paragraph. Elsewhere the selection stays empty.
    if (holdsPoint(page.body(), logical))
        page.selectChunk(page.current());
    else if (logical.x() < page.body()->x)
        page.selectChunk(page.paragraphOf(page.current()));
    return fb;
}

// ---- clipboard ----------------------------------------------------------------------

std::vector<const CharCell*> selectionInOrder(const PageModel& page)
{
    std::vector<const CharCell*> out;
    if (page.selection().empty() || !page.body())
        return out;
    // Document order, whatever order the cells were selected in: the lines
    // holding selected cells, walked from the top of the page.
    std::unordered_set<const Chunk*> lines;
    // Only cells still flagged selected and having an owner count. Their lines form a set, so each
    // line is walked once and each cell comes out once.
    for (const CharCell* c : page.selection())
        if (c->selected && c->owner)
            lines.insert(c->owner);
    out.reserve(page.selection().size());
    // Counts down the lines still to visit, so the walk stops after the last selected line.
    size_t left = lines.size();
    forEachBlock(page.body(), [&](Chunk* block) {
        if (!lines.count(block))
            return true;
        for (const CharCell* c = block->firstCell; c; c = c->next)
            if (c->selected)
                out.push_back(c);
        return --left > 0;
    });
    return out;
}

QString copyText(const PageModel& page)
{
    const auto cells = selectionInOrder(page);
    QString out;
    out.reserve(qsizetype(cells.size()) + 16);
    // Starting at the first cell's paragraph avoids a leading break. Example: a and b in one
    // paragraph and c in the next give "ab\r\nc".
    const Chunk* a = cells.empty() ? nullptr : paragraphOf(cells.front()->owner);
    for (const CharCell* c : cells) {
        const Chunk* b = paragraphOf(c->owner);
        if (b != a)
            out += QLatin1String("\r\n");
        a = b;
        // Line ends are the page's own marks, not text; a paragraph's line
        // feed is the "\r\n" above; U+0008 is never shown.
        if (isLineEnd(c) || c->unit == 0x0A || c->unit == 0x08)
            continue;
        appendUnit(out, c);
    }
    return out;
}

QString cutText(const PageModel& page)
{
    QString out;
    // Adds no breaks; only end-of-line cells are skipped.
    for (const CharCell* c : selectionInOrder(page))
        if (!c->isEndOfLine())
            appendUnit(out, c);
    return out;
}

Status copySelection(PageModel& page, Clipboard& clipboard)
{
    if (page.selection().empty())
        return Status::failure(QString());
    if (!onlyCharacters(page))
        return Status::failure(clipmsg::copyNotText());
    return putOnClipboard(clipboard, copyText(page));
}

Status cutSelection(PageModel& page, Clipboard& clipboard)
{
    if (page.selection().empty())
        return Status::failure(QString());
    if (!onlyCharacters(page))
        return Status::failure(clipmsg::cutNotText());
    // Deleting before the text is safely on the clipboard would lose it.
    if (Status put = putOnClipboard(clipboard, cutText(page)); !put)
        return put;
    // The edit scope opens after the clipboard has succeeded and covers deleteSelection.
    EditScope edit(page, EditKind::Cut, selectionParagraphs(page));
    page.deleteSelection();
    return {};
}

Status pasteClipboard(PageModel& page, Clipboard& clipboard)
{
    if (!page.current() || !page.current()->isText() || !page.caret())
        return Status::failure(clipmsg::pasteOutside());
    if (!clipboard.open())
        return Status::failure(clipmsg::cannotOpen());
    std::optional<QString> text = clipboard.text();
    clipboard.close();
    if (text) {
        // The text ends at its first NUL, as Unicode clipboard text does.
        const qsizetype nul = text->indexOf(QChar(0));
        if (nul >= 0)
            text->truncate(nul);
        // Our own copies carry U+000B after every line; inside the page it
        // is the end-of-line mark, so a pasted one would split lines.
        text->remove(QChar(EndOfLineMark));
    }
    // Text made only of end-of-line marks, or starting with NUL, counts as no text.
    if (!text || text->isEmpty())
        return Status::failure(clipmsg::noText());
    EditScope edit(page, EditKind::Paste, caretParagraph(page));
    page.insertText(*text);
    return {};
}

bool moveCaret(PageModel& page, int key)
{
    Chunk* line = page.current();
    CharCell* caret = page.caret();
    if (!line || !caret)
        return false;
    Chunk* target = nullptr;
    CharCell* cell = nullptr;
    // Left and Right step within the line or cross to the neighbouring line. Right does not step
    // past an end-of-line caret. Up and Down both land on the last cell.
    switch (key) {
    case Qt::Key_Left:
        if (caret->prev) {
            target = line;
            cell = caret->prev;
        } else if (Chunk* prev = PageModel::lastLeaf(PageModel::prevInOrder(line))) {
            target = prev;
            cell = PageModel::lastCell(prev);
        }
        break;
    case Qt::Key_Right:
        if (!caret->isEndOfLine() && caret->next) {
            target = line;
            cell = caret->next;
        } else if (Chunk* next = PageModel::firstBlock(PageModel::nextInOrder(line))) {
            target = next;
            cell = next->firstCell;
        }
        break;
    case Qt::Key_Up:
        target = PageModel::lastLeaf(PageModel::prevInOrder(line));
        cell = PageModel::lastCell(target);
        break;
    case Qt::Key_Down:
        target = PageModel::firstBlock(PageModel::nextInOrder(line));
        cell = PageModel::lastCell(target);
        break;
    default:
        return false;
    }
    // A missing or non-text target leaves the caret where it was, yet an arrow key still returns
    // true.
    if (target && cell && target->isText()) {
        page.setCurrent(target);
        page.setCaret(cell);
    }
    return true;
}

} // namespace lumora
