/*
 * Runs one two-way sync of the library and the synced control files with a WebDAV folder, in
 * rounds. A local lock file keeps a second sync on this computer from running at the same time.
 * Each round scans the local files, fetches the server's manifest, decides every path three-way
 * against the base saved by the last complete sync, and takes the server lock when there is work.
 * It then carries out each decision, writes the manifest back conditional on its ETag and saves
 * the new base. result_ starts as the server's records and each step edits it. again_ defers the
 * round's end to another round, and failed_ ends the whole run, with the first fatal error kept in
 * the report.
 */
#include "sync/SyncEngine.h"

#include "library/ReadingPlaces.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "sync/BookmarkMerge.h"
#include "sync/ServerLock.h"
#include "sync/SyncDecisions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>
#include <algorithm>

namespace lumora {

namespace {

using Kind = SyncDecision::Kind;

QByteArray hashOf(QByteArrayView bytes)
{
    // Hex SHA-256; it must have the same form as the hashes stored in the base, because scanFile
    // reuses them and decideSync compares them byte for byte.
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

DavReply failedReply(int status, DavError error)
{
    // A reply made up here, used where the failure was not a server answer about the file.
    DavReply reply;
    reply.status = status;
    reply.error = error;
    return reply;
}

bool sameStamp(const PageStamp& a, const PageStamp& b)
{
    // Any difference in size, time, change time or inode makes scanFile read and hash the file
    // again.
    return a.size == b.size && a.time == b.time && a.changeTime == b.changeTime &&
           a.inode == b.inode;
}

QString parentOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "a/b/c.xml" gives "a/b"; "c.xml" gives "", which ensureFolders takes as the folder root,
    // already there.
    return slash < 0 ? QString() : path.left(slash);
}

struct LocalFile {
    // Either hashed from bytes just read, or taken from the base when the stamp shows the file
    // untouched.
    QByteArray hash;
    qint64 size = 0;
    PageStamp stamp;
};

// Again means another round from the unchanged saved state; Failed ends the run.
enum class RoundEnd { Done, Again, Failed };

class SyncRun {
public:
    SyncRun(const SyncSetup& setup)
        : setup_(setup), dav_(setup.account, setup.options),
          appDir_(QDir::cleanPath(setup.appDir) + u'/'),
          lock_(setup.account, setup.options, appDir_ + QStringLiteral("control/SyncLock.txt"))
    {}

    SyncReport run();

private:
    RoundEnd round();
    void scanLocal();
    void scanFile(const QString& rel);
    bool fetchManifest();
    // Takes the server's lock; false when the round cannot go on (failed_
    // says whether it is over or to be run again).
    bool takeLock();
    void carryOut(const SyncDecision& d);

    void upload(const QString& path);
    void download(const QString& path);
    void deleteLocal(const QString& path);
    void deleteRemote(const QString& path);
    void renameLocal(const QString& from, const QString& to);
    void renameRemote(const QString& from, const QString& to);
    void keepBoth(const QString& path);
    void merge(const QString& path);
    void keepBothWith(const QString& path, const QByteArray& remoteBytes,
                      const QByteArray& remoteEtag, const QByteArray& localBytes);
    void settleRace(const QString& path, const QByteArray& localBytes);

    // The local file as the scan saw it, read again; nullopt (and the round
    // to be run again) when it changed since.
    std::optional<QByteArray> readUnchanged(const QString& path);
    bool unchangedSinceScan(const QString& path) const;
    bool writeLocal(const QString& path, const QByteArray& bytes);
    void removeEmptyFolders(const QString& path);

    DavReply putInFolder(const QString& path, const QByteArray& bytes, const DavCondition& c);
    bool ensureFolders(const QString& folder);
    QByteArray etagAfterWrite(const QString& path);
    void recordUploaded(const QString& path, const QByteArray& bytes);
    // False (and the run ends) on a reply that is no answer about the file:
    // the network, the login, the certificate, a cancel, a server error.
    bool fatal(const DavReply& reply);

    QString abs(const QString& rel) const { return appDir_ + rel; }
    void progress(const QString& verb, const QString& path);

