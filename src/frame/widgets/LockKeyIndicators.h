#pragma once

#include <QTimer>
#include <QWidget>

class QLabel;

namespace lumora {

// The status bar's Caps Lock, Num Lock and Scroll Lock panes. Qt has no
// portable query for lock states; on Linux the keyboard LEDs under
// /sys/class/leds tell them. A pane shows its text normally when the lock is
// on and greyed when it is off or unknown.
class LockKeyIndicators : public QWidget {
    Q_OBJECT
public:
    explicit LockKeyIndicators(QWidget* parent = nullptr);

    // Reads the LEDs again (also on every key press and twice a second).
    void refresh();
    bool capsOn() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* caps_;
    QLabel* num_;
    QLabel* scroll_;
    QTimer timer_;
};

// True when any of the LEDs `leds` (entries of the LED class folder `base`)
// whose name ends with `suffix` (for example "capslock") is lit.
bool lockLedOn(const QString& base, const QStringList& leds, const QString& suffix);

} // namespace lumora
