#pragma once

#include "page/PageGeometry.h"
#include "page/PageModel.h"

namespace lumora {

// Layout of the open page: boxes for every chunk and cell, line wrapping to
// the page width, and the scroll extent. All passes are linear in the page.

// Size pass over the chunk's subtree; with `upward`, then measureAncestors
// over its parent and on up to the body.
void measure(PageModel& page, Chunk* chunk, bool upward);
// Size pass over a chunk and each of its ancestors, without descending.
void measureAncestors(PageModel& page, Chunk* chunk);
// Position pass over the chunk's subtree.
void place(PageModel& page, Chunk* chunk);
// Measure (body) and Place (body).
void layoutPage(PageModel& page);

// Natural sizes.
int width(const PageModel& page, const Chunk* chunk);
int height(const PageModel& page, const Chunk* chunk);
// Boxes of a block's cells from the block's position.
void cellPositions(const PageModel& page, Chunk* block);

// Whether a line holds no more than insertCell would put on it: its width
// with the end-of-line mark, before its last character, is within the page
// width.
bool lineFits(const PageModel& page, const Chunk* line);
// Moves whatever the current line cannot hold at the page width into the
// following lines of its paragraph, cutting them anew; the caret keeps its
// character.
void reflow(PageModel& page, Chunk* paragraph);
// Cuts a paragraph into lines again at the page width; the caret keeps its
// character. With `layout`, then lays the page out and repaints.
void rewrap(PageModel& page, Chunk* paragraph, bool layout = true);
// Every paragraph but code, then the layout; the caret keeps its character.
void rewrapAll(PageModel& page);
// Gives a paragraph's lines and characters a new size and cuts it anew (the
// caller lays the page out).
void resizeParagraph(PageModel& page, Chunk* paragraph, int size);
// A new text size for the page: every chunk and character takes it, then
// rewrapAll.
void resizeAllText(PageModel& page, int size);

// marginLeft for the view's client width: centres the page width beside the
// scroll bar, at least 20 when `lowerBound`.
int marginFor(const PageModel& page, const PageGeometry& view, bool lowerBound);
// At start, after the settings are read: narrows pageWidth to the client
// width minus 200 when needed, then sets marginLeft.
void updateMarginAtStart(PageModel& page, const PageGeometry& view);
// On every resize of the view: recomputes marginLeft, measures the body and
// repaints unless importing.
void updateMargin(PageModel& page, const PageGeometry& view);
// In full screen the text sits 20 pixels left of the centre of the screen.
int fullScreenMargin(const PageModel& page, const PageGeometry& view);

// Drawn left edge and width of a cell: half-width cells are packed by `inc`.
double drawnLeft(const CharCell* cell);
double drawnWidth(const CharCell* cell);

} // namespace lumora
