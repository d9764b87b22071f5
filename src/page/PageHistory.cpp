/*
 * Keeps the page's undo history as steps, each replacing a run of whole paragraphs starting at
 * paragraph `first`. An edit is bracketed by `begin` and `end`, usually through `EditScope`:
 * `begin` copies the paragraphs the edit may touch into a `Snapshot`, and `end` uses the change in
 * paragraph count to work out how many paragraphs the edit left. Undo and redo detach the
 * paragraphs now in the page, keep them in the step, and put back the other side, either the held
 * chunks themselves or a rebuild from the snapshot. `clean_` marks the step index of the saved
 * state, and `modified_` follows whether `index_` equals it.
 */
#include "page/PageHistory.h"

#include "page/Layout.h"
#include "page/PageModel.h"

#include <algorithm>
#include <unordered_set>

namespace lumora {

// ---- ranges -------------------------------------------------------------------

namespace {

// Clamps `first` into [0, total] and `end` into [first, total]; with 5 paragraphs, {-2, 9} becomes
// {0, 5}.
ParagraphRange clampRange(const PageModel& page, ParagraphRange r)
{
    const int total = paragraphCount(page);
    r.first = std::clamp(r.first, 0, total);
    r.end = std::clamp(r.end, r.first, total);
    return r;
}

int caretParagraphIndex(const PageModel& page)
{
    // Uses the block that owns the caret cell, or the current block when there is no caret or it
    // has no owner.
    const Chunk* block = page.caret() && page.caret()->owner ? page.caret()->owner : page.current();
    return paragraphIndex(page, page.paragraphOf(const_cast<Chunk*>(block)));
}

} // namespace

ParagraphRange caretParagraph(const PageModel& page)
{
    const int p = caretParagraphIndex(page);
    // A negative index gives the empty range; otherwise the range covers that one paragraph.
    return p < 0 ? ParagraphRange{} : ParagraphRange{p, p + 1};
}

ParagraphRange caretParagraphAndPrevious(const PageModel& page)
{
    const int p = caretParagraphIndex(page);
    // Also takes the paragraph before the caret's: caret in 3 gives {2, 4}, and caret in 0 gives
    // {0, 1}.
    return p < 0 ? ParagraphRange{} : ParagraphRange{std::max(0, p - 1), p + 1};
}

// The result always covers the caret's paragraph as well as the wanted ones. With the caret in 4
// and wanted paragraphs 1 and 2, the result is {1, 5}.
ParagraphRange rangeOf(const PageModel& page, const std::vector<Chunk*>& paragraphs)
{
    std::unordered_set<const Chunk*> wanted(paragraphs.begin(), paragraphs.end());
    const int caret = caretParagraphIndex(page);
    int lo = caret, hi = caret;
    int i = 0;
    for (const Chunk* p = page.body() ? page.body()->firstChild : nullptr; p;
         p = p->following(), ++i) {
        if (!wanted.count(p))
            continue;
        // When the caret has no paragraph, the first wanted index found starts `lo`.
        lo = lo < 0 ? i : std::min(lo, i);
        hi = std::max(hi, i);
    }
    // Empty only when the caret has no paragraph and none of the wanted ones is in the body.
    return lo < 0 ? ParagraphRange{} : ParagraphRange{lo, hi + 1};
}

ParagraphRange selectionParagraphs(const PageModel& page)
{
    std::vector<Chunk*> paragraphs;
    const Chunk* last = nullptr;
    for (const CharCell* c : page.selection()) {
        // Skips cells without an owner and consecutive cells of the same block, so each block is
        // looked up once per run.
        if (!c->owner || c->owner == last)
            continue;
        last = c->owner;
        if (Chunk* p = page.paragraphOf(c->owner))
            paragraphs.push_back(p);
    }
    return rangeOf(page, paragraphs);
}

// ---- snapshots ----------------------------------------------------------------

// Paragraphs copied out of the tree: chunks in pre-order with their
// attributes, and the characters of the blocks in order.
struct PageHistory::Snapshot {
    struct Cell {
        uint16_t unit;
        uint16_t low;
        int16_t frameStyle;
        int16_t tag;
        int32_t size;
        uint16_t raise;
    };
    struct Node {
        Chunk attributes; // links cleared
        bool row = false; // chained to the sibling before it as a row
        int children = 0;
        int cells = 0;
    };
    std::vector<Node> nodes;
    std::vector<Cell> cells;
    int paragraphs = 0;

