#include "page/Layout.h"

#include "page/LineBreaking.h"
#include "page/TextPosition.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace lumora {

namespace {

// The children of a group in chain order: `rowNext`, or else `next`.
inline Chunk* chainNext(const Chunk* c)
{
    return c->rowNext ? c->rowNext : c->next;
}

// A paragraph's indent in pixels. Bounded, so that a damaged file with huge
// indents cannot push positions past the integer range.
int indentPixels(const Chunk* chunk)
{
    return int(std::min<long long>(static_cast<long long>(chunk->indent) * chunk->size, 20000));
}

int widthByVersion(const PageModel& page, const Chunk* chunk, bool forAncestor)
{
    const int natural = width(page, chunk);
    if (page.pageVersion() == 1) {
        if (chunk->level == 2)
            return natural + 12;
        if (chunk->level == 4)
            return natural + 2;
        return natural;
    }
    if (page.pageVersion() == 2)
        return forAncestor ? natural : natural + 2;
    return chunk->width;
}

void finishBody(PageModel& page, Chunk* chunk)
{
    if (chunk != page.body())
        return;
    const QSize extent(page.marginLeft() + chunk->width + 20, chunk->height + page.marginTop() + 5);
    if (extent != page.scrollExtent()) {
        page.setScrollExtent(extent);
        page.notifySurface();
    }
}

void collectLine(const Chunk* block, std::vector<CellText>& out, const CharCell* from = nullptr)
{
    for (const CharCell* c = from ? from : block->firstCell; c; c = c->next) {
        if (c == block->lastCell && c->isEndOfLine())
            break;
        out.push_back(CellText::of(c));
    }
}

void collectParagraph(const Chunk* chunk, std::vector<CellText>& out)
{
    for (const Chunk* c = chunk->firstChild; c; c = c->following()) {
        if (c->isGroup())
            collectParagraph(c, out);
        else if (c->isText())
            collectLine(c, out);
    }
}

// A paragraph whose children are all lines in one column, each closed by
// its end-of-line mark: characters can move from line to line.
bool hasPlainLines(const Chunk* paragraph)
{
    if (!paragraph->firstChild)
        return false;
    for (const Chunk* c = paragraph->firstChild; c; c = c->following()) {
        if (!c->isText() || c->rowNext || c->rowPrev || !c->lastCell || !isLineEnd(c->lastCell))
            return false;
    }
    return true;
}

// Deeper groups or rows (only page files bring them) become one line of
// the paragraph's characters; the caret keeps its place in the text.
void flattenParagraph(PageModel& page, Chunk* paragraph)
{
    const bool caretInside =
        page.caret() && page.caret()->owner && page.paragraphOf(page.caret()->owner) == paragraph;
    const TextPos caretPos = caretInside ? positionOf(page, page.caret()) : TextPos{};
    Chunk* current = page.current();
    CharCell* caret = page.caret();
    std::vector<CellText> cells;
    collectParagraph(paragraph, cells);
    while (paragraph->firstChild)
        page.removeChunk(paragraph->firstChild);
    if (!page.newLine(paragraph, nullptr))
        return;
    page.insertCells(cells);
    if (caretInside) {
        placeCaretAt(page, caretPos);
    } else {
        page.setCurrent(current);
        page.setCaret(caret);
    }
}

// Cuts one paragraph into lines again without laying the page out.
void rewrapParagraph(PageModel& page, Chunk* paragraph)
{
    cutLines(page, paragraph);
}

} // namespace

// ---- widths -----------------------------------------------------------------

double CellWidths::halfWidth(const CharCell* c)
{
    double w = c->size / 2;
    if (page_.metrics() && c->unit >= 0x20) {
        if (c->owner != block_ || c->size != size_) {
            table_ = page_.metrics()->halfWidthAdvances(page_, *c);
            block_ = c->owner;
            size_ = c->size;
        }
        if (table_ && (*table_)[c->unit] >= 0)
            w = (*table_)[c->unit];
    }
    const int inc = c->owner ? c->owner->inc : 0;
    return w + inc * c->size / 10.0;
}

int width(const PageModel& page, const Chunk* chunk)
{
    if (!chunk)
        return 0;
    if (chunk->isText()) {
        // By the sizes the characters really have: a paragraph given another
        // height wraps by its own cells, not by the page's text size.
        CellWidths widths(page);
        double sum = 0;
        for (const CharCell* c = chunk->firstCell; c; c = c->next)
            sum += widths(c);
        return int(std::ceil(sum - 1e-6));
    }
    if (chunk->isGroup()) {
        int w = 0;
        for (const Chunk* c = chunk->firstChild; c; c = chainNext(c))
            w = c->prev ? std::max(w, c->width) : w + c->width;
        return w;
    }
    return chunk->width;
}

