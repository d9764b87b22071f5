#pragma once

#include "sync/SyncEngine.h"
#include "sync/SyncSettings.h"

#include <QObject>
#include <atomic>
#include <chrono>
#include <thread>

namespace lumora {

// What a sync run on the worker reports back, beside the sync's own report.
struct BackgroundSyncResult {
    SyncReport report;
    bool noPassword = false; // neither the keyring nor the environment had one
    // When the server's certificate was not trusted: the certificate (PEM)
    // for the reader to accept or refuse.
    QByteArray serverCertificate;
};

// Runs one sync at a time on a thread of its own, so that the window never
// waits on the network. The password is read from the keyring on that
// thread too. Signals arrive on the thread that made the object.
class BackgroundSync : public QObject {
    Q_OBJECT
public:
    explicit BackgroundSync(QObject* parent = nullptr);
    ~BackgroundSync() override; // cancels and waits

    // False when a sync is running already. `store` must outlive the run.
    bool start(const QString& appDir, const SyncSettings& settings, PasswordStore& store);
    bool isRunning() const { return running_.load(); }
    // The running sync ends within a fraction of a second; both sides stay whole.
    void cancel() { cancel_.store(true); }
    // True when no sync runs (any more) within the time.
    bool waitFor(std::chrono::milliseconds timeout);

Q_SIGNALS:
    void progress(const QString& line, int done, int total);
    void finished(const lumora::BackgroundSyncResult& result);

private:
    void join();

    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> cancel_{false};
};

} // namespace lumora
