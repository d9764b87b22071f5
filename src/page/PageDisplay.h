#pragma once

#include "page/PageGeometry.h"

#include <QPoint>

namespace lumora {

// The widget that shows the open page, as its controller sees it.
//
// A listener interface rather than signals: besides being told what to
// redraw, the controller asks the widget where it is scrolled and whether
// the caret is in sight (to keep the reader's place across a re-layout),
// which a signal cannot answer. A controller without a display (tools,
// tests) simply skips these calls.
class PageDisplay {
public:
    virtual ~PageDisplay() = default;
    // The widget's size as it is now.
    virtual PageGeometry geometry() const = 0;
    // Draw the whole page again.
    virtual void redraw() = 0;
    // The page's scroll extent changed: fit the scroll bars to it.
    virtual void updateScrollRange() = 0;
    // Place the caret at the model's caret cell and scroll it into sight.
    virtual void showCaret() = 0;
    // Place the caret again without scrolling (after the page moved).
    virtual void placeCaret() = 0;
    // The page was cleared: no caret shows.
    virtual void hideCaret() = 0;
    // Whether a caret shows, and whether it shows within the client area.
    virtual bool caretShown() const = 0;
    virtual bool caretInSight() const = 0;
    // The scroll position in page pixels, and scrolling to a y.
    virtual QPoint scrollPosition() const = 0;
    virtual void scrollToY(int y) = 0;
    // The widget takes keys and the mouse (a page is open) or not.
    virtual void setInputEnabled(bool enabled) = 0;
};

} // namespace lumora
