#pragma once

#include <QRect>
#include <QSize>

namespace lumora {

// The frame rectangle in which the view's rectangle lies exactly on the
// screen (0, 0, W, H). `frame` and `view` are window rectangles in screen
// coordinates; either one empty, or a result smaller than the screen, gives
// the screen rectangle itself.
QRect fullScreenRect(const QRect& frame, const QRect& view, QSize screen);

} // namespace lumora
