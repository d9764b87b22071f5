#pragma once

#include "sync/SyncRecords.h"
#include "sync/WebDavClient.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>

namespace lumora {

// Makes one merged file of this computer's copy and the server's.
using MergeFunction = std::function<QByteArray(const QByteArray& local, const QByteArray& remote)>;

// The reading places (newest per page) and the bookmarks (union by id).
QHash<QString, MergeFunction> defaultMerges();

struct SyncProgress {
    int done = 0;
    int total = 0;
    QString text; // one line for the window: "同步中：12/40 上传 书/01.xml"
};

struct SyncSetup {
    QString appDir;
    DavAccount account;
    DavOptions options;
    QHash<QString, MergeFunction> merges = defaultMerges();
    // Called on the sync's thread.
    std::function<void(const SyncProgress&)> progress;
    // Rounds before giving up when the server or the folder keeps changing
    // under the sync (another computer syncing, the reader editing).
    int maxRounds = 4;
    // How long a sync that has something to write waits while another
    // computer's sync holds the server.
    std::chrono::milliseconds lockWait = std::chrono::minutes(2);
};

struct SyncReport {
    bool agreed = false; // both sides hold the same files now
    DavError error = DavError::None;
    QString message; // why not, in the reader's words
    int uploaded = 0;
    int downloaded = 0;
    int deletedHere = 0;
    int deletedThere = 0;
    int renamed = 0;
    int merged = 0;
    QStringList conflictCopies; // paths relative to the application folder
    int requests = 0;
    int rounds = 0;

    bool changedHere() const
    {
        return downloaded + deletedHere + renamed + merged + int(conflictCopies.size()) > 0;
    }
};

// One sync of the application folder `setup.appDir` with the server folder
// of `setup.account`. Blocks; the window runs it on a worker thread. Local
// files are written through the atomic writer and a file the reader changed
// while the sync ran is left for the next round; server writes are
// conditional on the ETag the sync knows. A sync cut off anywhere leaves
// both sides whole and the next one finishes the job: the state of the last
// complete sync is replaced only at the end. A sync that writes holds the
// server's lock (ServerLock) while it does, so two computers write in turn.
SyncReport runSync(const SyncSetup& setup);

// The state file of an application folder.
QString syncStatePath(const QString& appDir);

} // namespace lumora