    void clear()
    {
        nodes = {};
        cells = {};
        paragraphs = 0;
    }

    // Stops early at the end of the body, so `paragraphs` counts only the paragraphs actually
    // saved.
    void take(const PageModel& page, int first, int count)
    {
        clear();
        Chunk* p = paragraphAt(page, first);
        for (int i = 0; i < count && p; ++i, p = p->following()) {
            save(p, false);
            ++paragraphs;
        }
    }

    // Records nodes in pre-order. A text chunk's cells go to `cells` and its children are not
    // visited; any other chunk records its children after it.
    void save(const Chunk* chunk, bool row)
    {
        // Kept as an index, not a reference: the recursive saves below grow `nodes` and can move
        // its storage.
        const size_t at = nodes.size();
        nodes.push_back(Node{withoutLinks(*chunk), row, 0, 0});
        if (chunk->isText()) {
            int n = 0;
            for (const CharCell* c = chunk->firstCell; c; c = c->next, ++n)
                cells.push_back({c->unit, c->low, c->frameStyle, c->tag, c->size, c->raise});
            nodes[at].cells = n;
            return;
        }
        int n = 0;
        const Chunk* previous = nullptr;
        for (const Chunk* c = chunk->firstChild; c; c = c->following(), ++n) {
            // A child reached through `rowNext` is chained as a row.
            save(c, previous && !previous->next && previous->rowNext == c);
            previous = c;
        }
        // Set after the loop because the child count is known only once the children are walked.
        nodes[at].children = n;
    }

    // Same structure, attributes that drawing and saving use, and characters.
    bool operator==(const Snapshot& o) const
    {
        // Compares shape first (node, cell and paragraph counts), then only the chunk and cell
        // fields listed below.
        if (paragraphs != o.paragraphs || nodes.size() != o.nodes.size() ||
            cells.size() != o.cells.size())
            return false;
        for (size_t i = 0; i < nodes.size(); ++i) {
            const Node& a = nodes[i];
            const Node& b = o.nodes[i];
            const Chunk& x = a.attributes;
            const Chunk& y = b.attributes;
            if (a.row != b.row || a.children != b.children || a.cells != b.cells ||
                x.kind != y.kind || x.size != y.size || x.fontName != y.fontName ||
                x.indent != y.indent || x.code != y.code || x.inc != y.inc ||
                x.manner != y.manner || x.line != y.line)
                return false;
        }
        for (size_t i = 0; i < cells.size(); ++i) {
            const Cell& a = cells[i];
            const Cell& b = o.cells[i];
            if (a.unit != b.unit || a.low != b.low || a.frameStyle != b.frameStyle ||
                a.tag != b.tag || a.size != b.size)
                return false;
        }
        return true;
    }

    static Chunk withoutLinks(const Chunk& chunk)
    {
        // Clears every tree link and cell pointer, so a snapshot never points into the page.
        Chunk copy = chunk;
        copy.next = copy.prev = copy.rowPrev = copy.rowNext = copy.parent = copy.firstChild =
            nullptr;
        copy.firstCell = copy.lastCell = nullptr;
        return copy;
    }

