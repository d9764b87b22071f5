/*
 * A blocking WebDAV client built on one reused libcurl easy handle. Each request method builds a
 * Request, which perform sends through performOnce. performOnce resets the handle and sets its
 * options and headers, and while curl runs, onBody, onHeader and onRead fill or drain that same
 * Request. The outcome becomes a DavReply whose error comes from the curl code or else the HTTP
 * status. Conditional writes carry If-Match or If-None-Match, and perform retries once when a 412
 * came only from a weak ETag; a separate handle fetches a server's certificate for the reader to
 * accept.
 */
#include "sync/WebDavClient.h"

#include "update/CurlTransfer.h"

#include <QCryptographicHash>
#include <QList>
#include <QUrl>
#include <algorithm>
#include <cstring>
#include <thread>

namespace lumora {

// One request's state, shared with the curl callbacks through a pointer; performOnce resets the
// answer fields so the same Request can be sent again.
struct WebDavClient::Request {
    Request(QByteArray m, QString p) : method(std::move(m)), path(std::move(p)) {}

    QByteArray method;
    QString path;
    // A view: the bytes it points to must outlive perform.
    QByteArrayView upload;
    qsizetype uploaded = 0;
    QList<QByteArray> headers;
    QByteArray ifMatch; // kept for the retry after a too-fresh ETag
    bool noBody = false;
    // Filled while the answer arrives.
    QByteArray body;
    QByteArray etag;
    QByteArray lockToken;
    qint64 maxBytes = 0;
    bool tooLarge = false;
};

namespace {

CURL* handle(void* p)
{
    return static_cast<CURL*>(p);
}

size_t onBody(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<WebDavClient::Request*>(user);
    const size_t n = size * count;
    // Returning fewer bytes than given makes curl abort the transfer, and tooLarge lets
    // performOnce report TooLarge instead of Network; with maxBytes 1000, 900 bytes held and a
    // 200-byte chunk, 1100 exceeds the limit and the transfer stops.
    if (r->body.size() + qint64(n) > r->maxBytes) {
        r->tooLarge = true;
        return 0;
    }
    r->body.append(data, static_cast<qsizetype>(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user)
{
    auto* r = static_cast<WebDavClient::Request*>(user);
    const size_t n = size * count;
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(n)).trimmed();
    // A new status line (after 100 Continue or a redirect) starts afresh.
    if (line.startsWith("HTTP/")) {
        r->etag.clear();
        r->lockToken.clear();
    } else if (line.size() > 5 && line.left(5).toLower() == "etag:") {
        r->etag = line.mid(5).trimmed();
    } else if (line.size() > 11 && line.left(11).toLower() == "lock-token:") {
        QByteArray token = line.mid(11).trimmed();
        // The token arrives in angle brackets; refreshLock and unlock put them back.
        if (token.startsWith('<') && token.endsWith('>'))
            token = token.mid(1, token.size() - 2);
        r->lockToken = token;
    }
    return n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user)
{
    auto* r = static_cast<WebDavClient::Request*>(user);
    // Gives curl at most the buffer's size per call and returns 0 once the view is used up, which
    // ends the upload.
    const qsizetype left = r->upload.size() - r->uploaded;
    const qsizetype n = std::min<qsizetype>(left, static_cast<qsizetype>(size * count));
    if (n > 0)
        std::memcpy(buffer, r->upload.data() + r->uploaded, static_cast<size_t>(n));
    r->uploaded += n;
    return static_cast<size_t>(n);
}

DavError errorOfStatus(long status)
{
    switch (status) {
    case 401:
    case 403:
        return DavError::Login;
    case 404:
        return DavError::NotFound;
    case 409:
        return DavError::Conflict;
    case 412:
        return DavError::Precondition;
    case 423:
        return DavError::Locked;
    default:
        // Any other status below 400 is no error, so a 304 answer to a conditional GET comes back
        // as DavError::None.
        return status >= 400 ? DavError::Server : DavError::None;
    }
}

// Drops the BEGIN/END armour lines and joins the rest into one base64 string; decoding it gives
// the DER bytes, or an empty array when nothing is left.
QByteArray pemToDer(const QByteArray& pem)
{
    QByteArray b64;
    for (const QByteArray& line : pem.split('\n')) {
        const QByteArray t = line.trimmed();
        if (!t.isEmpty() && !t.startsWith("-----"))
            b64 += t;
    }
    return QByteArray::fromBase64(b64);
}

} // namespace

WebDavClient::WebDavClient(DavAccount account, DavOptions options)
    : account_(std::move(account)), options_(options)
{
    initCurlOnce();
    if (!account_.url.endsWith(u'/'))
        account_.url += u'/';
    // A failed init leaves curl_ null; performOnce then answers Network with CURLE_FAILED_INIT.
    curl_ = curl_easy_init();
}

WebDavClient::~WebDavClient()
{
    if (curl_)
        curl_easy_cleanup(handle(curl_));
}

QString WebDavClient::url(const QString& path) const
{
    QString encoded;
    // Each segment is percent-encoded on its own so slashes stay separators: "a b/c.xml" becomes
    // "a%20b/c.xml".
    const QStringList parts = path.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            encoded += u'/';
        encoded += QString::fromLatin1(QUrl::toPercentEncoding(parts[i]));
    }
    return account_.url + encoded;
}

QString WebDavClient::basePath() const
{
    QString path = QUrl(account_.url).path(QUrl::FullyDecoded);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QByteArray WebDavClient::strongEtag(const QByteArray& etag)
{
    // W/"x" becomes "x"; a strong tag passes unchanged.
    return etag.startsWith("W/") ? etag.mid(2) : etag;
}

DavReply WebDavClient::performOnce(Request& r)
{
    DavReply reply;
    CURL* curl = handle(curl_);
    if (!curl) {
        reply.error = DavError::Network;
        reply.curlCode = CURLE_FAILED_INIT;
        return reply;
    }
    // The handle is reused, so reset drops every option of the previous request; the answer fields
    // of r are cleared so a retry starts fresh and reads its upload from the start.
    curl_easy_reset(curl);
    r.body.clear();
    r.etag.clear();
    r.lockToken.clear();
    r.uploaded = 0;
    r.tooLarge = false;
    r.maxBytes = options_.maxBytes;

    const QByteArray address = url(r.path).toUtf8();
    const QByteArray user = account_.user.toUtf8();
    const QByteArray password = account_.password.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    // Only http and https are allowed, and signals are off, as libcurl needs when it runs on a
    // worker thread.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Lumora");
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.constData());
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(options_.connectTimeout.count()));
    // Aborts a transfer that moves less than one byte per second for stallTimeout seconds, so a
    // hung server cannot hold the sync forever.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(options_.stallTimeout.count()));
    curl_blob certificate{};
    // The accepted certificate becomes an in-memory CA bundle that curl copies; the system
    // certificate directory is named as well.
    if (!account_.acceptedCertificate.isEmpty()) {
        certificate.data = const_cast<char*>(account_.acceptedCertificate.constData());
        certificate.len = static_cast<size_t>(account_.acceptedCertificate.size());
        certificate.flags = CURL_BLOB_COPY;
        curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &certificate);
        curl_easy_setopt(curl, CURLOPT_CAPATH, "/etc/ssl/certs");
    }
    if (r.noBody)
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r);

    curl_slist* headers = nullptr;
    // The server answers at once; waiting for "100 Continue" costs a round trip.
    headers = curl_slist_append(headers, "Expect:");
    for (const QByteArray& h : r.headers)
        headers = curl_slist_append(headers, h.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    // PUT and PROPFIND always send a body, even an empty one, with its length given in advance.
    if (!r.upload.isNull() || r.method == "PUT" || r.method == "PROPFIND") {
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, &r);
        curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(r.upload.size()));
        // CURLOPT_UPLOAD turns the request into a PUT; keep our method.
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.method.constData());
    }

    // Every attempt counts, retries and HEAD probes included.
    ++requests_;
    const CURLcode rc = performCancellable(curl, options_.cancel);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The header list must live until the transfer ends, so it is freed only after it.
    curl_slist_free_all(headers);

    reply.status = static_cast<int>(status);
    reply.curlCode = rc;
    reply.body = std::move(r.body);
    reply.etag = r.etag;
    reply.lockToken = r.lockToken;
    // TooLarge is checked first because the aborted write also yields a curl error that would
    // otherwise read as Network; certificate failures are told apart from other network errors,
    // and only a completed transfer is judged by its HTTP status.
    if (r.tooLarge)
        reply.error = DavError::TooLarge;
    else if (rc == CURLE_ABORTED_BY_CALLBACK)
        reply.error = DavError::Cancelled;
    else if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE)
        reply.error = DavError::Certificate;
    else if (rc != CURLE_OK)
        reply.error = DavError::Network;
    else
        reply.error = errorOfStatus(status);
    return reply;
}

