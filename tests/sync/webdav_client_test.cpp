// The WebDAV client against a real apache2 mod_dav server on 127.0.0.1,
// and the PROPFIND reader on answers of the shapes servers give.

#include "support/ApacheDavServer.h"
#include "sync/DavMultistatus.h"
#include "sync/WebDavClient.h"

#include <gtest/gtest.h>

using namespace lumora;
using lumora::test::ApacheDavServer;

namespace {

// The expected strings follow describe's format, one per entry, in the parser's order.
struct MultistatusCase {
    const char* name;
    const char* base;
    const char* body;
    // "path|c|etag|size" per entry, in order; c is 1 for a collection.
    std::vector<std::string> expected;
};

// A missing content length shows as size -1.
std::string describe(const DavEntry& e)
{
    return e.path.toStdString() + "|" + (e.collection ? "1" : "0") + "|" + e.etag.toStdString() +
           "|" + std::to_string(e.size);
}

} // namespace

TEST(DavMultistatus, ReadsTheShapesServersGive)
{
    // apache: the folder itself becomes the empty path, and percent-encoded hrefs are decoded.
    // nextcloud: a full URL is cut to a path relative to the base, and the 404 propstat's empty
    // length is ignored. Last case: hrefs outside the base or climbing out with .. are dropped, as
    // is a response with only a 404 status; a negative length reads as -1.
    const MultistatusCase cases[] = {
        {"apache",
         "/dav/",
         R"(<?xml version="1.0" encoding="utf-8"?>
<D:multistatus xmlns:D="DAV:">
<D:response xmlns:lp1="DAV:"><D:href>/dav/</D:href><D:propstat><D:prop>
<lp1:resourcetype><D:collection/></lp1:resourcetype><lp1:getetag>"1000-5f"</lp1:getetag>
</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
<D:response xmlns:lp1="DAV:"><D:href>/dav/%E4%B9%A6/%E7%AC%AC%201.txt</D:href><D:propstat><D:prop>
<lp1:resourcetype/><lp1:getcontentlength>12</lp1:getcontentlength><lp1:getetag>W/"c-60"</lp1:getetag>
</D:prop><D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>
</D:multistatus>)",
         {"|1|\"1000-5f\"|-1", "书/第 1.txt|0|W/\"c-60\"|12"}},
        {"nextcloud, full URLs, lower-case prefix, a 404 propstat",
         "/remote.php/dav/files/u/",
         R"(<?xml version="1.0"?>
<d:multistatus xmlns:d="DAV:" xmlns:oc="http://owncloud.org/ns">
<d:response><d:href>https://cloud.example/remote.php/dav/files/u/a/</d:href>
<d:propstat><d:prop><d:resourcetype><d:collection/></d:resourcetype><d:getetag>"x"</d:getetag></d:prop>
<d:status>HTTP/1.1 200 OK</d:status></d:propstat>
<d:propstat><d:prop><d:getcontentlength/></d:prop><d:status>HTTP/1.1 404 Not Found</d:status></d:propstat>
</d:response></d:multistatus>)",
         {"a|1|\"x\"|-1"}},
        {"outside the folder, climbing out, a bare status",
         "/dav/",
         R"(<multistatus xmlns="DAV:">
<response><href>/other/x.txt</href><propstat><prop><getetag>"1"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>
<response><href>/dav/a/../../etc/passwd</href><propstat><prop><getetag>"2"</getetag></prop><status>HTTP/1.1 200 OK</status></propstat></response>
<response><href>/dav/gone.txt</href><status>HTTP/1.1 404 Not Found</status></response>
<response><href>/dav/ok.txt</href><propstat><prop><getcontentlength>-5</getcontentlength></prop><status>HTTP/1.1 200 OK</status></propstat></response>
</multistatus>)",
         {"ok.txt|0||-1"}},
    };
    for (const MultistatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = parseMultistatus(QByteArray(c.body), QString::fromUtf8(c.base));
        ASSERT_TRUE(entries.has_value());
        std::vector<std::string> got;
        for (const DavEntry& e : *entries)
            got.push_back(describe(e));
        EXPECT_EQ(got, c.expected);
    }
    // An empty body, an HTML page and an unclosed multistatus give no value at all, not an empty
    // list.
    for (const char* notOne :
         {"", "<html><body>Login</body></html>", "<D:multistatus xmlns:D=\"DAV:\">"})
        EXPECT_FALSE(parseMultistatus(QByteArray(notOne), QStringLiteral("/")).has_value())
            << notOne;
}

class WebDavClientTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error().toStdString(); }

    DavAccount account() const { return {server.url(), server.user(), server.password(), {}}; }

    ApacheDavServer server;
};

