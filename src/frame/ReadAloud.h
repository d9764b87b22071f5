#pragma once

#include "frame/SpeechEngine.h"
#include "library/LibraryTreeModel.h"
#include "page/TextMark.h"

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

namespace lumora {

class PageController;
struct ReaderSettings;

// "朗读": reads the open chapter aloud a sentence at a time from where the
// reader is, marks the sentence being spoken (keeping it in sight) and goes
// on into the next chapters the way reading on past a page's end does. The
// page itself never changes: the mark is drawn over it. Any chapter switch
// but its own stops it, and so does the reader (Esc).
//
// The speech engine is made on first use by the factory it is given, so a
// reader who never listens never starts the speech service.
class ReadAloud : public QObject, public LibraryTreeObserver {
    Q_OBJECT
public:
    using EngineFactory = std::function<SpeechEngine*()>;

    ReadAloud(PageController& page, LibraryTreeModel& library, ReaderSettings& settings,
              EngineFactory engine, QObject* parent = nullptr);
    ~ReadAloud() override;

    // Another engine, made on first use instead (tests); an engine already
    // made stays.
    void setEngineFactory(EngineFactory factory) { makeEngine_ = std::move(factory); }

    // Said when no speech service works, naming what to install.
    static QString noEngineMessage();

    // Starts from the caret's paragraph when the caret is in sight, else
    // from the first paragraph shown. False (and failed() says why, when
    // it is the engine) when there is no page or no working engine.
    bool start();
    void stop();
    // Pause and go on from the same place.
    void togglePause();
    bool running() const { return running_; }
    bool paused() const { return paused_; }

    // The piece being spoken, as a range of the page text.
    TextRange spoken() const;
    // The pieces of the open page, as cut for reading.
    const std::vector<TextRange>& pieces() const { return pieces_; }

    // Speed and voice, kept in the settings; they apply from the next piece.
    int rate() const;
    void setRate(int rate);
    void faster() { setRate(rate() + 1); }
    void slower() { setRate(rate() - 1); }
    QString voice() const;
    void setVoice(const QString& name);
    // The engine's voices (it is made to ask); empty without an engine.
    QStringList voices();

    // The engine, once made (for tests and measurements).
    SpeechEngine* engine() const { return engine_; }

    void librarySelectionChanged(LibraryItem*) override;

Q_SIGNALS:
    void runningChanged(bool running);
    void pausedChanged(bool paused);
    // The reader must be told: no engine, or the engine failed.
    void failed(const QString& message);
    // Read to the end of the last chapter.
    void finished();

private:
    SpeechEngine* ensureEngine();
    void engineStateChanged(SpeechEngine::State state);
    // Reads the open page's text anew; false when it holds nothing to read.
    bool takePage();
    void speakCurrent();
    void next();
    void readOnIntoNextChapter();
    void end(bool reachedEnd);

    PageController& page_;
    LibraryTreeModel& library_;
    ReaderSettings& settings_;
    EngineFactory makeEngine_;
    SpeechEngine* engine_ = nullptr;
    bool engineMade_ = false;

    QString text_;
    QString pagePath_;
    std::vector<TextRange> pieces_;
    size_t current_ = 0;
    bool running_ = false;
    bool paused_ = false;
    // An utterance was handed to the engine and has not ended yet.
    bool waiting_ = false;
    bool heard_ = false; // the engine has begun speaking it
    bool endedWhilePaused_ = false;
    // Set while reading aloud itself turns to the next chapter.
    bool advancing_ = false;
};

} // namespace lumora
