#pragma once

#include <QString>
#include <atomic>
#include <chrono>

namespace lumora {

inline constexpr int kDownloadNotStarted = -1000;
// The resource is larger than the download's cap (libcurl's own code for it).
inline constexpr int kDownloadTooLarge = -63;

// What one download reports back. `code` is 0 on success and negative on
// failure: minus the libcurl error code (1..99), minus the HTTP status for a
// status of 400 or more, kDownloadNotStarted when there was no worker.
struct DownloadResult {
    bool started = false;
    int code = 0;

    bool succeeded() const { return started && code >= 0; }
    bool tooLarge() const { return code == kDownloadTooLarge; }
};

// Receives the progress of a running download. Called on the worker thread:
// a receiver that updates windows must hand the update to its own thread.
class ProgressReceiver {
public:
    virtual ~ProgressReceiver() = default;
    virtual void showProgress(const QString& text, int percent) = 0;
};

// The progress callback of downloads: turns byte counts into the progress
// line and percent and passes them to its receiver. Owned by its user and
// reused for every download of that user.
class DownloadProgress {
public:
    explicit DownloadProgress(ProgressReceiver* receiver = nullptr) : receiver_(receiver) {}

    void setReceiver(ProgressReceiver* receiver) { receiver_.store(receiver); }
    ProgressReceiver* receiver() const { return receiver_.load(); }

    // One progress report: `total` is 0 while the size is unknown.
    void onProgress(qint64 received, qint64 total);

    struct Line {
        QString text;
        int percent = 0;
    };
    static Line progressLine(qint64 received, qint64 total);

private:
    std::atomic<ProgressReceiver*> receiver_;
};

// Limits of one download. A server that connects but then sends nothing
// must not hold a caller (and a closing program) for ever, and one that
// sends without end must not fill the disk.
struct DownloadOptions {
    // The most bytes the resource may have. A larger announced length is
    // refused before the body comes, and a body that grows past it is cut
    // off at once; either way the result is kDownloadTooLarge. There is no
    // download without a cap: 0 or less means the default.
    static constexpr qint64 DefaultMaxBytes = qint64(2) << 30;
    qint64 maxBytes = DefaultMaxBytes;
    std::chrono::seconds connectTimeout{15};
    // Abort when fewer than one byte per second arrived over this span.
    std::chrono::seconds stallTimeout{30};
    // Whole transfer; 0 means no limit.
    std::chrono::seconds totalTimeout{0};
    // When set and it becomes true, the transfer is abandoned within about 0.1 s.
    const std::atomic<bool>* cancel = nullptr;
};

// Fetches `url` (http or https) into `localPath` on a worker thread. The data
// streams to a temporary file in the target's folder (a download's temporary
// name, see isDownloadTemporary) that replaces the target only when the whole
// transfer succeeded, so a failure never leaves a partial file under the real
// name. A caller with an event loop keeps handling its events during the
// wait; other threads simply block.
DownloadResult downloadFile(const QString& url, const QString& localPath,
                            DownloadProgress* progress, const DownloadOptions& options = {});

// Creates every missing folder along `path` up to, not including, its last
// component. False when a folder could not be created.
bool createFoldersAlongPath(const QString& path);

} // namespace lumora
