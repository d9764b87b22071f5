/*
 * Runs a sync on a worker thread it owns and posts the outcome back. start launches the thread,
 * which reads the password, runs runSync with the shared cancel flag, and on an untrusted
 * certificate fetches the server's certificate. Progress and the final result are queued to the
 * object's thread as signals. running_ keeps runs from overlapping, and cancel_ lets cancel and
 * the destructor end a run early.
 */
#include "sync/BackgroundSync.h"

#include <QMetaObject>
#include <thread>

namespace lumora {

BackgroundSync::BackgroundSync(QObject* parent) : QObject(parent)
{}

BackgroundSync::~BackgroundSync()
{
    cancel();
    join();
}

void BackgroundSync::join()
{
    // Only a thread that was started and not yet joined is joined, so repeated calls do nothing.
    if (worker_.joinable())
        worker_.join();
}

bool BackgroundSync::start(const QString& appDir, const SyncSettings& settings,
                           PasswordStore& store)
{
    if (running_.load())
        return false;
    // An earlier, finished thread must be joined before worker_ is reassigned; assigning over a
    // joinable std::thread ends the program.
    join();
    cancel_.store(false);
    // running_ is set before the thread exists, so isRunning and a further start see the run at
    // once.
    running_.store(true);
    worker_ = std::thread([this, appDir, settings, &store] {
        BackgroundSyncResult result;
        const std::optional<QString> password = passwordForSync(settings, store);
        if (!password) {
            result.noPassword = true;
            result.report.message = QStringLiteral("没有同步密码：请在同步设置中输入");
        } else {
            SyncSetup setup;
            setup.appDir = appDir;
            setup.account = settings.account(*password);
            setup.options.cancel = &cancel_;
            setup.progress = [this](const SyncProgress& p) {
                QMetaObject::invokeMethod(
                    this, [this, p] { Q_EMIT progress(p.text, p.done, p.total); },
                    Qt::QueuedConnection);
            };
            result.report = runSync(setup);
            if (result.report.error == DavError::Certificate && !cancel_.load()) {
                // The probe gets an empty password, as it only fetches the certificate; a
                // cancelled run skips it.
                WebDavClient probe(settings.account(QString()), setup.options);
                result.serverCertificate = probe.fetchServerCertificate();
            }
        }
        // running_ drops before the report is posted, so that its handler
        // may start the next sync; the object outlives the thread (its
        // destructor joins), so the queued call finds it.
        running_.store(false);
        QMetaObject::invokeMethod(
            this, [this, result] { Q_EMIT finished(result); }, Qt::QueuedConnection);
    });
    return true;
}

bool BackgroundSync::waitFor(std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Polls every 20 ms and joins only after running_ has dropped, so a timeout never blocks on
    // the thread.
    while (running_.load() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (running_.load())
        return false;
    join();
    return true;
}

} // namespace lumora
