#pragma once

#include <array>

namespace lumora {

class PageModel;
struct CharCell;

// Advances in pixels of U+0000 to U+00FF in one face at one size; a
// negative entry means the character has no advance of its own (a control
// character) and takes half a cell.
using HalfWidthAdvances = std::array<float, 256>;

// How wide half-width characters are drawn, so that layout puts each one
// where the painter draws it: Latin letters and digits take their font's own
// advances. Without one, a half-width character takes half a cell.
class CellMetrics {
public:
    virtual ~CellMetrics() = default;
    // The advances of the face `cell` is drawn in at its size; null when
    // they cannot be known (no fonts without a GUI application).
    virtual const HalfWidthAdvances* halfWidthAdvances(const PageModel& page,
                                                       const CharCell& cell) = 0;
};

} // namespace lumora
