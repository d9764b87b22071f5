#pragma once

#include "sync/WebDavClient.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>

namespace lumora {

// Puts the Lumora computers that write to one server folder in turn.
// If-Match alone does not do it: a server may check the condition and write
// in two steps (Apache's mod_dav does), so two syncs at once could each
// overwrite the other's page and both be told it went well. Every sync that
// writes first takes an exclusive WebDAV lock on one agreed resource; a
// server without locks is synced as before, on the ETags alone.
//
// The token is kept in a file of this computer until the lock is given
// back, so a sync that was killed frees its own lock at the next start
// instead of waiting for the server to let it expire.
class ServerLock {
public:
    ServerLock(DavAccount account, DavOptions options, QString tokenFile);
    ~ServerLock();
    ServerLock(const ServerLock&) = delete;
    ServerLock& operator=(const ServerLock&) = delete;

    // Takes the lock, waiting up to `wait` while another computer holds it
    // (`waiting` is told once when that starts). A reply that is no answer
    // about the lock (network, login, certificate, cancel) comes back as it
    // is; a lock still held by another after the wait as DavError::Locked.
    DavReply acquire(std::chrono::milliseconds wait, const std::function<void()>& waiting);
    // Renews the lock when half its time is gone; an error when it was lost.
    DavReply keepAlive();
    void release();

    // Held, or the server keeps no locks: writing may go on.
    bool settled() const { return held() || unsupported_; }
    bool held() const { return !token_.isEmpty(); }
    int requestCount() const;

    static QString resourcePath();
    static constexpr std::chrono::seconds lifetime{300};

private:
    void freeLeftOver();
    bool saveToken();

    DavAccount account_;
    DavOptions options_;
    WebDavClient dav_;
    QString tokenFile_;
    QByteArray token_;
    bool unsupported_ = false;
    int releaseRequests_ = 0;
    std::chrono::steady_clock::time_point renewed_;
};

} // namespace lumora
