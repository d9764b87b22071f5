/*
 * Holds the open page as a tree of chunks (body, paragraphs, lines) whose text lines carry doubly
 * linked lists of character cells, all taken from two slab pools the model owns. Editing methods
 * relink cells and chunks, keep `current_` and `caret_` on live objects, and then either re-cut
 * and lay out the page at once or, while a batch is open, leave layout for later. The selection is
 * a vector of cell pointers that mirrors each cell's `selected` flag, and every removal path keeps
 * the two in step. The history keeps paragraphs in the same pools, so clearing or handing off the
 * page clears the history before the pools are emptied. An observer, when one is set, receives
 * repaint, input, scroll-extent, modified and error notices.
 */
#include "page/PageModel.h"

#include "page/Layout.h"
#include "page/PageHistory.h"
#include "page/SlabPool.h"
#include "page/TextPosition.h"

#include <algorithm>
#include <new>
#include <unordered_set>
#include <utility>

namespace lumora {

// Cells and chunks come from these pools through make() and go back through destroy(), or all at
// once through releaseAll(); bytes() and live() feed the counters below.
class CellPool : public SlabPool<CharCell, 2048> {};
class ChunkPool : public SlabPool<Chunk, 128> {};

// Kinds 1, 2 and 3 each have their own fixed text, and any other number gets the fallback text;
// this file itself only ever reports kind 1, when a needed chunk is missing.
QString internalErrorKindText(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("Chunk等于NULL");
    case 2:
        return QStringLiteral("new操作失败");
    case 3:
        return QStringLiteral("malloc操作失败");
    default:
        return QStringLiteral("未知");
    }
}

PageModel::PageModel()
    : cells_(std::make_unique<CellPool>()), chunks_(std::make_unique<ChunkPool>()),
      history_(std::make_unique<PageHistory>(*this))
{}

// clearPage releases chunk font names and empties the history while the pools still exist.
PageModel::~PageModel()
{
    clearPage();
}

// ---- notifications ---------------------------------------------------------

void PageModel::endBatch()
{
    // Only the call that takes the depth from 1 to 0 sends batchEnded; an extra call at depth 0
    // does nothing, so the depth never goes negative.
    if (batchDepth_ > 0 && --batchDepth_ == 0 && observer_)
        observer_->batchEnded();
}

void PageModel::requestRepaint()
{
    // While a batch is open the request is dropped, not queued.
    if (observer_ && !inBatch())
        observer_->repaintRequested();
}

void PageModel::enableInput(bool enabled)
{
    if (observer_)
        observer_->inputEnabled(enabled);
}

void PageModel::notifySurface()
{
    if (observer_)
        observer_->scrollExtentChanged(scrollExtent_);
}

void PageModel::reportInternalError(int kind)
{
    if (observer_)
        observer_->internalErrorReported(kind, internalErrorKindText(kind));
}

void PageModel::notifyModified(bool modified)
{
    if (observer_)
        observer_->modifiedChanged(modified);
}

bool PageModel::isModified() const
{
    return history_->isModified();
}

size_t PageModel::allocatedBytes() const
{
    return cells_->bytes() + chunks_->bytes();
}

size_t PageModel::cellCount() const
{
    return cells_->live();
}

size_t PageModel::chunkCount() const
{
    return chunks_->live();
}

// ---- navigation ------------------------------------------------------------

Chunk* PageModel::paragraphOf(Chunk* chunk) const
{
    // A paragraph is a direct child of `body_`. Null input, the body itself and a chunk whose top
    // ancestor is not under `body_` all give null.
    while (chunk && chunk->parent && chunk->parent != body_)
        chunk = chunk->parent;
    return chunk && chunk->parent == body_ ? chunk : nullptr;
}

// ---- building --------------------------------------------------------------