DavReply WebDavClient::perform(Request& r)
{
    DavReply reply = performOnce(r);
    // Only a 412 on a request that sent If-Match is looked at again; every other reply returns as
    // it came.
    if (reply.error != DavError::Precondition || r.ifMatch.isEmpty())
        return reply;
    // Apache calls a resource written within the last second weak and lets
    // no If-Match pass on it; when it is still our version, a second later
    // it passes.
    const QString path = r.path;
    Request probe{"HEAD", path};
    probe.noBody = true;
    const DavReply now = performOnce(probe);
    // Retries only when the server's current ETag is weak and, with W/ removed, equals the tag
    // that was sent, so the 412 came from freshness and not from another writer; otherwise the
    // first 412 stands.
    if (!now.ok() || !now.etag.startsWith("W/") || strongEtag(now.etag) != strongEtag(r.ifMatch))
        return reply;
    // Waits a little over one second, then sends the same request once more.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    return performOnce(r);
}

DavReply WebDavClient::propfind(const QString& path, int depth)
{
    // Asks only for each entry's resource type, ETag and length.
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:propfind xmlns:D=\"DAV:\"><D:prop><D:resourcetype/><D:getetag/>"
        "<D:getcontentlength/></D:prop></D:propfind>\n";
    Request r{"PROPFIND", path};
    r.upload = body;
    r.headers = {"Depth: " + QByteArray::number(depth),
                 "Content-Type: application/xml; charset=utf-8"};
    return perform(r);
}

