#pragma once

#include "page/PageModel.h"
#include "platform/Result.h"

#include <QString>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace lumora {

// Writes pages on a thread of its own, one at a time: an import fills the
// next page while the last one is written out, encoded and put on disk.
// Whoever starts a write waits for it with `finish` before relying on the
// file.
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
    // The page this thread writes from: hand a page's tree to it (see
    // PageModel::handContentTo) only after `finish`, then `startPage`. It is
    // empty again once the write is done.
    PageModel& page() { return page_; }
    void startPage(QString path);
    // Waits for the write in hand: how it went, or nothing when there was
    // none. A failed write is reported once.
    std::optional<Status> finish();

private:
    struct Job {
        QString path;
        std::optional<QString> document; // none: the document of page_
    };
    void startJob(Job job);
    void run();
    Status write(const Job& job);

    PageModel page_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<Job> job_;
    bool busy_ = false;
    std::optional<Status> outcome_;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace lumora
