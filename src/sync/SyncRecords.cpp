/*
 * Reads and writes two line-based text formats: the manifest kept on the server and this
 * computer's sync state file, and it decides which relative paths take part in syncing. Each
 * format has a fixed header line followed by one tab-separated record per file. The parsers skip
 * any line that does not fit instead of failing. The writers blank any ETag holding a tab or line
 * break so that each record stays on one line. A state file with a missing or wrong header loads
 * as the default, empty state.
 */
#include "sync/SyncRecords.h"

#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QFileInfo>
#include <QList>

namespace lumora {

namespace {

const QByteArray manifestHeader = "Lumora sync manifest 1";
const QByteArray stateHeader = "Lumora sync state 1";

// A valid hash is exactly 64 lowercase hex digits, the length of SHA-256 in hex; an uppercase
// digit fails, so such a line is dropped.
bool isHash(QByteArrayView h)
{
    if (h.size() != 64)
        return false;
    for (char c : h) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Rejects empty or absolute paths and paths ending in a slash, empty, "." and ".." segments, and
// any segment starting with a dot, so "a//b" and "library/.x/a" both fail; NUL, CR, LF and
// backslash are refused as well, the first three because they would break a line of the text
// formats.
bool isCleanRelative(const QString& path)
{
    if (path.isEmpty() || path.startsWith(u'/') || path.endsWith(u'/'))
        return false;
    for (const QStringView part : QStringView(path).split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u".." || part.startsWith(u'.'))
            return false;
    }
    return !path.contains(u'\0') && !path.contains(u'\n') && !path.contains(u'\r') &&
           !path.contains(u'\\');
}

// Splits on LF and removes one trailing CR per line, so CRLF files parse alike; a final newline
// leaves an empty last line, which both parsers skip because it has too few fields.
QList<QByteArray> splitLines(QByteArrayView bytes)
{
    QList<QByteArray> lines = bytes.toByteArray().split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// An ETag is written between tabs: nothing that would break the line.
bool isPlainEtag(QByteArrayView etag)
{
    for (char c : etag) {
        if (c == '\t' || c == '\n' || c == '\r')
            return false;
    }
    return true;
}

} // namespace

QStringList syncedControlFiles()
{
    return {QStringLiteral("control/ReadingPlaces.txt"), QStringLiteral("control/Bookmarks.txt"),
            QStringLiteral("control/Color.xml")};
}

bool isSyncedPath(const QString& relativePath)
{
    if (!isCleanRelative(relativePath))
        return false;
    if (syncedControlFiles().contains(relativePath))
        return true;
    // Any file under the library folder counts, except temporaries of the atomic writer and of
    // downloads, judged by the last path segment only.
    return relativePath.startsWith(libraryFolderName() + u'/') &&
           !isAtomicWriteTemporary(relativePath.section(u'/', -1)) &&
           !isDownloadTemporary(relativePath.section(u'/', -1));
}

QString manifestPath()
{
    return QStringLiteral("lumora-manifest.txt");
}

QByteArray serializeManifest(const SyncRecords& records)
{
    // Records come out in QMap key order, so equal record sets give byte-identical manifests.
    QByteArray out = manifestHeader + '\n';
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        out += it->hash + '\t' + QByteArray::number(it->size) + '\t' +
               (isPlainEtag(it->etag) ? it->etag : QByteArray()) + '\t' + it.key().toUtf8() + '\n';
    }
    return out;
}

std::optional<SyncRecords> parseManifest(QByteArrayView bytes)
{
    const QList<QByteArray> lines = splitLines(bytes);
    if (lines.isEmpty() || lines.front() != manifestHeader)
        return std::nullopt;
    SyncRecords records;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        // A bad line is skipped, not fatal: a path containing a tab gives five fields and fails
        // here, as do a malformed hash, an unreadable or negative size, an unsynced path, or bytes
        // that are not valid UTF-8 (decoding and re-encoding would change them).
        if (f.size() != 4 || !isHash(f[0]))
            continue;
        bool ok = false;
        const qint64 size = f[1].toLongLong(&ok);
        const QString path = QString::fromUtf8(f[3]);
        if (!ok || size < 0 || !isSyncedPath(path) || path.toUtf8() != f[3])
            continue;
        // An ETag no server could send (a CR inside) counts as unknown, as
        // the writer would leave it.
        records.insert(path, SyncRecord{f[0], size, isPlainEtag(f[2]) ? f[2] : QByteArray()});
    }
    return records;
}

QString SyncState::fileName()
{
    return QStringLiteral("SyncState.txt");
}

SyncState SyncState::load(const QString& path)
{
    SyncState state;
    const std::optional<QByteArray> bytes = readWholeFile(path);
    if (!bytes)
        return state;
    const QList<QByteArray> lines = splitLines(*bytes);
    // All three header lines must be present; otherwise the default state is returned, just as for
    // a missing file.
    if (lines.size() < 3 || lines[0] != stateHeader || !lines[1].startsWith("server\t") ||
        !lines[2].startsWith("manifest\t"))
        return state;
    // mid(7) and mid(9) cut off the "server\t" and "manifest\t" prefixes.
    state.server = QString::fromUtf8(lines[1].mid(7));
    state.manifestEtag = lines[2].mid(9);
    for (qsizetype i = 3; i < lines.size(); ++i) {
        const QList<QByteArray> f = lines[i].split('\t');
        if (f.size() != 8 || !isHash(f[0]))
            continue;
        const QString file = QString::fromUtf8(f[7]);
        if (!isSyncedPath(file))
            continue;
        // The record is kept even when its stamp is dropped below.
        state.base.insert(file, SyncRecord{f[0], f[1].toLongLong(), f[2]});
        PageStamp stamp;
        stamp.size = f[3].toLongLong();
        stamp.time = f[4].toLongLong();
        stamp.changeTime = f[5].toLongLong();
        stamp.inode = f[6].toULongLong();
        // Only a stamp with a non-negative size is stored.
        if (stamp.size >= 0)
            state.stamps.insert(file, stamp);
    }
    return state;
}

bool SyncState::save(const QString& path) const
{
    QByteArray out = stateHeader + '\n';
    out += "server\t" + server.toUtf8() + '\n';
    out += "manifest\t" + (isPlainEtag(manifestEtag) ? manifestEtag : QByteArray()) + '\n';
    for (auto it = base.cbegin(); it != base.cend(); ++it) {
        // A file without a stamp is written with PageStamp's default values.
        const PageStamp stamp = stamps.value(it.key(), PageStamp{});
        out += it->hash + '\t' + QByteArray::number(it->size) + '\t' +
               (isPlainEtag(it->etag) ? it->etag : QByteArray()) + '\t' +
               QByteArray::number(stamp.size) + '\t' + QByteArray::number(stamp.time) + '\t' +
               QByteArray::number(stamp.changeTime) + '\t' + QByteArray::number(stamp.inode) +
               '\t' + it.key().toUtf8() + '\n';
    }
    // Creates the state file's folder first, so a missing folder does not make the write fail.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return writeFileAtomically(path, out);
}

} // namespace lumora
