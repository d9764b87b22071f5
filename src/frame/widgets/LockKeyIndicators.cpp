/*
 * Status-bar panes for Caps, Num and Scroll Lock. A pane is enabled while some LED folder under
 * /sys/class/leds whose name ends with that key's suffix reads a positive brightness. The panes
 * are polled every 500 ms when that folder exists, and read again shortly after any lock key is
 * released anywhere in the application.
 */
#include "frame/widgets/LockKeyIndicators.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>

namespace lumora {

namespace {
const QString LedFolder = QStringLiteral("/sys/class/leds");
}

// True as soon as one matching LED reads above zero. Files that cannot be opened, or hold no
// number, count as off.
bool lockLedOn(const QString& base, const QStringList& leds, const QString& suffix)
{
    for (const QString& led : leds) {
        if (!led.endsWith(suffix))
            continue;
        QFile f(base + u'/' + led + QStringLiteral("/brightness"));
        if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toInt() > 0)
            return true;
    }
    return false;
}

LockKeyIndicators::LockKeyIndicators(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto pane = [this, layout](const QString& text) {
        auto* label = new QLabel(text, this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignCenter);
        // The text's width plus 12 pixels.
        label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 12);
        layout->addWidget(label);
        return label;
    };
    // The lock keys in the program's own language, as a Chinese desktop
    // names them.
    caps_ = pane(QStringLiteral("大写"));
    num_ = pane(QStringLiteral("数字"));
    scroll_ = pane(QStringLiteral("滚动"));
    timer_.setInterval(500);
    connect(&timer_, &QTimer::timeout, this, &LockKeyIndicators::refresh);
    // Without the folder there is no polling. refresh still runs on start and on key releases,
    // finding no LEDs and so leaving every pane disabled.
    if (QDir(LedFolder).exists())
        timer_.start();
    // Installed on the application so that key releases aimed at any widget pass through
    // eventFilter.
    qApp->installEventFilter(this);
    refresh();
}

bool LockKeyIndicators::capsOn() const
{
    // The lock state is kept as the pane's enabled state.
    return caps_->isEnabled();
}

void LockKeyIndicators::refresh()
{
    const QStringList leds = QDir(LedFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    caps_->setEnabled(lockLedOn(LedFolder, leds, QStringLiteral("capslock")));
    num_->setEnabled(lockLedOn(LedFolder, leds, QStringLiteral("numlock")));
    scroll_->setEnabled(lockLedOn(LedFolder, leds, QStringLiteral("scrolllock")));
}

bool LockKeyIndicators::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyRelease) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_CapsLock || key == Qt::Key_NumLock || key == Qt::Key_ScrollLock)
            QTimer::singleShot(50, this, &LockKeyIndicators::refresh);
    }
    // The event is passed on, never consumed.
    return QWidget::eventFilter(watched, event);
}

} // namespace lumora