int height(const PageModel& /*page*/, const Chunk* chunk)
{
    if (!chunk)
        return 0;
    int h = 0;
    if (chunk->isText()) {
        double most = 0;
        for (const CharCell* c = chunk->firstCell; c; c = c->next)
            most = std::max(most, c->bottom - c->y);
        h = int(most);
    } else if (chunk->isGroup()) {
        for (const Chunk* c = chunk->firstChild; c; c = chainNext(c))
            h = c->rowPrev ? std::max(h, c->height) : h + c->height;
    } else {
        h = chunk->height;
    }
    if (chunk->level == 2)
        h += indentPixels(chunk);
    return h;
}

void cellPositions(const PageModel& page, Chunk* block)
{
    CellWidths widths(page);
    // Characters take their line's size; code keeps the sizes it was given.
    const bool resize = block->size > 0 && !block->isCode();
    const bool raised = block->manner == 11;
    double x = block->x;
    const double y = block->y;
    for (CharCell* c = block->firstCell; c; c = c->next) {
        c->x = x;
        c->y = y;
        if (resize)
            c->size = block->size;
        c->right = x + widths(c);
        if (raised && !c->isEndOfLine()) {
            c->bottom = y + c->size + c->raise;
        } else {
            c->raise = 0;
            c->bottom = y + c->size;
        }
        x = c->right;
    }
}

void measure(PageModel& page, Chunk* chunk, bool upward)
{
    if (!chunk)
        return;
    if (Chunk* p = chunk->parent) {
        if (chunk->rowPrev) {
            chunk->y = p->y;
            chunk->x = chunk->rowPrev->right;
        } else {
            chunk->y = chunk->prev ? chunk->prev->bottom : p->y;
            chunk->x = p->x;
        }
        if (p->code)
            chunk->code = p->code;
    } else {
        chunk->y = page.marginTop();
        chunk->x = page.marginLeft();
    }

    if (chunk->isText()) {
        cellPositions(page, chunk);
    } else if (chunk->isGroup()) {
        for (Chunk* c = chunk->firstChild; c; c = chainNext(c))
            measure(page, c, false);
    }

    chunk->height = height(page, chunk);
    chunk->width = widthByVersion(page, chunk, false);
    if (page.pageVersion() == 2) {
        if (chunk->level == 2)
            chunk->height += page.paraSpacing();
        else if (chunk->level == 3)
            chunk->height += page.rowSpacing();
    }
    chunk->right = chunk->x + chunk->width;
    chunk->bottom = chunk->y + chunk->height;
    finishBody(page, chunk);

    if (upward)
        measureAncestors(page, chunk->parent);
}

void measureAncestors(PageModel& page, Chunk* chunk)
{
    for (; chunk; chunk = chunk->parent) {
        if (Chunk* p = chunk->parent) {
            chunk->y = chunk->prev ? chunk->prev->bottom : p->y;
            if (p->code)
                chunk->code = p->code;
        } else {
            chunk->y = page.marginTop();
            chunk->x = page.marginLeft();
        }
        chunk->width = widthByVersion(page, chunk, true);
        chunk->height = height(page, chunk);
        chunk->right = chunk->x + chunk->width;
        chunk->bottom = chunk->y + chunk->height;
        finishBody(page, chunk);
    }
}

void place(PageModel& page, Chunk* chunk)
{
    if (!chunk)
        return;
    if (Chunk* p = chunk->parent) {
        chunk->level = int16_t(p->level + 1);
        if (p->code)
            chunk->code = p->code;
        chunk->y = chunk->prev && !chunk->rowPrev ? chunk->prev->bottom : p->y;
    }
    if (chunk->level == 2) {
        chunk->y += indentPixels(chunk);
        if (page.body())
            chunk->width = page.body()->width;
    }
    chunk->right = chunk->x + chunk->width;
    chunk->bottom = chunk->y + chunk->height;
    if (chunk->isText()) {
        cellPositions(page, chunk);
    } else if (chunk->isGroup()) {
        for (Chunk* c = chunk->firstChild; c; c = chainNext(c))
            place(page, c);
    }
}

void layoutPage(PageModel& page)
{
    if (!page.body())
        return;
    measure(page, page.body(), false);
    place(page, page.body());
}

bool lineFits(const PageModel& page, const Chunk* line)
{
    if (!line || !line->isText())
        return true;
    // Another character would have gone to the next line once the width
    // with the end-of-line mark passed the page width; a hanging mark may
    // still stand past it.
    CellWidths widths(page);
    const CharCell* mark = line->lastCell;
    double w = mark && mark->isEndOfLine() ? widths(mark) : 0;
    for (const CharCell* c = line->firstCell; c && c != mark; c = c->next) {
        if (w > page.pageWidth() && !(c->next == mark && mayHang(c->unit)))
            return false;
        w += widths(c);
    }
    return true;
}

