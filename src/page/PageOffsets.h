#pragma once

#include "page/PageModel.h"

#include <QString>
#include <vector>

namespace lumora {

// Places in the page text: the characters of the page in order, without the
// end-of-line marks of its display lines (what a search finds and what a
// reading position remembers), against the cells of the page model.

// The offset of `cell` in the page text. The end-of-line mark of a line
// stands where the next character would go. -1 when the cell is not on the
// page.
qsizetype textOffsetOf(const PageModel& page, const CharCell* cell);

struct CellPlace {
    Chunk* block = nullptr;
    CharCell* cell = nullptr;
};

// The cell at `offset` in the page text; past the end, the last line's
// end-of-line mark. Empty for a page without lines.
CellPlace cellAtTextOffset(const PageModel& page, qsizetype offset);

// The offset of the first selected character in page order; -1 when
// nothing is selected.
qsizetype firstSelectedOffset(const PageModel& page);

// A line of the page text from `offset` on, as a list shows it: leading line
// feeds and spaces skipped, up to the end of the paragraph or `maxUnits`.
QString textLineFrom(const PageModel& page, qsizetype offset, qsizetype maxUnits);

// The line blocks holding the characters at `offsets` (ascending), each
// once, in page order; an offset past the end gives the last line.
std::vector<const Chunk*> blocksAtTextOffsets(const PageModel& page,
                                              const std::vector<qsizetype>& offsets);

// Makes the `length` units of page text from `offset` the selection and puts
// the caret before them (a found text shown to the reader). Returns the first
// cell, nullptr when the offset is not on the page.
CharCell* selectTextRange(PageModel& page, qsizetype offset, qsizetype length);

} // namespace lumora
