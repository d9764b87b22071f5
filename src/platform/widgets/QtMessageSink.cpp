/*
 * Turns the program's message requests into a modal QMessageBox. makeBox maps the icon and button
 * choice onto Qt's enums and picks the title; show runs the box and maps the pressed button back
 * to the program's answer.
 */
#include "platform/widgets/QtMessageSink.h"

#include <QApplication>
#include <QMessageBox>

namespace lumora {

namespace {

// An icon value outside the four named cases falls through to NoIcon.
QMessageBox::Icon toQt(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Critical:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// An unknown button set falls back to a lone Ok.
QMessageBox::StandardButtons toQt(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok:
        return QMessageBox::Ok;
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

// button is the standard-button code that exec returns. Cancel and any other code reach the
// fallback below, so Esc gives Cancel for YesNoCancel but No for YesNo.
MessageAnswer fromQt(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        break;
    }
    // Closing the box with Esc or the title bar counts as the safe answer.
    return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
}

} // namespace

std::unique_ptr<QMessageBox> QtMessageSink::makeBox(const QString& text, MessageButtons buttons,
                                                    MessageIcon icon)
{
    // An empty messageTitle falls back to the application's display name.
    const QString title =
        messageTitle().isEmpty() ? QApplication::applicationDisplayName() : messageTitle();
    return std::make_unique<QMessageBox>(toQt(icon), title, text, toQt(buttons),
                                         QApplication::activeWindow());
}

MessageAnswer QtMessageSink::show(const QString& text, MessageButtons buttons, MessageIcon icon)
{
    // The box is owned here and destroyed once exec returns.
    const std::unique_ptr<QMessageBox> box = makeBox(text, buttons, icon);
    return fromQt(box->exec(), buttons);
}

} // namespace lumora
