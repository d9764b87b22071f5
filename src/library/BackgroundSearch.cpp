/*
 * Runs searches and page preparation on one worker thread, fed through a single waiting-job slot
 * that `mutex_` guards and `wake_` signals. `start()` and `prepare()` fill or replace that slot on
 * the owner's thread. `run()` takes the job, and `runJob()` either reads folders or searches,
 * posting hit batches and then the total back to the owner's thread as queued calls. Each posted
 * result carries its job's generation, and `deliver()` and `complete()` drop any that is no longer
 * `generation_`. The destructor sets `stop_` and joins the worker before the members it uses go
 * away.
 */
#include "library/BackgroundSearch.h"

#include "library/LibraryListing.h"
#include "library/PageText.h"

#include <QElapsedTimer>

namespace lumora {

namespace {

// Hits go to the window in batches: often enough that the list fills while
// the search runs, seldom enough that a thousand hits are not a thousand
// events.
constexpr qint64 BatchMillis = 40;
constexpr qsizetype BatchHits = 500;

} // namespace

BackgroundSearch::BackgroundSearch(const QString& libraryRoot, const QString& cacheFolder,
                                   PageTextReader reader, QObject* parent)
    : QObject(parent), search_(libraryRoot, cacheFolder, std::move(reader))
{
    // Registers the hit list type so that `hitsFound` can carry it through a queued connection.
    qRegisterMetaType<QList<SearchHit>>();
    // `worker_` is declared last, so `search_`, the mutex and the flags are all built before the
    // thread can touch them.
    worker_ = std::thread([this] { run(); });
}

BackgroundSearch::~BackgroundSearch()
{
    {
        std::lock_guard lock(mutex_);
        // `stop_` makes `run()` return at its next wait, and `cancel_` makes a job already under
        // way end early through the pointer `runJob()` hands on.
        stop_ = true;
        cancel_ = true;
        pending_.reset();
    }
    wake_.notify_one();
    // Joining here keeps `search_` alive for as long as the worker may still use it.
    worker_.join();
}

PageTextReader BackgroundSearch::quietPageReader()
{
    // Reading a page says nothing by itself, so a damaged page on the
    // worker thread opens no box.
    return [](const PageFileInfo& page) {
        return readPageText(page);
    };
}

int BackgroundSearch::start(const QString& scope, const QString& query, MatchMode mode)
{
    // The first `start` returns 1, the next 2, and so on. `latest_` is set before the lock so that
    // a running search's hit callback sees the change and refuses further hits.
    ++generation_;
    latest_ = generation_;
    {
        std::lock_guard lock(mutex_);
        // Cancels whatever job is running. `run()` clears the flag again only when it takes the
        // next job.
        cancel_ = true;
        if (query.isEmpty())
            pending_.reset();
        else
            pending_ = Job{generation_, scope, query, mode, {}};
    }
    // An empty query leaves nothing running, so `isRunning()` turns false at once.
    running_ = query.isEmpty() ? 0 : generation_;
    wake_.notify_one();
    return generation_;
}

void BackgroundSearch::cancel()
{
    // Raises the generation like any start, so late hits and the total of the old search are
    // dropped.
    start(QString(), QString());
}

void BackgroundSearch::prepare(const QStringList& scopes)
{
    if (scopes.isEmpty())
        return;
    {
        std::lock_guard lock(mutex_);
        // Any job already waiting keeps the slot, whether it is a search or another preparation;
        // these scopes are then not queued. `cancel_` is not set, so a running search goes on.
        if (pending_)
            return; // a search waits: it reads the pages itself
        Job job;
        job.generation = latest_;
        job.prepare = scopes;
        pending_ = std::move(job);
    }
    wake_.notify_one();
}

void BackgroundSearch::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // `stop_` is tested first, so the destructor wins even when a job still waits.
            wake_.wait(lock, [this] { return stop_ || pending_.has_value(); });
            if (stop_)
                return;
            job = std::move(*pending_);
            pending_.reset();
            // Cleared under the lock together with taking the job, so a `start()` after this point
            // cancels the job just taken.
            cancel_ = false;
        }
        runJob(job);
    }
}

void BackgroundSearch::runJob(const Job& job)
{
    if (!job.prepare.isEmpty()) {
        for (const QString& scope : job.prepare) {
            // A `start()` meanwhile sets `cancel_`, which skips the remaining scopes.
            if (!cancel_)
                search_.prepare(scope, &cancel_);
        }
        return;
    }
    QList<SearchHit> batch;
    QElapsedTimer sinceFlush;
    sinceFlush.start();
    bool sentAny = false; // the first hit goes at once: the list shows life
    const auto flush = [&] {
        if (batch.isEmpty())
            return;
        QMetaObject::invokeMethod(
            this, [this, g = job.generation, hits = std::move(batch)] { deliver(g, hits); },
            Qt::QueuedConnection);
        // Resets `batch` after the move, so it is empty and usable again.
        batch = {};
        sinceFlush.restart();
        sentAny = true;
    };
    const int total = search_.search(
        job.scope, job.query, job.mode,
        [&](const SearchHit& hit) {
            // A newer `start()` has raised `latest_`, so this search's hits are no longer wanted.
            if (latest_ != job.generation)
                return false;
            batch.append(hit);
            // The first hit goes out alone. After that, a batch goes at 500 hits, or when a hit
            // arrives 40 ms or more after the last flush. A quiet stretch therefore holds a
            // partial batch until the next hit or the end.
            if (!sentAny || batch.size() >= BatchHits || sinceFlush.elapsed() >= BatchMillis)
                flush();
            return true;
        },
        &cancel_);
    // Sends the remainder. The total is queued after it, so `finished` follows the last
    // `hitsFound` of the same search.
    flush();
    QMetaObject::invokeMethod(
        this, [this, g = job.generation, total] { complete(g, total); }, Qt::QueuedConnection);
}

void BackgroundSearch::deliver(int generation, const QList<SearchHit>& hits)
{
    if (generation == generation_)
        Q_EMIT hitsFound(generation, hits);
}

void BackgroundSearch::complete(int generation, int total)
{
    if (generation != generation_)
        return;
    // Only the current search clears `running_`, so a stale total leaves a newer search marked as
    // running.
    running_ = 0;
    Q_EMIT finished(generation, total);
}

} // namespace lumora
