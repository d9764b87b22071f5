#include "sync/SyncDecisions.h"

#include <QHash>

namespace lumora {

namespace {

using Kind = SyncDecision::Kind;

Kind decideOne(const QByteArray* b, const QByteArray* l, const QByteArray* r, bool mergeable)
{
    const auto same = [](const QByteArray* x, const QByteArray* y) {
        return (!x && !y) || (x && y && *x == *y);
    };
    if (same(l, r))
        return Kind::Agree;
    if (same(l, b))
        return r ? Kind::Download : Kind::DeleteLocal;
    if (same(r, b))
        return l ? Kind::Upload : Kind::DeleteRemote;
    // Changed on both sides.
    if (!l)
        return Kind::Download;
    if (!r)
        return Kind::Upload;
    return mergeable ? Kind::Merge : Kind::KeepBoth;
}

// A delete on one side and a new file of the same bytes on the same side
// is a move; carried out as one, the other side keeps its file (and the
// server the history of it) instead of a new copy.
void pairRenames(QList<SyncDecision>& decisions, const SyncHashes& base, Kind deleted, Kind added,
                 Kind renamed, const SyncHashes& addedSide)
{
    QMultiHash<QByteArray, qsizetype> newByHash;
    for (qsizetype i = 0; i < decisions.size(); ++i) {
        const SyncDecision& d = decisions[i];
        if (d.kind == added && !base.contains(d.path))
            newByHash.insert(addedSide.value(d.path), i);
    }
    for (SyncDecision& d : decisions) {
        if (d.kind != deleted)
            continue;
        const QByteArray hash = base.value(d.path);
        const auto it = newByHash.find(hash);
        if (it == newByHash.end())
            continue;
        SyncDecision& target = decisions[it.value()];
        newByHash.erase(it);
        d = SyncDecision{renamed, d.path, target.path};
        target.kind = Kind::Agree; // carried out by the rename
    }
}

} // namespace

QList<SyncDecision> decideSync(const SyncHashes& base, const SyncHashes& local,
                               const SyncHashes& remote, const QSet<QString>& mergeable)
{
    QSet<QString> paths;
    for (const SyncHashes* side : {&base, &local, &remote}) {
        for (auto it = side->cbegin(); it != side->cend(); ++it)
            paths.insert(it.key());
    }
    QStringList sorted(paths.begin(), paths.end());
    sorted.sort();
    QList<SyncDecision> decisions;
    decisions.reserve(sorted.size());
    for (const QString& path : sorted) {
        const auto find = [&](const SyncHashes& side) -> const QByteArray* {
            const auto it = side.constFind(path);
            return it == side.cend() ? nullptr : &*it;
        };
        const QByteArray* b = find(base);
        const QByteArray* l = find(local);
        const QByteArray* r = find(remote);
        if (!l && !r)
            continue; // gone on both sides
        decisions.append({decideOne(b, l, r, mergeable.contains(path)), path});
    }
    pairRenames(decisions, base, Kind::DeleteRemote, Kind::Upload, Kind::RenameRemote, local);
    pairRenames(decisions, base, Kind::DeleteLocal, Kind::Download, Kind::RenameLocal, remote);
    // A path both sides agree on needs no work unless a rename carries it.
    return decisions;
}

QString conflictCopyPath(const QString& path, const QByteArray& hash)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    const QString mark = QStringLiteral("（冲突副本 %1）").arg(QString::fromLatin1(hash.left(8)));
    if (dot <= slash + 1)
        return path + mark;
    return path.left(dot) + mark + path.mid(dot);
}

} // namespace lumora
