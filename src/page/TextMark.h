#pragma once

#include "page/PageModel.h"

#include <QRect>
#include <vector>

namespace lumora {

// A stretch of the page text (offsets as in PageOffsets.h) that the view
// marks over the page without touching the model: the sentence read aloud.
struct TextRange {
    qsizetype offset = 0;
    qsizetype length = 0;

    bool isEmpty() const { return length <= 0; }
    qsizetype end() const { return offset + length; }
    bool operator==(const TextRange&) const = default;
};

// The boxes the characters of `range` cover, one per display line, in page
// pixels (logical x, y). Empty when the range is not on the page.
std::vector<QRect> textRangeRects(const PageModel& page, TextRange range);

} // namespace lumora
