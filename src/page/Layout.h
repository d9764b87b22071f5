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

// How wide a cell is drawn: a full-width character its cell, a half-width
// one its advance in its face (half a cell without metrics), a control
// character half a cell. Remembers the advances of the last block asked.
class CellWidths {
public:
    explicit CellWidths(const PageModel& page) : page_(page) {}
    double operator()(const CharCell* cell)
    {
        return cell->isFullWidth() ? cell->size : halfWidth(cell);
    }

private:
    double halfWidth(const CharCell* cell);

    const PageModel& page_;
    const Chunk* block_ = nullptr;
    const HalfWidthAdvances* table_ = nullptr;
    int size_ = -1;
};

// Whether a line holds no more than a cut would put on it: its width with
// the end-of-line mark, before its last character, is within the page width
// (a hanging mark at its end aside).
bool lineFits(const PageModel& page, const Chunk* line);
// Cuts a paragraph's lines anew from `from` (its first line when null) by
// the line-breaking rules, moving characters between lines and adding or
// removing lines as needed. Characters keep their cells, so the caret and
// the selection stay on them; a caret on an end-of-line mark keeps its place
// in the text. Code is never cut. False when every line stayed as it was.
bool cutLines(PageModel& page, Chunk* paragraph, Chunk* from = nullptr);
// Whether the break before `line` (after the last character of the lines
// before it) keeps the rules, or cannot: the first line of a paragraph
// always does.
bool breaksKeepRules(const PageModel& page, const Chunk* line);
// Cuts a paragraph anew from the first break that does not keep the rules;
// lines that keep them stay as they are. True when something moved.
bool repairLines(PageModel& page, Chunk* paragraph);
// After typing in the current line: cuts the paragraph anew from the line
// before it, then lays the page out.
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

// Drawn left edge and width of a cell.
double drawnLeft(const CharCell* cell);
double drawnWidth(const CharCell* cell);

} // namespace lumora
