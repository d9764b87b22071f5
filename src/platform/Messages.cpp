#include "platform/Messages.h"

#include <cstdio>

namespace lumora {

namespace {

class StderrSink final : public MessageSink {
public:
    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        switch (buttons) {
        case MessageButtons::Ok:
        case MessageButtons::OkCancel:
            return MessageAnswer::Ok;
        case MessageButtons::YesNo:
        case MessageButtons::YesNoCancel:
            break;
        }
        return MessageAnswer::No;
    }
};

StderrSink stderrSink;
MessageSink* currentSink = &stderrSink;
QString currentTitle;
thread_local int silenced = 0;

} // namespace

MessageAnswer showMessage(const QString& text, MessageButtons buttons, MessageIcon icon)
{
    if (silenced > 0)
        return buttons == MessageButtons::Ok         ? MessageAnswer::Ok
               : buttons == MessageButtons::OkCancel ? MessageAnswer::Cancel
                                                     : MessageAnswer::No;
    return currentSink->show(text, buttons, icon);
}

MessageSilence::MessageSilence()
{
    ++silenced;
}

MessageSilence::~MessageSilence()
{
    --silenced;
}

HeldMessages::HeldMessages() : previous_(setMessageSink(this))
{}

HeldMessages::~HeldMessages()
{
    setMessageSink(previous_);
    for (const Held& m : held_)
        showMessage(m.text, m.buttons, m.icon);
}

MessageAnswer HeldMessages::show(const QString& text, MessageButtons buttons, MessageIcon icon)
{
    if (buttons == MessageButtons::Ok) {
        held_.push_back({text, buttons, icon});
        return MessageAnswer::Ok;
    }
    setMessageSink(previous_);
    const MessageAnswer answer = showMessage(text, buttons, icon);
    setMessageSink(this);
    return answer;
}

MessageSink* setMessageSink(MessageSink* sink)
{
    MessageSink* old = currentSink == &stderrSink ? nullptr : currentSink;
    currentSink = sink ? sink : &stderrSink;
    return old;
}

QString messageTitle()
{
    return currentTitle;
}

void setMessageTitle(const QString& title)
{
    currentTitle = title;
}

} // namespace lumora
