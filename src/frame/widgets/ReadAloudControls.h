#pragma once

#include "frame/ReadAloud.h"
#include "page/Command.h"

#include <QObject>
#include <optional>

class QAction;
class QMenu;
class QStatusBar;

namespace lumora {

class MainWindow;

// The window's side of reading aloud: its commands, the voice submenu, the
// status bar's line about it and the message when no speech service works.
// The speech engine is the desktop's own (QtSpeechEngine) unless a test
// hands in another before the first use.
class ReadAloudControls : public QObject {
    Q_OBJECT
public:
    explicit ReadAloudControls(MainWindow& window);

    ReadAloud& reader() { return reader_; }
    void setEngineFactory(ReadAloud::EngineFactory factory)
    {
        reader_.setEngineFactory(std::move(factory));
    }

    // Runs a reading-aloud command; false for any other command.
    bool run(Command id);
    // The on/off state of a checkable reading-aloud command; none for others.
    std::optional<bool> isOn(Command id) const;
    // Stops the reading (Esc, auto-scroll); false when nothing was read.
    bool stop();
    // Gives the page menu's 朗读声音 item its submenu of voices.
    void attachVoiceMenu(QAction* item);

Q_SIGNALS:
    void statesChanged();

private:
    void showState();
    void fillVoices(QMenu* menu);

    MainWindow& window_;
    ReadAloud reader_;
};

} // namespace lumora
