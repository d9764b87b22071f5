#pragma once

#include "frame/SpeechEngine.h"

#include <QLocale>
#include <QVoice>
#include <vector>

class QTextToSpeech;

namespace lumora {

// The desktop's speech service through Qt's text-to-speech over
// speech-dispatcher. Its voices on offer are the Chinese ones (Mandarin
// first), or the ones of the default language where it has none.
class QtSpeechEngine : public SpeechEngine {
    Q_OBJECT
public:
    // The Qt engine it speaks through.
    static QString engineName(); // "speechd"

    explicit QtSpeechEngine(QObject* parent = nullptr);
    ~QtSpeechEngine() override;

    bool isWorking() const override;
    void say(const QString& text) override;
    void pause() override;
    void resume() override;
    void stop() override;
    State state() const override { return state_; }
    QStringList voiceNames() const override;
    void setVoice(const QString& name) override;
    void setRate(int rate) override;

    // The voice speaking now, by name.
    QString currentVoice() const;

private:
    struct Offered {
        QLocale locale;
        QVoice voice;
    };
    void listVoices();
    void takeState(int state);

    QTextToSpeech* speech_ = nullptr;
    std::vector<Offered> offered_;
    State state_ = State::Ready;
};

} // namespace lumora
