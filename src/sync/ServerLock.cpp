#include "sync/ServerLock.h"

#include "platform/SafeFile.h"

#include <QFile>
#include <thread>

namespace lumora {

namespace {

// A server that answers LOCK with one of these keeps no locks (the login
// itself has passed by then: the manifest was read first).
bool noLocksHere(const DavReply& reply)
{
    return reply.status == 400 || reply.status == 403 || reply.status == 405 || reply.status == 501;
}

bool cancelled(const DavOptions& options)
{
    return options.cancel && options.cancel->load();
}

} // namespace

ServerLock::ServerLock(DavAccount account, DavOptions options, QString tokenFile)
    : account_(account), options_(options), dav_(std::move(account), options),
      tokenFile_(std::move(tokenFile))
{}

ServerLock::~ServerLock()
{
    release();
}

QString ServerLock::resourcePath()
{
    return QStringLiteral("lumora-sync.lock");
}

int ServerLock::requestCount() const
{
    return dav_.requestCount() + releaseRequests_;
}

bool ServerLock::saveToken()
{
    return writeFileAtomically(tokenFile_, account_.url.toUtf8() + '\n' + token_ + '\n');
}

void ServerLock::freeLeftOver()
{
    const std::optional<QByteArray> saved = readWholeFile(tokenFile_);
    if (!saved)
        return;
    const QList<QByteArray> lines = saved->split('\n');
    if (lines.size() >= 2 && lines[0] == account_.url.toUtf8() && !lines[1].isEmpty()) {
        const DavReply freed = dav_.unlock(resourcePath(), lines[1]);
        // Unreachable: keep the token for the next try.
        if (freed.error == DavError::Network || freed.error == DavError::Cancelled)
            return;
    }
    QFile::remove(tokenFile_);
}

DavReply ServerLock::acquire(std::chrono::milliseconds wait, const std::function<void()>& waiting)
{
    if (settled())
        return {};
    freeLeftOver();
    const auto deadline = std::chrono::steady_clock::now() + wait;
    bool told = false;
    for (;;) {
        DavReply reply = dav_.lock(resourcePath(), lifetime);
        if (reply.ok() && !reply.lockToken.isEmpty()) {
            token_ = reply.lockToken;
            renewed_ = std::chrono::steady_clock::now();
            // Without the file a killed sync leaves the lock to expire; that
            // only costs a wait, so a failed write does not stop the sync.
            saveToken();
            return reply;
        }
        if (reply.ok() || noLocksHere(reply)) {
            unsupported_ = true;
            return {};
        }
        if (reply.error != DavError::Locked || std::chrono::steady_clock::now() >= deadline)
            return reply;
        if (!told && waiting) {
            told = true;
            waiting();
        }
        for (int i = 0; i < 5 && !cancelled(options_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (cancelled(options_)) {
            reply.error = DavError::Cancelled;
            return reply;
        }
    }
}

DavReply ServerLock::keepAlive()
{
    if (!held() || std::chrono::steady_clock::now() - renewed_ < lifetime / 2)
        return {};
    DavReply reply = dav_.refreshLock(resourcePath(), token_, lifetime);
    if (reply.ok()) {
        renewed_ = std::chrono::steady_clock::now();
        return reply;
    }
    if (reply.error == DavError::Precondition) {
        // It expired and is no longer ours; another computer may hold it.
        token_.clear();
        QFile::remove(tokenFile_);
        reply.error = DavError::Locked;
    }
    return reply;
}

void ServerLock::release()
{
    if (!held())
        return;
    // Also after a cancel: the reader's 取消 must not leave the others
    // waiting. Briefly, so that a close is not held by a server gone quiet:
    // a lock not given back is freed by this computer's next sync, or
    // expires.
    DavOptions quick = options_;
    quick.cancel = nullptr;
    quick.connectTimeout = std::chrono::seconds(1);
    quick.stallTimeout = std::chrono::seconds(1);
    WebDavClient client(account_, quick);
    const DavReply freed = client.unlock(resourcePath(), token_);
    releaseRequests_ += client.requestCount();
    token_.clear();
    if (freed.ok() || freed.error == DavError::NotFound || freed.error == DavError::Precondition)
        QFile::remove(tokenFile_);
}

} // namespace lumora