Chunk* PageModel::newChunk(ChunkKind kind, int level, int size, int y, int x, int width, int height,
                           const Links& links)
{
    // The right and bottom edges are derived: x 10 with width 50 gives right 60.
    Chunk* c = chunks_->make();
    c->kind = kind;
    c->level = int16_t(level);
    c->size = size;
    c->x = x;
    c->y = y;
    c->width = width;
    c->height = height;
    c->right = x + width;
    c->bottom = y + height;
    c->parent = links.parent;
    c->prev = links.prev;
    c->next = links.next;
    c->rowPrev = links.rowPrev;
    c->rowNext = links.rowNext;
    // The new chunk is spliced into the sibling and row lists by patching its neighbours' back
    // links, so the given neighbours must be adjacent.
    if (links.prev)
        links.prev->next = c;
    if (links.next)
        links.next->prev = c;
    if (links.rowPrev)
        links.rowPrev->rowNext = c;
    if (links.rowNext)
        links.rowNext->rowPrev = c;
    // The chunk becomes its parent's first child only when nothing precedes it in either list.
    if (!links.prev && !links.rowPrev && links.parent)
        links.parent->firstChild = c;
    // Between two code siblings a new chunk is code too, in their style.
    if (links.prev && links.next && links.prev->isCode() && links.next->isCode()) {
        c->code = links.prev->code;
        c->size = links.prev->size;
        c->inc = links.prev->inc;
        const auto& font = links.prev->fontName;
        // A face of its own, not the default font's word.
        if (font && !pageFontName(*font).isEmpty())
            c->fontName = *font;
    }
    return c;
}

Chunk* PageModel::newChunkLike(const Chunk& like, const Links& links)
{
    // newChunk links the new chunk in place; the whole-struct copy that follows would overwrite
    // those links.
    Chunk* c =
        newChunk(like.kind, like.level, like.size, like.y, like.x, like.width, like.height, links);
    // The links newChunk made are saved here, before `like` is copied over them.
    const Chunk linked = *c;
    *c = like;
    c->parent = linked.parent;
    c->prev = linked.prev;
    c->next = linked.next;
    c->rowPrev = linked.rowPrev;
    c->rowNext = linked.rowNext;
    // The copy owns no children and no cells, so it never shares lists with `like`.
    c->firstChild = nullptr;
    c->firstCell = c->lastCell = nullptr;
    return c;
}

// A new cell's own fields, for a place after `prev` in `block`.
static inline void setUpCell(CharCell* cell, uint16_t unit, uint16_t low, CharCell* prev,
                             Chunk* block)
{
    cell->unit = unit;
    cell->low = low;
    cell->owner = block;
    cell->size = block->size;
    // The cell starts where `prev` ends, or at the block's left edge when it is first; the caller
    // sets `next` and fixes the neighbours.
    cell->x = prev ? prev->right : block->x;
    cell->y = block->y;
    cell->prev = prev;
}

CharCell* PageModel::newCell(uint16_t unit, uint16_t low, CharCell* prev, CharCell* next,
                             Chunk* block)
{
    // `prev` and `next` must be adjacent cells of `block`, or null; a null end makes the new cell
    // the block's firstCell or lastCell.
    CharCell* cell = cells_->make();
    setUpCell(cell, unit, low, prev, block);
    cell->next = next;
    if (prev)
        prev->next = cell;
    else
        block->firstCell = cell;
    if (next)
        next->prev = cell;
    else
        block->lastCell = cell;
    return cell;
}

CharCell* PageModel::appendCell(Chunk* block, uint16_t unit, uint16_t low)
{
    return newCell(unit, low, block->lastCell, nullptr, block);
}

void PageModel::newEmptyPage()
{
    clearPage();
    pageVersion_ = 2;
    body_ = newChunk(ChunkGroup, 1, textSize_, marginTop_, marginLeft_, bodyWidth_, textSize_, {});
    Chunk* para =
        newChunk(ChunkGroup, 2, textSize_, marginTop_, marginLeft_, textSize_, textSize_, {body_});
    Chunk* line = newChunk(ChunkText, 3, textSize_, marginTop_, marginLeft_, 0, 0, {para});
    current_ = line;
    caret_ = appendCell(line, EndOfLineMark, 0);
    requestRepaint();
    enableInput(true);
}

