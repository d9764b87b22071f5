// Start-up and exit of the application object: application directory,
// single instance, message titles and the order the stores are written in.

#include "app/AppGlobals.h"
#include "app/ColourState.h"
#include "app/ReaderSettings.h"
#include "app/widgets/CTomelyApp.h"
#include "frame/widgets/CMainFrame.h"
#include "support/RecordingMessages.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// Remembers the title in force when each message was shown.
class TitleRecorder final : public MessageSink {
public:
    TitleRecorder() : previous_(setMessageSink(this)) {}
    ~TitleRecorder() override { setMessageSink(previous_); }
    MessageAnswer show(const QString& text, MessageButtons, MessageIcon) override
    {
        texts << text;
        titles << messageTitle();
        return MessageAnswer::Ok;
    }
    QStringList texts, titles;

private:
    MessageSink* previous_;
};

CTomelyApp::Options optionsFor(const QTemporaryDir& dir)
{
    CTomelyApp::Options o;
    o.exePath = dir.filePath(QStringLiteral("lumora"));
    o.fallbackDir = dir.filePath(QStringLiteral("fallback"));
    o.lockPath = dir.filePath(QStringLiteral("Lumora.lock"));
    o.show = false;
    o.installMessageBoxes = false;
    return o;
}

} // namespace

class StartupTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { setMessageTitle(QString()); }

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
        if (QFileInfo(ro.filePath(QStringLiteral("bin"))).isWritable())
            QSKIP("running as a user who may write anywhere");
        QCOMPARE(chooseAppDirectory(ro.filePath(QStringLiteral("bin/lumora")), fallback),
                 fallback + u'/');
        QVERIFY(QFileInfo(fallback).isDir());
    }

    void startsOnceAndNamesMessageBoxes()
    {
        QTemporaryDir dir;
        TitleRecorder messages;
        CTomelyApp first(optionsFor(dir));
        QVERIFY(first.initInstance());
        QCOMPARE(appDirectory(), dir.path() + u'/');
        QVERIFY(QFileInfo(dir.filePath(libraryFolderName())).isDir());
        QCOMPARE(first.mainFrame()->windowTitle(), CTomelyApp::productBanner());
        QVERIFY(CTomelyApp::productBanner().startsWith(QStringLiteral("Lumora")));
        QVERIFY(messages.texts.isEmpty());
        QCOMPARE(messageTitle(), QStringLiteral("Lumora"));

        // A second copy finds the lock, says so under the platform's title
        // and ends; the first keeps its window and its lock.
        setMessageTitle(QString());
        CTomelyApp second(optionsFor(dir));
        QVERIFY(!second.initInstance());
        QCOMPARE(messages.texts, QStringList{QStringLiteral("Solvane软件已在运行")});
        QCOMPARE(messages.titles, QStringList{QString()});
        QVERIFY(second.mainFrame() == nullptr);
        QVERIFY(first.mainFrame() != nullptr);
        QLockFile probe(dir.filePath(QStringLiteral("Lumora.lock")));
        QVERIFY(!probe.tryLock(0));
    }

    void staleLockIsTakenOver()
    {
        QTemporaryDir dir;
        // A lock left by a process that no longer runs.
        QFile stale(dir.filePath(QStringLiteral("Lumora.lock")));
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("2147483000\nlumora\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        stale.close();
        RecordingMessages messages;
        CTomelyApp app(optionsFor(dir));
        QVERIFY(app.initInstance());
        QVERIFY(messages.texts.isEmpty());
    }

    void exitWritesColoursThenSettings()
    {
        QTemporaryDir dir;
        QDir().mkpath(dir.filePath(QStringLiteral("control")));
        RecordingMessages messages;
        CTomelyApp app(optionsFor(dir));
        QVERIFY(app.initInstance());
        readerSettings().nPageWidth = 777;
        const QStringList written = app.exitInstance();
        QCOMPARE(written,
                 (QStringList{colourFilePath(appDirectory()), settingsFilePath(appDirectory())}));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("control/Color.xml"))));
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("control/preSet.ini"))));
        QVERIFY(messages.texts.isEmpty());
    }

    void exitWithoutControlFolderLosesChangesSilently()
    {
        QTemporaryDir dir;
        RecordingMessages messages;
        CTomelyApp app(optionsFor(dir));
        QVERIFY(app.initInstance());
        QVERIFY(app.exitInstance().isEmpty());
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("control"))));
        QVERIFY(messages.texts.isEmpty());
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
