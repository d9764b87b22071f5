#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <optional>

namespace lumora {

// One resource of a PROPFIND answer.
struct DavEntry {
    // Below the folder that was asked about, "/"-separated, decoded, no
    // leading or trailing "/"; empty for that folder itself.
    QString path;
    bool collection = false;
    QByteArray etag;  // as the server wrote it, quotes and W/ included
    qint64 size = -1; // -1 when not given
};

// Reads a WebDAV 207 multistatus body. `basePath` is the decoded path part
// of the folder that was asked about (for example "/dav/lumora/"); hrefs
// are given by servers as full URLs or as absolute paths, and those outside
// `basePath`, or leading out of it through "..", are left out. Only
// properties of a propstat with status 200 count. nullopt when the bytes
// are no multistatus document at all.
std::optional<QList<DavEntry>> parseMultistatus(QByteArrayView body, const QString& basePath);

// The path part of an href, decoded: "http://h/a%20b/" -> "/a b/".
QString decodedHrefPath(QByteArrayView href);

} // namespace lumora