Chunk* PageModel::newLine(Chunk* paragraph, Chunk* afterLine)
{
    // Kind 1: there is no paragraph to hold the line.
    if (!paragraph) {
        reportInternalError(1);
        return nullptr;
    }
    Links links{paragraph};
    // Without `afterLine` the new line goes in front of the old first child and, having no prev,
    // becomes the paragraph's first child.
    if (afterLine) {
        links.prev = afterLine;
        links.next = afterLine->next;
    } else {
        links.next = paragraph->firstChild;
    }
    // y is the bottom of the line it follows, or the paragraph's top.
    int y = afterLine ? afterLine->bottom : paragraph->y;
    Chunk* line =
        newChunk(ChunkText, paragraph->level + 1, paragraph->size, y, paragraph->x, 0, 0, links);
    line->code = paragraph->code;
    line->size = paragraph->size;
    // Typing continues on the new line: the caret is on its end mark.
    current_ = line;
    caret_ = appendCell(line, EndOfLineMark, 0);
    return line;
}

void PageModel::breakParagraph(bool layout, bool split)
{
    Chunk* para = paragraphOf(current_);
    if (!para) {
        reportInternalError(1);
        return;
    }
    // The new paragraph follows the caret's own and gets one empty line holding the caret; nothing
    // moves out of the old paragraph, so a caller that splits must take the tail first, as
    // insertText does.
    Chunk* fresh = newChunk(ChunkGroup, 2, textSize_, para->bottom, para->x, textSize_, textSize_,
                            {body_, para, para->next});
    if (split) {
        // The second half of a split paragraph keeps the paragraph's look.
        fresh->size = para->size;
        fresh->fontName = para->fontName;
    }
    newLine(fresh, nullptr);
    // `layout` false lets a caller add more before laying the page out once.
    if (layout && !inBatch()) {
        layoutPage(*this);
        requestRepaint();
    }
}

void PageModel::newParagraph()
{
    breakParagraph(true);
}

void PageModel::insertCell(uint16_t unit, uint16_t low)
{
    if (!current_ || !current_->isText() || !caret_) {
        reportInternalError(1);
        return;
    }
    // A line already wider than the page (strictly greater) gets a new line after it, and the cell
    // goes there, before that line's mark.
    if (width(*this, current_) > pageWidth_) {
        Chunk* para = current_->parent;
        if (!newLine(para, current_))
            return;
    }
    newCell(unit, low, caret_->prev, caret_, current_);
}

void PageModel::insertCells(const std::vector<CellText>& cells, bool cut)
{
    // With `cut`, full lines spill onto new ones; otherwise cells go straight onto the current
    // line before the caret.
    for (const CellText& d : cells) {
        if (cut)
            insertCell(d.unit, d.low);
        else
            newCell(d.unit, d.low, caret_->prev, caret_, current_);
        // Each inserted cell ends up as `caret_->prev`, which is how its style and selection are
        // applied.
        CharCell* c = caret_ ? caret_->prev : nullptr;
        if (!c)
            continue;
        c->frameStyle = d.frameStyle;
        c->tag = d.tag;
        if (d.selected) {
            c->selected = 1;
            selection_.push_back(c);
        }
    }
}

// Takes the characters from the caret to the end of its paragraph out of the
// page: the caret ends on the current line's end-of-line mark, the last line
// left in the paragraph.
std::vector<CellText> PageModel::takeTail()
{
    std::vector<CellText> tail;
    Chunk* line = current_;
    CharCell* mark = line->lastCell;
    // A current line that does not end with its mark gives nothing and leaves the page as it is.
    if (!mark || !mark->isEndOfLine())
        return tail;
    // First the cells from the caret up to, but not including, this line's mark; then every
    // non-line-end cell of the paragraph's later lines.
    for (CharCell* c = caret_; c && c != mark; c = c->next)
        tail.push_back(CellText::of(c));
    for (Chunk* l = line->next; l; l = l->next) {
        if (!l->isText())
            continue;
        for (CharCell* c = l->firstCell; c; c = c->next)
            if (!isLineEnd(c))
                tail.push_back(CellText::of(c));
    }
    // Nothing follows the caret: the page stays as it was.
    if (tail.empty())
        return tail;
    CharCell* c = caret_;
    // The caret moves onto the mark before its old cell is freed, so removeCell does not null it.
    caret_ = mark;
    while (c && c != mark) {
        CharCell* next = c->next;
        removeCell(c);
        c = next;
    }
    // The later lines go whole, which leaves this line last in its paragraph.
    while (line->next)
        removeChunk(line->next);
    return tail;
}

