#pragma once

#include "settings/ReaderContext.h"
#include "update/Download.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumora {

// An event that stays signalled once set, until reset.
class ManualResetEvent {
public:
    void set();
    void reset();
    bool isSet() const;
    void wait() const;
    // True when the event was set within the time.
    bool waitFor(std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool set_ = false;
};

// Everything the start-up check needs, gathered on the user-interface thread
// before the check starts.
struct UpdateCheckSetup {
    QString appDir;      // application directory, with or without a final "/"
    QString programPath; // the program file a self-update replaces; empty: none
    QString server;      // update server base address; empty: no request at all
    QByteArray publicKey;
    DownloadOptions options;
    // Where the check records the installed version; may be null.
    GuardedString* installedVersion = nullptr;
    // Set when the server's list was refused for its size; may be null.
    std::atomic<bool>* listTooLarge = nullptr;
};

// The setup of this program: the application directory, the running program,
// the update server the settings file names, the built-in release key, and
// the context's installed version as the record.
UpdateCheckSetup updateCheckSetupFromSettings(ReaderContext& context);

// `program` when it lies in the application directory `appDir`, else empty.
// A self-update unpacks its package into the application directory, so only
// a portable folder's program is replaced; an installed one (in bin/, its
// files in the user's data folder) is updated by whoever installed it.
QString selfUpdatableProgram(const QString& program, const QString& appDir);

// Removes what downloads killed with the program left in the application
// directory and its control folder: files with exactly a download's
// temporary name (isDownloadTemporary), nothing else. Runs before the
// check's first download, and only one reader runs in a folder, so none of
// them can be a download under way.
void removeDownloadLeftovers(const QString& appDir);

// The body of the start-up check: clears the leftovers of killed downloads,
// records the installed version from the settings file into the setup's
// record, then, when a server is set, fetches the list and, when it names
// another version, replaces the program with the signed package and records
// the new version. Signals `done` at its end.
void runStartupUpdateCheck(const UpdateCheckSetup& setup, ManualResetEvent& done);

// The start-up update-check thread. The main frame starts it once; its close
// waits for updateCheckDone(). Every download of the check gives up when the
// server accepts no connection for 15 s or sends nothing for 30 s, and the
// list download after 60 s in all, so the wait is bounded even on its own;
// requestStop() (the close does it) ends a running check within a fraction
// of a second. A self-update touches the program only once the package is
// downloaded and verified, so a stop never leaves the program missing.
class UpdateCheckThread {
public:
    explicit UpdateCheckThread(UpdateCheckSetup setup);
    ~UpdateCheckThread();
    UpdateCheckThread(const UpdateCheckThread&) = delete;
    UpdateCheckThread& operator=(const UpdateCheckThread&) = delete;

    // Starts the check; false when the thread could not be started, in which
    // case updateCheckDone() is signalled at once.
    bool start();
    void requestStop();
    // Blocks until the check has ended (at once when it never started).
    void wait();
    bool waitFor(std::chrono::milliseconds timeout);

    const ManualResetEvent& updateCheckDone() const { return done_; }

private:
    UpdateCheckSetup setup_;
    std::atomic<bool> stop_{false};
    ManualResetEvent done_;
    std::thread thread_;
};

} // namespace lumora
