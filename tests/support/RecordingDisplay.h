#pragma once

#include "page/PageDisplay.h"

#include <functional>

namespace lumora::test {

// A display that counts what its controller asks of it, for tests that drive
// a page controller without a widget.
class RecordingDisplay : public PageDisplay {
public:
    PageGeometry size{1300, 800, 17, 1300};
    QPoint scroll;
    int redraws = 0;
    int caretShows = 0;
    bool inputEnabled = false;
    // Runs on every redraw, after it is counted.
    std::function<void()> onRedraw;

    PageGeometry geometry() const override { return size; }
    void redraw() override
    {
        ++redraws;
        if (onRedraw)
            onRedraw();
    }
    void updateScrollRange() override {}
    void showCaret() override { ++caretShows; }
    void placeCaret() override {}
    void hideCaret() override {}
    bool caretShown() const override { return false; }
    bool caretInSight() const override { return false; }
    QPoint scrollPosition() const override { return scroll; }
    void scrollToY(int y) override { scroll.setY(y); }
    void setInputEnabled(bool enabled) override { inputEnabled = enabled; }
};

} // namespace lumora::test
