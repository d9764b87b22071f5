#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace lumora {

// The desktop's speech service as reading aloud sees it: one utterance at a
// time, its state, a voice and a speed. The window hands down the real one;
// tests use a fake that says when each utterance ends.
class SpeechEngine : public QObject {
    Q_OBJECT
public:
    enum class State { Ready, Speaking, Paused, Failed };

    using QObject::QObject;

    // False when no speech service answers: nothing can be read aloud.
    virtual bool isWorking() const = 0;
    // Speaks `text`; the state goes to Speaking and back to Ready when done.
    virtual void say(const QString& text) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    // Stops at once; the state goes back to Ready.
    virtual void stop() = 0;
    virtual State state() const = 0;

    // The voices offered to the reader (Chinese ones first), by name; an
    // empty name stands for the default Chinese voice.
    virtual QStringList voiceNames() const = 0;
    virtual void setVoice(const QString& name) = 0;
    // Speed from SlowestReadAloudRate to FastestReadAloudRate, 0 the
    // engine's normal speed.
    virtual void setRate(int rate) = 0;

Q_SIGNALS:
    void stateChanged(lumora::SpeechEngine::State state);
};

} // namespace lumora