void PageModel::insertText(QStringView text)
{
    if (!current_ || !current_->isText() || !caret_)
        return;
    // What follows the caret steps aside and comes back after the text, so
    // the text lands exactly at the caret and the rest of the paragraph is
    // cut into lines anew behind it.
    Chunk* firstParagraph = paragraphOf(current_);
    // firstLine is taken before takeTail, which removes only later lines, so it stays valid.
    Chunk* firstLine = current_->prev ? current_->prev : current_;
    const std::vector<CellText> tail = takeTail();
    const char16_t* units = text.utf16();
    const qsizetype n = text.size();
    // One long line for now: the paragraph is cut into lines below. Cells
    // go in before the caret as newCell puts them, linked as they come.
    Chunk* block = current_;
    CharCell* prev = caret_->prev;
    for (qsizetype i = 0; i < n; ++i) {
        uint16_t u = units[i];
        // CR is skipped, so CR LF gives one paragraph break.
        if (u == 0x0D)
            continue;
        if (u == 0x0A) {
            // Cells built in this loop link forward to the caret, but the caret's back link is
            // only set at such points, so it must be made right before breakParagraph reads it.
            caret_->prev = prev;
            // The paragraph is laid out once at the end, not per line feed.
            breakParagraph(false, true);
            if (!current_)
                return;
            block = current_;
            prev = caret_->prev;
        }
        uint16_t low = 0;
        // A high surrogate takes the next unit as its low half; a high surrogate at the very end
        // is stored with low 0.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            low = units[i + 1];
            ++i;
        }
        // These are the links newCell would make, but the caret's back link is left for the end,
        // and the caret stays after the new cells, so the block's lastCell does not change.
        CharCell* cell = cells_->make();
        setUpCell(cell, u, low, prev, block);
        cell->next = caret_;
        if (prev)
            prev->next = cell;
        else
            block->firstCell = cell;
        prev = cell;
    }
    caret_->prev = prev;
    if (!tail.empty()) {
        Chunk* line = current_;
        // `before` is the last inserted character; once the tail is back, the cell after it is the
        // first cell of the tail.
        CharCell* before = caret_ ? caret_->prev : nullptr;
        insertCells(tail, false);
        // The caret goes back to the first character that followed it.
        CharCell* resume = before ? before->next : line->firstCell;
        // When that cell is a line end, the caret goes to the start of the next line instead.
        if (resume && isLineEnd(resume) && resume->owner && resume->owner->next)
            resume = resume->owner->next->firstCell;
        if (resume) {
            current_ = resume->owner;
            caret_ = resume;
        }
    }
    // Now into lines by the line-breaking rules, from the line before the
    // caret's (it may take a closing mark that begins the text).
    Chunk* lastParagraph = paragraphOf(current_);
    // Every paragraph from the first one to the caret's is cut again; only the first is cut from
    // `firstLine`, and the others are cut whole.
    for (Chunk* p = firstParagraph; p; p = p->following()) {
        cutLines(*this, p, p == firstParagraph ? firstLine : nullptr);
        if (p == lastParagraph)
            break;
    }
    if (!inBatch()) {
        layoutPage(*this);
        requestRepaint();
    }
}

// Lays out the paragraph holding `chunk` and moves everything after it.
static void layoutAround(PageModel& page, Chunk* chunk)
{
    // In a batch, or with no body, nothing is laid out.
    if (page.inBatch() || !page.body())
        return;
    Chunk* para = page.paragraphOf(chunk);
    // Only the paragraph holding the chunk is measured (the whole body when there is none); then
    // the whole body is placed, which moves what follows.
    if (para)
        measure(page, para, true);
    else
        measure(page, page.body(), false);
    place(page, page.body());
}

