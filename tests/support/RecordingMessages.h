#pragma once

#include "platform/Messages.h"

#include <QStringList>
#include <deque>

namespace lumora::test {

// Records every message the program shows and answers from a script (Ok or
// Yes when the script is empty). Installs itself for its lifetime.
class RecordingMessages final : public MessageSink {
public:
    RecordingMessages();
    ~RecordingMessages() override;
    RecordingMessages(const RecordingMessages&) = delete;
    RecordingMessages& operator=(const RecordingMessages&) = delete;

    MessageAnswer show(const QString& text, MessageButtons buttons, MessageIcon icon) override;

    QStringList texts;
    std::deque<MessageAnswer> answers;

private:
    MessageSink* previous_;
};

} // namespace lumora::test
