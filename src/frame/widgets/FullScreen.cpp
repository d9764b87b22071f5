/*
 * Finds the frame rectangle that places the view exactly over the whole screen, and falls back to
 * the screen rectangle.
 */
#include "frame/widgets/FullScreen.h"

namespace lumora {

QRect fullScreenRect(const QRect& frame, const QRect& view, QSize screen)
{
    const QRect whole(QPoint(0, 0), screen);
    if (frame.isEmpty() || view.isEmpty())
        return whole;
    // Edges as exclusive right/bottom, the way window rectangles count.
    const int fr = frame.x() + frame.width(), fb = frame.y() + frame.height();
    const int vr = view.x() + view.width(), vb = view.y() + view.height();
    // Moves the frame out by the view's offsets. For example, frame (0,0,800,600), view
    // (10,30,780,560) and screen 1920x1080 give (-10,-30,1940,1120).
    const int left = frame.x() - view.x();
    const int top = frame.y() - view.y();
    const int right = fr + screen.width() - vr;
    const int bottom = fb + screen.height() - vb;
    if (right - left >= screen.width() && bottom - top >= screen.height())
        return QRect(left, top, right - left, bottom - top);
    return whole;
}

} // namespace lumora
