/*
 * Translates between page cells and positions made of a paragraph index among the body's top-level
 * chunks plus a character count within that paragraph. forEachBlock walks text blocks depth-first
 * for this code and for the selection code. positionOf and cellAt count cells the same way,
 * skipping line ends, so each reverses the other. placeCaretAt sets the current block and caret
 * from such a position.
 */
#include "page/TextPosition.h"

namespace lumora {

int paragraphIndex(const PageModel& page, const Chunk* paragraph)
{
    if (!page.body() || !paragraph)
        return -1;
    int i = 0;
    // Gives -1 when the paragraph is not a top-level chunk of the body.
    for (const Chunk* p = page.body()->firstChild; p; p = p->following(), ++i)
        if (p == paragraph)
            return i;
    return -1;
}

Chunk* paragraphAt(const PageModel& page, int index)
{
    if (!page.body() || index < 0)
        return nullptr;
    Chunk* p = page.body()->firstChild;
    // An index past the last paragraph walks off the end and gives null.
    for (; p && index > 0; p = p->following())
        --index;
    return p;
}

int paragraphCount(const PageModel& page)
{
    int n = 0;
    for (const Chunk* p = page.body() ? page.body()->firstChild : nullptr; p; p = p->following())
        ++n;
    return n;
}

namespace {

// A false visit unwinds every recursion level and ends the whole walk. Chunks that are neither
// group nor text are skipped.
bool walkBlocks(Chunk* chunk, const std::function<bool(Chunk*)>& visit)
{
    for (Chunk* c = chunk; c; c = c->following()) {
        if (c->isGroup()) {
            if (!walkBlocks(c->firstChild, visit))
                return false;
        } else if (c->isText()) {
            if (!visit(c))
                return false;
        }
    }
    return true;
}

} // namespace

void forEachBlock(Chunk* group, const std::function<bool(Chunk*)>& visit)
{
    if (!group)
        return;
    // A text chunk is visited alone; its visit's answer is ignored.
    if (group->isText()) {
        visit(group);
        return;
    }
    walkBlocks(group->firstChild, visit);
}

TextPos positionOf(const PageModel& page, const CharCell* cell)
{
    TextPos pos;
    if (!cell || !cell->owner)
        return pos;
    Chunk* paragraph = page.paragraphOf(cell->owner);
    if (!paragraph)
        return pos;
    int offset = 0;
    bool found = false;
    forEachBlock(paragraph, [&](Chunk* block) {
        for (const CharCell* c = block->firstCell; c; c = c->next) {
            if (c == cell) {
                found = true;
                return false;
            }
            // A line end shares its offset with the character after it. For a, b, line end, c the
            // offsets are 0, 1, 2, 2.
            if (!isLineEnd(c))
                ++offset;
        }
        return true;
    });
    if (!found)
        return pos;
    pos.paragraph = paragraphIndex(page, paragraph);
    pos.offset = offset;
    pos.lineEnd = isLineEnd(cell);
    return pos;
}

CharCell* cellAt(const PageModel& page, const TextPos& pos)
{
    Chunk* paragraph = paragraphAt(page, pos.paragraph);
    if (!paragraph)
        return nullptr;
    CharCell* exact = nullptr;
    CharCell* sameOffset = nullptr;
    CharCell* last = nullptr;
    int n = 0;
    forEachBlock(paragraph, [&](Chunk* block) {
        for (CharCell* c = block->firstCell; c; c = c->next) {
            last = c;
            const bool end = isLineEnd(c);
            // Prefers the cell matching both offset and lineEnd, otherwise the first cell at that
            // offset. With a, b, line end, c, offset 2 gives c or the line end. An offset past the
            // paragraph gives its last cell.
            if (n == pos.offset) {
                if (end == pos.lineEnd) {
                    exact = c;
                    return false;
                }
                if (!sameOffset)
                    sameOffset = c;
            }
            if (!end)
                ++n;
            if (n > pos.offset && sameOffset)
                return false;
        }
        return true;
    });
    if (exact)
        return exact;
    return sameOffset ? sameOffset : last;
}

bool placeCaretAt(PageModel& page, const TextPos& pos)
{
    CharCell* cell = cellAt(page, pos);
    if (!cell || !cell->owner)
        return false;
    page.setCurrent(cell->owner);
    page.setCaret(cell);
    return true;
}

} // namespace lumora
