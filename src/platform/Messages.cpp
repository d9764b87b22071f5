/*
 * Routes every message through one swappable sink held in a file-level pointer; until another is
 * installed, texts go to standard error and each question gets a fixed answer.
 */
#include "platform/Messages.h"

#include <cstdio>

namespace lumora {

namespace {

class StderrSink final : public MessageSink {
public:
    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon) override
    {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
        // With nobody to ask, Ok and OkCancel answer Ok, while YesNo and YesNoCancel fall through
        // to No.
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

} // namespace

MessageAnswer showMessage(const QString& text, MessageButtons buttons, MessageIcon icon)
{
    return currentSink->show(text, buttons, icon);
}

MessageSink* setMessageSink(MessageSink* sink)
{
    // The built-in sink is returned as nullptr, so passing the returned value back in restores it.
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
