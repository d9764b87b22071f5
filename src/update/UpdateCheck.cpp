/*
 * Runs the start-up update check on a worker thread and signals its end through a manual-reset
 * event. updateCheckSetupFromSettings gathers everything on the user-interface thread.
 * UpdateCheckThread keeps that setup and points its download options' cancel flag at its own stop
 * flag. Its thread runs runStartupUpdateCheck, which clears download leftovers, records the
 * installed version, then lets an UpdateClient read the list and possibly self-update. The event
 * is set when that body returns, or at once when the thread cannot start, so wait() and waitFor()
 * block on it before joining.
 */
#include "update/UpdateCheck.h"

#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "update/PackageSignature.h"
#include "update/UpdateClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <system_error>

namespace lumora {

void ManualResetEvent::set()
{
    {
        // The flag changes under the lock, so a waiter testing its predicate cannot miss it; the
        // notify follows the unlock.
        std::lock_guard lock(mutex_);
        set_ = true;
    }
    changed_.notify_all();
}

void ManualResetEvent::reset()
{
    std::lock_guard lock(mutex_);
    // No notify here: nothing waits for the event to become unset.
    set_ = false;
}

bool ManualResetEvent::isSet() const
{
    std::lock_guard lock(mutex_);
    return set_;
}

void ManualResetEvent::wait() const
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return set_; });
}

bool ManualResetEvent::waitFor(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(mutex_);
    // With a predicate, wait_for returns the predicate's last value, so true means set even when
    // it became set right at the deadline.
    return changed_.wait_for(lock, timeout, [&] { return set_; });
}

UpdateCheckSetup updateCheckSetupFromSettings(ReaderContext& context)
{
    UpdateCheckSetup setup;
    setup.appDir = context.appDir();
    setup.installedVersion = &context.installedVersion;
    setup.listTooLarge = &context.updateListTooLarge;
    // Without an application instance there is no program path, so programPath stays empty and
    // selfUpdate() does nothing.
    if (QCoreApplication::instance())
        setup.programPath =
            selfUpdatableProgram(QCoreApplication::applicationFilePath(), setup.appDir);
    setup.server = readUpdateServer(setup.appDir);
    setup.publicKey = builtInPackagePublicKey();
    return setup;
}

QString selfUpdatableProgram(const QString& program, const QString& appDir)
{
    const QString folder = QFileInfo(program).absolutePath();
    // For example "/opt/app/reader" with appDir "/opt/app/" gives the program, while
    // "/usr/bin/reader" gives empty.
    return QDir(folder) == QDir(appDir) ? program : QString();
}

void removeDownloadLeftovers(const QString& appDir)
{
    // An empty appDir would make QDir stand for the current directory, so nothing is removed.
    if (appDir.isEmpty())
        return;
    const QDir top(appDir);
    for (const QString& folder : {top.path(), top.filePath(QStringLiteral("control"))}) {
        const QFileInfoList entries =
            QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
        for (const QFileInfo& entry : entries) {
            if (isDownloadTemporary(entry.fileName()))
                QFile::remove(entry.filePath());
        }
    }
}

void runStartupUpdateCheck(const UpdateCheckSetup& setup, ManualResetEvent& done)
{
    // Sets `done` on every way out of this function, including the early return without a server.
    struct SignalAtEnd {
        ManualResetEvent& event;
        ~SignalAtEnd() { event.set(); }
    } signalAtEnd{done};

    removeDownloadLeftovers(setup.appDir);

    // The installed version is this thread's to read: the settings writer
    // stores it back at exit, after waiting for this thread.
    // Empty without a settings file.
    const QString localVersion = readInstalledVersion(setup.appDir).value_or(QString());
    // Recorded before the server test, so the version is known even when no check is made.
    if (setup.installedVersion)
        setup.installedVersion->set(localVersion);
    if (setup.server.trimmed().isEmpty())
        return;

    UpdateClient client;
    client.useServer(setup.server);
    client.localFolder = setup.appDir;
    while (client.localFolder.size() > 1 && client.localFolder.endsWith(u'/'))
        client.localFolder.chop(1);
    client.programPath = setup.programPath;
    client.publicKey = setup.publicKey;
    client.downloadOptions = setup.options;
    // && short-circuits, so selfUpdate() runs only when the list names another version; it reuses
    // the version that isUpdateAvailable() stored in the client.
    const bool updated = client.isUpdateAvailable(localVersion) && client.selfUpdate();
    if (setup.listTooLarge)
        setup.listTooLarge->store(client.listTooLarge());
    if (updated && setup.installedVersion)
        setup.installedVersion->set(client.installedVersionAfterUpdate());
}

UpdateCheckThread::UpdateCheckThread(UpdateCheckSetup setup) : setup_(std::move(setup))
{
    // stop_ and setup_ belong to this object, and the destructor joins the thread before either is
    // destroyed.
    setup_.options.cancel = &stop_;
}

UpdateCheckThread::~UpdateCheckThread()
{
    // Stopping first keeps the join below from waiting out a whole download.
    requestStop();
    if (thread_.joinable())
        thread_.join();
}

bool UpdateCheckThread::start()
{
    if (thread_.joinable())
        return true;
    // Cleared before the thread starts so a waiter does not see the previous run's signal.
    done_.reset();
    try {
        thread_ = std::thread([this] { runStartupUpdateCheck(setup_, done_); });
    } catch (const std::system_error&) {
        // std::thread throws system_error when no thread can be made; setting the event keeps
        // waiters from blocking forever.
        done_.set();
        return false;
    }
    return true;
}

void UpdateCheckThread::requestStop()
{
    stop_.store(true);
}

void UpdateCheckThread::wait()
{
    if (!thread_.joinable())
        return;
    done_.wait();
    thread_.join();
}

bool UpdateCheckThread::waitFor(std::chrono::milliseconds timeout)
{
    if (!thread_.joinable())
        return true;
    // On timeout the thread stays joinable, so a later wait() or the destructor still joins it.
    if (!done_.waitFor(timeout))
        return false;
    thread_.join();
    return true;
}

} // namespace lumora
