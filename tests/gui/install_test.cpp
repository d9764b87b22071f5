// `cmake --install` into a temporary prefix: every file in place, the
// desktop entry and the metainfo valid, and the installed program, started
// as a user with an empty data folder, keeps its library and settings there
// and takes files from a second start.
#include "support/TestNovels.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString kAppId = QStringLiteral("io.github.lumora.Lumora");

// Files below `root`, relative, sorted.
QStringList filesBelow(const QString& root, const QStringList& filters = {})
{
    QStringList out;
    // Only regular files are listed, walking every subfolder, and the filters match file names, so
    // {"*.xml"} keeps pages at any depth; each path is made relative to root so that two trees,
    // such as a source folder and its installed copy, compare as plain lists.
    QDirIterator it(root, filters, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // QDirIterator gives no fixed order, so sorting is what lets QCOMPARE set two listings side by
    // side.
    out.sort();
    return out;
}

// Runs a program to its end; gives its exit code, -1 when it could not run.
int run(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    // Merged channels put the program's error output into the same text as its standard output, so
    // a failed run shows both.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    // Two minutes at most; a program still running by then counts as not run, and its output is
    // not read.
    if (!p.waitForFinished(120000))
        return -1;
    if (output)
        *output = QString::fromUtf8(p.readAll());
    // A crash gives -1 as well, so callers can treat 0 as success and any other value as failure.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// All test functions share one installation, made once in initTestCase and removed along with
// prefix_ when the test object is destroyed.
class InstallTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // cmake has to be on PATH; the build folder comes in as the macro LUMORA_BINARY_DIR when
        // this test is compiled.
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        QVERIFY(!cmake.isEmpty());
        // An invalid temporary folder would give an empty prefix, so the install is not tried.
        QVERIFY(prefix_.isValid());
        QString log;
        const int rc = run(cmake,
                           {QStringLiteral("--install"), QStringLiteral(LUMORA_BINARY_DIR),
                            QStringLiteral("--prefix"), prefix_.path()},
                           &log);
        // On failure only the last 2000 characters of the install log are printed.
        QVERIFY2(rc == 0, qPrintable(log.right(2000)));
    }

    void everyFileIsInPlace()
    {
        const QString p = prefix_.path();
        // Each of the three installed programs must be present and executable under bin.
        for (const QString& tool : {QStringLiteral("lumora"), QStringLiteral("lumora-search"),
                                    QStringLiteral("lumora-import")})
            QVERIFY2(QFileInfo(p + QStringLiteral("/bin/") + tool).isExecutable(),
                     qPrintable(tool));

        // The default control/ folder, whole.
        const QStringList control = filesBelow(QStringLiteral(LUMORA_SOURCE_DIR "/res/control"));
        // Checking one known file first keeps an empty or missing source folder from passing the
        // comparison below as two empty lists.
        QVERIFY(control.contains(QStringLiteral("preSet.ini")));
        // The installed folder must match the source file for file: nothing left out and nothing
        // extra.
        QCOMPARE(filesBelow(p + QStringLiteral("/share/lumora/control")), control);

        // The guide's pages as the build imported them, and only those.
        const QString built = QStringLiteral(LUMORA_BINARY_DIR "/app/书籍库/使用指南");
        const QStringList guide = filesBelow(built, {QStringLiteral("*.xml")});
        // As above, an empty build folder must not pass as a match.
        QVERIFY(!guide.isEmpty());
        // The installed side is listed without a filter, so any non-.xml file installed beside the
        // pages also fails the comparison.
        QCOMPARE(filesBelow(p + QStringLiteral("/share/lumora/书籍库/使用指南")), guide);

        QVERIFY(QFile::exists(p + QStringLiteral("/share/applications/") + kAppId +
                              QStringLiteral(".desktop")));
        QVERIFY(QFile::exists(p + QStringLiteral("/share/metainfo/") + kAppId +
                              QStringLiteral(".metainfo.xml")));
        QVERIFY(QFile::exists(p + QStringLiteral("/share/icons/hicolor/scalable/apps/") + kAppId +
                              QStringLiteral(".svg")));
        // Each hicolor size folder must hold a PNG of exactly that size; for 48 the path is
        // .../hicolor/48x48/apps/<id>.png and the image must be 48 by 48.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
            const QString png = QStringLiteral("%1/share/icons/hicolor/%2x%2/apps/%3.png")
                                    .arg(p)
                                    .arg(size)
                                    .arg(kAppId);
            // The reader looks at the file's header only; a missing file gives an empty format and
            // fails the first comparison.
            QImageReader reader(png);
            QCOMPARE(reader.format(), QByteArray("png"));
            QCOMPARE(reader.size(), QSize(size, size));
        }
    }

    void desktopEntryAndMetainfoValidate()
    {
        const QString desktop =
            prefix_.path() + QStringLiteral("/share/applications/") + kAppId + ".desktop";
        const QString metainfo =
            prefix_.path() + QStringLiteral("/share/metainfo/") + kAppId + ".metainfo.xml";
        // A missing validator fails the test, naming the tool, rather than letting the checks pass
        // unrun.
        for (const char* tool : {"desktop-file-validate", "appstreamcli"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps.sh")
                                     .arg(QString::fromLatin1(tool))));
        }
        QString out;
        QCOMPARE(run(QStringLiteral("desktop-file-validate"), {desktop}, &out), 0);
        // desktop-file-validate can exit with 0 while still printing hints, so its output must be
        // empty as well.
        QVERIFY2(out.trimmed().isEmpty(), qPrintable(out));
        // --no-net keeps appstreamcli from reaching the network while validating; its output
        // replaces the desktop validator's in out.
        QCOMPARE(run(QStringLiteral("appstreamcli"),
                     {QStringLiteral("validate"), QStringLiteral("--no-net"), metainfo}, &out),
                 0);

        QFile f(desktop);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString entry = QString::fromUtf8(f.readAll());
        // text/plain must be one of the MimeType entries: the optional group takes any entries
        // before it, so both "MimeType=text/plain;" and "MimeType=text/markdown;text/plain;"
        // match.
        QVERIFY(
            entry.contains(QRegularExpression(QStringLiteral("\nMimeType=([^\n]*;)?text/plain;"))));
        // The newline on each side makes the untranslated Name match a whole line, with nothing
        // after it.
        QVERIFY(entry.contains(QStringLiteral("\nName=Lumora\n")));
        QVERIFY(entry.contains(QStringLiteral("\nName[zh_CN]=")));
        // %F lets the desktop pass several selected files to the program as local paths.
        QVERIFY(entry.contains(QStringLiteral("\nExec=lumora %F\n")));
    }

    void installedProgramKeepsItsFilesInTheUsersDataFolder()
    {
        // Everything the program may write goes under this one temporary folder: home, data,
        // config and runtime.
        QTemporaryDir user;
        const QString home = user.filePath(QStringLiteral("home"));
        const QString data = user.filePath(QStringLiteral("data"));
        const QString runtime = user.filePath(QStringLiteral("run"));
        for (const QString& d : {home, data, runtime})
            QVERIFY(QDir().mkpath(d));
        // Qt expects XDG_RUNTIME_DIR to be open to its owner alone, so the folder gets owner read,
        // write and execute only.
        QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), user.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        // The offscreen platform lets the program open its window with no display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString program = prefix_.path() + QStringLiteral("/bin/lumora");
        // A listing of the whole install taken before the program runs, compared with a second
        // listing at the end.
        const QStringList shareBefore = filesBelow(prefix_.path());

        QProcess first;
        first.setProcessEnvironment(env);
        // Forwarded channels send the first instance's output straight into the test log.
        first.setProcessChannelMode(QProcess::ForwardedChannels);
        first.start(program, {});
        QVERIFY(first.waitForStarted());
        // The socket in the runtime folder shows that the first instance is listening; the second
        // start waits for it, so that it finds a running instance to hand its file to.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(runtime + QStringLiteral("/Lumora.socket")), 20000);

        // A second start with a file, named relative to its own folder:
        // it hands the file over and ends without a window or a message.
        QTemporaryDir input;
        // The copy gets a non-ASCII name and an upper-case .TXT extension; the book's folder in
        // the library is later looked up under that name without the extension.
        QVERIFY(QFile::copy(lumora::test::novelPath("aqzhengzhuan.utf8.txt"),
                            input.filePath(QStringLiteral("阿Q正传.TXT"))));
        QProcess second;
        second.setProcessEnvironment(env);
        // The relative file name only resolves against this working folder, not the test's own.
        second.setWorkingDirectory(input.path());
        second.start(program, {QStringLiteral("阿Q正传.TXT")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        const QString library = data + QStringLiteral("/Lumora/书籍库");
        // The import happens in the first instance, so this polls for up to 20 s until the book's
        // folder holds more than one .xml file.
        QTRY_VERIFY_WITH_TIMEOUT(
            filesBelow(library + QStringLiteral("/阿Q正传"), {QStringLiteral("*.xml")}).size() > 1,
            20000);
        first.terminate(); // SIGTERM: the normal close, which writes the stores
        QVERIFY(first.waitForFinished(20000));
        QCOMPARE(first.exitCode(), 0);

        const QString app = data + QStringLiteral("/Lumora/");
        // The default control files have to appear in the user's data folder after the first
        // start.
        QVERIFY(QFile::exists(app + QStringLiteral("control/preSet.ini")));
        QVERIFY(QFile::exists(app + QStringLiteral("control/Color.xml")));
        QVERIFY(QFileInfo(app + QStringLiteral("control/IMG/背景")).isDir());
        // The guide in the user's library must list the same files as the installed guide.
        QCOMPARE(filesBelow(library + QStringLiteral("/使用指南")),
                 filesBelow(prefix_.path() + QStringLiteral("/share/lumora/书籍库/使用指南")));
        QVERIFY(!QFile::exists(library + QStringLiteral("/阿Q正传/.lumora-importing")));
        // Nothing was written into the install.
        QCOMPARE(filesBelow(prefix_.path()), shareBefore);
    }

private:
    // Created together with the test object, so the prefix path already exists when initTestCase
    // runs.
    QTemporaryDir prefix_;
};

// A core application is enough here, since the program under test always runs as a separate
// process.
QTEST_GUILESS_MAIN(InstallTest)
#include "install_test.moc"