    // A reference: the run must not outlive the setup, which runSync ensures by keeping both in
    // one scope.
    const SyncSetup& setup_;
    WebDavClient dav_;
    QString appDir_;
    ServerLock lock_;
    SyncReport report_;
    SyncState state_;
    // Keyed by path relative to appDir_, for example a path beginning with the library folder's
    // name.
    QMap<QString, LocalFile> local_;
    // The manifest's records as fetched at the start of the round.
    SyncRecords remote_;
    QByteArray remoteEtag_;
    // What the server holds while steps are carried out; becomes the manifest and, on a Done
    // round, the next base.
    SyncRecords result_;
    QSet<QString> folders_; // on the server
    QSet<QString> written_; // local files this round wrote
    bool again_ = false;
    bool failed_ = false;
    int done_ = 0;
    int total_ = 0;
};

void SyncRun::progress(const QString& verb, const QString& path)
{
    // Called before each step: it renews the server lock once half its lifetime has passed, and a
    // lost lock comes back as Locked, which fatal records so the round stops after this step.
    fatal(lock_.keepAlive());
    ++done_;
    if (setup_.progress) {
        setup_.progress(
            {done_, total_,
             QStringLiteral("同步中：%1/%2 %3 %4").arg(done_).arg(total_).arg(verb, path)});
    }
}

bool SyncRun::fatal(const DavReply& reply)
{
    if (reply.ok())
        return false;
    // Not found, conflict and precondition are answers about one file, which each caller settles
    // itself.
    switch (reply.error) {
    case DavError::NotFound:
    case DavError::Conflict:
    case DavError::Precondition:
        return false;
    default:
        break;
    }
    // Only the first fatal error reaches the report; later ones would only describe its effects.
    if (!failed_) {
        failed_ = true;
        report_.error = reply.error;
        report_.message = davErrorText(reply);
    }
    return true;
}

void SyncRun::scanFile(const QString& rel)
{
    const QString path = abs(rel);
    const PageStamp stamp = pageStampOf(path);
    // A file gone or unreadable is left out of local_, as if deleted here.
    if (stamp.size < 0)
        return;
    LocalFile file;
    file.stamp = stamp;
    file.size = stamp.size;
    const auto known = state_.stamps.constFind(rel);
    // The base hash is reused only when the stamp equals the one saved at the last complete sync;
    // a file rewritten with the same bytes gets a new stamp and is hashed again.
    if (known != state_.stamps.cend() && sameStamp(*known, stamp) && state_.base.contains(rel)) {
        file.hash = state_.base.value(rel).hash;
    } else {
        const std::optional<QByteArray> bytes = readWholeFile(path);
        if (!bytes)
            return; // unreadable: not offered to the server
        file.hash = hashOf(*bytes);
        // The size comes from the bytes read, so it matches the hash even if the file changed
        // after its stamp was taken.
        file.size = bytes->size();
    }
    local_.insert(rel, file);
}

void SyncRun::scanLocal()
{
    local_.clear();
    const QString library = abs(libraryFolderName());
    QDirIterator it(library, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // appDir_ ends with "/", so the relative path starts with the library folder's name.
        const QString rel = path.mid(appDir_.size());
        // A name the file-name encoding cannot carry cannot reach the server whole.
        if (rel.contains(QChar::ReplacementCharacter) || !isSyncedPath(rel))
            continue;
        scanFile(rel);
    }
    // Control files are named one by one; scanFile skips any that does not exist.
    for (const QString& rel : syncedControlFiles())
        scanFile(rel);
}

bool SyncRun::fetchManifest()
{
    const bool sameServer = state_.server == setup_.account.url;
    // With no base, every path on both sides is new to decideSync, so nothing is deleted because
    // of a different server's history.
    if (!sameServer) {
        // Another server (or none before): nothing of the old base holds.
        state_.base.clear();
        state_.manifestEtag.clear();
    }
    // A conditional GET: 304 means the manifest is still the one of the last complete sync, so the
    // server holds exactly the base.
    const DavReply got = dav_.get(manifestPath(), state_.manifestEtag);
    if (got.status == 304) {
        remote_ = state_.base;
        remoteEtag_ = state_.manifestEtag;
        return true;
    }
    if (got.error == DavError::NotFound) {
        // A first sync with this folder (or one emptied on the server): no
        // delete may follow from a base the server no longer shows.
        remote_.clear();
        remoteEtag_.clear();
        state_.base.clear();
        // Creates the sync folder itself; any answer but the four below, such as the folder being
        // there already, lets the round go on.
        const DavReply made = dav_.mkcol(QString());
        if (made.error == DavError::Login || made.error == DavError::Network ||
            made.error == DavError::Certificate || made.error == DavError::Cancelled)
            return !fatal(made);
        return true;
    }
    if (fatal(got))
        return false;
    // A not-found, conflict or precondition answer for the manifest is not expected here and is
    // reported as a server error.
    if (!got.ok()) {
        fatal(failedReply(got.status, DavError::Server));
        return false;
    }
    const std::optional<SyncRecords> records = parseManifest(got.body);
    // A manifest that cannot be read ends the run before anything on either side is changed.
    if (!records) {
        failed_ = true;
        report_.error = DavError::Server;
        report_.message = QStringLiteral("同步服务器上的清单文件已损坏：%1").arg(manifestPath());
        return false;
    }
    remote_ = *records;
    remoteEtag_ = got.etag;
    return true;
}

bool SyncRun::takeLock()
{
    const DavReply taken = lock_.acquire(setup_.lockWait, [this] {
        if (setup_.progress)
            setup_.progress({0, total_, QStringLiteral("等待另一台电脑完成同步……")});
    });
    if (fatal(taken))
        return false;
    // What the server shows may have changed while this sync waited.
    const DavReply now = dav_.get(manifestPath(), remoteEtag_);
    // 304 means the manifest is the one this round decided on; a manifest absent before and still
    // absent is unchanged too. Otherwise the round runs again, and the lock, now held, is not
    // asked for again.
    if (now.status == 304 || (remoteEtag_.isEmpty() && now.error == DavError::NotFound))
        return true;
    fatal(now);
    again_ = true;
    return false;
}

bool SyncRun::unchangedSinceScan(const QString& path) const
{
    const PageStamp now = pageStampOf(abs(path));
    const auto seen = local_.constFind(path);
    // A path the scan did not see is unchanged only while it is still absent, so a file the reader
    // created meanwhile is not overwritten.
    if (seen == local_.cend())
        return now.size < 0;
    return sameStamp(now, seen->stamp);
}

std::optional<QByteArray> SyncRun::readUnchanged(const QString& path)
{
    const std::optional<QByteArray> bytes = readWholeFile(abs(path));
    // The bytes to send must hash to what the decision was made on; otherwise the file is decided
    // again next round.
    if (!bytes || hashOf(*bytes) != local_.value(path).hash) {
        again_ = true;
        return std::nullopt;
    }
    return bytes;
}

bool SyncRun::writeLocal(const QString& path, const QByteArray& bytes)
{
    // Checked by stamp, as the scan saw it; a file changed meanwhile is left alone.
    if (!unchangedSinceScan(path)) {
        again_ = true; // the reader changed it meanwhile: decided anew next round
        return false;
    }
    const QString target = abs(path);
    QString reason;
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) ||
        !writeFileAtomically(target, bytes, &reason)) {
        failed_ = true;
        report_.message = QStringLiteral("无法写入 %1：%2").arg(path, reason);
        return false;
    }
    // Files in written_ get their stamps read again when the state is saved, since their scan
    // stamp no longer holds.
    written_.insert(path);
    return true;
}

