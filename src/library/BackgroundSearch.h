#pragma once

#include "library/LibrarySearch.h"

#include <QList>
#include <QObject>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace lumora {

// Runs LibrarySearch on a worker thread of its own, so that the window never
// waits for a search. A new start() cancels the search under way; the hits
// arrive in batches on the owner's thread, tagged with the search they
// belong to, and only those of the latest search are delivered.
class BackgroundSearch : public QObject {
    Q_OBJECT
public:
    BackgroundSearch(const QString& libraryRoot, const QString& cacheFolder, PageTextReader reader,
                     QObject* parent = nullptr);
    ~BackgroundSearch() override; // cancels and waits for the worker

    // Searches `query` in the pages below `scope`; an empty query only
    // cancels. Returns the number of the new search.
    int start(const QString& scope, const QString& query, MatchMode mode = MatchMode::Loose);
    void cancel();
    // Reads and folds the pages below these folders while nothing else is
    // asked (a book just imported), so that its first search is as quick as
    // any later one. A search started meanwhile goes first.
    void prepare(const QStringList& scopes);
    // Before the first start: simplified and traditional characters find
    // each other (see LibrarySearch::setConverter).
    void setConverter(const TextConverter* converter) { search_.setConverter(converter); }
    bool isRunning() const { return running_ != 0; }
    int currentSearch() const { return generation_; }

    // A page text reader that shows no message and needs no display: what
    // runs on the worker.
    static PageTextReader quietPageReader();

Q_SIGNALS:
    void hitsFound(int search, const QList<lumora::SearchHit>& hits);
    void finished(int search, int total);

private:
    struct Job {
        int generation = 0;
        QString scope;
        QString query;
        MatchMode mode = MatchMode::Loose;
        QStringList prepare; // a job that only reads these folders
    };
    void run();
    void runJob(const Job& job);
    // Called on the owner's thread.
    void deliver(int generation, const QList<SearchHit>& hits);
    void complete(int generation, int total);

    LibrarySearch search_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> pending_;
    std::atomic_int latest_{0}; // the generation the worker must serve
    std::atomic_bool stop_{false};
    std::atomic_bool cancel_{false};
    int generation_ = 0; // owner's thread
    int running_ = 0;    // owner's thread: the generation not yet finished, 0 none
    std::thread worker_;
};

} // namespace lumora
