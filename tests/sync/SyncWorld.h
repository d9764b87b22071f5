/*
 * A GoogleTest fixture that gives each sync test a live WebDAV server and two separate application
 * folders, a and b. Computer wraps a temporary folder. It writes files atomically, reads them
 * back, and gathers the library's files plus the synced control files into one map, so two
 * computers can be compared. SyncWorld starts the server in SetUp, builds accounts from the
 * server's credentials, and runs one sync per call for a chosen computer. settle runs a, b and
 * then a again, and checks that both maps end up equal.
 */
#pragma once

#include "platform/SafeFile.h"
#include "support/ApacheDavServer.h"
#include "support/FilesBelow.h"
#include "sync/SyncEngine.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace lumora::test {

// One computer of the reader: an application folder of its own.
struct Computer {
    QTemporaryDir dir;
    QString appDir() const { return dir.path() + u'/'; }
    QString library() const { return dir.path() + QStringLiteral("/书籍库"); }

    void write(const QString& rel, const QByteArray& bytes) const
    {
        const QString path = appDir() + rel;
        // Missing parent folders are made first, so a page in a new book folder can be written. An
        // ASSERT here ends only this helper, not the calling test.
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(writeFileAtomically(path, bytes)) << rel.toStdString();
    }
    QByteArray read(const QString& rel) const
    {
        // A missing file reads as the marker "<missing>", so a failed comparison shows an absent
        // file rather than empty bytes.
        return readWholeFile(appDir() + rel).value_or(QByteArray("<missing>"));
    }
    bool has(const QString& rel) const { return QFileInfo::exists(appDir() + rel); }
    // The synced files with their bytes.
    QMap<QString, QByteArray> synced() const
    {
        QMap<QString, QByteArray> out;
        // Library files are keyed relative to the library folder, without its own name. Control
        // files keep their path relative to the application folder.
        for (const QString& name : filesBelow(library()))
            out.insert(name, readWholeFile(library() + u'/' + name).value_or(QByteArray()));
        for (const QString& rel : syncedControlFiles()) {
            if (has(rel))
                out.insert(rel, read(rel));
        }
        return out;
    }
};

// A server and two computers syncing with it.
class SyncWorld : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.start()) << server.error().toStdString(); }

    DavAccount account(const QString& password = {}) const
    {
        // An empty password means the server's real one. Any other is passed as given, which lets
        // a test try a wrong one.
        return {server.url(), server.user(), password.isEmpty() ? server.password() : password, {}};
    }

    SyncReport sync(const Computer& c, std::function<void(const SyncProgress&)> progress = {})
    {
        SyncSetup setup;
        setup.appDir = c.appDir();
        setup.account = account();
        setup.progress = std::move(progress);
        return runSync(setup);
    }

    // Syncs until both agree with the server and with each other.
    void settle()
    {
        // a, b, a: a uploads its changes, b takes them and uploads its own, and a's second run
        // fetches what b uploaded.
        for (const Computer* c : {&a, &b, &a}) {
            const SyncReport r = sync(*c);
            ASSERT_TRUE(r.agreed) << r.message.toStdString();
        }
        EXPECT_EQ(a.synced(), b.synced());
    }

    ApacheDavServer server;
    Computer a;
    Computer b;
};

} // namespace lumora::test