void reflow(PageModel& page, Chunk* paragraph)
{
    Chunk* line = page.current();
    if (!paragraph || !line || !line->isText() || line->parent != paragraph)
        return;
    // The line before may take a closing mark typed at this line's start.
    cutLines(page, paragraph, line->prev ? line->prev : line);
    measure(page, page.body(), true);
    place(page, page.body());
}

namespace {

// The lines of a paragraph from `from` on, their characters (end-of-line
// marks left out) and where the caret stood among them.
struct LineCut {
    std::vector<Chunk*> lines;
    std::vector<CharCell*> cells;
    std::vector<BreakCharacter> chars;
    std::vector<size_t> starts;
    // Characters before the caret when it stood on an end-of-line mark.
    std::optional<size_t> caretAtMark;

    // Empty, and without what a very long paragraph left: one paste does
    // not hold its size for the rest of the session.
    void clear()
    {
        constexpr size_t Kept = size_t(1) << 14;
        if (cells.capacity() > Kept) {
            cells = {};
            chars = {};
        }
        if (starts.capacity() > Kept) {
            lines = {};
            starts = {};
        }
        lines.clear();
        cells.clear();
        chars.clear();
        starts.clear();
        caretAtMark.reset();
    }
};

void gatherLines(PageModel& page, Chunk* from, LineCut& cut)
{
    cut.clear();
    CellWidths widths(page);
    for (Chunk* line = from; line; line = line->next) {
        cut.lines.push_back(line);
        for (CharCell* c = line->firstCell; c != line->lastCell; c = c->next) {
            cut.cells.push_back(c);
            cut.chars.push_back({c->unit, widths(c)});
        }
        if (page.caret() == line->lastCell)
            cut.caretAtMark = cut.cells.size();
    }
    const CharCell* mark = from->lastCell;
    lineStarts(cut.chars, widths(mark), page.pageWidth(), cut.starts);
}

bool linesAsCut(const LineCut& cut)
{
    if (cut.lines.size() != cut.starts.size())
        return false;
    for (size_t i = 0; i < cut.lines.size(); ++i) {
        const CharCell* first = cut.lines[i]->firstCell;
        const size_t start = cut.starts[i];
        const size_t end = i + 1 < cut.starts.size() ? cut.starts[i + 1] : cut.cells.size();
        if (start == end ? first != cut.lines[i]->lastCell : first != cut.cells[start])
            return false;
    }
    return true;
}

// Links cells [begin, end) and then its end-of-line mark into `line`.
void fillLine(Chunk* line, CharCell* const* begin, CharCell* const* end)
{
    CharCell* mark = line->lastCell;
    CharCell* prev = nullptr;
    for (CharCell* const* it = begin; it != end; ++it) {
        CharCell* c = *it;
        c->owner = line;
        c->prev = prev;
        if (prev)
            prev->next = c;
        else
            line->firstCell = c;
        prev = c;
    }
    mark->prev = prev;
    mark->next = nullptr;
    if (prev)
        prev->next = mark;
    else
        line->firstCell = mark;
}

} // namespace

bool cutLines(PageModel& page, Chunk* paragraph, Chunk* from)
{
    if (!paragraph || paragraph->isCode() || !paragraph->firstChild ||
        paragraph->firstChild->isCode())
        return false;
    if (!hasPlainLines(paragraph)) {
        flattenParagraph(page, paragraph);
        from = nullptr;
    }
    if (!from || from->parent != paragraph)
        from = paragraph->firstChild;
    if (!from)
        return false;
    // Cutting every paragraph of a chapter reuses one set of buffers (never
    // two cuts at once: nothing below cuts again).
    thread_local LineCut scratch;
    LineCut& cut = scratch;
    gatherLines(page, from, cut);
    if (linesAsCut(cut))
        return false;

    Chunk* const current = page.current();
    CharCell* const caret = page.caret();
    const size_t count = cut.starts.size();
    for (size_t i = 0; i < count; ++i) {
        if (i == cut.lines.size()) {
            // newLine moves the caret onto the new line; it goes back below.
            Chunk* added = page.newLine(paragraph, cut.lines.back());
            if (!added)
                break;
            cut.lines.push_back(added);
        }
        const size_t end = i + 1 < count ? cut.starts[i + 1] : cut.cells.size();
        fillLine(cut.lines[i], cut.cells.data() + cut.starts[i], cut.cells.data() + end);
    }
    page.setCurrent(current);
    page.setCaret(caret);
    for (size_t i = count; i < cut.lines.size(); ++i) {
        // Only its mark is left in a line no longer needed.
        Chunk* gone = cut.lines[i];
        fillLine(gone, nullptr, nullptr);
        page.removeChunk(gone);
    }
    if (cut.caretAtMark) {
        // The place in the text, not the mark: the end of the line it ends
        // now, or the character after it.
        const size_t at = *cut.caretAtMark;
        page.setCaret(nullptr);
        for (size_t i = 0; i < count && !page.caret(); ++i) {
            const size_t end = i + 1 < count ? cut.starts[i + 1] : cut.cells.size();
            if (end == at)
                page.setCaret(cut.lines[i]->lastCell);
        }
        if (!page.caret() && at < cut.cells.size())
            page.setCaret(cut.cells[at]);
    }
    if (page.caret() && page.caret()->owner)
        page.setCurrent(page.caret()->owner);
    return true;
}

