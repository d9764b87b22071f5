// The window's 同步: the toolbar button, the progress line, the settings
// dialog, a server that is down and a certificate asked about once,
// against a real apache2 mod_dav server on 127.0.0.1.

#include "frame/ChapterSwitcher.h"
#include "frame/widgets/LibraryCommands.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/SyncControl.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "page/Layout.h"
#include "page/PageController.h"
#include "page/PageFile.h"
#include "page/PageModel.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/ApacheDavServer.h"
#include "support/FilesBelow.h"
#include "support/RecordingMessages.h"
#include "sync/SyncEngine.h"
#include "sync/widgets/SyncSettingsDialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <map>
#include <memory>

using namespace lumora;
using lumora::test::ApacheDavServer;
using lumora::test::RecordingMessages;

namespace {

// An in-memory PasswordStore. Writes always succeed, a delete reports whether the key was present,
// and lastError is always empty.
struct FakeKeyring : PasswordStore {
    std::map<QString, QString> stored;
    std::optional<QString> readPassword(const QString& key) override
    {
        const auto it = stored.find(key);
        // A missing key gives nullopt, which keeps it apart from a stored empty password.
        return it == stored.end() ? std::nullopt : std::optional<QString>(it->second);
    }
    bool writePassword(const QString& key, const QString& password) override
    {
        stored[key] = password;
        return true;
    }
    bool deletePassword(const QString& key) override { return stored.erase(key) > 0; }
    QString lastError() const override { return {}; }
};

// A one-page model is built with the given text, laid out and written after its folder is made. A
// failing QVERIFY here returns only from this helper, so the calling test carries on.
void writePage(const QString& path, const QString& text)
{
    PageModel m;
    m.setBodyWidth(1200);
    m.newEmptyPage();
    m.insertText(text);
    layoutPage(m);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writePageFile(m, QFileInfo(path).absolutePath(), path));
}

} // namespace

// The DAV server is shared and started once for all tests. Each test builds a fresh folder,
// context and window, and cleanup destroys the window.
class SyncWindowTest : public QObject {
    Q_OBJECT

    ApacheDavServer server_;
    // window_ is declared after context_, so on destruction the window, which is built from
    // *context_, goes first.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<MainWindow> window_;
    FakeKeyring keyring_;
    RecordingMessages messages_;

    // This is the path of the single chapter page that every window's library starts with.
    QString page() const
    {
        return dir_->filePath(libraryFolderName() + QStringLiteral("/书一/0001_第一章.xml"));
    }

    void makeWindow(bool withServer)
    {
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        writePage(page(), QStringLiteral("书一第一章正文"));
        if (withServer) {
            // The settings are saved with an empty third field, and the password goes only into
            // the fake keyring under the settings' key.
            SyncSettings settings{server_.url(), server_.user(), {}};
            QVERIFY(settings.save(context_->appDir()));
            keyring_.stored[settings.passwordKey()] = server_.password();
        }
        window_ = std::make_unique<MainWindow>(*context_);
        window_->setUpdateCheckWait({});
        window_->syncControl()->setPasswordStore(&keyring_);
        window_->initialUpdate(false);
        window_->resize(1200, 800);
        window_->show();
        // Waiting until the window is exposed lets the mouse clicks that follow reach the toolbar.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->activateWindow();
    }

