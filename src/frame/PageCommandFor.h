#pragma once

#include "page/PageCommand.h"

#include <optional>

namespace lumora {

// The page's own command behind one of the window's command ids; none for
// the window's other commands and for the page dialogs, which the window
// opens itself.
std::optional<PageCommand> pageCommandFor(int command);

} // namespace lumora
