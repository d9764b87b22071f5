#pragma once

#include "frame/CommandTable.h"

#include <QIcon>

namespace lumora {

// The toolbar's 48 x 48 pictures, drawn at start so that the program needs
// no image files for them. A command without a picture gives an empty icon.
// `onDark`: for a dark toolbar, where dark ink would not show.
QIcon toolbarIcon(Command command, bool onDark = false);
// The toolbar's button for the buttons that do not fit, on a dark toolbar.
QIcon moreButtonIcon();
// The window icon: an open book.
QIcon windowIcon();

} // namespace lumora
