#pragma once

#include "platform/Messages.h"

#include <memory>

class QMessageBox;
class QWidget;

namespace lumora {

// Shows the program's messages in a QMessageBox over the active window,
// titled with messageTitle() (the platform default until start-up names the
// application).
class QtMessageSink final : public MessageSink {
public:
    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon icon) override;

    // The box show() runs, not yet shown.
    static std::unique_ptr<QMessageBox> makeBox(const QString& text, MessageButtons buttons,
                                                MessageIcon icon);
};

} // namespace lumora
