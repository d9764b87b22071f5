// Start-up and exit of the application object: application directory,
// single instance, message titles and the order the stores are written in.

#include "app/widgets/ReaderApplication.h"
#include "frame/widgets/MainWindow.h"
#include "library/ReadingPlaces.h"
#include "page/widgets/PageView.h"
#include "platform/IniFile.h"
#include "settings/ColourSchemes.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"
#include "support/LoopbackServer.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// Remembers the title in force when each message was shown.
class TitleRecorder final : public MessageSink {
public:
    // The constructor installs this recorder as the message sink and keeps the sink that was in
    // force, and the destructor puts that one back. Nested recorders therefore restore correctly
    // only when they end in reverse order of creation.
    TitleRecorder() : previous_(setMessageSink(this)) {}
    ~TitleRecorder() override { setMessageSink(previous_); }
    // Each call stores the text and the title read at the moment of showing. It always answers Ok,
    // so any question the application asks counts as confirmed.
    MessageAnswer show(const QString& text, MessageButtons, MessageIcon) override
    {
        texts << text;
        titles << messageTitle();
        return MessageAnswer::Ok;
    }
    // Both lists grow together, one entry per shown message, so the same index in each describes
    // the same message.
    QStringList texts, titles;

private:
    MessageSink* previous_;
};