void SyncRun::removeEmptyFolders(const QString& path)
{
    const QString stop = abs(libraryFolderName());
    QString folder = QFileInfo(abs(path)).absolutePath();
    // Climbs from the file's folder toward the library folder, which itself is never removed;
    // hidden entries count, so a folder holding only hidden files stays.
    while (folder.startsWith(stop + u'/') &&
           QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (!QDir().rmdir(folder))
            break;
        folder = QFileInfo(folder).absolutePath();
    }
}

bool SyncRun::ensureFolders(const QString& folder)
{
    // Parents are made first by recursion; folders_ is seeded from the manifest's paths, so
    // folders known there cost no request.
    if (folder.isEmpty() || folders_.contains(folder))
        return true;
    if (!ensureFolders(parentOf(folder)))
        return false;
    const DavReply made = dav_.mkcol(folder + u'/');
    // 405: it is there already.
    if (!made.ok() && made.status != 405 && fatal(made))
        return false;
    folders_.insert(folder);
    return true;
}

DavReply SyncRun::putInFolder(const QString& path, const QByteArray& bytes, const DavCondition& c)
{
    // report_.error already holds the error fatal recorded, so the caller's fatal sees a fatal
    // reply again and keeps the first message.
    if (!ensureFolders(parentOf(path)))
        return failedReply(0, report_.error);
    DavReply put = dav_.put(path, bytes, c);
    // One retry only: the cached folders on the path are forgotten and made again before the
    // second PUT.
    if (put.error == DavError::Conflict) {
        // A folder the sync thought was there went meanwhile.
        for (QString f = parentOf(path); !f.isEmpty(); f = parentOf(f))
            folders_.remove(f);
        if (!ensureFolders(parentOf(path)))
            return failedReply(0, report_.error);
        put = dav_.put(path, bytes, c);
    }
    return put;
}

