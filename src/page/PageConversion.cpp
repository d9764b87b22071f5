/*
 * Puts a converted text onto the page's character cells and reads their text back. replacePageText
 * walks the paragraphs, maps each one's span of the page's own text through the OffsetMap into the
 * converted text, adds or removes cells at the paragraph's end when the character count differs,
 * overwrites changed units, then re-wraps or repairs the lines when widths or line-breaking may
 * change; a caret that lost its cell goes to the page's start. pageCells gathers the character
 * cells and their text in page order; replaceUnitsInPlace writes a same-length text into those
 * cells only when every change swaps Han for Han, so no line needs cutting anew.
 */
#include "page/PageConversion.h"

#include "page/Layout.h"
#include "page/TextPosition.h"

#include <algorithm>
#include <vector>

namespace lumora {

namespace {

// Page-text offsets count a cell holding a high surrogate with its low unit as two units, any
// other cell as one.
qsizetype widthOf(const CharCell* cell)
{
    return cell->isHighSurrogate() && cell->low ? 2 : 1;
}

// The characters of a paragraph in page-text order, end-of-line marks of
// its lines left out.
void collectCells(Chunk* paragraph, std::vector<CharCell*>& out)
{
    out.clear();
    forEachBlock(paragraph, [&out](Chunk* block) {
        if (!block->isText())
            return true;
        // The block's last cell is skipped only when it is an end-of-line mark; a last cell that
        // is a character is kept.
        for (CharCell* c = block->firstCell; c; c = c->next) {
            if (c == block->lastCell && c->isEndOfLine())
                break;
            out.push_back(c);
        }
        return true;
    });
}

// The last character block of a paragraph.
Chunk* lastBlock(Chunk* paragraph)
{
    Chunk* last = nullptr;
    forEachBlock(paragraph, [&last](Chunk* block) {
        if (block->isText())
            last = block;
        return true;
    });
    return last;
}

// Han characters are all alike to the line-breaking rules: swapping one
// for another cannot break them.
bool isHan(uint16_t unit)
{
    // Any surrogate unit counts too, so a character beyond the basic plane is taken as Han
    // whatever it is.
    return (unit >= 0x3400 && unit <= 0x9FFF) || (unit >= 0xF900 && unit <= 0xFAFF) ||
           (unit >= 0xD800 && unit <= 0xDFFF);
}

struct Character {
    uint16_t unit = 0;
    uint16_t low = 0;
};

// A high surrogate followed by a low one becomes one Character; a lone surrogate becomes a
// Character with low 0.
void splitCharacters(QStringView text, std::vector<Character>& out)
{
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out.push_back({c, text[i + 1].unicode()});
            ++i;
        } else {
            out.push_back({c, 0});
        }
    }
}

// A paragraph that needs more cells or fewer: they come or go at its end.
void fitCells(PageModel& page, Chunk* paragraph, std::vector<CharCell*>& cells, size_t wanted)
{
    while (cells.size() > wanted) {
        page.removeCell(cells.back());
        cells.pop_back();
    }
    if (cells.size() == wanted)
        return;
    // Missing cells are spaces inserted after the last character, or at the start of the
    // paragraph's last text block when it has none; with no text block the paragraph stays short.
    Chunk* block = cells.empty() ? lastBlock(paragraph) : cells.back()->owner;
    if (!block)
        return;
    CharCell* prev = cells.empty() ? nullptr : cells.back();
    CharCell* next = prev ? prev->next : block->firstCell;
    while (cells.size() < wanted) {
        CharCell* cell = page.newCell(u' ', 0, prev, next, block);
        if (prev) {
            cell->frameStyle = prev->frameStyle;
            cell->tag = prev->tag;
        }
        cells.push_back(cell);
        prev = cell;
    }
}

} // namespace

