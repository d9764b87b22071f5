#pragma once

#include "page/PageModel.h"

namespace lumora {

// Layout of the open page: boxes for every chunk and cell, line wrapping to
// the page width, and the scroll extent. All passes are linear in the page.

// Size pass over the chunk's subtree; with `upward`, then MeasureAncestors
// over its parent and on up to the body.
void Measure(PageModel& page, Chunk* chunk, bool upward);
// Size pass over a chunk and each of its ancestors, without descending.
void MeasureAncestors(PageModel& page, Chunk* chunk);
// Position pass over the chunk's subtree.
void Place(PageModel& page, Chunk* chunk);
// Measure (body) and Place (body).
void LayoutPage(PageModel& page);

// Natural sizes.
int Width(const PageModel& page, const Chunk* chunk);
int Height(const PageModel& page, const Chunk* chunk);
// Boxes of a block's cells from the block's position.
void CellPositions(const PageModel& page, Chunk* block);

// Moves the overflow of the current line into the following lines.
void Reflow(PageModel& page, Chunk* paragraph);
// Cuts a paragraph into lines again at the page width.
void Rewrap(PageModel& page, Chunk* paragraph);
void RewrapAll(PageModel& page);

// marginLeft for a client width: centres the page width beside the scroll
// bar, at least 20 when `lowerBound`.
int MarginFor(const PageModel& page, int clientWidth, bool lowerBound);
// At start, after the settings are read: narrows pageWidth to the client
// width minus 200 when needed, then sets marginLeft.
void UpdateMarginAtStart(PageModel& page);
// On every resize of the view: recomputes marginLeft, measures the body and
// repaints unless importing.
void UpdateMargin(PageModel& page);

// Drawn left edge and width of a cell: half-width cells are packed by `inc`.
double DrawnLeft(const CharCell* cell);
double DrawnWidth(const CharCell* cell);

} // namespace lumora
