#pragma once

#include "settings/ReaderContext.h"

#include <QString>
#include <QStringList>
#include <memory>

class QLockFile;

namespace lumora {

class InstanceChannel;
class MainWindow;
class QtMessageSink;
class QtTextPrompt;

// The application object: fixes the application directory, keeps only one
// copy of the reader running, builds and shows the main window, and writes
// the stores back when the window has closed.
class ReaderApplication {
public:
    struct Options {
        QString exePath;     // the running program
        QString fallbackDir; // application directory when the program's folder is read-only
        QString lockPath;    // the single-instance lock; defaultLockPath() when empty
        bool show = true;    // tests build the window without showing it
        bool installMessageBoxes = true; // tests keep their recording sink
        // Absolute paths from the command line: imported and the first opened,
        // or handed to the copy that already runs.
        QStringList openFiles;
        // Where an install keeps its defaults, relative to the program's
        // folder ("../share/lumora"); empty: no install is looked for.
        QString installDataRel;
    };

    explicit ReaderApplication(Options options);
    ~ReaderApplication();
    ReaderApplication(const ReaderApplication&) = delete;
    ReaderApplication& operator=(const ReaderApplication&) = delete;

    // Start-up. False when the program must end without a window (another
    // copy runs, or the window could not be made).
    bool initInstance();
    // Exit, after the main window has closed: writes the colour schemes, then
    // the settings. Returns the files written, in order; what could not be
    // written (reading places included) is named in one message.
    QStringList exitInstance();
    // A second start without files: "Lumora 已在运行" (the running window comes to the front).
    static QString runningMessage();
    static QString unsavedAtExitMessage(const QStringList& what);

    MainWindow* mainWindow() const { return frame_.get(); }
    ReaderContext& context() { return context_; }

    // The lock is per user: the runtime folder when there is one, else the
    // temporary folder; named after the product. When that folder cannot be
    // written the lock goes into the application directory instead.
    static QString defaultLockPath();
    static QString productBanner();

private:
    bool takeSingleInstanceLock();
    void handOverToRunningCopy();
    void listenForSecondStarts();
    enum class LockOutcome { Taken, HeldElsewhere, CannotWrite };
    LockOutcome tryLockAt(const QString& path);

    Options options_;
    // Declared before the window, which refers to it.
    ReaderContext context_;
    std::unique_ptr<QtMessageSink> sink_;
    std::unique_ptr<QtTextPrompt> prompt_;
    std::unique_ptr<QLockFile> lock_;
    QString lockPath_; // the lock this copy holds, or the one another copy holds
    std::unique_ptr<InstanceChannel> channel_;
    std::unique_ptr<MainWindow> frame_;
    bool keepColourFile_ = false; // a damaged Color.xml that could not be moved aside
};

} // namespace lumora