void PageModel::typeCharacter(uint16_t unit, uint16_t low)
{
    // Backspace (8) and line feed (10) do nothing here; carriage return (13) is Enter.
    if (unit == 8 || unit == 10)
        return;
    if (!current_ || !current_->isText() || !caret_)
        return;
    if (unit == 13) {
        // Outside code, Enter starts a new paragraph and indents it with four spaces.
        if (!current_->isCode()) {
            breakParagraph(false);
            for (int i = 0; i < 4; ++i)
                insertCell(' ');
        } else if (current_->next) {
            // Auto-indent: as many spaces as the line above has leading blanks.
            Chunk* above = current_;
            // Every leading cell with a unit of 32 or less counts, tabs included: a line starting
            // with two spaces and then "x" gives 2.
            int lead = 0;
            for (CharCell* c = above->firstCell; c && c->unit <= 32 && !c->isEndOfLine();
                 c = c->next)
                ++lead;
            // The new line goes after the current one in the same paragraph, and the caret moves
            // to it.
            newLine(above->parent, above);
            for (int i = 0; i < lead; ++i)
                insertCell(' ');
        } else {
            breakParagraph(false);
        }
        if (!inBatch() && body_) {
            layoutPage(*this);
        }
        requestRepaint();
        return;
    }

    Chunk* para = paragraphOf(current_);
    const bool code = current_->isCode() || (para && para->isCode());
    if (code) {
        // Code is never cut: a full code line goes on in the line below.
        const int limit = marginLeft_ + pageWidth_;
        // Only when the caret is on the line's last cell and the line reaches the limit; an
        // existing line below takes the character at its start.
        if (current_->right >= limit && caret_ == current_->lastCell) {
            if (current_->next && current_->next->isText() && current_->next->firstCell) {
                current_ = current_->next;
                caret_ = current_->firstCell;
            } else if (!newLine(current_->parent, current_)) {
                return;
            }
        }
    }
    newCell(unit, low, caret_->prev, caret_, current_);
    // The paragraph is cut anew at once, so that no line runs past the page
    // and none starts with a closing mark, just as a whole new layout cuts it.
    if (!code && para && !inBatch())
        reflow(*this, para);
    else if (!code && para)
        cutLines(*this, para, current_->prev ? current_->prev : current_);
    else
        layoutAround(*this, current_);
    requestRepaint();
}

// ---- deleting --------------------------------------------------------------

static bool contains(const Chunk* ancestor, const Chunk* chunk)
{
    // A chunk counts as containing itself.
    for (; chunk; chunk = chunk->parent)
        if (chunk == ancestor)
            return true;
    return false;
}

void PageModel::caretToStart()
{
    current_ = firstBlock(body_);
    // A first block that is not text leaves no current line and no caret.
    if (current_ && !current_->isText())
        current_ = nullptr;
    caret_ = current_ ? current_->firstCell : nullptr;
}

void PageModel::select(CharCell* cell)
{
    // There is no duplicate check; deleteSelection and clearSelection cope with repeated entries.
    cell->selected = 1;
    selection_.push_back(cell);
}

void PageModel::unselect(CharCell* cell)
{
    cell->selected = 0;
    // The search runs from the back, so the most recent entry goes; `std::next(it).base()` turns
    // the reverse iterator into a forward one at that same element.
    const auto it = std::find(selection_.rbegin(), selection_.rend(), cell);
    if (it != selection_.rend())
        selection_.erase(std::next(it).base());
}

void PageModel::dropFromSelection(CharCell* cell)
{
    // Unlike unselect, this removes every entry of the cell.
    selection_.erase(std::remove(selection_.begin(), selection_.end(), cell), selection_.end());
}

void PageModel::removeCell(CharCell* cell)
{
    if (!cell)
        return;
    // The cell's neighbours and its block's first and last cells are patched around it.
    Chunk* block = cell->owner;
    if (cell->prev)
        cell->prev->next = cell->next;
    else if (block)
        block->firstCell = cell->next;
    if (cell->next)
        cell->next->prev = cell->prev;
    else if (block)
        block->lastCell = cell->prev;
    if (cell->selected)
        dropFromSelection(cell);
    // A caret on the removed cell becomes null; the caller must place it again.
    if (caret_ == cell)
        caret_ = nullptr;
    cells_->destroy(cell);
}