    // The reader clicks 同步 on the toolbar.
    void clickSync()
    {
        // The click goes through the toolbar's real widget for the Sync action, not a direct call.
        QWidget* button =
            window_->toolBar()->widgetForAction(window_->commandAction(Command::Sync));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // If syncFinished already fired, the count is nonzero and no waiting happens. Otherwise the
    // wait allows up to 30 seconds for a signal still to come.
    bool waitForSync(QSignalSpy& spy) { return spy.count() > 0 || spy.wait(30000); }

private Q_SLOTS:
    // The server is started once for the whole run, and its error text is shown if that fails.
    void initTestCase() { QVERIFY2(server_.start(), qPrintable(server_.error())); }

    // Only the window and the recorded texts are reset here; the folder and context stay until the
    // next window replaces them.
    void cleanup()
    {
        window_.reset();
        messages_.texts.clear();
    }

    void syncButtonSendsTheLibraryAndShowsProgress()
    {
        makeWindow(true);
        QSignalSpy done(window_->syncControl(), &SyncControl::syncFinished);
        clickSync();
        // The window does not wait: the progress line shows while it runs.
        QVERIFY(window_->syncControl()->progressLine()->isVisible());
        QVERIFY(window_->syncControl()->cancelButton()->isVisible());
        QVERIFY(waitForSync(done));
        // The first argument of the first emission is the success flag.
        QCOMPARE(done.front().front().toBool(), true);
        QVERIFY(!window_->syncControl()->progressLine()->isVisible());
        QCOMPARE(window_->statusBar()->currentMessage(), QStringLiteral("同步完成"));
        // The page arrives under the server's files folder at the same relative path as in the
        // library.
        QVERIFY(QFileInfo::exists(server_.filesFolder() + u'/' + libraryFolderName() +
                                  QStringLiteral("/书一/0001_第一章.xml")));
        // Nothing that stays on one machine went out; no password anywhere.
        QVERIFY(!QFileInfo::exists(server_.filesFolder() + QStringLiteral("/control/preSet.ini")));
        // A missing settings file counts as empty; the password's bytes must not appear in it.
        QVERIFY(!readWholeFile(context_->settingsPath())
                     .value_or(QByteArray())
                     .contains(server_.password().toUtf8()));
        QVERIFY(messages_.texts.isEmpty());
    }

    // An import's books go out by themselves once the import has ended.
    void anImportedBookGoesOutWhenTheImportEnds()
    {
        makeWindow(true);
        const QString txt = dir_->filePath(QStringLiteral("新书.txt"));
        QString text;
        // The text has twelve headed sections, each followed by 2000 characters.
        for (int i = 1; i <= 12; ++i)
            text += QStringLiteral("第%1章 标题\n").arg(i) + QString(2000, u'字') + u'\n';
        QVERIFY(writeFileAtomically(txt, text.toUtf8()));
        QSignalSpy done(window_->syncControl(), &SyncControl::syncFinished);
        // Nothing is clicked: after the import, the sync starts by itself.
        QVERIFY(window_->libraryCommands()->importDropNow({QUrl::fromLocalFile(txt)}, {}));
        QVERIFY(waitForSync(done));
        QCOMPARE(done.front().front().toBool(), true);
        QVERIFY(QFileInfo::exists(server_.filesFolder() + u'/' + libraryFolderName() +
                                  QStringLiteral("/新书")));
    }

    void theOpenPageChangedElsewhereShowsItsNewText()
    {
        makeWindow(true);
        // The first child of the library's first book is its only chapter, which opens the page.
        LibraryItem* chapter = window_->library().root()->firstChild()->firstChild();
        window_->library().selectItem(chapter);
        QCOMPARE(pageModelText(window_->pageView()->controller().page()),
                 QStringLiteral("书一第一章正文"));
        QSignalSpy done(window_->syncControl(), &SyncControl::syncFinished);
        // The first sync puts the local page on the server so the other copy can fetch it.
        clickSync();
        QVERIFY(waitForSync(done));

        // The other computer changes the chapter and syncs.
        QTemporaryDir other;
        // A second application folder plays the other computer and calls runSync directly. The
        // first run fetches the library, and after the rewrite the second run sends the change.
        SyncSetup setup;
        setup.appDir = other.path();
        setup.account = {server_.url(), server_.user(), server_.password(), {}};
        QVERIFY(runSync(setup).agreed);
        writePage(other.path() + u'/' + libraryFolderName() +
                      QStringLiteral("/书一/0001_第一章.xml"),
                  QStringLiteral("另一台电脑改过的正文"));
        QVERIFY(runSync(setup).agreed);

        // The spy is cleared so its first entry belongs to this sync.
        done.clear();
        clickSync();
        QVERIFY(waitForSync(done));
        QCOMPARE(done.front().front().toBool(), true);
        QVERIFY(window_->chapters().isPageOpen());
        // The open page shows the text the other copy wrote, without the reader opening it again.
        QCOMPARE(pageModelText(window_->pageView()->controller().page()),
                 QStringLiteral("另一台电脑改过的正文"));
    }

    void aServerThatIsDownIsSaidOnceAndReadingGoesOn()
    {
        makeWindow(true);
        // The server is stopped before the click, so the connection fails.
        server_.stop();
        QSignalSpy done(window_->syncControl(), &SyncControl::syncFinished);
        clickSync();
        QVERIFY(waitForSync(done));
        QCOMPARE(done.front().front().toBool(), false);
        QVERIFY2(window_->statusBar()->currentMessage().startsWith(
                     QStringLiteral("同步失败：无法连接同步服务器")),
                 qPrintable(window_->statusBar()->currentMessage()));
        // No box to click away.
        QVERIFY(messages_.texts.isEmpty());
        // An automatic sync failing the same way stays quiet.
        window_->statusBar()->clearMessage();
        window_->syncControl()->syncAutomatically();
        QVERIFY(done.wait(30000));
        // The status bar stays empty after the quiet automatic failure.
        QCOMPARE(window_->statusBar()->currentMessage(), QString());
        // The server is restarted so the tests after this one still have it.
        QVERIFY(server_.restart());
    }

    void withoutAServerSyncOpensTheSettings()
    {
        makeWindow(false);
        clickSync();
        SyncSettingsDialog* dialog = window_->syncControl()->settingsDialog();
        QVERIFY(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        // The reader types into whatever has the focus, field by field.
        // The dialog takes the keyboard, its address field first.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog->serverField()));
        // Each keyClicks goes to whatever widget has focus at that moment, so the Tab presses
        // decide which field gets the user and the password.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ftp://nowhere"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), server_.user());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), server_.password());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Not an address a sync can use: said in the dialog, which stays.
        QVERIFY(dialog->isVisible());
        // On failure the message adds the focused widget's object name.
        QVERIFY2(
            dialog->problemLabel()->text().contains(QStringLiteral("http://")),
            qPrintable(dialog->problemLabel()->text() + QApplication::focusWidget()->objectName()));
        dialog->serverField()->setFocus();
        // Selecting all lets the typed URL replace the rejected address.
        dialog->serverField()->selectAll();
        QTest::keyClicks(dialog->serverField(), server_.url());
        QTest::keyClick(dialog->serverField(), Qt::Key_Return);
        QTRY_VERIFY(!dialog->isVisible());

        const SyncSettings stored = SyncSettings::load(context_->appDir());
        QCOMPARE(stored.server, server_.url());
        QCOMPARE(stored.user, server_.user());
        // The password is in the keyring under the stored key and not in the settings file.
        QCOMPARE(keyring_.stored[stored.passwordKey()], server_.password());
        QVERIFY(!readWholeFile(context_->settingsPath())
                     .value_or(QByteArray())
                     .contains(server_.password().toUtf8()));

        QSignalSpy done(window_->syncControl(), &SyncControl::syncFinished);
        clickSync();
        QVERIFY(waitForSync(done));
        QCOMPARE(done.front().front().toBool(), true);
    }

    void aSelfSignedCertificateIsAskedAboutOnce()
    {
        // This TLS server belongs only to this test and ends with the function.
        ApacheDavServer tls;
        QVERIFY2(tls.start({.tls = true}), qPrintable(tls.error()));
        dir_ = std::make_unique<QTemporaryDir>();
        context_ = std::make_unique<ReaderContext>(dir_->path());
        writePage(page(), QStringLiteral("书一第一章正文"));
        SyncSettings settings{tls.url(), tls.user(), {}};
        QVERIFY(settings.save(context_->appDir()));
        keyring_.stored[settings.passwordKey()] = tls.password();
        window_ = std::make_unique<MainWindow>(*context_);
        window_->setUpdateCheckWait({});
        window_->syncControl()->setPasswordStore(&keyring_);
        window_->initialUpdate(false);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));

        QSignalSpy done(window_->syncControl(), &SyncControl::syncFinished);
        // The first question gets the answer No.
        messages_.answers = {MessageAnswer::No};
        clickSync();
        QVERIFY(waitForSync(done));
        QCOMPARE(messages_.texts.size(), 1);
        const QString fingerprint = WebDavClient::certificateFingerprint(tls.certificatePem());
        // The question contains the fingerprint worked out from the server's own certificate.
        QVERIFY(messages_.texts.front().contains(fingerprint));
        QVERIFY(window_->statusBar()->currentMessage().contains(QStringLiteral("证书不受信任")));
        // Refused: an automatic sync does not ask again.
        window_->syncControl()->syncAutomatically();
        QVERIFY(done.wait(30000));
        // Still one message: after the refusal, the automatic sync did not ask again.
        QCOMPARE(messages_.texts.size(), 1);

        // Accepted: the sync goes on and the certificate is kept.
        messages_.answers = {MessageAnswer::Yes};
        done.clear();
        clickSync();
        QVERIFY(waitForSync(done));
        // waitForSync returns at the first emission; this click is expected to produce two, and
        // the second must report success.
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 2, 30000);
        QCOMPARE(done.at(1).front().toBool(), true);
        // The accepted certificate is saved with the sync settings.
        QVERIFY(!SyncSettings::load(context_->appDir()).acceptedCertificate.isEmpty());
        // The window is destroyed here while the local TLS server still runs; the server goes at
        // the end of the function.
        window_.reset();
    }
};

QTEST_MAIN(SyncWindowTest)
#include "sync_window_test.moc"