QByteArray SyncRun::etagAfterWrite(const QString& path)
{
    // The ETag is read with a HEAD after the write; if that fails without being fatal, an empty
    // ETag is recorded.
    const DavReply head = dav_.head(path);
    fatal(head);
    return head.etag;
}

void SyncRun::recordUploaded(const QString& path, const QByteArray& bytes)
{
    result_.insert(path, SyncRecord{hashOf(bytes), bytes.size(), etagAfterWrite(path)});
}

void SyncRun::upload(const QString& path)
{
    progress(QStringLiteral("上传"), path);
    const std::optional<QByteArray> bytes = readUnchanged(path);
    if (!bytes)
        return;
    // If-Match with the ETag the manifest names; a path the manifest lacks is put under the absent
    // condition.
    const DavCondition c = remote_.contains(path) ? DavCondition::match(remote_.value(path).etag)
                                                  : DavCondition::absent();
    const DavReply put = putInFolder(path, *bytes, c);
    if (put.ok()) {
        recordUploaded(path, *bytes);
        ++report_.uploaded;
    } else if (put.error == DavError::Precondition) {
        settleRace(path, *bytes);
    } else if (!fatal(put)) {
        // A not-found or conflict left after the retry ends the run as a server error.
        fatal(failedReply(put.status, DavError::Server));
    }
}

// The server's file is not the version its manifest names: another
// computer wrote it meanwhile, or a sync cut off before its manifest did.
void SyncRun::settleRace(const QString& path, const QByteArray& localBytes)
{
    const DavReply got = dav_.get(path);
    // Not on the server at all: put again, this time under the absent condition; a second
    // non-fatal failure waits for the next round.
    if (got.error == DavError::NotFound) {
        const DavReply put = putInFolder(path, localBytes, DavCondition::absent());
        if (put.ok()) {
            recordUploaded(path, localBytes);
            ++report_.uploaded;
        } else if (!fatal(put)) {
            again_ = true;
        }
        return;
    }
    if (fatal(got))
        return;
    // Same bytes on both sides: nothing to write, only the server's ETag to record.
    if (hashOf(got.body) == hashOf(localBytes)) {
        result_.insert(path, SyncRecord{hashOf(got.body), got.body.size(), got.etag});
        return;
    }
    keepBothWith(path, got.body, got.etag, localBytes);
}

void SyncRun::keepBothWith(const QString& path, const QByteArray& remoteBytes,
                           const QByteArray& remoteEtag, const QByteArray& localBytes)
{
    const QByteArray remoteHash = hashOf(remoteBytes);
    // The copy's name comes from the server version's hash, so a rerun with the same server bytes
    // finds the copy it made before.
    const QString copy = conflictCopyPath(path, remoteHash);
    const std::optional<QByteArray> existing = readWholeFile(abs(copy));
    if (!existing) {
        const QString target = abs(copy);
        QString reason;
        if (!writeFileAtomically(target, remoteBytes, &reason)) {
            failed_ = true;
            report_.message = QStringLiteral("无法写入 %1：%2").arg(copy, reason);
            return;
        }
        written_.insert(copy);
    } else if (hashOf(*existing) != remoteHash) {
        again_ = true; // the reader is editing the copy; next round
        return;
    } else {
        written_.insert(copy);
    }
    report_.conflictCopies.append(copy);
    // The copy goes to the server too when it is a synced path this round's scan did not see; a
    // scanned one is decided by the next round.
    if (isSyncedPath(copy) && !local_.contains(copy)) {
        const DavReply put = putInFolder(copy, remoteBytes, DavCondition::absent());
        if (fatal(put))
            return;
        recordUploaded(copy, remoteBytes);
    }
    // Conditional on the ETag just fetched, so a third version written meanwhile is not
    // overwritten.
    const DavReply put = putInFolder(path, localBytes, DavCondition::match(remoteEtag));
    if (put.ok()) {
        recordUploaded(path, localBytes);
        ++report_.uploaded;
    } else if (!fatal(put)) {
        again_ = true; // changed there once more
    }
}

