/*
 * Runs one writer thread fed through a single job slot: start and startPage wait until the slot is
 * empty and the thread is idle, then fill it; run takes the job, writes outside the lock and
 * records the outcome; finish waits the same way and takes that outcome. One mutex and condition
 * variable guard every shared field.
 */
#include "page/PageWriteBehind.h"

#include "page/PageFile.h"

namespace lumora {

// thread_ is declared last, so every other member is constructed before run first locks the mutex.
PageWriteBehind::PageWriteBehind() : thread_([this] { run(); })
{}

PageWriteBehind::~PageWriteBehind()
{
    {
        std::unique_lock lock(mutex_);
        // The pending job is written before stopping_ lets run return.
        changed_.wait(lock, [this] { return !job_ && !busy_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void PageWriteBehind::start(QString document, QString path)
{
    startJob({std::move(path), std::move(document)});
}

void PageWriteBehind::startPage(QString path)
{
    startJob({std::move(path), std::nullopt});
}

void PageWriteBehind::startJob(Job job)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !job_ && !busy_; });
    job_ = std::move(job);
    lock.unlock();
    changed_.notify_all();
}

std::optional<Status> PageWriteBehind::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !job_ && !busy_; });
    // Exchanging empties the outcome, so a second finish with no write in between returns nothing.
    return std::exchange(outcome_, std::nullopt);
}

Status PageWriteBehind::write(const Job& job)
{
    try {
        if (job.document)
            return writePageDocument(*job.document, job.path);
        const Status written = writePageDocument(pageDocumentText(page_), job.path);
        page_.clearPage();
        return written;
    } catch (...) {
        // Said as a failed write: nothing may leave this thread.
        page_.clearPage();
        return Status::failure(saveFailedMessage(job.path, QString()));
    }
}

void PageWriteBehind::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return job_ || stopping_; });
        if (!job_)
            return;
        const Job job = std::move(*job_);
        job_.reset();
        busy_ = true;
        lock.unlock();
        Status written = write(job);
        lock.lock();
        busy_ = false;
        // An earlier failure nobody asked about yet is not overwritten.
        if (!outcome_ || *outcome_)
            outcome_ = std::move(written);
        changed_.notify_all();
    }
}

} // namespace lumora
