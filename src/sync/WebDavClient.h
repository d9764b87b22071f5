#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <atomic>
#include <chrono>

namespace lumora {

// Where the library is kept on the reader's WebDAV server and how to log in.
struct DavAccount {
    QString url; // the folder, http(s)://host[:port]/path
    QString user;
    QString password;
    // A certificate (PEM) the reader accepted once for this server; trusted
    // beside the system's certificate authorities. Empty: those alone.
    QByteArray acceptedCertificate;
};

struct DavOptions {
    std::chrono::seconds connectTimeout{15};
    // Abort when fewer than one byte per second arrived over this span.
    std::chrono::seconds stallTimeout{30};
    // When set and it becomes true, the running request ends within ~0.1 s.
    const std::atomic<bool>* cancel = nullptr;
    // The most bytes one answer may have.
    qint64 maxBytes = qint64(1) << 30;
};

enum class DavError {
    None,
    Network,      // no connection, time-out, broken transfer
    Certificate,  // the server's certificate is not trusted
    Login,        // 401 or 403
    NotFound,     // 404
    Conflict,     // 409: a parent folder is missing
    Precondition, // 412: the resource is not the version we expected
    Locked,       // 423: someone else holds the resource's lock
    Server,       // any other status of 400 or more
    Cancelled,
    TooLarge,
};

struct DavReply {
    int status = 0; // HTTP status; 0 when none arrived
    int curlCode = 0;
    DavError error = DavError::None;
    QByteArray body;
    QByteArray etag;      // the ETag header, when the answer had one
    QByteArray lockToken; // the Lock-Token header, without its <>

    bool ok() const { return error == DavError::None; }
};

// A condition on a write: the resource must still be the version with
// `ifMatch`, or must not exist yet (`mustNotExist`). Neither: unconditional.
struct DavCondition {
    QByteArray ifMatch;
    bool mustNotExist = false;

    static DavCondition match(const QByteArray& etag) { return {etag, false}; }
    static DavCondition absent() { return {{}, true}; }
};

// A WebDAV client on libcurl, one connection kept open between requests.
// Paths are relative to the account's folder, "/"-separated, not encoded; a
// folder's path ends with "/". Blocks its thread: the window runs it on a
// worker.
class WebDavClient {
public:
    explicit WebDavClient(DavAccount account, DavOptions options = {});
    ~WebDavClient();
    WebDavClient(const WebDavClient&) = delete;
    WebDavClient& operator=(const WebDavClient&) = delete;

    DavReply propfind(const QString& path, int depth);
    // `ifNoneMatch`: an ETag we hold; an unchanged resource answers 304.
    DavReply get(const QString& path, const QByteArray& ifNoneMatch = {});
    DavReply head(const QString& path);
    DavReply put(const QString& path, QByteArrayView data, const DavCondition& condition = {});
    DavReply mkcol(const QString& path);
    DavReply remove(const QString& path, const DavCondition& condition = {});
    // Never replaces an existing `to`.
    DavReply move(const QString& from, const QString& to, const DavCondition& condition = {});

    // An exclusive write lock on `path` (an unmapped path becomes an empty
    // resource) for `timeout`; the token comes in the reply.
    DavReply lock(const QString& path, std::chrono::seconds timeout);
    DavReply refreshLock(const QString& path, const QByteArray& token,
                         std::chrono::seconds timeout);
    DavReply unlock(const QString& path, const QByteArray& token);

    // Requests sent since construction.
    int requestCount() const { return requests_; }
    QString url(const QString& path) const;
    // The decoded path part of the account's folder, ending with "/".
    QString basePath() const;

    // The certificate the server shows, fetched without trusting it and
    // without sending the login: PEM, empty when none could be had.
    QByteArray fetchServerCertificate();
    // "AB:CD:…": SHA-256 of a PEM certificate's DER bytes, for the reader
    // to compare.
    static QString certificateFingerprint(const QByteArray& pem);

    // An ETag for If-Match: Apache marks a resource changed in the last
    // second weak (W/"…") and then compares strongly.
    static QByteArray strongEtag(const QByteArray& etag);

    // One request under way (the transfer callbacks fill it).
    struct Request;

private:
    DavReply perform(Request& request);
    DavReply performOnce(Request& request);

    DavAccount account_;
    DavOptions options_;
    void* curl_ = nullptr;
    int requests_ = 0;
};

// The reader's words for a failed request, one line.
QString davErrorText(const DavReply& reply);

} // namespace lumora
