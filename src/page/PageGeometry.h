#pragma once

#include <QSize>
#include <algorithm>

namespace lumora {

// What the widget showing a page measures of itself, handed to the page's
// layout: the client area, the scroll bar's width beside it and the widget's
// whole width (full screen centres the page on it).
struct PageGeometry {
    int clientWidth = 0;
    int clientHeight = 0;
    int scrollBarWidth = 17;
    int outerWidth = 0;

    // The drawing surface for a page of `scrollExtent`: the client area, and
    // wider when the page is.
    QSize surfaceFor(QSize scrollExtent) const
    {
        return {std::max(clientWidth, scrollExtent.width()), clientHeight};
    }
    bool operator==(const PageGeometry&) const = default;
};

} // namespace lumora