// Every test builds its options from its own temporary folder through this one path.
ReaderApplication::Options optionsFor(const QTemporaryDir& dir)
{
    return test::readerOptionsIn(dir);
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The global message title is cleared before each test, so a title set by an earlier test's
    // application cannot satisfy a later check.
    void init() { setMessageTitle(QString()); }

    // The program is first placed in a writable temporary folder, so its own folder comes back
    // with a trailing slash. Then a bin folder is left readable and executable by its owner only,
    // so the fallback folder has to be chosen.
    void appDirectoryIsProgramFolderOrFallback()
    {
        QTemporaryDir dir;
        const QString exe = dir.filePath(QStringLiteral("lumora"));
        QCOMPARE(chooseAppDirectory(exe, dir.filePath(QStringLiteral("fb"))), dir.path() + u'/');

        QTemporaryDir ro;
        QDir().mkpath(ro.filePath(QStringLiteral("bin")));
        QFile::setPermissions(ro.filePath(QStringLiteral("bin")),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString fallback = ro.filePath(QStringLiteral("data"));
        // Permission bits do not stop a user who may write anywhere. When bin stays writable the
        // fallback case cannot happen, so the test is skipped instead of failing.
        if (QFileInfo(ro.filePath(QStringLiteral("bin"))).isWritable())
            QSKIP("running as a user who may write anywhere");
        QCOMPARE(chooseAppDirectory(ro.filePath(QStringLiteral("bin/lumora")), fallback),
                 fallback + u'/');
        // The fallback folder must exist after the call, not just be returned.
        QVERIFY(QFileInfo(fallback).isDir());
    }

    void startsOnceAndNamesMessageBoxes()
    {
        QTemporaryDir dir;
        TitleRecorder messages;
        ReaderApplication first(optionsFor(dir));
        QVERIFY(first.initInstance());
        // The application folder keeps the trailing slash, the same form chooseAppDirectory
        // returns.
        QCOMPARE(first.context().appDir(), dir.path() + u'/');
        QVERIFY(QFileInfo(dir.filePath(libraryFolderName())).isDir());
        QCOMPARE(first.mainWindow()->windowTitle(), ReaderApplication::productBanner());
        QVERIFY(ReaderApplication::productBanner().startsWith(QStringLiteral("Lumora")));
        QVERIFY(messages.texts.isEmpty());
        // After a successful start, initInstance has set the message title to the product name.
        QCOMPARE(messageTitle(), QStringLiteral("Lumora"));

        // A second copy finds the lock, says so under the platform's title
        // and ends; the first keeps its window and its lock.
        setMessageTitle(QString());
        // The title was just cleared, so an empty recorded title shows that the second copy
        // reports the running instance before it sets any title of its own.
        ReaderApplication second(optionsFor(dir));
        QVERIFY(!second.initInstance());
        QCOMPARE(messages.texts, QStringList{ReaderApplication::runningMessage()});
        QCOMPARE(messages.titles, QStringList{QString()});
        // A refused start builds no window, while the first instance's window stays.
        QVERIFY(second.mainWindow() == nullptr);
        QVERIFY(first.mainWindow() != nullptr);
        // With a zero timeout, tryLock fails at once because the first instance still holds this
        // lock file.
        QLockFile probe(dir.filePath(QStringLiteral("Lumora.lock")));
        QVERIFY(!probe.tryLock(0));
    }

    void staleLockIsTakenOver()
    {
        QTemporaryDir dir;
        // A lock left by a process that no longer runs.
        QFile stale(dir.filePath(QStringLiteral("Lumora.lock")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        // The file is written in QLockFile's three-line layout. The host name is this machine's,
        // so the lock is judged against processes that run here.
        stale.write("2147483000\nlumora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        RecordingMessages messages;
        ReaderApplication app(optionsFor(dir));
        // The leftover lock is taken over without any message to the reader.
        QVERIFY(app.initInstance());
        QVERIFY(messages.texts.isEmpty());
    }

    void exitWritesColoursThenSettings()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("control")));
        RecordingMessages messages;
        ReaderApplication app(optionsFor(dir));
        QVERIFY(app.initInstance());
        // A setting is changed so exit has real content to write.
        app.context().settings.pageWidth = 777;
        const QStringList written = app.exitInstance();
        // exitInstance returns the paths it wrote in the order it wrote them. Comparing whole
        // lists checks that colours come before settings.
        QCOMPARE(written, (QStringList{app.context().colourPath(), app.context().settingsPath()}));
        // With a control folder present, both stores land there under their fixed file names.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("control/Color.xml"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("control/preSet.ini"))));
        QVERIFY(messages.texts.isEmpty());
    }

    void aSmallWindowNarrowsTheShownPageButNotTheStoredWidth()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("control")));
        const QString ini = dir.filePath(QStringLiteral("control/preSet.ini"));
        // The shipped preSet.ini from the source tree is the starting point; the checks below
        // expect its stored page width to be 1000.
        QVERIFY(QFile::copy(QStringLiteral(LUMORA_SOURCE_DIR "/res/control/preSet.ini"), ini));
        // The copy is made owner-writable so exit can replace it even if the source file was
        // read-only.
        QVERIFY(QFile::setPermissions(ini, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        RecordingMessages messages;
        {
            ReaderApplication app(optionsFor(dir));
            QVERIFY(app.initInstance());
            // The window starts on a screen narrower than the page.
            const PageController& page = app.mainWindow()->pageView()->controller();
            // The window starts narrower than the stored width, so the shown page is narrowed; on
            // failure the actual width is printed.
            QVERIFY2(page.page().pageWidth() < 1000,
                     qPrintable(QString::number(page.page().pageWidth())));
            // The setting in memory keeps the stored 1000 even though the shown page is narrower.
            QCOMPARE(app.context().settings.pageWidth, 1000);
            // The window is shrunk further and events are run, so resize handling has its chance
            // to act before exit.
            app.mainWindow()->resize(600, 400);
            QCoreApplication::processEvents();
            app.exitInstance();
        }
        // The file is read after the application has been destroyed: only the shown page narrowed,
        // and 1000 went back to disk.
        QCOMPARE(IniFile::load(ini).value(u"Page", u"nPageWidth", QString()),
                 QStringLiteral("1000"));
        QVERIFY(messages.texts.isEmpty());
    }

    void lockFolderThatCannotBeWrittenIsSaidAndTheProgramRuns()
    {
        QTemporaryDir dir;
        TitleRecorder messages;
        ReaderApplication::Options options = optionsFor(dir);
        // The lock path is inside a folder that does not exist, so the lock cannot be created
        // where asked.
        options.lockPath = dir.filePath(QStringLiteral("missing/run/Lumora.lock"));
        // The expected text names the folder that failed and the lock file in the program folder
        // that is used instead.
        const QString said =
            QStringLiteral("无法在文件夹 %1 中创建锁文件（没有写入权限或文件夹不存在），"
                           "改用程序目录中的 %2。")
                .arg(dir.filePath(QStringLiteral("missing/run")),
                     dir.filePath(QStringLiteral("Lumora.lock")));
        ReaderApplication first(options);
        QVERIFY(first.initInstance());
        QVERIFY(first.mainWindow() != nullptr);
        QCOMPARE(messages.texts, QStringList{said});
        // The fallback lock in the program folder is now held by the first instance.
        QLockFile probe(dir.filePath(QStringLiteral("Lumora.lock")));
        QVERIFY(!probe.tryLock(0));

        // A second copy under the same conditions finds the first one.
        messages.texts.clear();
        ReaderApplication second(options);
        QVERIFY(!second.initInstance());
        // Only the running message appears: the second copy falls back to the same lock and does
        // not repeat the fallback notice.
        QCOMPARE(messages.texts, QStringList{ReaderApplication::runningMessage()});

        // Root ignores permission bits, so the read-only case is checked only for other users.
        if (::geteuid() != 0) { // a read-only folder says the same
            QTemporaryDir other;
            QDir().mkpath(other.filePath(QStringLiteral("ro")));
            QFile::setPermissions(other.filePath(QStringLiteral("ro")),
                                  QFileDevice::ReadOwner | QFileDevice::ExeOwner);
            ReaderApplication::Options ro = optionsFor(other);
            ro.lockPath = other.filePath(QStringLiteral("ro/Lumora.lock"));
            messages.texts.clear();
            ReaderApplication third(ro);
            QVERIFY(third.initInstance());
            QCOMPARE(messages.texts.size(), 1);
            // The read-only folder produces one message with the same opening as the
            // missing-folder text.
            QVERIFY(messages.texts[0].startsWith(QStringLiteral("无法在文件夹")));
            // Write permission is given back so the temporary folder can be removed.
            QFile::setPermissions(other.filePath(QStringLiteral("ro")),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                      QFileDevice::ExeOwner);
        }
    }

    void damagedColourFileIsKeptAsideAndSaidOnce()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("control")));
        const QString colours = dir.filePath(QStringLiteral("control/Color.xml"));
        // The XML is cut off inside an attribute, so parsing it must fail.
        const QByteArray damaged("<Page Bg=\"1\" Count=\"1\"><CORLOR Name=");
        {
            // The scope closes the file before the application reads it.
            QFile f(colours);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(damaged);
        }
        RecordingMessages messages;
        ReaderApplication app(optionsFor(dir));
        QVERIFY(app.initInstance());
        QCOMPARE(messages.texts.size(), 1);
        QVERIFY(messages.texts[0].startsWith(QStringLiteral("配色文件已损坏")));
        // The message names where the damaged file was kept: its own path with ".bad" added.
        QVERIFY(messages.texts[0].contains(colours + QStringLiteral(".bad")));
        // The colours fall back to a default background instead of the damaged file's value.
        QCOMPARE(app.context().colours.bg, 16777215);

        // Exit writes a good file and leaves the damaged one where it was kept.
        QVERIFY(app.exitInstance().contains(app.context().colourPath()));
        QFile kept(colours + QStringLiteral(".bad"));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The kept file holds exactly the damaged bytes, untouched by the exit write.
        QCOMPARE(kept.readAll(), damaged);
        ColourSchemes back;
        // Reading the newly written file back reports Read and raises no second message.
        QCOMPARE(loadColourSchemes(app.context().appDir(), back).status, ColourFileStatus::Read);
        QCOMPARE(messages.texts.size(), 1);
    }

    void closeDoesNotWaitForAStalledUpdateCheck()
    {
        // A local HTTP server is started from the source tree, and put places the update file it
        // will serve.
        test::LoopbackServer server(QStringLiteral(LUMORA_SOURCE_DIR));
        QVERIFY(server.isRunning());
        QVERIFY(server.put(QStringLiteral("down/TempUpdate.txt"), "2.0\r\n"));
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("control")));
        // The update server is pointed at a path under which requests get no reply.
        QVERIFY(writeProfileString(dir.filePath(QStringLiteral("control/preSet.ini")), u"Update",
                                   u"Server", server.baseUrl(QStringLiteral("stall"))));
        RecordingMessages messages;
        ReaderApplication app(optionsFor(dir));
        QVERIFY(app.initInstance());
        // The check is under way and the server sends nothing.
        QTRY_VERIFY(server.requests().contains(QStringLiteral("/stall/down/TempUpdate.txt")));
        QElapsedTimer timer;
        timer.start();
        app.mainWindow()->close();
        // Far below the 30 s a stalled transfer would otherwise hold the close.
        QVERIFY2(timer.elapsed() < 5000, QByteArray::number(timer.elapsed()).constData());
    }

    void exitLeavesTheFocusHandlerBeforeTheWindowGoes()
    {
        // A child of the window, destroyed with the other children: by then
        // the window must no longer take focus changes.
        struct Probe : QObject {
            // Parenting the probe to the window destroys it along with the window's other
            // children.
            Probe(MainWindow* frame, bool* stillConnected)
                : QObject(frame), frame_(frame), connected_(stillConnected)
            {}
            ~Probe() override
            {
                *connected_ =
                    QObject::disconnect(qApp, &QApplication::focusChanged, frame_, nullptr);
            }
            MainWindow* frame_;
            bool* connected_;
        };
        bool stillConnected = false;
        QTemporaryDir dir;
        RecordingMessages messages;
        {
            ReaderApplication app(optionsFor(dir));
            QVERIFY(app.initInstance());
            // The window owns the probe, and it is destroyed when the application's scope ends.
            new Probe(app.mainWindow(), &stillConnected);
            app.mainWindow()->close();
        }
        QVERIFY(!stillConnected);
    }

    void whatCannotBeSavedAtExitIsNamedInOneMessage()
    {
        QTemporaryDir dir;
        // Folders where the files should be: no write can replace them.
        QDir().mkpath(dir.filePath(QStringLiteral("control/preSet.ini")));
        QDir().mkpath(dir.filePath(QStringLiteral("control/ReadingPlaces.txt")));
        RecordingMessages messages;
        ReaderApplication app(optionsFor(dir));
        QVERIFY(app.initInstance());
        // A reading place is recorded so there is a change to the places store that needs saving.
        app.mainWindow()->places().setPlace(
            app.mainWindow()->libraryRoot() + QStringLiteral("/书/1.xml"), 42);
        app.mainWindow()->close();
        messages.texts.clear();
        // Only the colour file could be written; settings and reading places both fail.
        QCOMPARE(app.exitInstance(), QStringList{app.context().colourPath()});
        // Both failures come in a single message. Settings are named with their path in native
        // separators, and reading places by name only.
        QCOMPARE(messages.texts,
                 QStringList{ReaderApplication::unsavedAtExitMessage(
                     {QStringLiteral("设置（%1）")
                          .arg(QDir::toNativeSeparators(app.context().settingsPath())),
                      QStringLiteral("阅读位置")})});
    }

    void exitWithoutControlFolderLosesChangesSilently()
    {
        QTemporaryDir dir;
        RecordingMessages messages;
        ReaderApplication app(optionsFor(dir));
        QVERIFY(app.initInstance());
        // Without a control folder nothing is written, the folder is not created and no message is
        // shown.
        QVERIFY(app.exitInstance().isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("control"))));
        QVERIFY(messages.texts.isEmpty());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