void SyncRun::keepBoth(const QString& path)
{
    progress(QStringLiteral("合并"), path);
    const std::optional<QByteArray> mine = readUnchanged(path);
    if (!mine)
        return;
    settleRace(path, *mine);
}

void SyncRun::merge(const QString& path)
{
    progress(QStringLiteral("合并"), path);
    const std::optional<QByteArray> mine = readUnchanged(path);
    if (!mine)
        return;
    const DavReply got = dav_.get(path);
    if (got.error == DavError::NotFound) {
        settleRace(path, *mine);
        return;
    }
    if (fatal(got))
        return;
    // Called with the local bytes first and the server's second; the function exists because
    // mergeable is built from the same map's keys.
    const QByteArray merged = setup_.merges.value(path)(*mine, got.body);
    // The local file is rewritten only if the merge changed it; a file the reader changed since
    // the scan defers the merge.
    if (merged != *mine && !writeLocal(path, merged))
        return;
    // When the merge equals the server's version there is nothing to upload, only its ETag to
    // record.
    if (merged == got.body) {
        result_.insert(path, SyncRecord{hashOf(merged), merged.size(), got.etag});
    } else {
        const DavReply put = putInFolder(path, merged, DavCondition::match(got.etag));
        if (put.ok())
            recordUploaded(path, merged);
        else if (!fatal(put))
            again_ = true;
    }
    ++report_.merged;
}

void SyncRun::download(const QString& path)
{
    progress(QStringLiteral("下载"), path);
    const DavReply got = dav_.get(path);
    if (got.error == DavError::NotFound) {
        // The manifest listed it but the file is gone: the next round reads the manifest again.
        again_ = true; // gone since the manifest was written
        return;
    }
    if (fatal(got))
        return;
    if (!writeLocal(path, got.body))
        return;
    result_.insert(path, SyncRecord{hashOf(got.body), got.body.size(), got.etag});
    ++report_.downloaded;
}

void SyncRun::deleteLocal(const QString& path)
{
    progress(QStringLiteral("删除本地"), path);
    if (!unchangedSinceScan(path)) {
        again_ = true;
        return;
    }
    if (!QFile::remove(abs(path))) {
        failed_ = true;
        report_.message = QStringLiteral("无法删除 %1").arg(path);
        return;
    }
    removeEmptyFolders(path);
    ++report_.deletedHere;
}

void SyncRun::deleteRemote(const QString& path)
{
    progress(QStringLiteral("删除服务器上的"), path);
    // Conditional on the manifest's ETag; a file already gone counts as deleted.
    const DavReply gone = dav_.remove(path, DavCondition::match(remote_.value(path).etag));
    if (gone.ok() || gone.error == DavError::NotFound) {
        result_.remove(path);
        ++report_.deletedThere;
        return;
    }
    if (gone.error == DavError::Precondition) {
        // Changed there since: the edit wins over the delete.
        const DavReply got = dav_.get(path);
        if (fatal(got))
            return;
        // The server's newer version is written back here and kept in result_, so it is not
        // deleted on either side.
        if (got.ok() && writeLocal(path, got.body)) {
            result_.insert(path, SyncRecord{hashOf(got.body), got.body.size(), got.etag});
            ++report_.downloaded;
        }
        return;
    }
    // Any other non-fatal answer leaves the file as the manifest recorded it and runs the round
    // again.
    if (!fatal(gone))
        again_ = true;
}

