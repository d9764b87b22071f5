/*
 * Converts between cells of the page model and offsets in the page text. All the public functions
 * share one in-order walk of the chunk tree. Each function passes its own lambda, which records
 * what it needs and can stop the walk early. A character whose high unit has a low unit counts 2
 * offsets and any other cell counts 1. A line's last cell, when it is an end-of-line mark, takes
 * no offset of its own.
 */
#include "page/PageOffsets.h"

#include "page/TextPosition.h"

namespace lumora {

namespace {

// Visits the page text's characters in order, as the page's text is read:
// visit(block, cell, offset) for each character and, with the offset where
// the next character would go, for each line's end-of-line mark. Stops when
// visit returns false.
template <typename Visit> bool walk(Chunk* group, qsizetype& offset, Visit& visit)
{
    // Groups are walked recursively in child order. Leaves that are not text are passed over, so
    // their cells never get an offset.
    for (Chunk* c = group->firstChild; c; c = c->following()) {
        if (c->isGroup()) {
            if (!walk(c, offset, visit))
                return false;
            continue;
        }
        if (!c->isText())
            continue;
        for (CharCell* cell = c->firstCell; cell; cell = cell->next) {
            if (!visit(c, cell, offset))
                return false;
            // The closing mark adds nothing, so it shares its offset with the first character of
            // the next line.
            if (cell == c->lastCell && cell->isEndOfLine())
                break;
            // A cell with a high unit and a nonzero low unit is one character of two units. For
            // example, cells "a", pair, "b" get offsets 0, 1 and 3.
            offset += cell->isHighSurrogate() && cell->low ? 2 : 1;
        }
    }
    // False comes back only when a visitor stopped the walk.
    return true;
}

// The character block after `block` in page order.
Chunk* nextTextBlock(Chunk* body, Chunk* block)
{
    Chunk* found = nullptr;
    bool seen = false;
    // Only blocks after the one passed in are candidates, because seen turns true after the test
    // that would pick it. The result is nullptr when nothing follows it or it is not on the page.
    forEachBlock(body, [&](Chunk* b) {
        if (seen && b->isText()) {
            found = b;
            return false;
        }
        seen = seen || b == block;
        return true;
    });
    return found;
}

} // namespace

qsizetype textOffsetOf(const PageModel& page, const CharCell* cell)
{
    if (!page.body() || !cell)
        return -1;
    qsizetype offset = 0;
    qsizetype found = -1;
    // The first matching cell ends the walk. An end-of-line mark reports the offset where the next
    // character would go.
    auto visit = [&](Chunk*, CharCell* c, qsizetype at) {
        if (c != cell)
            return true;
        found = at;
        return false;
    };
    walk(page.body(), offset, visit);
    return found;
}

CellPlace cellAtTextOffset(const PageModel& page, qsizetype offset)
{
    CellPlace place;
    if (!page.body())
        return place;
    qsizetype at = 0;
    // The last cell visited before the walk stops: the character covering
    // the offset, or past the end the last end-of-line mark.
    auto visit = [&](Chunk* block, CharCell* cell, qsizetype cellOffset) {
        place = {block, cell};
        // End-of-line marks never stop the walk. So an offset past the end leaves place on the
        // last line's mark.
        if (cell == block->lastCell && cell->isEndOfLine())
            return true;
        const qsizetype width = cell->isHighSurrogate() && cell->low ? 2 : 1;
        return cellOffset + width <= offset;
    };
    walk(page.body(), at, visit);
    return place;
}

qsizetype firstSelectedOffset(const PageModel& page)
{
    if (!page.body() || page.selection().empty())
        return -1;
    qsizetype offset = 0;
    qsizetype found = -1;
    auto visit = [&](Chunk*, CharCell* cell, qsizetype at) {
        // A selected end-of-line mark is skipped so that only a character's offset is reported.
        if (!cell->selected || cell->isEndOfLine())
            return true;
        found = at;
        return false;
    };
    walk(page.body(), offset, visit);
    return found;
}

QString textLineFrom(const PageModel& page, qsizetype offset, qsizetype maxUnits)
{
    QString out;
    if (!page.body())
        return out;
    qsizetype at = 0;
    auto visit = [&](Chunk* block, CharCell* cell, qsizetype cellOffset) {
        // Cells before the offset and line-closing marks are skipped.
        if ((cell == block->lastCell && cell->isEndOfLine()) || cellOffset < offset)
            return true;
        // Whitespace before the first kept character is dropped. After text, a line feed ends the
        // line and other whitespace is kept until the final trim.
        if (cell->unit == u'\n' || cell->unit == u'\r' || cell->unit == u'\t' ||
            cell->unit == u' ' || cell->unit == 0x3000) {
            if (out.isEmpty())
                return true;
            if (cell->unit == u'\n')
                return false;
        }
        out += QChar(cell->unit);
        if (cell->isHighSurrogate() && cell->low)
            out += QChar(cell->low);
        return out.size() < maxUnits;
    };
    walk(page.body(), at, visit);
    return out.trimmed();
}

std::vector<const Chunk*> blocksAtTextOffsets(const PageModel& page,
                                              const std::vector<qsizetype>& offsets)
{
    std::vector<const Chunk*> out;
    if (!page.body() || offsets.empty())
        return out;
    size_t next = 0;
    const Chunk* last = nullptr;
    qsizetype at = 0;
    // One pass serves every offset, which relies on the offsets being ascending. Each offset goes
    // to the block whose character covers it, and a block is added only when it differs from the
    // last one added.
    auto visit = [&](Chunk* block, CharCell* cell, qsizetype cellOffset) {
        last = block;
        if (cell == block->lastCell && cell->isEndOfLine())
            return true;
        const qsizetype width = cell->isHighSurrogate() && cell->low ? 2 : 1;
        while (next < offsets.size() && offsets[next] < cellOffset + width) {
            if (out.empty() || out.back() != block)
                out.push_back(block);
            ++next;
        }
        // The walk ends once every offset has a block.
        return next < offsets.size();
    };
    walk(page.body(), at, visit);
    // Offsets past the end fall to the last block visited.
    if (next < offsets.size() && last && (out.empty() || out.back() != last))
        out.push_back(last);
    return out;
}

CharCell* selectTextRange(PageModel& page, qsizetype offset, qsizetype length)
{
    const CellPlace first = cellAtTextOffset(page, offset);
    // The offset must begin a character. For a pair at 4–5, offset 5 finds the pair, but its
    // offset is 4, so nullptr is returned and the selection is left as it was.
    if (!first.cell || first.cell->isEndOfLine() || textOffsetOf(page, first.cell) != offset)
        return nullptr;
    page.clearSelection();
    Chunk* block = first.block;
    CharCell* cell = first.cell;
    qsizetype left = length;
    // Length counts units, so a pair uses 2 of it. A length that ends inside a pair still selects
    // the whole pair.
    while (cell && left > 0) {
        if (cell->isEndOfLine()) {
            // The text goes on in the next display line of the page.
            block = nextTextBlock(page.body(), block);
            cell = block ? block->firstCell : nullptr;
            continue;
        }
        page.select(cell);
        left -= cell->isHighSurrogate() && cell->low ? 2 : 1;
        cell = cell->next;
    }
    // The caret is placed only after the loop, so it lands before the first selected cell, not
    // where the loop stopped.
    page.setCurrent(first.block);
    page.setCaret(first.cell);
    return first.cell;
}

} // namespace lumora
