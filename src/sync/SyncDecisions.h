#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

namespace lumora {

// What one sync does with one file, decided three-way from the hashes of
// the last complete sync (base), of this computer (local) and of the
// server's manifest (remote).
struct SyncDecision {
    enum class Kind {
        Agree,        // both sides hold the same bytes
        Upload,       // changed here only, or new here
        Download,     // changed there only, or new there
        DeleteLocal,  // deleted there, unchanged here
        DeleteRemote, // deleted here, unchanged there
        RenameLocal,  // moved there, unchanged here: `path` becomes `to`
        RenameRemote, // moved here, unchanged there
        KeepBoth,     // changed on both sides: the other side's as a copy beside it
        Merge,        // changed on both sides, a file the sync knows how to merge
    };
    Kind kind;
    QString path;
    QString to = {};
    bool operator==(const SyncDecision&) const = default;
};

using SyncHashes = QMap<QString, QByteArray>; // path -> hash

// The decisions for every path any side knows, in path order (renames
// under their old path). An edit always beats a delete: a file deleted on
// one side and changed on the other comes back. `mergeable` names the files
// merged rather than kept twice.
QList<SyncDecision> decideSync(const SyncHashes& base, const SyncHashes& local,
                               const SyncHashes& remote, const QSet<QString>& mergeable = {});

// The name of the other side's version kept beside `path`:
// "书/01 章.xml" -> "书/01 章（冲突副本 1a2b3c4d）.xml", from its hash, so that a
// sync cut off and run again finds the copy it already made.
QString conflictCopyPath(const QString& path, const QByteArray& hash);

} // namespace lumora