TEST_F(WebDavClientTest, ConditionalWritesRefuseWhatChangedMeanwhile)
{
    WebDavClient dav(account());
    ASSERT_TRUE(dav.mkcol(QStringLiteral("书 1/")).ok());
    const QString page = QStringLiteral("书 1/第一章.txt");
    // DavCondition::absent() writes only when nothing exists at the path yet.
    ASSERT_TRUE(dav.put(page, "one", DavCondition::absent()).ok());
    // A second computer that also thinks the page is new must not replace it.
    EXPECT_EQ(dav.put(page, "two", DavCondition::absent()).error, DavError::Precondition);

    const DavReply got = dav.get(page);
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(got.body, "one");
    ASSERT_FALSE(got.etag.isEmpty());
    // Written a moment ago, the ETag is still weak; the write goes through
    // all the same while the page is the version we read.
    ASSERT_TRUE(dav.put(page, "three", DavCondition::match(got.etag)).ok());
    // got.etag was read before "three" was written, so it no longer matches; both the put and the
    // remove are refused.
    EXPECT_EQ(dav.put(page, "four", DavCondition::match(got.etag)).error, DavError::Precondition);
    EXPECT_EQ(dav.remove(page, DavCondition::match(got.etag)).error, DavError::Precondition);
    EXPECT_EQ(dav.get(page).body, "three");

    // A GET carrying the ETag that HEAD just returned is answered 304 while the page is unchanged.
    const DavReply unchanged = dav.get(page, dav.head(page).etag);
    EXPECT_EQ(unchanged.status, 304);

    const QString moved = QStringLiteral("书 1/第一章 新.txt");
    ASSERT_TRUE(dav.move(page, moved).ok());
    ASSERT_TRUE(dav.put(page, "five", DavCondition::absent()).ok());
    // A move never replaces what is at its target.
    EXPECT_EQ(dav.move(page, moved).error, DavError::Precondition);

    // Depth 1 lists the folder and its children; the folder itself parses to the empty path.
    const DavReply listing = dav.propfind(QStringLiteral("书 1/"), 1);
    ASSERT_TRUE(listing.ok()) << listing.status;
    const auto entries = parseMultistatus(listing.body, dav.basePath() + QStringLiteral("书 1/"));
    ASSERT_TRUE(entries.has_value());
    QStringList names;
    for (const DavEntry& e : *entries)
        names << e.path;
    names.sort();
    EXPECT_EQ(names, QStringList({QString(), QStringLiteral("第一章 新.txt"),
                                  QStringLiteral("第一章.txt")}));
    // Fourteen requests were made above, and each counts.
    EXPECT_GT(dav.requestCount(), 10);
}

TEST_F(WebDavClientTest, WrongPasswordAndNoServerAreTold)
{
    DavAccount wrong = account();
    wrong.password = QStringLiteral("falsch");
    WebDavClient refused(wrong);
    // Depth 0 on the account's root folder, so only the login is tested.
    const DavReply r = refused.propfind(QString(), 0);
    EXPECT_EQ(r.error, DavError::Login);
    EXPECT_EQ(davErrorText(r), QStringLiteral("同步服务器拒绝登录：请检查用户名和密码"));

    server.kill();
    // Once the server is killed, a new client gets Network, not Login.
    WebDavClient gone(account());
    EXPECT_EQ(gone.propfind(QString(), 0).error, DavError::Network);
}

TEST(WebDavClientTls, SelfSignedCertificateOnlyOnceAccepted)
{
    ApacheDavServer server;
    ASSERT_TRUE(server.start({.tls = true})) << server.error().toStdString();
    DavAccount account{server.url(), server.user(), server.password(), {}};
    {
        WebDavClient dav(account);
        // Before acceptance the self-signed certificate is refused as Certificate.
        EXPECT_EQ(dav.propfind(QString(), 0).error, DavError::Certificate);
        // What the reader is shown to compare is the server's own certificate.
        const QByteArray shown = dav.fetchServerCertificate();
        EXPECT_EQ(WebDavClient::certificateFingerprint(shown),
                  WebDavClient::certificateFingerprint(server.certificatePem()));
        // 32 bytes as two characters each, with one separator between neighbours: 32 * 3 - 1 = 95
        // characters.
        EXPECT_EQ(WebDavClient::certificateFingerprint(shown).size(), 32 * 3 - 1);
    }
    // Accepting exactly the server's PEM lets a new client reach the same server.
    account.acceptedCertificate = server.certificatePem();
    WebDavClient accepted(account);
    EXPECT_TRUE(accepted.propfind(QString(), 0).ok());
}
