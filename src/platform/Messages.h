#pragma once

#include <QString>
#include <vector>

namespace lumora {

// Every message box text of the program passes through here, so that tests
// can record the exact texts and script the answers instead of blocking on a
// modal box.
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

// While one lives on a thread, messages shown on that thread go nowhere and
// get the answer a box without a user would (a search on a worker thread
// reading a damaged page must not open a box).
class MessageSilence {
public:
    MessageSilence();
    ~MessageSilence();
    MessageSilence(const MessageSilence&) = delete;
    MessageSilence& operator=(const MessageSilence&) = delete;
};

// While one lives, plain messages (an Ok button only) are held back and shown
// when it ends, unless dropped: a caller that says what went wrong in a
// message of its own drops the ones its steps showed. Questions still reach
// the reader at once.
class HeldMessages final : public MessageSink {
public:
    HeldMessages();
    ~HeldMessages() override;
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;

    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon icon) override;
    void drop() { held_.clear(); }

private:
    struct Held {
        QString text;
        MessageButtons buttons;
        MessageIcon icon;
    };
    MessageSink* previous_;
    std::vector<Held> held_;
};

// Installs a sink; nullptr restores the standard-error sink. The caller keeps
// ownership. Returns the previous sink.
MessageSink* setMessageSink(MessageSink* sink);

// The title of message boxes: empty (the platform's default) until start-up
// sets the application name, then "Lumora".
QString messageTitle();
void setMessageTitle(const QString& title);

} // namespace lumora