void PageModel::freeSubtree(Chunk* chunk, std::vector<CharCell*>& unselected)
{
    // Groups are freed child by child and text chunks cell by cell; selected cells are collected
    // so the caller can clear them from the selection in one pass.
    if (chunk->isGroup()) {
        Chunk* c = chunk->firstChild;
        while (c) {
            // The following chunk is read before this one is freed.
            Chunk* n = c->following();
            freeSubtree(c, unselected);
            c = n;
        }
    } else {
        CharCell* cell = chunk->firstCell;
        while (cell) {
            CharCell* n = cell->next;
            if (cell->selected)
                unselected.push_back(cell);
            if (caret_ == cell)
                caret_ = nullptr;
            cells_->destroy(cell);
            cell = n;
        }
    }
    // The freed chunk's own sibling links are not touched, so a chunk still in the tree must be
    // detached first.
    if (current_ == chunk)
        current_ = nullptr;
    chunks_->destroy(chunk);
}

void PageModel::detachChunk(Chunk* chunk)
{
    if (!chunk)
        return;
    if (chunk->prev)
        chunk->prev->next = chunk->next;
    if (chunk->next)
        chunk->next->prev = chunk->prev;
    if (chunk->rowPrev)
        chunk->rowPrev->rowNext = chunk->rowNext;
    if (chunk->rowNext)
        chunk->rowNext->rowPrev = chunk->rowPrev;
    // A first child's place goes to its row successor when it has one, otherwise to its next
    // sibling.
    if (chunk->parent && chunk->parent->firstChild == chunk)
        chunk->parent->firstChild = chunk->rowNext ? chunk->rowNext : chunk->next;
    if (chunk == body_)
        body_ = nullptr;
    // With no links left, the chunk is ready for attachChunk or freeDetached.
    chunk->prev = chunk->next = chunk->rowPrev = chunk->rowNext = chunk->parent = nullptr;
}

void PageModel::attachChunk(Chunk* chunk, Chunk* parent, Chunk* prev, Chunk* next)
{
    chunk->parent = parent;
    chunk->prev = prev;
    chunk->next = next;
    // The chunk joins only the sibling list, never a row.
    chunk->rowPrev = chunk->rowNext = nullptr;
    // With no prev it becomes its parent's first child, so the old first child must be passed as
    // `next`.
    if (prev)
        prev->next = chunk;
    else if (parent)
        parent->firstChild = chunk;
    if (next)
        next->prev = chunk;
}

void PageModel::freeDetached(Chunk* chunk)
{
    if (!chunk)
        return;
    // Meant for a chunk already taken out of the tree by detachChunk.
    std::vector<CharCell*> unselected;
    freeSubtree(chunk, unselected);
}

void PageModel::removeChunk(Chunk* chunk)
{
    if (!chunk)
        return;
    detachChunk(chunk);
    std::vector<CharCell*> unselected;
    freeSubtree(chunk, unselected);
    // One pass over the selection, however many of its cells went.
    if (!unselected.empty()) {
        // A hash set turns the removal into one pass over the selection instead of one pass per
        // freed cell.
        const std::unordered_set<CharCell*> gone(unselected.begin(), unselected.end());
        std::erase_if(selection_, [&gone](CharCell* c) { return gone.count(c) != 0; });
    }
}

// Font names are the only owned data below the body; cells are plain data.
void PageModel::releaseFontNames(Chunk* chunk)
{
    // This runs before the pools are released, while the chunks can still be read.
    for (; chunk; chunk = chunk->following()) {
        chunk->fontName.reset();
        if (chunk->isGroup())
            releaseFontNames(chunk->firstChild);
    }
}

void PageModel::clearPage()
{
    // Selection flags are reset while the cells still exist.
    clearSelection();
    releaseFontNames(body_);
    // Paragraphs kept for redo live in the same pools.
    history_->clear();
    body_ = nullptr;
    current_ = nullptr;
    caret_ = nullptr;
    damaged_ = false;
    // Emptying the pools frees every cell and chunk at once, so every pointer into them was nulled
    // above.
    cells_->releaseAll();
    chunks_->releaseAll();
}

