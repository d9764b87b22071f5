#pragma once

#include "page/PageModel.h"

#include <functional>

namespace lumora {

// A place in the page's text that survives re-wrapping: the paragraph's
// number and the number of characters before the place in that paragraph,
// end-of-line marks not counted. A caret on a line's end-of-line mark and one
// on the next line's first character are the same place in the text;
// `lineEnd` tells them apart while the lines stay as they are.
struct TextPos {
    int paragraph = -1;
    int offset = 0;
    bool lineEnd = false;

    bool valid() const { return paragraph >= 0; }
    bool operator==(const TextPos&) const = default;
};

// Paragraphs are the body's children, numbered from 0.
int paragraphIndex(const PageModel& page, const Chunk* paragraph);
Chunk* paragraphAt(const PageModel& page, int index);
int paragraphCount(const PageModel& page);

// The character blocks of a group in document order (nested groups walked
// through); stops early when `visit` returns false.
void forEachBlock(Chunk* group, const std::function<bool(Chunk*)>& visit);

// True for the end-of-line mark that closes a line (not text).
inline bool isLineEnd(const CharCell* cell)
{
    return cell->isEndOfLine() && cell->owner && cell == cell->owner->lastCell;
}

TextPos positionOf(const PageModel& page, const CharCell* cell);
// The cell at a place: the character at `offset`, or the end-of-line mark
// there when `lineEnd`; past the paragraph's end its last mark. Null when
// the paragraph does not exist.
CharCell* cellAt(const PageModel& page, const TextPos& pos);
// Puts the current chunk and the caret on the cell at `pos`; false (nothing
// changed) when there is none.
bool placeCaretAt(PageModel& page, const TextPos& pos);

} // namespace lumora
