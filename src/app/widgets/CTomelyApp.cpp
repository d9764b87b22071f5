/*
 * Runs the application's start and exit. initInstance may install a Qt message sink, then picks
 * the app folder and takes a single-instance lock before it builds the main frame. Only after that
 * does it load the colour state and show the window. exitInstance saves the colour state and the
 * reader settings and returns the paths of the files it wrote.
 */
#include "app/widgets/CTomelyApp.h"

#include "app/AppGlobals.h"
#include "app/ColourState.h"
#include "app/ReaderSettings.h"
#include "frame/widgets/CMainFrame.h"
#include "platform/Messages.h"
#include "platform/widgets/QtMessageSink.h"

#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace lumora {

CTomelyApp::CTomelyApp(Options options) : options_(std::move(options))
{}

CTomelyApp::~CTomelyApp()
{
    // The frame goes first, while the message sink it may still use is installed.
    frame_.reset();
    if (sink_)
        setMessageSink(nullptr);
}

QString CTomelyApp::defaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Lumora.lock");
}

QString CTomelyApp::productBanner()
{
    return QStringLiteral("Lumora 中文小说阅读器");
}

bool CTomelyApp::takeSingleInstanceLock()
{
    const QString path = options_.lockPath.isEmpty() ? defaultLockPath() : options_.lockPath;
    lock_ = std::make_unique<QLockFile>(path);
    // A lock is stale only when its process is gone; a long-running first
    // copy keeps it however old it is.
    lock_->setStaleLockTime(0);
    // A zero timeout returns at once, so a lock held by a running copy fails right away instead of
    // waiting.
    if (lock_->tryLock(0))
        return true;
    lock_.reset();
    return false;
}

bool CTomelyApp::initInstance()
{
    // The !sink_ check keeps a second call from replacing the installed sink.
    if (options_.installMessageBoxes && !sink_) {
        sink_ = std::make_unique<QtMessageSink>();
        setMessageSink(sink_.get());
    }
    setAppDirectory(chooseAppDirectory(options_.exePath, options_.fallbackDir));

    // A second copy warns and stops here, before any frame exists.
    if (!takeSingleInstanceLock()) {
        showMessage(QStringLiteral("Solvane软件已在运行"), MessageButtons::Ok,
                    MessageIcon::Warning);
        return false;
    }

    frame_ = std::make_unique<CMainFrame>();
    frame_->initialUpdate(false);

    QApplication::setApplicationName(QStringLiteral("Lumora"));
    setMessageTitle(QStringLiteral("Lumora"));

    loadColourState(appDirectory(), colourState());

    frame_->setWindowTitle(productBanner());
    if (options_.show) {
        frame_->showMaximized();
        frame_->repaint();
    }
    return true;
}

QStringList CTomelyApp::exitInstance()
{
    QStringList written;
    const QString dir = appDirectory();
    // Each save is tried on its own, and only successes are listed; if both fail, the list is
    // empty.
    if (saveColourState(dir, colourState()))
        written << colourFilePath(dir);
    if (saveReaderSettings(dir, readerSettings(), installedVersion()))
        written << settingsFilePath(dir);
    return written;
}

} // namespace lumora