    // Builds the paragraphs into the body between `before` and `after`;
    // returns them in order.
    std::vector<Chunk*> restore(PageModel& page, Chunk* before, Chunk* after) const
    {
        // `node` and `cell` advance through the vectors in the same pre-order `save` wrote them,
        // so each paragraph consumes exactly its own nodes and cells.
        std::vector<Chunk*> built;
        size_t node = 0, cell = 0;
        Chunk* previous = before;
        for (int i = 0; i < paragraphs; ++i) {
            // Each rebuilt paragraph follows the one before it and has `after` as its next
            // sibling.
            previous = build(page, page.body(), previous, false, after, node, cell);
            built.push_back(previous);
        }
        return built;
    }

private:
    Chunk* build(PageModel& page, Chunk* parent, Chunk* sibling, bool row, Chunk* next,
                 size_t& node, size_t& cell) const
    {
        // Links the new chunk to its sibling through `rowPrev` when the saved node was chained as
        // a row, otherwise through `prev`.
        const Node& n = nodes[node++];
        PageModel::Links links{parent};
        (row ? links.rowPrev : links.prev) = sibling;
        links.next = next;
        Chunk* c = page.newChunkLike(n.attributes, links);
        if (c->isText()) {
            for (int k = 0; k < n.cells; ++k) {
                const Cell& s = cells[cell++];
                // Creates the cell from its unit and low value, then restores the other stored
                // fields.
                CharCell* made = page.appendCell(c, s.unit, s.low);
                made->frameStyle = s.frameStyle;
                made->tag = s.tag;
                made->size = s.size;
                made->raise = s.raise;
            }
            return c;
        }
        Chunk* last = nullptr;
        for (int k = 0; k < n.children; ++k) {
            const bool childRow = nodes[node].row;
            // The row flag is read from the child's node before `build` consumes it.
            last = build(page, c, last, childRow, nullptr, node, cell);
        }
        return c;
    }
};

namespace {

int cellsIn(const Chunk* chunk)
{
    int n = 0;
    // Counts the cells of every block under the chunk.
    forEachBlock(const_cast<Chunk*>(chunk), [&n](Chunk* block) {
        for (const CharCell* c = block->firstCell; c; c = c->next)
            ++n;
        return true;
    });
    return n;
}

} // namespace

// ---- steps ----------------------------------------------------------------------

// One side of a step, while it is not in the page: a copy taken before the
// edit changed the paragraphs in place, or the paragraphs themselves, taken
// out of the page by an undo or redo (no copying, however large they are).
struct PageHistory::Held {
    Snapshot copy;
    std::vector<Chunk*> detached;
    int textSize = 0; // the page's when the paragraphs were cut into lines
    int pageWidth = 0;