void PageModel::handContentTo(PageModel& other)
{
    // The other page is emptied first, and its emptied pools come back to this model through the
    // swap.
    other.clearPage();
    // Clearing here means the cells handed over carry no selected flags.
    clearSelection();
    // Paragraphs kept for redo live in the pools that go.
    history_->clear();
    std::swap(cells_, other.cells_);
    std::swap(chunks_, other.chunks_);
    other.body_ = std::exchange(body_, nullptr);
    current_ = nullptr;
    caret_ = nullptr;
    damaged_ = false;
    // The caret is not handed over; the other page keeps the null current line and caret that
    // clearPage left it.
    other.pageVersion_ = pageVersion_;
    other.columnDis_ = columnDis_;
    other.textSize_ = textSize_;
}

void PageModel::pullUp()
{
    Chunk* line = current_;
    if (!line || !line->isText())
        return;
    CharCell* mark = line->lastCell;
    // Walking down, the first cell of each following line moves up before the mark of the line
    // above. Lines "ab|", "cd|", "e|" give "abc|", "de|", "|".
    while (line->next && line->next->isText() && line->next->firstCell && mark) {
        Chunk* below = line->next;
        CharCell* first = below->firstCell;
        // Never pull up an end-of-line mark: the line below would lose its
        // end and this line would get a stray one.
        if (first == below->lastCell && first->isEndOfLine())
            break;
        // The cell is moved as a new cell, and the original is freed.
        newCell(first->unit, first->low, mark->prev, mark, line);
        removeCell(first);
        line = below;
        mark = line->lastCell;
    }
    if (!inBatch())
        layoutAround(*this, current_);
}

void PageModel::deleteBeforeCaret()
{
    if (!current_ || !current_->isText())
        return;
    // A line with no cells at all, not even a mark, is removed whole, and the caret goes to the
    // end of the previous leaf.
    if (!current_->firstCell) {
        Chunk* gone = current_;
        Chunk* prev = prevInOrder(gone);
        removeChunk(gone);
        current_ = lastLeaf(prev);
        caret_ = lastCell(current_);
        layoutAround(*this, current_);
        requestRepaint();
        return;
    }
    if (!caret_)
        return;
    if (caret_->prev) {
        removeCell(caret_->prev);
        // Removing a character leaves room, so the lines below are pulled up.
        if (current_->next && current_->next->isText()) {
            const bool atEnd = caret_ == current_->lastCell;
            CharCell* before = caret_->prev;
            pullUp();
            // When the caret was on the mark and a character was pulled in before it, the caret
            // moves onto that character: "ab|" with the caret on the mark loses b, pulls up c to
            // make "ac|", and the caret sits on c.
            if (atEnd && caret_->prev != before && caret_->prev)
                caret_ = caret_->prev;
        }
        // Pulling characters up may have brought a closing mark to a line's
        // start.
        repairLines(*this, paragraphOf(current_));
    } else if (Chunk* prev = prevInOrder(current_)) {
        // At the start of a line, the caret joins the previous leaf's last cell.
        Chunk* left = current_;
        Chunk* target = lastLeaf(prev);
        if (!target || !target->isText() || !target->lastCell)
            return;
        current_ = target;
        caret_ = target->lastCell;
        // Only an empty line is removed, together with empty ancestors that do not hold `target`,
        // below the body.
        if (isEmptyChunk(left)) {
            // Remove the left line and the ancestors it leaves empty, but
            // never one that holds the line the caret moved to.
            Chunk* gone = left;
            while (gone->parent && gone->parent != body_ && isEmptyChunk(gone->parent) &&
                   !contains(gone->parent, target))
                gone = gone->parent;
            removeChunk(gone);
        }
    }
    if (!inBatch() && body_) {
        layoutPage(*this);
    }
    requestRepaint();
}

