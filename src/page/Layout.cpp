#include "page/Layout.h"

#include "app/AppGlobals.h"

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
    const int natural = Width(page, chunk);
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
    const QSize surface(std::max(page.clientWidth, extent.width()), page.clientHeight);
    if (extent != page.scrollExtent || surface != page.surfaceSize) {
        page.scrollExtent = extent;
        page.surfaceSize = surface;
        page.notifySurface();
    }
}

// A cell's text and style, kept while lines are cut anew.
struct CellData {
    uint16_t unit;
    uint16_t low;
    int16_t frameStyle;
    int16_t tag;
};

void collectLine(const Chunk* block, std::vector<CellData>& out)
{
    for (const CharCell* c = block->firstCell; c; c = c->next) {
        if (c == block->lastCell && c->isEndOfLine())
            break;
        out.push_back({c->unit, c->low, c->frameStyle, c->tag});
    }
}

void collectParagraph(const Chunk* chunk, std::vector<CellData>& out)
{
    for (const Chunk* c = chunk->firstChild; c; c = c->following()) {
        if (c->isGroup())
            collectParagraph(c, out);
        else if (c->isText())
            collectLine(c, out);
    }
}

void insertCells(PageModel& page, const std::vector<CellData>& cells)
{
    for (const CellData& d : cells) {
        page.InsertCell(d.unit, d.low);
        if (page.caret && page.caret->prev) {
            page.caret->prev->frameStyle = d.frameStyle;
            page.caret->prev->tag = d.tag;
        }
    }
}

// Cuts one paragraph into lines again without laying the page out.
void rewrapParagraph(PageModel& page, Chunk* paragraph)
{
    std::vector<CellData> cells;
    collectParagraph(paragraph, cells);
    while (paragraph->firstChild)
        page.RemoveChunk(paragraph->firstChild);
    if (!page.NewLine(paragraph, nullptr))
        return;
    insertCells(page, cells);
}

} // namespace

int Width(const PageModel& page, const Chunk* chunk)
{
    if (!chunk)
        return 0;
    if (chunk->isText()) {
        if (page.textSize < 22 || chunk->isCode()) {
            double sum = 0;
            for (const CharCell* c = chunk->firstCell; c; c = c->next) {
                if (c->isFullWidth()) {
                    sum += c->size;
                } else {
                    sum = std::trunc(sum + c->size * 0.5);
                }
            }
            return int(sum);
        }
        const int full = page.textSize;
        const int half = page.textSize / 2;
        int sum = 0;
        for (const CharCell* c = chunk->firstCell; c; c = c->next)
            sum += c->isFullWidth() ? full : half;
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

int Height(const PageModel& /*page*/, const Chunk* chunk)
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

void CellPositions(const PageModel& page, Chunk* block)
{
    const bool resize = page.textSize > 22 && !block->isCode();
    const bool raised = block->manner == 11;
    double x = block->x;
    const double y = block->y;
    for (CharCell* c = block->firstCell; c; c = c->next) {
        c->x = x;
        c->y = y;
        if (resize)
            c->size = page.textSize;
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

void Measure(PageModel& page, Chunk* chunk, bool upward)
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
        CellPositions(page, chunk);
    } else if (chunk->isGroup()) {
        for (Chunk* c = chunk->firstChild; c; c = chainNext(c))
            Measure(page, c, false);
    }

    chunk->height = Height(page, chunk);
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
        MeasureAncestors(page, chunk->parent);
}

void MeasureAncestors(PageModel& page, Chunk* chunk)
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
        chunk->height = Height(page, chunk);
        chunk->right = chunk->x + chunk->width;
        chunk->bottom = chunk->y + chunk->height;
        finishBody(page, chunk);
    }
}

void Place(PageModel& page, Chunk* chunk)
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
        CellPositions(page, chunk);
    } else if (chunk->isGroup()) {
        for (Chunk* c = chunk->firstChild; c; c = chainNext(c))
            Place(page, c);
    }
}

void LayoutPage(PageModel& page)
{
    if (!page.body)
        return;
    Measure(page, page.body, false);
    Place(page, page.body);
}

void Reflow(PageModel& page, Chunk* paragraph)
{
    Chunk* line = page.current;
    if (!paragraph || !line || !line->isText() || !line->lastCell || line->parent != paragraph)
        return;
    CharCell* last = line->lastCell;
    CharCell* moving = last->isEndOfLine() ? last->prev : last;
    if (!moving)
        return;
    std::vector<CellData> cells{{moving->unit, moving->low, moving->frameStyle, moving->tag}};
    for (Chunk* c = line->next; c; c = c->next)
        if (c->isText())
            collectLine(c, cells);

    const bool caretMoves = moving == page.caret;
    CharCell* caret = page.caret;
    page.RemoveCell(moving);
    while (line->next)
        page.RemoveChunk(line->next);
    Chunk* fresh = page.NewLine(paragraph, line);
    if (!fresh)
        return;
    insertCells(page, cells);
    if (caretMoves) {
        page.current = fresh;
        page.caret = fresh->firstCell;
    } else {
        page.current = line;
        page.caret = caret;
    }
    Measure(page, page.body, true);
    Place(page, page.body);
}

void Rewrap(PageModel& page, Chunk* paragraph)
{
    if (!paragraph)
        return;
    rewrapParagraph(page, paragraph);
    if (!isImporting()) {
        LayoutPage(page);
        page.requestRepaint();
    }
}

void RewrapAll(PageModel& page)
{
    if (!page.body)
        return;
    for (Chunk* para = page.body->firstChild; para; para = para->following()) {
        Chunk* first = para->firstChild;
        if (first && first->isCode())
            para->code = first->code;
        else if (!para->isCode())
            rewrapParagraph(page, para);
    }
    Measure(page, page.body, true);
    Place(page, page.body);
    Chunk* firstPara = page.body->firstChild;
    page.current = firstPara ? firstPara->firstChild : nullptr;
    if (page.current && !page.current->isText())
        page.current = PageModel::FirstBlock(page.current);
    page.caret = page.current ? page.current->firstCell : nullptr;
    page.requestRepaint();
}

int MarginFor(const PageModel& page, int clientWidth, bool lowerBound)
{
    const int m = (clientWidth - page.pageWidth - page.scrollBarWidth) / 2;
    return lowerBound ? std::max(20, m) : m;
}

void UpdateMarginAtStart(PageModel& page)
{
    if (page.clientWidth - 200 < page.pageWidth)
        page.pageWidth = page.clientWidth - 200;
    page.marginLeft = MarginFor(page, page.clientWidth, true);
}

void UpdateMargin(PageModel& page)
{
    page.marginLeft = MarginFor(page, page.clientWidth, true);
    const QSize surface(std::max(page.clientWidth, page.scrollExtent.width()), page.clientHeight);
    if (surface != page.surfaceSize) {
        page.surfaceSize = surface;
        page.notifySurface();
    }
    if (isImporting())
        return;
    // Place too, so that paragraphs are as wide as the body again.
    LayoutPage(page);
    page.requestRepaint();
}

double DrawnLeft(const CharCell* cell)
{
    const Chunk* block = cell->owner;
    const int inc = block ? block->inc : 0;
    int halves = 0;
    for (const CharCell* c = cell->prev; c; c = c->prev)
        if (!c->isFullWidth())
            ++halves;
    return cell->x - halves * cell->size * (0.5 - inc / 10.0);
}

double DrawnWidth(const CharCell* cell)
{
    const int inc = cell->owner ? cell->owner->inc : 0;
    return cell->isFullWidth() ? cell->size : (0.5 + inc / 10.0) * cell->size;
}

} // namespace lumora
