#pragma once

#include "platform/Messages.h"

class QWidget;

namespace lumora {

// Shows the program's messages in a QMessageBox over the active window,
// titled with messageTitle() (the platform default until start-up names the
// application).
class QtMessageSink final : public MessageSink {
public:
    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon icon) override;
};

} // namespace lumora