void SyncRun::renameRemote(const QString& from, const QString& to)
{
    progress(QStringLiteral("改名"), to);
    if (!ensureFolders(parentOf(to)))
        return;
    const DavReply moved = dav_.move(from, to, DavCondition::match(remote_.value(from).etag));
    if (moved.ok()) {
        // The hash and size come from the scan of the new local path, which the decision paired
        // with the old one by hash.
        const LocalFile file = local_.value(to);
        result_.remove(from);
        result_.insert(to, SyncRecord{file.hash, file.size, etagAfterWrite(to)});
        ++report_.renamed;
        return;
    }
    if (fatal(moved))
        return;
    // The server would not move it (changed there, or a file at the target):
    // an upload and a conditional delete do the same, safely.
    --done_;
    upload(to);
    --done_;
    deleteRemote(from);
}

void SyncRun::renameLocal(const QString& from, const QString& to)
{
    progress(QStringLiteral("改名"), to);
    const QString target = abs(to);
    // Done locally only when the source is as scanned, nothing is at the target yet, its folder
    // exists and the rename works; result_ needs no change, since the server's records already
    // list `to` and not `from`.
    if (unchangedSinceScan(from) && !QFileInfo::exists(target) &&
        QDir().mkpath(QFileInfo(target).absolutePath()) && QFile::rename(abs(from), target)) {
        removeEmptyFolders(from);
        written_.insert(to);
        // The file keeps its stamp; its hash is the one that moved.
        local_.insert(to, local_.value(from));
        ++report_.renamed;
        return;
    }
    // Same counting as in renameRemote.
    --done_;
    download(to);
    --done_;
    deleteLocal(from);
}

void SyncRun::carryOut(const SyncDecision& d)
{
    switch (d.kind) {
    case Kind::Agree:
        break;
    case Kind::Upload:
        upload(d.path);
        break;
    case Kind::Download:
        download(d.path);
        break;
    case Kind::DeleteLocal:
        deleteLocal(d.path);
        break;
    case Kind::DeleteRemote:
        deleteRemote(d.path);
        break;
    case Kind::RenameLocal:
        renameLocal(d.path, d.to);
        break;
    case Kind::RenameRemote:
        renameRemote(d.path, d.to);
        break;
    case Kind::KeepBoth:
        keepBoth(d.path);
        break;
    case Kind::Merge:
        merge(d.path);
        break;
    }
}