DavReply WebDavClient::get(const QString& path, const QByteArray& ifNoneMatch)
{
    Request r{"GET", path};
    if (!ifNoneMatch.isEmpty())
        r.headers = {"If-None-Match: " + ifNoneMatch};
    return perform(r);
}

DavReply WebDavClient::head(const QString& path)
{
    Request r{"HEAD", path};
    r.noBody = true;
    return perform(r);
}

namespace {

void addCondition(QList<QByteArray>& headers, QByteArray& ifMatch, const DavCondition& c)
{
    // If-Match wins over mustNotExist; the tag loses any W/ and is kept in the Request for
    // perform's retry.
    if (!c.ifMatch.isEmpty()) {
        ifMatch = WebDavClient::strongEtag(c.ifMatch);
        headers.append("If-Match: " + ifMatch);
    } else if (c.mustNotExist) {
        // Makes the write fail with 412 when anything already exists at the path.
        headers.append("If-None-Match: *");
    }
}

} // namespace

DavReply WebDavClient::put(const QString& path, QByteArrayView data, const DavCondition& condition)
{
    Request r{"PUT", path};
    // A null view becomes an empty one, so an empty file goes up as a zero-length body.
    r.upload = data.isNull() ? QByteArrayView("") : data;
    r.headers = {"Content-Type: application/octet-stream"};
    addCondition(r.headers, r.ifMatch, condition);
    return perform(r);
}

DavReply WebDavClient::mkcol(const QString& path)
{
    Request r{"MKCOL", path};
    return perform(r);
}

DavReply WebDavClient::remove(const QString& path, const DavCondition& condition)
{
    Request r{"DELETE", path};
    addCondition(r.headers, r.ifMatch, condition);
    return perform(r);
}

DavReply WebDavClient::move(const QString& from, const QString& to, const DavCondition& condition)
{
    Request r{"MOVE", from};
    // The destination is the full encoded address, and Overwrite: F makes the server refuse the
    // move when the target exists rather than replace it.
    r.headers = {"Destination: " + url(to).toUtf8(), "Overwrite: F"};
    addCondition(r.headers, r.ifMatch, condition);
    return perform(r);
}

