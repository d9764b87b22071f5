/*
 * Installs itself as the message sink on construction and puts the previous sink back on
 * destruction, so nested instances must end in reverse order. show() records each text and answers
 * from the queued answers first; with none queued it answers Ok for Ok and OkCancel, and Yes for
 * YesNo and YesNoCancel.
 */
#include "support/RecordingMessages.h"

namespace lumora::test {

RecordingMessages::RecordingMessages() : previous_(setMessageSink(this))
{}

RecordingMessages::~RecordingMessages()
{
    setMessageSink(previous_);
}

MessageAnswer RecordingMessages::show(const QString& text, MessageButtons buttons, MessageIcon)
{
    texts.append(text);
    if (!answers.empty()) {
        MessageAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    switch (buttons) {
    case MessageButtons::Ok:
    case MessageButtons::OkCancel:
        return MessageAnswer::Ok;
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel:
        break;
    }
    return MessageAnswer::Yes;
}

} // namespace lumora::test
