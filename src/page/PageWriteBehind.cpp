#include "page/PageWriteBehind.h"

#include "page/PageFile.h"

namespace lumora {

PageWriteBehind::PageWriteBehind() : thread_([this] { run(); })
{}

PageWriteBehind::~PageWriteBehind()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !job_ && !busy_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PageWriteBehind::start(QString document, QString path)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !job_ && !busy_; });
    job_.emplace(std::move(document), std::move(path));
    lock.unlock();
    changed_.notify_all();
}

std::optional<Status> PageWriteBehind::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !job_ && !busy_; });
    return std::exchange(outcome_, std::nullopt);
}

void PageWriteBehind::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_ || stopping_; });
        if (!job_)
            return;
        const auto [document, path] = std::move(*job_);
        job_.reset();
        busy_ = true;
        lock.unlock();
        Status written = Status::failure(saveFailedMessage(path, QString()));
        try {
            written = writePageDocument(document, path);
        } catch (...) {
            // Said as a failed write; nothing may leave this thread.
        }
        lock.lock();
        busy_ = false;
        // An earlier failure nobody asked about yet is not overwritten.
        if (!outcome_ || *outcome_)
            outcome_ = std::move(written);
        changed_.notify_all();
    }
}

} // namespace lumora