namespace {

QByteArray timeoutHeader(std::chrono::seconds timeout)
{
    return "Timeout: Second-" + QByteArray::number(qint64(timeout.count()));
}

} // namespace

DavReply WebDavClient::lock(const QString& path, std::chrono::seconds timeout)
{
    static const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
        "<D:locktype><D:write/></D:locktype><D:owner>Lumora</D:owner></D:lockinfo>\n";
    Request r{"LOCK", path};
    r.upload = body;
    // An exclusive write lock on the path alone; the server's token comes back in the Lock-Token
    // header, which onHeader puts into the reply.
    r.headers = {"Depth: 0", timeoutHeader(timeout),
                 "Content-Type: application/xml; charset=utf-8"};
    return perform(r);
}

DavReply WebDavClient::refreshLock(const QString& path, const QByteArray& token,
                                   std::chrono::seconds timeout)
{
    Request r{"LOCK", path};
    // A LOCK with no body and the token in an If header renews the existing lock with a new
    // timeout.
    r.headers = {"If: (<" + token + ">)", timeoutHeader(timeout)};
    return perform(r);
}

DavReply WebDavClient::unlock(const QString& path, const QByteArray& token)
{
    Request r{"UNLOCK", path};
    r.headers = {"Lock-Token: <" + token + ">"};
    return perform(r);
}

QByteArray WebDavClient::fetchServerCertificate()
{
    // Uses a handle of its own, so the shared handle keeps its state.
    CURL* curl = curl_easy_init();
    if (!curl)
        return {};
    const QByteArray address = account_.url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    // Only to see the certificate: nothing is sent but the request line.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    // Makes curl collect the peer's chain; entry 0 is the server's own certificate, and its
    // "Cert:" field holds the PEM text.
    curl_easy_setopt(curl, CURLOPT_CERTINFO, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT,
                     static_cast<long>(options_.connectTimeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    ++requests_;
    QByteArray pem;
    // Gives an empty array when the connection or the chain lookup fails.
    if (performCancellable(curl, options_.cancel) == CURLE_OK) {
        curl_certinfo* info = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_CERTINFO, &info) == CURLE_OK && info &&
            info->num_of_certs > 0) {
            for (curl_slist* s = info->certinfo[0]; s; s = s->next) {
                if (std::strncmp(s->data, "Cert:", 5) == 0)
                    pem = QByteArray(s->data + 5);
            }
        }
    }
    curl_easy_cleanup(curl);
    return pem;
}

QString WebDavClient::certificateFingerprint(const QByteArray& pem)
{
    const QByteArray der = pemToDer(pem);
    if (der.isEmpty())
        return {};
    // SHA-256 of the DER bytes as uppercase hex pairs joined by colons, like "AB:12:…"; empty when
    // the PEM held no base64.
    return QString::fromLatin1(
        QCryptographicHash::hash(der, QCryptographicHash::Sha256).toHex(':').toUpper());
}

QString davErrorText(const DavReply& reply)
{
    switch (reply.error) {
    case DavError::None:
        return {};
    case DavError::Network:
        return QStringLiteral("无法连接同步服务器（网络不通或服务器没有响应）");
    case DavError::Certificate:
        return QStringLiteral("同步服务器的证书不受信任");
    case DavError::Login:
        return QStringLiteral("同步服务器拒绝登录：请检查用户名和密码");
    case DavError::NotFound:
        return QStringLiteral("同步服务器上没有这个文件夹");
    case DavError::Conflict:
    // Conflict, Precondition and Server share one message showing the HTTP status.
    case DavError::Precondition:
    case DavError::Server:
        return QStringLiteral("同步服务器出错（HTTP %1）").arg(reply.status);
    case DavError::Locked:
        return QStringLiteral("另一台电脑正在同步，请稍后再试");
    case DavError::Cancelled:
        return QStringLiteral("同步已取消");
    case DavError::TooLarge:
        return QStringLiteral("同步服务器传来的文件太大");
    }
    // Reached only for a value outside the enum.
    return {};
}

} // namespace lumora
