#pragma once

#include "platform/Result.h"

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace lumora {

// Writes page documents on a thread of its own, one at a time: an import
// fills the next page while the last one is encoded and goes to disk. Whoever
// starts a write waits for it with `finish` before relying on the file.
class PageWriteBehind {
public:
    PageWriteBehind();
    // Waits for the write in hand.
    ~PageWriteBehind();
    PageWriteBehind(const PageWriteBehind&) = delete;
    PageWriteBehind& operator=(const PageWriteBehind&) = delete;

    // Starts writing `document` to `path`; a write still in hand is waited
    // for first, and its outcome then comes from `finish` as before.
    void start(QString document, QString path);
    // Waits for the write in hand: how it went, or nothing when there was
    // none. A failed write is reported once.
    std::optional<Status> finish();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::pair<QString, QString>> job_; // document, path
    bool busy_ = false;
    std::optional<Status> outcome_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace lumora
