#include "page/widgets/AutoScroller.h"

#include "settings/ReaderSettings.h"

#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace lumora {

namespace {

constexpr int FrameMillis = 16;      // about 60 frames a second
constexpr int EndPauseMillis = 1500; // the last lines stay in sight this long
// A frame after a long stall (a dialog, a suspended machine) moves at most
// this much, so the text never leaps.
constexpr qint64 LongestFrameNs = 100'000'000;

} // namespace

AutoScroller::AutoScroller(QScrollBar& bar, QObject* parent)
    : QObject(parent), bar_(bar), speed_(DefaultAutoScrollSpeed)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(FrameMillis);
    connect(&timer_, &QTimer::timeout, this, &AutoScroller::frame);
    endPause_.setSingleShot(true);
    endPause_.setInterval(EndPauseMillis);
    connect(&endPause_, &QTimer::timeout, this, &AutoScroller::pageEndReached);
}

void AutoScroller::start()
{
    if (running())
        return;
    running_ = true;
    clock_.start();
    lastFrameNs_ = 0;
    carried_ = 0;
    timer_.start();
    Q_EMIT runningChanged(true);
}

void AutoScroller::stop()
{
    if (!running())
        return;
    running_ = false;
    timer_.stop();
    endPause_.stop();
    Q_EMIT runningChanged(false);
}

void AutoScroller::setSpeed(int pixelsPerSecond)
{
    const int speed = std::clamp(pixelsPerSecond, SlowestAutoScroll, FastestAutoScroll);
    if (speed == speed_)
        return;
    speed_ = speed;
    Q_EMIT speedChanged(speed_);
}

void AutoScroller::faster()
{
    setSpeed(speed_ + std::max(1, speed_ / 5));
}

void AutoScroller::slower()
{
    setSpeed(speed_ - std::max(1, speed_ / 5));
}

void AutoScroller::pageChanged()
{
    if (!running())
        return;
    endPause_.stop();
    carried_ = 0;
    lastFrameNs_ = clock_.nsecsElapsed();
    timer_.start();
}

void AutoScroller::frame()
{
    const qint64 now = clock_.isValid() ? clock_.nsecsElapsed() : 0;
    const qint64 elapsed = std::min(now - lastFrameNs_, LongestFrameNs);
    lastFrameNs_ = now;
    if (bar_.value() >= bar_.maximum()) {
        // Nothing left to scroll: the reader gets a moment on the last lines.
        timer_.stop();
        endPause_.start();
        return;
    }
    carried_ += double(speed_) * double(elapsed) / 1e9;
    const double whole = std::floor(carried_);
    if (whole < 1)
        return;
    carried_ -= whole;
    bar_.setValue(std::min(bar_.maximum(), bar_.value() + int(whole)));
}

} // namespace lumora
