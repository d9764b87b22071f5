#pragma once

#include <QString>

namespace lumora {

// Every message box text of the program passes through here, so that tests
// can record the exact texts and script the answers instead of blocking on a
// modal box. Steps that can fail give their failure back (platform/Result.h);
// whoever called them decides what the reader sees.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { Information, Warning, Critical, Question };
enum class MessageAnswer { Ok, Cancel, Yes, No };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon icon) = 0;
};

// Shows a message through the installed sink (standard error until a window
// sink is installed). Returns the answer the user gave.
MessageAnswer showMessage(const QString& text, MessageButtons buttons = MessageButtons::Ok,
                          MessageIcon icon = MessageIcon::Warning);

// Installs a sink; nullptr restores the standard-error sink. The caller keeps
// ownership. Returns the previous sink.
MessageSink* setMessageSink(MessageSink* sink);

// The title of message boxes: empty (the platform's default) until start-up
// sets the application name, then "Lumora".
QString messageTitle();
void setMessageTitle(const QString& title);

} // namespace lumora
