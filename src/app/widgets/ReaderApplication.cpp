#include "app/widgets/ReaderApplication.h"

#include "appearance/PageLooks.h"
#include "frame/ChapterSwitcher.h"
#include "frame/widgets/MainWindow.h"
#include "platform/AppLocation.h"
#include "platform/InstanceChannel.h"
#include "platform/Messages.h"
#include "platform/widgets/QtMessageSink.h"
#include "platform/widgets/QtTextPrompt.h"
#include "settings/ColourSchemes.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QStandardPaths>

namespace lumora {

ReaderApplication::ReaderApplication(Options options) : options_(std::move(options))
{}

ReaderApplication::~ReaderApplication()
{
    frame_.reset();
    if (sink_)
        setMessageSink(nullptr);
    if (prompt_)
        setTextPrompt(nullptr);
}

QString ReaderApplication::defaultLockPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/Lumora.lock");
}

QString ReaderApplication::productBanner()
{
    return QStringLiteral("Lumora 中文小说阅读器");
}

ReaderApplication::LockOutcome ReaderApplication::tryLockAt(const QString& path)
{
    lockPath_ = path;
    lock_ = std::make_unique<QLockFile>(path);
    // A lock is stale only when its process is gone; a long-running first
    // copy keeps it however old it is.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0))
        return LockOutcome::Taken;
    const bool held = lock_->error() == QLockFile::LockFailedError;
    lock_.reset();
    return held ? LockOutcome::HeldElsewhere : LockOutcome::CannotWrite;
}

bool ReaderApplication::takeSingleInstanceLock()
{
    const QString path = options_.lockPath.isEmpty() ? defaultLockPath() : options_.lockPath;
    const LockOutcome outcome = tryLockAt(path);
    if (outcome != LockOutcome::CannotWrite)
        return outcome == LockOutcome::Taken;
    // Only another copy's lock means "already running". A lock folder that
    // cannot be written is said as it is, and a lock beside the program does
    // the same work.
    const QString own = context_.appDir() + QStringLiteral("Lumora.lock");
    const QString folder = QDir::toNativeSeparators(QFileInfo(path).absolutePath());
    switch (tryLockAt(own)) {
    case LockOutcome::HeldElsewhere:
        return false;
    case LockOutcome::Taken:
        showMessage(QStringLiteral("无法在文件夹 %1 中创建锁文件（没有写入权限或文件夹不存在），"
                                   "改用程序目录中的 %2。")
                        .arg(folder, QDir::toNativeSeparators(own)),
                    MessageButtons::Ok, MessageIcon::Warning);
        return true;
    case LockOutcome::CannotWrite:
        break;
    }
    // Better a reader that cannot see a second copy than no reader at all.
    showMessage(QStringLiteral("无法在文件夹 %1 和程序目录中创建锁文件（没有写入权限），"
                               "这次不能发现同时运行的另一个 Lumora。")
                    .arg(folder),
                MessageButtons::Ok, MessageIcon::Warning);
    return true;
}

bool ReaderApplication::initInstance()
{
    if (options_.installMessageBoxes && !sink_) {
        sink_ = std::make_unique<QtMessageSink>();
        setMessageSink(sink_.get());
        prompt_ = std::make_unique<QtTextPrompt>();
        setTextPrompt(prompt_.get());
    }
    const AppLocation location =
        locateAppDirectory(options_.exePath, options_.fallbackDir, options_.installDataRel);
    context_.setAppDir(location.appDir);

    if (!takeSingleInstanceLock()) {
        handOverToRunningCopy();
        return false;
    }
    if (seedUserFolder(location.seedFrom, location.appDir) == SeedOutcome::Failed)
        showMessage(seedFailedMessage(location.appDir), MessageButtons::Ok, MessageIcon::Warning);

    frame_ = std::make_unique<MainWindow>(context_);
    frame_->initialUpdate(false);
    listenForSecondStarts();

    QApplication::setApplicationName(QStringLiteral("Lumora"));
    setMessageTitle(QStringLiteral("Lumora"));

    const ColourLoadResult colours = loadColourSchemes(context_.appDir(), context_.colours);
    // The one-click looks live in the list like the reader's own schemes.
    addBuiltInLooks(context_.colours);
    if (colours.status == ColourFileStatus::Damaged) {
        keepColourFile_ = colours.keptAs.isEmpty();
        showMessage(damagedColourFileMessage(context_.appDir(), colours), MessageButtons::Ok,
                    MessageIcon::Warning);
    }

    // The remembered page names itself in the title; without one the
    // product does.
    if (!frame_->chapters().isPageOpen())
        frame_->setWindowTitle(productBanner());
    if (options_.show) {
        frame_->showAsLeft();
        frame_->repaint();
    }
    if (!options_.openFiles.isEmpty())
        frame_->openFiles(options_.openFiles);
    return true;
}

void ReaderApplication::handOverToRunningCopy()
{
    // Files go to the running copy, which comes to the front and imports
    // them. Without files, or when it does not answer, say it runs.
    const bool delivered =
        InstanceChannel::send(InstanceChannel::socketPathForLock(lockPath_), options_.openFiles);
    if (delivered && !options_.openFiles.isEmpty())
        return;
    showMessage(runningMessage(), MessageButtons::Ok, MessageIcon::Warning);
}

void ReaderApplication::listenForSecondStarts()
{
    channel_ = std::make_unique<InstanceChannel>(InstanceChannel::socketPathForLock(lockPath_));
    QObject::connect(channel_.get(), &InstanceChannel::openRequested, frame_.get(),
                     &MainWindow::openFiles);
    // Without the socket a second start only says that the reader runs.
    if (!channel_->listen())
        qWarning("Lumora: second starts cannot hand over files: %s",
                 qPrintable(channel_->errorString()));
}

QString ReaderApplication::runningMessage()
{
    return QStringLiteral("Lumora 已在运行");
}

QString ReaderApplication::unsavedAtExitMessage(const QStringList& what)
{
    return QStringLiteral("退出时未能保存：\n%1\n下次启动时，它们仍是上次保存时的样子。")
        .arg(what.join(u'\n'));
}

QStringList ReaderApplication::exitInstance()
{
    QStringList written;
    QStringList unsaved;
    const QString& dir = context_.appDir();
    // Without a control folder nothing is kept, by design; with one, a file
    // that could not be written is named.
    const bool keeping = QFileInfo(dir + QStringLiteral("control")).isDir();
    if (!keepColourFile_) {
        if (saveColourSchemes(dir, context_.colours))
            written << colourFilePath(dir);
        else if (keeping)
            unsaved << QStringLiteral("颜色方案（%1）")
                           .arg(QDir::toNativeSeparators(colourFilePath(dir)));
    }
    if (saveReaderSettings(dir, context_.settings, context_.installedVersion.get()))
        written << settingsFilePath(dir);
    else if (keeping)
        unsaved
            << QStringLiteral("设置（%1）").arg(QDir::toNativeSeparators(settingsFilePath(dir)));
    if (frame_ && !frame_->readingPlacesSaved())
        unsaved << QStringLiteral("阅读位置");
    if (!unsaved.isEmpty())
        showMessage(unsavedAtExitMessage(unsaved));
    return written;
}

} // namespace lumora
