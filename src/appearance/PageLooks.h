#pragma once

#include "settings/ColourSchemes.h"

#include <QPalette>
#include <optional>
#include <span>

namespace lumora {

// The looks a reader picks in one click. Each is a colour scheme of the
// stored list under its own name, so the colour dialog lists it and the
// reader may replace its colours there.
enum class PageLook { Day, EyeCare, Night };

// The built-in scheme of a look, with its name ("日间", "护眼", "夜间").
const ColourScheme& builtInLook(PageLook look);
std::span<const PageLook> pageLooks();

// Appends the built-in schemes the list lacks. A stored scheme that already
// carries a look's name is the reader's: it stays as it is and the look's
// command uses it. The number appended.
int addBuiltInLooks(ColourSchemes& state);

// Chooses a look as picking its name in the colour dialog would: the
// alternating mode goes off and the first scheme of that name gives the page
// colours (appended first when the list lacks it).
void chooseLook(ColourSchemes& state, PageLook look);
// Whether the page shows that look now.
bool showsLook(const ColourSchemes& state, PageLook look);

// The window's palette for a page of these colours, so that the window
// around a dark page is dark too; nothing for a light page, which keeps the
// platform's own palette.
std::optional<QPalette> windowPaletteFor(int bg, int text);

} // namespace lumora
