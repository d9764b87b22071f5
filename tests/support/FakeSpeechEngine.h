#pragma once

#include "frame/SpeechEngine.h"

#include <QStringList>

namespace lumora::test {

// Speaks nothing; says Speaking at once and Ready when the test ends the
// utterance.
class FakeEngine : public SpeechEngine {
public:
    bool working = true;
    QStringList said;
    QStringList calls;
    QString voice;
    int rate = 0;
    State now = State::Ready;
    bool speakLater = false; // Speaking comes when the test says

    bool isWorking() const override { return working; }
    void say(const QString& text) override
    {
        said << text;
        if (!speakLater)
            set(State::Speaking);
    }
    void pause() override
    {
        calls << QStringLiteral("pause");
        set(State::Paused);
    }
    void resume() override
    {
        calls << QStringLiteral("resume");
        set(State::Speaking);
    }
    void stop() override
    {
        calls << QStringLiteral("stop");
        set(State::Ready);
    }
    State state() const override { return now; }
    QStringList voiceNames() const override { return {QStringLiteral("甲"), QStringLiteral("乙")}; }
    void setVoice(const QString& name) override { voice = name; }
    void setRate(int r) override { rate = r; }

    // The utterance under way has been spoken.
    void finish() { set(State::Ready); }
    void set(State s)
    {
        now = s;
        Q_EMIT stateChanged(s);
    }
};

} // namespace lumora::test
