#pragma once

#include "page/PageModel.h"
#include "page/TextConversion.h"

#include <vector>

namespace lumora {

// Puts `text` into the page's cells in place of the page's text (the
// characters in order, without end-of-line marks), where `map` leads from
// the page's text to `text`: the page shows a conversion of itself, or its
// own text again. Paragraph by paragraph, each character takes the cell of
// the one it replaces, with its style and selection; a paragraph whose
// number of characters changed gets or loses cells at its end and is cut
// into lines anew. Lines are mended where a new character breaks the
// line-breaking rules. Nothing goes into the undo history. True when
// anything was cut anew (the caller lays the page out).
bool replacePageText(PageModel& page, QStringView text, const OffsetMap& map);

// The page's text and its cells, one cell a character, in one walk.
struct PageCells {
    QString text;
    std::vector<CharCell*> cells;
};
PageCells pageCells(const PageModel& page);

// The quick way for a text of the same length, unit for unit: every
// character of the basic plane, and each one that changes a Han character
// for a Han character, so that no line can break a rule. Puts the units in
// place and returns true; changes nothing and returns false otherwise.
bool replaceUnitsInPlace(const PageCells& page, QStringView text);

} // namespace lumora
