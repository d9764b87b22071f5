#include "page/Layout.h"

#include "page/TextPosition.h"

#include <algorithm>
#include <cmath>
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
    if (page.pageVersion == 1) {
        if (chunk->level == 2)
            return natural + 12;
        if (chunk->level == 4)
            return natural + 2;
        return natural;
    }
    if (page.pageVersion == 2)
        return forAncestor ? natural : natural + 2;
    return chunk->width;
}

void finishBody(PageModel& page, Chunk* chunk)
{
    if (chunk != page.body)
        return;
    const QSize extent(page.marginLeft + chunk->width + 20, chunk->height + page.marginTop + 5);
    if (extent != page.scrollExtent) {
        page.scrollExtent = extent;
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

// Cuts one paragraph into lines again without laying the page out. The
// caret stays on its character when it was in the paragraph.
void rewrapParagraph(PageModel& page, Chunk* paragraph)
{
    const bool caretInside =
        page.caret && page.caret->owner && page.paragraphOf(page.caret->owner) == paragraph;
    const TextPos caretPos = caretInside ? positionOf(page, page.caret) : TextPos{};
    Chunk* current = page.current;
    CharCell* caret = page.caret;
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
        page.current = current;
        page.caret = caret;
    }
}

// Half a cell for a character below U+0100, a whole one for the others.
int cellWidth(const CharCell* c)
{
    return c->isFullWidth() ? c->size : c->size / 2;
}

} // namespace

int width(const PageModel& /*page*/, const Chunk* chunk)
{
    if (!chunk)
        return 0;
    if (chunk->isText()) {
        // By the sizes the characters really have: a paragraph given another
        // height wraps by its own cells, not by the page's text size.
        int sum = 0;
        for (const CharCell* c = chunk->firstCell; c; c = c->next)
            sum += cellWidth(c);
        return sum;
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

void cellPositions(const PageModel& /*page*/, Chunk* block)
{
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
        c->right = x + c->size;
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
        chunk->y = page.marginTop;
        chunk->x = page.marginLeft;
    }

    if (chunk->isText()) {
        cellPositions(page, chunk);
    } else if (chunk->isGroup()) {
        for (Chunk* c = chunk->firstChild; c; c = chainNext(c))
            measure(page, c, false);
    }

    chunk->height = height(page, chunk);
    chunk->width = widthByVersion(page, chunk, false);
    if (page.pageVersion == 2) {
        if (chunk->level == 2)
            chunk->height += page.paraSpacing;
        else if (chunk->level == 3)
            chunk->height += page.rowSpacing;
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
            chunk->y = page.marginTop;
            chunk->x = page.marginLeft;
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
        if (page.body)
            chunk->width = page.body->width;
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
    if (!page.body)
        return;
    measure(page, page.body, false);
    place(page, page.body);
}

// The first cell of a line that the line cannot hold: a line takes
// characters while its width with the end-of-line mark is not over the page
// width, as insertCell fills it. Null when everything fits.
static CharCell* firstOverflow(const PageModel& page, const Chunk* line)
{
    const CharCell* mark = line->lastCell;
    int width = mark && mark->isEndOfLine() ? cellWidth(mark) : 0;
    for (CharCell* c = line->firstCell; c && c != mark; c = c->next) {
        if (width > page.pageWidth)
            return c;
        width += cellWidth(c);
    }
    return nullptr;
}

bool lineFits(const PageModel& page, const Chunk* line)
{
    return !line || !line->isText() || !firstOverflow(page, line);
}

void reflow(PageModel& page, Chunk* paragraph)
{
    Chunk* line = page.current;
    if (!paragraph || !line || !line->isText() || !line->lastCell || line->parent != paragraph)
        return;
    // Everything that does not fit moves on, not just one character: a line
    // that gained a wide character may have to give up several narrow ones.
    CharCell* overflow = firstOverflow(page, line);
    if (!overflow) {
        measure(page, page.body, true);
        place(page, page.body);
        return;
    }
    const TextPos caretPos = positionOf(page, page.caret);
    std::vector<CellText> cells;
    collectLine(line, cells, overflow);
    for (Chunk* c = line->next; c; c = c->next)
        if (c->isText())
            collectLine(c, cells);

    CharCell* mark = line->lastCell;
    page.caret = mark;
    while (overflow && overflow != mark) {
        CharCell* next = overflow->next;
        page.removeCell(overflow);
        overflow = next;
    }
    while (line->next)
        page.removeChunk(line->next);
    if (!page.newLine(paragraph, line))
        return;
    page.insertCells(cells);
    if (!placeCaretAt(page, caretPos)) {
        page.current = line;
        page.caret = line->lastCell;
    }
    measure(page, page.body, true);
    place(page, page.body);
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
    if (!page.body)
        return;
    // The caret keeps its character, so the reader keeps the place.
    const TextPos caretPos = positionOf(page, page.caret);
    for (Chunk* para = page.body->firstChild; para; para = para->following()) {
        Chunk* first = para->firstChild;
        if (first && first->isCode())
            para->code = first->code;
        else if (!para->isCode())
            rewrapParagraph(page, para);
    }
    measure(page, page.body, true);
    place(page, page.body);
    if (!placeCaretAt(page, caretPos)) {
        Chunk* firstPara = page.body->firstChild;
        page.current = firstPara ? PageModel::firstBlock(firstPara) : nullptr;
        if (page.current && !page.current->isText())
            page.current = nullptr;
        page.caret = page.current ? page.current->firstCell : nullptr;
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
    page.textSize = size;
    if (!page.body)
        return;
    resizeChunk(page.body, size);
    rewrapAll(page);
}

int marginFor(const PageModel& page, const PageGeometry& view, bool lowerBound)
{
    const int m = (view.clientWidth - page.pageWidth - view.scrollBarWidth) / 2;
    return lowerBound ? std::max(20, m) : m;
}

void updateMarginAtStart(PageModel& page, const PageGeometry& view)
{
    if (view.clientWidth - 200 < page.pageWidth)
        page.pageWidth = view.clientWidth - 200;
    page.marginLeft = marginFor(page, view, true);
}

void updateMargin(PageModel& page, const PageGeometry& view)
{
    page.marginLeft = marginFor(page, view, true);
    if (page.inBatch())
        return;
    // Place too, so that paragraphs are as wide as the body again.
    layoutPage(page);
    page.requestRepaint();
}

double drawnLeft(const CharCell* cell)
{
    const Chunk* block = cell->owner;
    const int inc = block ? block->inc : 0;
    int halves = 0;
    for (const CharCell* c = cell->prev; c; c = c->prev)
        if (!c->isFullWidth())
            ++halves;
    return cell->x - halves * cell->size * (0.5 - inc / 10.0);
}

double drawnWidth(const CharCell* cell)
{
    const int inc = cell->owner ? cell->owner->inc : 0;
    return cell->isFullWidth() ? cell->size : (0.5 + inc / 10.0) * cell->size;
}

int fullScreenMargin(const PageModel& page, const PageGeometry& view)
{
    return (view.outerWidth - page.pageWidth - view.scrollBarWidth) / 2 - 20;
}

} // namespace lumora
