#pragma once

#include "library/LibraryListing.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>

namespace lumora {

// One synced file as both sides last agreed on it: the SHA-256 of its
// bytes (hex), its size and the server's ETag of that version.
struct SyncRecord {
    QByteArray hash;
    qint64 size = -1;
    QByteArray etag;
    bool operator==(const SyncRecord&) const = default;
};

// Synced files by their path relative to the application folder ("/").
using SyncRecords = QMap<QString, SyncRecord>;

// What is synced: every file of the library (hidden ones and the writer's
// temporaries excepted), the reading places, the bookmarks and the colour
// schemes. Settings of one machine (preSet.ini, the sync's own state) stay.
bool isSyncedPath(const QString& relativePath);
QStringList syncedControlFiles();

// The server's manifest: one file beside the library on the server that
// lists every synced file with its hash and ETag. A sync that changed
// nothing reads only it (and the server answers 304 when it did not change
// either); it is replaced with If-Match, so two computers syncing at once
// cannot both write theirs. Text: a header line, then
// "hash<TAB>size<TAB>etag<TAB>path" per file.
QString manifestPath(); // relative to the server folder
QByteArray serializeManifest(const SyncRecords& records);
// nullopt when the bytes are no manifest; lines that make no sense (a path
// outside what is synced, a hash of the wrong shape) are left out.
std::optional<SyncRecords> parseManifest(QByteArrayView bytes);

// The sync's memory on this computer, in control/SyncState.txt: the server
// it synced with, the manifest's ETag and records of the last complete
// sync (the base of the three-way decisions), and for each file the local
// stamp its hash was taken at, so that an unchanged file is not read again.
struct SyncState {
    QString server;
    QByteArray manifestEtag;
    SyncRecords base;
    QHash<QString, PageStamp> stamps;

    bool operator==(const SyncState&) const = default;

    static QString fileName(); // "SyncState.txt"
    // A missing or damaged file gives an empty state (a first sync).
    static SyncState load(const QString& path);
    bool save(const QString& path) const;
};

} // namespace lumora
