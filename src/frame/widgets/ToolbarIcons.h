#pragma once

#include <QIcon>

namespace lumora {

// The toolbar's 48 x 48 pictures, drawn at start so that the program needs
// no image files for them. Unknown commands give an empty icon.
QIcon toolbarIcon(int command);
// The window icon: an open book.
QIcon windowIcon();

} // namespace lumora
