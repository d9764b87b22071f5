#include "frame/ReadAloud.h"

#include "frame/SpokenSentences.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "settings/ReaderSettings.h"

#include <algorithm>

namespace lumora {

namespace {

// Chapters without a word to read (a title page of pictures, an empty
// chapter) are passed on the way; this many in a row end the reading, so a
// library of empty pages cannot keep it turning for ever.
constexpr int MostEmptyChaptersInARow = 50;

} // namespace

ReadAloud::ReadAloud(PageController& page, LibraryTreeModel& library, ReaderSettings& settings,
                     EngineFactory engine, QObject* parent)
    : QObject(parent), page_(page), library_(library), settings_(settings),
      makeEngine_(std::move(engine))
{
    library_.addObserver(this);
}

ReadAloud::~ReadAloud()
{
    library_.removeObserver(this);
}

QString ReadAloud::noEngineMessage()
{
    return QStringLiteral("朗读需要语音服务，但它没有响应。请安装 speech-dispatcher、"
                          "speech-dispatcher-espeak-ng、espeak-ng 和 qt6-speech-speechd-plugin "
                          "这几个软件包，然后再试。");
}

SpeechEngine* ReadAloud::ensureEngine()
{
    if (!engineMade_) {
        engineMade_ = true;
        engine_ = makeEngine_ ? makeEngine_() : nullptr;
        if (engine_ && !engine_->parent())
            engine_->setParent(this);
        if (engine_)
            connect(engine_, &SpeechEngine::stateChanged, this, &ReadAloud::engineStateChanged);
    }
    return engine_ && engine_->isWorking() ? engine_ : nullptr;
}

bool ReadAloud::start()
{
    if (running_)
        stop();
    if (!page_.hasPage())
        return false;
    SpeechEngine* engine = ensureEngine();
    if (!engine) {
        Q_EMIT failed(noEngineMessage());
        return false;
    }
    engine->setVoice(settings_.readAloudVoice);
    engine->setRate(settings_.readAloudRate);
    running_ = true;
    paused_ = false;
    Q_EMIT runningChanged(true);
    const qsizetype from = page_.readAloudStart();
    if (!takePage()) {
        readOnIntoNextChapter();
        return running_;
    }
    const auto first = std::find_if(pieces_.begin(), pieces_.end(),
                                    [from](const TextRange& p) { return p.end() > from; });
    if (first == pieces_.end()) {
        readOnIntoNextChapter();
        return running_;
    }
    current_ = size_t(first - pieces_.begin());
    speakCurrent();
    return true;
}

void ReadAloud::stop()
{
    end(false);
}

void ReadAloud::end(bool reachedEnd)
{
    if (!running_)
        return;
    running_ = false;
    waiting_ = false;
    endedWhilePaused_ = false;
    const bool wasPaused = std::exchange(paused_, false);
    if (engine_)
        engine_->stop();
    page_.setTextMark({});
    pieces_.clear();
    text_.clear();
    if (wasPaused)
        Q_EMIT pausedChanged(false);
    Q_EMIT runningChanged(false);
    if (reachedEnd)
        Q_EMIT finished();
}

void ReadAloud::togglePause()
{
    if (!running_ || !engine_)
        return;
    paused_ = !paused_;
    Q_EMIT pausedChanged(paused_);
    if (paused_) {
        engine_->pause();
    } else if (std::exchange(endedWhilePaused_, false)) {
        next(); // the piece had ended just as the pause came
    } else {
        engine_->resume();
    }
}

TextRange ReadAloud::spoken() const
{
    return running_ && current_ < pieces_.size() ? pieces_[current_] : TextRange();
}

bool ReadAloud::takePage()
{
    pagePath_ = page_.openPagePath();
    const PageModel& page = page_.page();
    text_ = page.body() ? PageModel::paragraphText(page.body()) : QString();
    pieces_ = spokenSentences(text_);
    current_ = 0;
    return !pieces_.empty();
}

void ReadAloud::speakCurrent()
{
    const TextRange piece = pieces_[current_];
    page_.setTextMark(piece);
    waiting_ = true;
    heard_ = false;
    engine_->say(text_.mid(piece.offset, piece.length));
}

void ReadAloud::engineStateChanged(SpeechEngine::State state)
{
    if (!running_)
        return;
    if (state == SpeechEngine::State::Failed) {
        end(false);
        Q_EMIT failed(noEngineMessage());
        return;
    }
    if (!waiting_)
        return;
    // A Ready before the piece was heard is the end of an earlier one that
    // was stopped; only the end of this piece moves on.
    if (state == SpeechEngine::State::Speaking) {
        heard_ = true;
    } else if (state == SpeechEngine::State::Ready && heard_) {
        waiting_ = false;
        if (paused_)
            endedWhilePaused_ = true;
        else
            next();
    }
}

void ReadAloud::next()
{
    // The page may have been closed or edited while the piece was spoken:
    // a closed one ends the reading, an edited one is read on from where
    // the piece ended in the new text.
    if (!page_.hasPage() || page_.openPagePath() != pagePath_) {
        end(false);
        return;
    }
    const PageModel& page = page_.page();
    const QString now = PageModel::paragraphText(page.body());
    if (now != text_) {
        const qsizetype after = pieces_[current_].end();
        text_ = now;
        pieces_ = spokenSentences(text_);
        const auto more = std::find_if(pieces_.begin(), pieces_.end(),
                                       [after](const TextRange& p) { return p.offset >= after; });
        current_ = size_t(more - pieces_.begin());
    } else {
        ++current_;
    }
    if (current_ < pieces_.size()) {
        speakCurrent();
        return;
    }
    readOnIntoNextChapter();
}

void ReadAloud::readOnIntoNextChapter()
{
    page_.setTextMark({});
    for (int tries = 0; tries < MostEmptyChaptersInARow && running_; ++tries) {
        const QString before = page_.openPagePath();
        advancing_ = true;
        page_.readOn();
        advancing_ = false;
        if (!running_)
            return; // something on the way stopped it
        if (page_.openPagePath() == before || !page_.hasPage())
            break; // the last chapter, or one that could not be left
        if (takePage()) {
            speakCurrent();
            return;
        }
    }
    end(true);
}

void ReadAloud::librarySelectionChanged(LibraryItem*)
{
    // A chapter the reader chose: the reading stops where it was.
    if (running_ && !advancing_)
        stop();
}

int ReadAloud::rate() const
{
    return settings_.readAloudRate;
}

void ReadAloud::setRate(int rate)
{
    settings_.readAloudRate = std::clamp(rate, SlowestReadAloudRate, FastestReadAloudRate);
    if (engine_)
        engine_->setRate(settings_.readAloudRate);
}

QString ReadAloud::voice() const
{
    return settings_.readAloudVoice;
}

void ReadAloud::setVoice(const QString& name)
{
    settings_.readAloudVoice = name;
    if (engine_)
        engine_->setVoice(name);
}

QStringList ReadAloud::voices()
{
    SpeechEngine* engine = ensureEngine();
    return engine ? engine->voiceNames() : QStringList();
}

} // namespace lumora