RoundEnd SyncRun::round()
{
    ++report_.rounds;
    // Per-round state is reset; the saved state_ is kept, so every round decides against the last
    // complete sync.
    again_ = false;
    written_.clear();
    done_ = 0;
    scanLocal();
    if (!fetchManifest())
        return RoundEnd::Failed;

    SyncHashes base, local, remote;
    for (auto it = state_.base.cbegin(); it != state_.base.cend(); ++it)
        base.insert(it.key(), it->hash);
    for (auto it = local_.cbegin(); it != local_.cend(); ++it)
        local.insert(it.key(), it->hash);
    for (auto it = remote_.cbegin(); it != remote_.cend(); ++it)
        remote.insert(it.key(), it->hash);
    QSet<QString> mergeable;
    for (auto it = setup_.merges.cbegin(); it != setup_.merges.cend(); ++it)
        mergeable.insert(it.key());
    const QList<SyncDecision> decisions = decideSync(base, local, remote, mergeable);
    // What the server holds; each step that changes it changes this, and a
    // step left for the next round leaves the server's record as it was.
    result_ = remote_;

    folders_.clear();
    // Every ancestor of a manifest path is taken as present on the server: "a/b/c.xml" adds "a/b"
    // and "a".
    for (auto it = remote_.cbegin(); it != remote_.cend(); ++it) {
        for (QString f = parentOf(it.key()); !f.isEmpty(); f = parentOf(f))
            folders_.insert(f);
    }
    total_ = 0;
    for (const SyncDecision& d : decisions)
        total_ += d.kind != Kind::Agree;
    // The lock is needed only when there is work or no manifest exists yet, since the first sync
    // writes one; once settled it stays so for later rounds.
    if ((total_ > 0 || remoteEtag_.isEmpty()) && !lock_.settled() && !takeLock())
        return failed_ ? RoundEnd::Failed : RoundEnd::Again;
    for (const SyncDecision& d : decisions) {
        carryOut(d);
        // A failure stops at once: no manifest is written and no state saved.
        if (failed_)
            return RoundEnd::Failed;
    }

    // Written when the records changed or the server has no manifest; the precondition catches
    // another computer's sync since the fetch.
    if (result_ != remote_ || remoteEtag_.isEmpty()) {
        const DavCondition c =
            remoteEtag_.isEmpty() ? DavCondition::absent() : DavCondition::match(remoteEtag_);
        const DavReply put = dav_.put(manifestPath(), serializeManifest(result_), c);
        if (put.error == DavError::Precondition)
            return RoundEnd::Again; // another computer synced meanwhile
        if (fatal(put))
            return RoundEnd::Failed;
        if (!put.ok()) {
            fatal(failedReply(put.status, DavError::Server));
            return RoundEnd::Failed;
        }
        // The new ETag is saved as manifestEtag, so the next sync's conditional GET can get 304
        // when nothing changed there.
        remoteEtag_ = etagAfterWrite(manifestPath());
        if (failed_)
            return RoundEnd::Failed;
    }
    // The manifest already records the steps done, but the state is not saved; the next round
    // reads the manifest again.
    if (again_)
        return RoundEnd::Again;

    // Both sides agree on result_: it is the base of the next sync.
    SyncState next;
    next.server = setup_.account.url;
    next.manifestEtag = remoteEtag_;
    next.base = result_;
    for (auto it = result_.cbegin(); it != result_.cend(); ++it) {
        // Files written this round, or not seen by the scan, get their stamps read from disk now;
        // absent ones get none, so the next scan hashes them.
        if (written_.contains(it.key()) || !local_.contains(it.key())) {
            const PageStamp stamp = pageStampOf(abs(it.key()));
            if (stamp.size >= 0)
                next.stamps.insert(it.key(), stamp);
        } else {
            next.stamps.insert(it.key(), local_.value(it.key()).stamp);
        }
    }
    // Unchanged (a sync that found nothing to do): the file stays as it is.
    if (next != state_ && !next.save(syncStatePath(appDir_))) {
        failed_ = true;
        report_.message = QStringLiteral("无法保存同步状态：%1").arg(syncStatePath(appDir_));
        return RoundEnd::Failed;
    }
    state_ = next;
    return RoundEnd::Done;
}

SyncReport SyncRun::run()
{
    QDir().mkpath(appDir_ + QStringLiteral("control"));
    QLockFile lock(appDir_ + QStringLiteral("control/SyncState.lock"));
    lock.setStaleLockTime(0);
    // tryLock(0) returns at once instead of waiting for the other sync.
    if (!lock.tryLock(0)) {
        report_.message = QStringLiteral("另一个同步正在进行");
        return report_;
    }
    state_ = SyncState::load(syncStatePath(appDir_));
    // At least one round is run, even when maxRounds is 0 or less.
    for (int i = 0; i < std::max(1, setup_.maxRounds); ++i) {
        const RoundEnd end = round();
        if (end == RoundEnd::Failed)
            break;
        if (end == RoundEnd::Done) {
            report_.agreed = true;
            break;
        }
        // The state stays as it was: the next round decides against the
        // last complete sync again, with what changed meanwhile.
    }
    // The server lock is given back once, after the last round, whether the run agreed, failed or
    // ran out of rounds.
    lock_.release();
    if (!report_.agreed && report_.message.isEmpty())
        report_.message =
            QStringLiteral("同步未能完成：服务器或本地的文件在同步时不断变化，请稍后再试");
    // Counts both clients' requests, those of the lock's own release included.
    report_.requests = dav_.requestCount() + lock_.requestCount();
    return report_;
}

} // namespace

QHash<QString, MergeFunction> defaultMerges()
{
    // The keys are paths relative to the app folder, the same form scanLocal produces, so these
    // files are decided as Merge.
    return {{QStringLiteral("control/ReadingPlaces.txt"), &ReadingPlaces::merge},
            {QStringLiteral("control/Bookmarks.txt"), &mergeBookmarks}};
}

QString syncStatePath(const QString& appDir)
{
    // cleanPath drops a trailing "/", so "/x/" and "/x" give the same path.
    return QDir::cleanPath(appDir) + QStringLiteral("/control/") + SyncState::fileName();
}

SyncReport runSync(const SyncSetup& setup)
{
    SyncRun run(setup);
    return run.run();
}

} // namespace lumora
