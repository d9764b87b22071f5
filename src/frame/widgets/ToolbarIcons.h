#pragma once

#include "frame/CommandTable.h"

#include <QIcon>

namespace lumora {

// The toolbar's pictures: SVG files of res/icons/, compiled into the
// program and drawn by Qt's SVG icon engine at whatever size is asked.
// A command without a picture gives a null icon.
// `onDark`: for a dark toolbar, where dark ink would not show.
QIcon toolbarIcon(Command command, bool onDark = false);
// The toolbar's button for the buttons that do not fit, on a dark toolbar.
QIcon moreButtonIcon();
// The window icon: the program's own icon, an open book.
QIcon windowIcon();

} // namespace lumora