    // When `poolsGoing` is set, only font names are released, because the chunks' pools are about
    // to be emptied as a whole; otherwise each chunk is handed back to the page.
    void release(PageModel& page, bool poolsGoing)
    {
        for (Chunk* c : detached) {
            if (poolsGoing)
                PageModel::releaseFontNames(c);
            else
                page.freeDetached(c);
        }
        detached.clear();
        copy.clear();
    }
};

struct PageHistory::Step {
    EditKind kind = EditKind::Typing;
    int first = 0;
    // `afterCount` is `beforeCount` plus the change in paragraph count across the edit.
    int beforeCount = 0; // paragraphs the edit replaced
    int afterCount = 0;  // paragraphs it left
    Held before;         // kept while the step can be undone
    Held after;          // kept while it can be redone
    TextPos caretBefore;
    TextPos caretAfter;
};

PageHistory::PageHistory(PageModel& page) : page_(page)
{}

PageHistory::~PageHistory()
{
    // The page clears its history before it frees its pools; nothing is held
    // here any more by then.
    for (auto& step : steps_)
        discard(*step, true);
}

void PageHistory::discard(Step& step, bool poolsGoing)
{
    // Both sides are released, since either may hold chunks or a copy depending on whether the
    // step was last undone or redone.
    step.before.release(page_, poolsGoing);
    step.after.release(page_, poolsGoing);
}

static bool mergeable(EditKind kind)
{
    return kind == EditKind::Typing || kind == EditKind::Backspace || kind == EditKind::Delete;
}

void PageHistory::begin(EditKind kind, ParagraphRange range)
{
    // Only the outermost `begin` records anything; nested edits join it.
    if (depth_++ > 0)
        return;
    merging_ = false;
    pending_.reset();
    if (!page_.body())
        return;
    range = clampRange(page_, range);
    const TextPos caret = positionOf(page_, page_.caret());
    totalBefore_ = paragraphCount(page_);
    // Typing, Backspace and Delete join the top step when nothing broke the group, there are no
    // redo steps, and the new range and caret start where that step left off. For example, typing
    // "a" then "b" in paragraph 3 gives one step with first 3 and afterCount 1.
    if (mergeable(kind) && !groupBroken_ && index_ > 0 && index_ == steps_.size()) {
        const Step& top = *steps_.back();
        if (top.kind == kind && top.first == range.first &&
            top.afterCount == range.end - range.first && top.caretAfter == caret) {
            merging_ = true;
            return;
        }
    }
    pending_ = std::make_unique<Step>();
    pending_->kind = kind;
    pending_->first = range.first;
    pending_->beforeCount = range.end - range.first;
    pending_->caretBefore = caret;
    // Copies the affected paragraphs before the edit, with the text size and width they were laid
    // out at.
    pending_->before.copy.take(page_, range.first, pending_->beforeCount);
    pending_->before.textSize = page_.textSize();
    pending_->before.pageWidth = page_.pageWidth();
}

void PageHistory::end()
{
    // An `end` without a matching `begin` does nothing.
    if (depth_ == 0 || --depth_ > 0)
        return;
    if (!page_.body())
        return;
    // For example, Enter in paragraph 3 with range {3, 4} takes the count from 10 to 11, so delta
    // is 1 and the step leaves 2 paragraphs.
    const int delta = paragraphCount(page_) - totalBefore_;
    const TextPos caret = positionOf(page_, page_.caret());
    if (merging_) {
        merging_ = false;
        Step& top = *steps_.back();
        top.afterCount += delta;
        top.caretAfter = caret;
        return;
    }
    if (!pending_)
        return;
    std::unique_ptr<Step> step = std::move(pending_);
    step->afterCount = step->beforeCount + delta;
    step->caretAfter = caret;
    // The snapshot comparison runs only when the paragraph count is unchanged.
    if (delta == 0 && unchanged(*step))
        return; // nothing changed: no step, and the page is as it was
    // A new edit ends every redo; a saved state among them is gone for good.
    for (size_t i = index_; i < steps_.size(); ++i)
        discard(*steps_[i], false);
    // A saved state that lay among the dropped redo steps can no longer be reached, so `clean_`
    // becomes -1 and the page stays modified until it is saved again.
    steps_.resize(index_);
    if (clean_ > long(index_))
        clean_ = -1;
    steps_.push_back(std::move(step));
    ++index_;
    // Drops the oldest step once there are more than `MaxSteps`. `clean_` shifts down by one, and
    // a saved state at 0 is lost.
    if (steps_.size() > MaxSteps) {
        discard(*steps_.front(), false);
        steps_.erase(steps_.begin());
        --index_;
        clean_ = clean_ > 0 ? clean_ - 1 : -1;
    }
    // Lets the next typing merge into this step.
    groupBroken_ = false;
    updateModified();
}

bool PageHistory::unchanged(const Step& step) const
{
    // Counting first keeps a large edit from copying its paragraphs again.
    size_t count = 0;
    // Sums the cells of the paragraphs the edit left and compares that with the copy's cell count
    // before building a second snapshot.
    Chunk* p = paragraphAt(page_, step.first);
    for (int i = 0; i < step.afterCount && p; ++i, p = p->following())
        count += size_t(cellsIn(p));
    if (count != step.before.copy.cells.size())
        return false;
    Snapshot now;
    now.take(page_, step.first, step.afterCount);
    return now == step.before.copy;
}

void PageHistory::apply(Step& step, bool forward)
{
    // Selection, current block and caret may point into paragraphs that are about to leave the
    // page.
    page_.clearSelection();
    page_.setCurrent(nullptr);
    page_.setCaret(nullptr);
    const int removeCount = forward ? step.beforeCount : step.afterCount;
    Held& out = forward ? step.before : step.after;
    Held& in = forward ? step.after : step.before;

    // The paragraphs in the page go out whole, kept for the way back.
    out.release(page_, false);
    // Records the layout the outgoing paragraphs were cut at, for when they come back.
    out.textSize = page_.textSize();
    out.pageWidth = page_.pageWidth();
    Chunk* leaving = paragraphAt(page_, step.first);
    for (int i = 0; i < removeCount && leaving; ++i) {
        // The next paragraph is read before detaching, because detaching unlinks `leaving`.
        Chunk* following = leaving->following();
        page_.detachChunk(leaving);
        out.detached.push_back(leaving);
        leaving = following;
    }
    Chunk* before = step.first > 0 ? paragraphAt(page_, step.first - 1) : nullptr;
    // The insertion point sits after paragraph `first - 1`, or at the body's start when `first` is
    // 0.
    Chunk* after = before ? before->next : page_.body()->firstChild;
    std::vector<Chunk*> built;
    // Held chunks go back as themselves. The first undo of a step has only the copy taken in
    // `begin`, so it rebuilds from that copy.
    if (!in.detached.empty()) {
        for (Chunk* p : in.detached) {
            page_.attachChunk(p, page_.body(), before, after);
            before = p;
        }
        built = std::move(in.detached);
        in.detached.clear();
    } else {
        built = in.copy.restore(page_, before, after);
    }
    // Cut at the page's width and text size of today, not of the snapshot.
    const bool resized = in.textSize != page_.textSize();
    if (resized || in.pageWidth != page_.pageWidth()) {
        for (Chunk* p : built) {
            if (resized)
                resizeParagraph(page_, p, page_.textSize());
            else if (!p->isCode() && !(p->firstChild && p->firstChild->isCode()))
                rewrap(page_, p, false);
        }
    }
    in.copy.clear();

    // When the stored caret position no longer resolves, the caret falls back to the first cell of
    // the page's first block.
    if (!placeCaretAt(page_, forward ? step.caretAfter : step.caretBefore)) {
        page_.setCurrent(PageModel::firstBlock(page_.body()));
        page_.setCaret(page_.current() && page_.current()->isText() ? page_.current()->firstCell
                                                                    : nullptr);
    }
    if (!page_.inBatch())
        layoutPage(page_);
    page_.requestRepaint();
}

bool PageHistory::undo()
{
    // Refused while an edit is open. Undo steps `index_` back before applying that step backwards;
    // redo applies it forwards and then steps ahead.
    if (!canUndo() || !page_.body() || depth_ > 0)
        return false;
    --index_;
    apply(*steps_[index_], false);
    // An undo or redo ends typing merges, so the next edit starts a new step.
    groupBroken_ = true;
    updateModified();
    return true;
}

bool PageHistory::redo()
{
    if (!canRedo() || !page_.body() || depth_ > 0)
        return false;
    apply(*steps_[index_], true);
    ++index_;
    groupBroken_ = true;
    updateModified();
    return true;
}

struct PageHistory::Kept {
    std::vector<std::unique_ptr<Step>> steps;
    size_t index = 0;
};

std::shared_ptr<PageHistory::Kept> PageHistory::keep()
{
    // Only an unmodified history with steps and no open edit can be kept.
    if (steps_.empty() || modified_ || depth_ > 0)
        return nullptr;
    // Paragraphs held as themselves become copies: the pools they live in
    // are about to be emptied.
    for (auto& step : steps_) {
        for (Held* held : {&step->before, &step->after}) {
            if (held->detached.empty())
                continue;
            // Turns held chunks into copies, so the kept steps rely on no page pool.
            held->copy.clear();
            for (const Chunk* p : held->detached) {
                held->copy.save(p, false);
                ++held->copy.paragraphs;
            }
            for (Chunk* p : held->detached)
                PageModel::releaseFontNames(p);
            held->detached.clear();
        }
    }
    auto kept = std::make_shared<Kept>();
    kept->steps = std::move(steps_);
    kept->index = index_;
    steps_.clear();
    // `steps_` is already empty here, so `clear` only resets the counters and the modified state.
    clear();
    return kept;
}

void PageHistory::restore(std::shared_ptr<Kept> kept)
{
    // Restores only into an empty history.
    if (!kept || !steps_.empty())
        return;
    steps_ = std::move(kept->steps);
    index_ = kept->index;
    // The kept history was unmodified, so its index is the saved state.
    clean_ = long(index_);
    groupBroken_ = true;
    updateModified();
}

void PageHistory::markSaved()
{
    clean_ = long(index_);
    groupBroken_ = true;
    updateModified();
}

void PageHistory::clear()
{
    for (auto& step : steps_)
        discard(*step, true);
    steps_.clear();
    pending_.reset();
    index_ = 0;
    // The empty history counts as saved.
    clean_ = 0;
    depth_ = 0;
    merging_ = false;
    groupBroken_ = true;
    updateModified();
}

void PageHistory::updateModified()
{
    // `clean_` of -1 never equals an index, so such a page stays modified.
    setModified(clean_ != long(index_));
}

void PageHistory::setModified(bool modified)
{
    if (modified == modified_)
        return;
    modified_ = modified;
    // The page is notified only when the state changes.
    page_.notifyModified(modified);
}

// ---- scope ------------------------------------------------------------------------

EditScope::EditScope(PageModel& page, EditKind kind, ParagraphRange range) : page_(page)
{
    // Opens the edit for the scope's lifetime; the destructor closes it, so nested scopes make up
    // one step.
    page_.history().begin(kind, range);
}

EditScope::~EditScope()
{
    page_.history().end();
}

} // namespace lumora
