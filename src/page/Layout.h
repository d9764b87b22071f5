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

// Whether a line holds no more than InsertCell would put on it: its width
// with the end-of-line mark, before its last character, is within the page
// width.
bool LineFits(const PageModel& page, const Chunk* line);
// Moves whatever the current line cannot hold at the page width into the
// following lines of its paragraph, cutting them anew; the caret keeps its
// character.
void Reflow(PageModel& page, Chunk* paragraph);
// Cuts a paragraph into lines again at the page width; the caret keeps its
// character. With `layout`, then lays the page out and repaints.
void Rewrap(PageModel& page, Chunk* paragraph, bool layout = true);
// Every paragraph but code, then the layout; the caret keeps its character.
void RewrapAll(PageModel& page);
// Gives a paragraph's lines and characters a new size and cuts it anew (the
// caller lays the page out).
void ResizeParagraph(PageModel& page, Chunk* paragraph, int size);
// A new text size for the page: every chunk and character takes it, then
// RewrapAll.
void ResizeAllText(PageModel& page, int size);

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