bool replacePageText(PageModel& page, QStringView text, const OffsetMap& map)
{
    if (!page.body())
        return false;
    bool recut = false;
    std::vector<CharCell*> cells;
    std::vector<Character> shown;
    // Counted with widthOf, so it stays in the page's own units whatever the converted text's
    // length.
    qsizetype at = 0; // where the paragraph starts in the page's text
    for (Chunk* p = page.body()->firstChild; p; p = p->following()) {
        collectCells(p, cells);
        qsizetype units = 0;
        for (const CharCell* c : cells)
            units += widthOf(c);
        // For a 3-unit paragraph at 10, the slice runs from toConverted(10) to toConverted(13),
        // clamped so that 0 <= from <= to <= text size.
        const qsizetype from = std::clamp<qsizetype>(map.toConverted(at), 0, text.size());
        const qsizetype to = std::clamp<qsizetype>(map.toConverted(at + units), from, text.size());
        at += units;
        splitCharacters(text.sliced(from, to - from), shown);
        const bool resized = shown.size() != cells.size();
        if (resized) {
            page.clearSelection();
            fitCells(page, p, cells, shown.size());
        }
        bool widthChanged = false;
        bool ruleMayBreak = false;
        for (size_t i = 0; i < cells.size() && i < shown.size(); ++i) {
            CharCell* cell = cells[i];
            if (cell->unit == shown[i].unit && cell->low == shown[i].low)
                continue;
            // Width is judged only by whether the unit is below 256; crossing that line forces a
            // full rewrap.
            widthChanged = widthChanged || (cell->unit >= 256) != (shown[i].unit >= 256);
            ruleMayBreak = ruleMayBreak || !isHan(cell->unit) || !isHan(shown[i].unit);
            cell->unit = shown[i].unit;
            cell->low = shown[i].low;
        }
        // A resized paragraph is always rewrapped, code or not; otherwise code paragraphs keep
        // their lines, and others only repair them when a non-Han character changed.
        if (resized || (widthChanged && !p->isCode())) {
            rewrap(page, p, false);
            recut = true;
        } else if (ruleMayBreak && !p->isCode()) {
            recut = repairLines(page, p) || recut;
        }
    }
    if (!page.caret()) {
        // Its character went: the caret goes to the page's start.
        CharCell* first = nullptr;
        forEachBlock(page.body(), [&first](Chunk* block) {
            // The walk stops at the first text block with a first cell; other blocks leave first
            // null and go on.
            first = block->isText() ? block->firstCell : nullptr;
            return first == nullptr;
        });
        page.setCaret(first);
        page.setCurrent(first ? first->owner : nullptr);
    }
    return recut;
}

PageCells pageCells(const PageModel& page)
{
    PageCells out;
    if (!page.body())
        return out;
    // Every live cell is a character or a line's end.
    out.cells.reserve(page.cellCount());
    out.text.reserve(qsizetype(page.cellCount()));
    forEachBlock(page.body(), [&out](Chunk* block) {
        if (!block->isText())
            return true;
        for (CharCell* c = block->firstCell; c; c = c->next) {
            if (c == block->lastCell && c->isEndOfLine())
                break;
            out.cells.push_back(c);
            out.text.append(QChar(c->unit));
            if (c->isHighSurrogate() && c->low)
                out.text.append(QChar(c->low));
        }
        return true;
    });
    return out;
}

bool replaceUnitsInPlace(const PageCells& page, QStringView text)
{
    // One unit per cell is required; since any cell holding a pair fails below, the pass never has
    // to step over a low unit.
    if (text.size() != qsizetype(page.cells.size()))
        return false;
    const char16_t* units = text.utf16();
    for (size_t i = 0; i < page.cells.size(); ++i) {
        const CharCell* cell = page.cells[i];
        const char16_t unit = units[i];
        if (unit == cell->unit && cell->low == 0)
            continue;
        // Every cell is checked before any is written, so a refused text leaves the page
        // untouched.
        if (cell->low != 0 || !isHan(cell->unit) || !isHan(unit) ||
            (unit >= 0xD800 && unit <= 0xDFFF))
            return false;
    }
    for (size_t i = 0; i < page.cells.size(); ++i)
        page.cells[i]->unit = units[i];
    return true;
}

} // namespace lumora