bool breaksKeepRules(const PageModel& page, const Chunk* line)
{
    const CharCell* first = line->firstCell;
    if (!first || first == line->lastCell)
        return true;
    // The character before the line, past lines left empty.
    const Chunk* before = line->prev;
    while (before && before->firstCell == before->lastCell)
        before = before->prev;
    if (!before || !before->lastCell || !before->lastCell->prev)
        return true;
    const CharCell* last = before->lastCell->prev;
    if (mayBreakBetween(last->unit, first->unit))
        return true;
    if (!mayBreakBetween(last->unit, first->unit, false))
        return false;
    // Inside a word: kept only when the word is wider than a line.
    CellWidths widths(page);
    double word = widths(line->lastCell);
    for (const CharCell* c = last; c && isWordCharacter(c->unit); c = c->prev)
        word += widths(c);
    for (const CharCell* c = first; c && isWordCharacter(c->unit); c = c->next)
        word += widths(c);
    return word > page.pageWidth();
}

bool repairLines(PageModel& page, Chunk* paragraph)
{
    if (!paragraph || !hasPlainLines(paragraph))
        return false;
    for (Chunk* line = paragraph->firstChild; line; line = line->next)
        if (!breaksKeepRules(page, line))
            return cutLines(page, paragraph, line->prev ? line->prev : line);
    return false;
}

void rewrap(PageModel& page, Chunk* paragraph, bool layout)
{
    if (!paragraph)
        return;
    rewrapParagraph(page, paragraph);
    if (layout && !page.inBatch()) {
        layoutPage(page);
        page.requestRepaint();
    }
}

void rewrapAll(PageModel& page)
{
    if (!page.body())
        return;
    // The caret keeps its character, so the reader keeps the place.
    const TextPos caretPos = positionOf(page, page.caret());
    for (Chunk* para = page.body()->firstChild; para; para = para->following()) {
        Chunk* first = para->firstChild;
        if (first && first->isCode())
            para->code = first->code;
        else if (!para->isCode())
            rewrapParagraph(page, para);
    }
    measure(page, page.body(), true);
    place(page, page.body());
    if (!placeCaretAt(page, caretPos)) {
        page.caretToStart();
    }
    page.requestRepaint();
}

namespace {

void resizeChunk(Chunk* chunk, int size)
{
    chunk->size = size;
    if (chunk->isText()) {
        for (CharCell* c = chunk->firstCell; c; c = c->next)
            c->size = size;
        return;
    }
    for (Chunk* c = chunk->firstChild; c; c = c->following())
        resizeChunk(c, size);
}

} // namespace

void resizeParagraph(PageModel& page, Chunk* paragraph, int size)
{
    if (!paragraph)
        return;
    resizeChunk(paragraph, size);
    if (!paragraph->isCode() && !(paragraph->firstChild && paragraph->firstChild->isCode()))
        rewrapParagraph(page, paragraph);
}

void resizeAllText(PageModel& page, int size)
{
    page.setTextSize(size);
    if (!page.body())
        return;
    resizeChunk(page.body(), size);
    rewrapAll(page);
}

int marginFor(const PageModel& page, const PageGeometry& view, bool lowerBound)
{
    const int m = (view.clientWidth - page.pageWidth() - view.scrollBarWidth) / 2;
    return lowerBound ? std::max(20, m) : m;
}

void updateMarginAtStart(PageModel& page, const PageGeometry& view)
{
    if (view.clientWidth - 200 < page.pageWidth())
        page.setPageWidth(view.clientWidth - 200);
    page.setMarginLeft(marginFor(page, view, true));
}

void updateMargin(PageModel& page, const PageGeometry& view)
{
    page.setMarginLeft(marginFor(page, view, true));
    if (page.inBatch())
        return;
    // Place too, so that paragraphs are as wide as the body again.
    layoutPage(page);
    page.requestRepaint();
}

double drawnLeft(const CharCell* cell)
{
    return cell->x;
}

double drawnWidth(const CharCell* cell)
{
    return cell->right - cell->x;
}

int fullScreenMargin(const PageModel& page, const PageGeometry& view)
{
    return (view.outerWidth - page.pageWidth() - view.scrollBarWidth) / 2 - 20;
}

} // namespace lumora
