#include "page/TextMark.h"

#include "page/PageOffsets.h"
#include "page/TextPosition.h"

#include <cmath>

namespace lumora {

namespace {

// The cells' box of one display line, joined as the walk goes.
QRect cellBox(const CharCell& cell)
{
    const int left = int(std::floor(cell.x));
    const int top = int(std::floor(cell.y));
    const int right = int(std::ceil(std::max(cell.right, cell.x + 1)));
    const int bottom = int(std::ceil(std::max(cell.bottom, cell.y + cell.size)));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

} // namespace

std::vector<QRect> textRangeRects(const PageModel& page, TextRange range)
{
    std::vector<QRect> rects;
    if (range.isEmpty() || !page.body())
        return rects;
    const CellPlace first = cellAtTextOffset(page, range.offset);
    if (!first.cell)
        return rects;
    qsizetype at = textOffsetOf(page, first.cell);
    if (at < 0)
        return rects;
    bool newLine = true;
    // Walks the lines from the first one, as the page text runs on.
    bool started = false;
    forEachBlock(page.body(), [&](Chunk* block) {
        if (!started) {
            if (block != first.block)
                return true;
            started = true;
        }
        if (!block->isText())
            return true;
        CharCell* cell = block == first.block ? first.cell : block->firstCell;
        newLine = true;
        for (; cell && at < range.end(); cell = cell->next) {
            if (cell == block->lastCell && cell->isEndOfLine())
                break;
            const qsizetype width = cell->isHighSurrogate() && cell->low ? 2 : 1;
            // A paragraph's opening line feed takes no room worth marking.
            if (cell->unit != u'\n') {
                if (newLine || rects.empty())
                    rects.push_back(cellBox(*cell));
                else
                    rects.back() |= cellBox(*cell);
                newLine = false;
            }
            at += width;
        }
        return at < range.end();
    });
    return rects;
}

} // namespace lumora