void PageModel::deleteAtCaret()
{
    // A caret with no next cell, such as a line's final mark, deletes nothing.
    if (!current_ || !caret_ || !caret_->next)
        return;
    CharCell* next = caret_->next;
    removeCell(caret_);
    // The next cell is in the same line, so `current_` stays valid.
    caret_ = next;
    repairLines(*this, paragraphOf(current_));
    layoutAround(*this, current_);
    requestRepaint();
}

void PageModel::deleteSelection()
{
    if (selection_.empty())
        return;
    auto removable = [](const CharCell* c) {
        // End-of-line marks and cells with negative x are never deleted, even when selected.
        return c->selected && !c->isEndOfLine() && c->x >= 0;
    };
    // The caret first: it must land on a cell that survives.
    if (caret_ && removable(caret_)) {
        // The caret tries the cell after the first selected entry, then the line's first cell,
        // then moves forward past removable cells; with no survivor it ends null.
        CharCell* after = selection_.front()->next;
        if (after && !after->selected)
            caret_ = after;
        else
            caret_ = current_ ? current_->firstCell : nullptr;
        while (caret_ && removable(caret_))
            caret_ = caret_->next;
        if (caret_)
            current_ = caret_->owner;
    }
    std::vector<CharCell*> doomed;
    std::vector<CharCell*> kept;
    for (CharCell* c : selection_) {
        if (!c->selected)
            continue;
        if (!removable(c)) {
            kept.push_back(c);
            continue;
        }
        c->selected = 0; // later entries of the same cell are dropped
        doomed.push_back(c);
    }
    // Selected cells that cannot be removed stay selected.
    selection_ = std::move(kept);
    std::vector<Chunk*> touched;
    for (CharCell* c : doomed) {
        Chunk* para = c->owner ? paragraphOf(c->owner) : nullptr;
        // Consecutive repeats are skipped here; sort and unique below remove the rest, so each
        // paragraph is repaired once.
        if (para && (touched.empty() || touched.back() != para))
            touched.push_back(para);
        removeCell(c);
    }
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (Chunk* para : touched)
        repairLines(*this, para);
    if (!inBatch() && body_) {
        layoutPage(*this);
    }
    requestRepaint();
}

// ---- selection -------------------------------------------------------------

void PageModel::clearSelection()
{
    // Flags are reset before the vector is emptied, duplicates included.
    for (auto it = selection_.rbegin(); it != selection_.rend(); ++it)
        (*it)->selected = 0;
    selection_.clear();
}

void PageModel::selectChunk(Chunk* chunk)
{
    if (!chunk)
        return;
    // Every cell of a text chunk is selected, its end-of-line mark included.
    if (chunk->isText()) {
        for (CharCell* c = chunk->firstCell; c; c = c->next) {
            c->selected = 1;
            selection_.push_back(c);
        }
        return;
    }
    if (!chunk->isGroup())
        return;
    // A group's columns run along `next` and each column's rows along `rowNext`.
    for (Chunk* col = chunk->firstChild; col; col = col->next)
        for (Chunk* c = col; c; c = c->rowNext)
            selectChunk(c);
}

void PageModel::setTextStyle(const TextStyle& style)
{
    // The style is only stored; nothing is laid out again here.
    textSize_ = style.textSize;
    rowSpacing_ = style.rowSpacing;
    paraSpacing_ = style.paraSpacing;
    // The view's font name is stored as pageFontName gives it.
    viewFontName_ = pageFontName(style.fontName);
}

void PageModel::setTextSize(int size)
{
    // Each setter reads the whole current style, changes one field and stores it back through
    // setTextStyle.
    TextStyle style = textStyle();
    style.textSize = size;
    setTextStyle(style);
}

void PageModel::setRowSpacing(int spacing)
{
    TextStyle style = textStyle();
    style.rowSpacing = spacing;
    setTextStyle(style);
}

void PageModel::setParaSpacing(int spacing)
{
    TextStyle style = textStyle();
    style.paraSpacing = spacing;
    setTextStyle(style);
}

void PageModel::setViewFontName(const QString& name)
{
    TextStyle style = textStyle();
    style.fontName = name;
    setTextStyle(style);
}

} // namespace lumora
