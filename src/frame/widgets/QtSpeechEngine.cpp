/*
 * Puts Qt's text-to-speech on the speechd engine behind the SpeechEngine interface. The
 * constructor keeps a QTextToSpeech only when that engine exists and does not start in error.
 * Otherwise speech_ stays null, every call does nothing and isWorking is false. Voices are
 * gathered once, at construction, into offered_, each paired with the locale it is listed under;
 * setVoice switches to that locale before choosing the voice. Qt's state changes are translated
 * into SpeechEngine states and emitted again.
 */
#include "frame/widgets/QtSpeechEngine.h"

#include "settings/ReaderSettings.h"

#include <QTextToSpeech>
#include <algorithm>

namespace lumora {

namespace {

bool isChineseLocale(const QLocale& locale)
{
    // QLocale counts Cantonese as a language of its own, so both languages count as Chinese.
    return locale.language() == QLocale::Chinese || locale.language() == QLocale::Cantonese;
}

// espeak-ng files its Mandarin under a language code Qt has no locale for;
// its name says what it is.
bool isChineseVoice(const QVoice& voice)
{
    return voice.name().contains(QStringLiteral("Chinese")) ||
           voice.name().contains(QStringLiteral("Mandarin"));
}

// Mandarin first, then the other Chinese voices, in the engine's order.
int voiceRank(const QVoice& voice)
{
    const QString name = voice.name();
    // Rank 0 is a Mandarin voice whose name also contains English, rank 1 is any other Mandarin
    // voice, and rank 2 is everything else.
    if (name.contains(QStringLiteral("Mandarin")))
        return name.contains(QStringLiteral("English")) ? 0 : 1;
    return 2;
}

// The engine lists every voice again with each of its variants
// ("name+variant"); the reader is offered the voices themselves.
bool isVariant(const QVoice& voice)
{
    return voice.name().contains(u'+');
}

} // namespace

QString QtSpeechEngine::engineName()
{
    return QStringLiteral("speechd");
}

QtSpeechEngine::QtSpeechEngine(QObject* parent) : SpeechEngine(parent)
{
    // Without speechd no engine is made and speech_ stays null.
    if (!QTextToSpeech::availableEngines().contains(engineName()))
        return;
    speech_ = new QTextToSpeech(engineName(), this);
    // An engine that reports an error at once is dropped, so isWorking is false rather than
    // pointing at a broken engine.
    if (speech_->state() == QTextToSpeech::Error) {
        delete speech_;
        speech_ = nullptr;
        return;
    }
    connect(speech_, &QTextToSpeech::stateChanged, this,
            [this](QTextToSpeech::State s) { takeState(int(s)); });
    listVoices();
}

QtSpeechEngine::~QtSpeechEngine()
{
    if (speech_)
        speech_->stop();
}

bool QtSpeechEngine::isWorking() const
{
    return speech_ && speech_->state() != QTextToSpeech::Error;
}

void QtSpeechEngine::listVoices()
{
    // The locale is changed to list each locale's voices, so the starting one is saved and put
    // back afterwards.
    const QLocale before = speech_->locale();
    std::vector<Offered> chinese;
    for (const QLocale& locale : speech_->availableLocales()) {
        const bool chineseLocale = isChineseLocale(locale);
        // The C locale is kept for voices filed under a code Qt cannot name. Of those voices, only
        // ones whose names say Chinese or Mandarin pass below.
        if (!chineseLocale && locale.language() != QLocale::C)
            continue;
        // availableVoices answers only for the current locale, hence the switch.
        speech_->setLocale(locale);
        for (const QVoice& voice : speech_->availableVoices()) {
            if (!isVariant(voice) && (chineseLocale || isChineseVoice(voice)))
                chinese.push_back({locale, voice});
        }
    }
    // stable_sort keeps the engine's own order within each rank.
    std::stable_sort(chinese.begin(), chinese.end(), [](const Offered& a, const Offered& b) {
        return voiceRank(a.voice) < voiceRank(b.voice);
    });
    offered_ = std::move(chinese);
    speech_->setLocale(before);
    if (offered_.empty()) {
        // No Chinese voice: the voices of the language the engine starts in.
        for (const QVoice& voice : speech_->availableVoices()) {
            if (!isVariant(voice))
                offered_.push_back({before, voice});
        }
    }
}

void QtSpeechEngine::takeState(int state)
{
    // Qt states other than these four leave state_ as it was. The signal is emitted even when the
    // state did not change.
    switch (QTextToSpeech::State(state)) {
    case QTextToSpeech::Ready:
        state_ = State::Ready;
        break;
    case QTextToSpeech::Speaking:
        state_ = State::Speaking;
        break;
    case QTextToSpeech::Paused:
        state_ = State::Paused;
        break;
    case QTextToSpeech::Error:
        state_ = State::Failed;
        break;
    }
    Q_EMIT stateChanged(state_);
}

void QtSpeechEngine::say(const QString& text)
{
    if (speech_)
        speech_->say(text);
}

void QtSpeechEngine::pause()
{
    if (speech_)
        speech_->pause();
}

void QtSpeechEngine::resume()
{
    if (speech_)
        speech_->resume();
}

void QtSpeechEngine::stop()
{
    if (speech_)
        speech_->stop();
}

QStringList QtSpeechEngine::voiceNames() const
{
    QStringList names;
    for (const Offered& o : offered_)
        names << o.voice.name();
    return names;
}

void QtSpeechEngine::setVoice(const QString& name)
{
    if (!speech_ || offered_.empty())
        return;
    const auto found = std::find_if(offered_.begin(), offered_.end(),
                                    [&](const Offered& o) { return o.voice.name() == name; });
    // An unknown or empty name falls back to the first offered voice, which is the best-ranked
    // one.
    const Offered& chosen = found != offered_.end() ? *found : offered_.front();
    // The voice belongs to the locale it was listed under, so that locale is set first.
    if (speech_->locale() != chosen.locale)
        speech_->setLocale(chosen.locale);
    speech_->setVoice(chosen.voice);
}

QString QtSpeechEngine::currentVoice() const
{
    return speech_ ? speech_->voice().name() : QString();
}

void QtSpeechEngine::setRate(int rate)
{
    if (speech_)
        speech_->setRate(double(std::clamp(rate, SlowestReadAloudRate, FastestReadAloudRate)) /
                         FastestReadAloudRate);
}

} // namespace lumora
