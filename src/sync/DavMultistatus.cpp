/*
 * Turns the XML body of a WebDAV multistatus answer into one entry per resource. pugixml reads the
 * bytes as UTF-8, and the root must be a multistatus element, matched by local name whatever its
 * prefix. Each response's href is cut down to its decoded path and made relative to the base
 * folder, and hrefs outside that folder are dropped. Only propstat blocks whose status reads 200
 * fill in the entry's properties. A response with no such block adds no entry.
 */
#include "sync/DavMultistatus.h"

#include <QUrl>
#include <cstring>
#include <pugixml.hpp>

namespace lumora {

namespace {

// Servers pick their own prefixes ("D:", "d:", "lp1:") or none; the local
// name is what identifies a DAV element here.
bool named(const pugi::xml_node& node, const char* localName)
{
    const char* name = node.name();
    // strrchr finds the last colon, so "lp1:getetag" compares as "getetag"; a name without a colon
    // is compared whole.
    const char* colon = std::strrchr(name, ':');
    return std::strcmp(colon ? colon + 1 : name, localName) == 0;
}

pugi::xml_node child(const pugi::xml_node& node, const char* localName)
{
    // Returns the first matching element child, or an empty node that tests false, so callers can
    // test it or pass it on.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && named(c, localName))
            return c;
    }
    return {};
}

QByteArray textOf(const pugi::xml_node& node)
{
    // child_value is the text of the first text child, "" when there is none; trimmed drops the
    // whitespace servers put around values.
    return QByteArray(node.child_value()).trimmed();
}

// "HTTP/1.1 200 OK" -> 200; 0 when unreadable.
int statusCode(const pugi::xml_node& status)
{
    // "HTTP/1.1 200 OK" splits into three parts and parts[1] is "200"; a missing status node gives
    // "", one part, and so 0.
    const QList<QByteArray> parts = textOf(status).split(' ');
    if (parts.size() < 2)
        return 0;
    bool ok = false;
    const int code = parts[1].toInt(&ok);
    return ok ? code : 0;
}

// `path` relative to `base` (both decoded, absolute), nullopt when outside it.
std::optional<QString> relativeTo(const QString& path, const QString& base)
{
    QString b = base;
    // Base "/dav/lumora" becomes "/dav/lumora/", so a path "/dav/lumora" equals it without the
    // slash and names the folder itself.
    if (!b.endsWith(u'/'))
        b += u'/';
    QString p = path;
    if (p + u'/' == b)
        return QString();
    if (!p.startsWith(b))
        return std::nullopt;
    // "/dav/lumora/a/b/" keeps "a/b" once the trailing slashes are chopped.
    p = p.mid(b.size());
    while (p.endsWith(u'/'))
        p.chop(1);
    if (p.isEmpty())
        return QString();
    for (const QStringView part : QStringView(p).split(u'/')) {
        // "a//b" gives an empty part and "a/../x" a ".." part; both are refused, so no entry can
        // point outside the base.
        if (part.isEmpty() || part == u"." || part == u"..")
            return std::nullopt;
    }
    return p;
}

void readProps(const pugi::xml_node& prop, DavEntry& entry)
{
    for (pugi::xml_node p = prop.first_child(); p; p = p.next_sibling()) {
        if (p.type() != pugi::node_element)
            continue;
        if (named(p, "resourcetype")) {
            // An empty node converts to false, so a resourcetype without a collection child marks
            // a plain file.
            entry.collection = bool(child(p, "collection"));
        } else if (named(p, "getetag")) {
            entry.etag = textOf(p);
        } else if (named(p, "getcontentlength")) {
            bool ok = false;
            const qint64 size = textOf(p).toLongLong(&ok);
            // A negative or non-numeric length leaves size at -1.
            if (ok && size >= 0)
                entry.size = size;
        }
    }
}

} // namespace

QString decodedHrefPath(QByteArrayView href)
{
    QByteArray raw = href.toByteArray().trimmed();
    const qsizetype scheme = raw.indexOf("://");
    if (scheme > 0 && scheme < 10) {
        const qsizetype slash = raw.indexOf('/', scheme + 3);
        raw = slash < 0 ? QByteArray("/") : raw.mid(slash);
    }
    // The query is cut before decoding, so an encoded "%3F" stays part of the name.
    const qsizetype query = raw.indexOf('?');
    if (query >= 0)
        raw.truncate(query);
    return QUrl::fromPercentEncoding(raw);
}

std::optional<QList<DavEntry>> parseMultistatus(QByteArrayView body, const QString& basePath)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(
        body.data(), static_cast<size_t>(body.size()), pugi::parse_default, pugi::encoding_utf8);
    // Unparseable bytes give nullopt, unlike a valid multistatus with no usable response, which
    // gives an empty list.
    if (!parsed)
        return std::nullopt;
    const pugi::xml_node root = doc.document_element();
    if (!named(root, "multistatus"))
        return std::nullopt;

    QList<DavEntry> entries;
    for (pugi::xml_node response = root.first_child(); response;
         response = response.next_sibling()) {
        if (response.type() != pugi::node_element || !named(response, "response"))
            continue;
        const pugi::xml_node href = child(response, "href");
        if (!href)
            continue;
        const std::optional<QString> path = relativeTo(decodedHrefPath(textOf(href)), basePath);
        if (!path)
            continue;
        DavEntry entry;
        entry.path = *path;
        bool found = false;
        // Several propstat blocks with status 200 all write into the same entry, later values
        // replacing earlier ones.
        for (pugi::xml_node ps = response.first_child(); ps; ps = ps.next_sibling()) {
            if (ps.type() != pugi::node_element || !named(ps, "propstat"))
                continue;
            if (statusCode(child(ps, "status")) != 200)
                continue;
            readProps(child(ps, "prop"), entry);
            found = true;
        }
        // A response with only a status of its own (a 404 of one member).
        if (!found)
            continue;
        entries.append(entry);
    }
    return entries;
}

} // namespace lumora
