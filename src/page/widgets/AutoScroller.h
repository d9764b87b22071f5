#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

class QScrollBar;

namespace lumora {

// Scrolls a page down at an even speed, one frame at a time. The distance
// follows the clock, not the timer ticks, so a late frame catches up instead
// of slowing the text down; fractions of a pixel are carried to the next
// frame. At the end of the page it waits a moment and asks for the next one.
class AutoScroller : public QObject {
    Q_OBJECT
public:
    explicit AutoScroller(QScrollBar& bar, QObject* parent = nullptr);

    bool running() const { return running_; }
    void start();
    void stop();
    // Pixels a second, kept within the slowest and fastest speeds.
    int speed() const { return speed_; }
    void setSpeed(int pixelsPerSecond);
    // One step faster or slower (a fifth of the speed, at least one pixel).
    void faster();
    void slower();
    // A new page came: scrolling goes on from where it shows.
    void pageChanged();

    // One frame: the bar moves by what the time since the last frame is
    // worth. Public for measurements.
    void frame();

Q_SIGNALS:
    void runningChanged(bool running);
    void speedChanged(int pixelsPerSecond);
    // The end of the page has been in sight for a moment.
    void pageEndReached();

private:
    QScrollBar& bar_;
    QTimer timer_;
    QTimer endPause_;
    QElapsedTimer clock_;
    qint64 lastFrameNs_ = 0;
    double carried_ = 0;
    int speed_;
    bool running_ = false;
};

} // namespace lumora
