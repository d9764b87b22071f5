#pragma once

#include "page/PageModel.h"
#include "page/TextConversion.h"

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

} // namespace lumora
