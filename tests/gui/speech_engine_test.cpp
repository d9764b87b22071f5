// The desktop's speech service for real: a private PulseAudio with a null
// sink (no sound card needed) and a private speech-dispatcher, both started
// here in a folder of their own and stopped at the end; two short Chinese
// sentences spoken through Qt's engine with the default Mandarin voice, each
// going Speaking and back to Ready, and the sound found on the sink.
//
// A machine without the services fails here and says what is missing: the
// repository's install script puts them on every machine that runs the
// tests.

#include "frame/ChapterSwitcher.h"
#include "frame/ReadAloud.h"
#include "frame/widgets/QtSpeechEngine.h"
#include "library/LibraryTreeModel.h"
#include "page/PageController.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(LUMORA_ASAN)
// libspeechd hands strstr a reply buffer without its final NUL; the address
// sanitizer's strstr check reads past it and brings the test down inside the
// speech library. Our own code keeps every other check.
extern "C" const char* __asan_default_options()
{
    return "intercept_strstr=0";
}
#endif

namespace {

constexpr int ServiceStartMillis = 30000;
// Speech on a busy machine can be slow to start; an utterance is a second.
constexpr int UtteranceMillis = 60000;
const QString SinkName = QStringLiteral("lumora_test_sink");

} // namespace

class SpeechEngineTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    QProcessEnvironment env_;
    std::unique_ptr<QProcess> pulse_;
    std::unique_ptr<QProcess> speechd_;
    std::unique_ptr<QProcess> recorder_;

    QString path(const QString& relative) const { return dir_->filePath(relative); }

    static QString program(const QString& name)
    {
        const QString found = QStandardPaths::findExecutable(name);
        if (found.isEmpty())
            qWarning("%s is not installed (scripts/install-deps.sh installs it)", qPrintable(name));
        return found;
    }

    std::unique_ptr<QProcess> startService(const QString& name, const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(env_);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(path(name + QStringLiteral(".log")));
        p->start(program(name), args);
        if (!p->waitForStarted(ServiceStartMillis))
            qWarning("%s did not start: %s", qPrintable(name), qPrintable(p->errorString()));
        return p;
    }

    bool pulseAnswers() const
    {
        QProcess info;
        info.setProcessEnvironment(env_);
        info.start(program(QStringLiteral("pactl")),
                   {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")});
        return info.waitForFinished(5000) && info.exitCode() == 0 &&
               info.readAllStandardOutput().contains(SinkName.toUtf8());
    }

    static bool waitFor(const std::function<bool()>& ready)
    {
        QElapsedTimer clock;
        clock.start();
        while (!ready()) {
            if (clock.elapsed() > ServiceStartMillis)
                return false;
            QTest::qWait(100);
        }
        return true;
    }

    QString logOf(const QString& name) const
    {
        QFile f(path(name + QStringLiteral(".log")));
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll().right(2000))
                                           : QString();
    }

    static void end(std::unique_ptr<QProcess>& p)
    {
        if (!p)
            return;
        if (p->state() != QProcess::NotRunning) {
            p->terminate();
            if (!p->waitForFinished(5000)) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
        p.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        // Everything the services keep goes below the test's own folder;
        // the sockets' paths stay short enough for a Unix socket.
        const QString run = path(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(run));
        QVERIFY(QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(path(QStringLiteral("home"))));
        QVERIFY(QDir().mkpath(path(QStringLiteral("speechd-logs"))));
        const QString pulseSocket = run + QStringLiteral("/pulse.sock");
        const QString speechSocket = run + QStringLiteral("/speechd.sock");
        const QList<std::pair<const char*, QString>> vars = {
            {"XDG_RUNTIME_DIR", run},
            {"HOME", path(QStringLiteral("home"))},
            {"PULSE_SERVER", QStringLiteral("unix:") + pulseSocket},
            {"SPEECHD_ADDRESS", QStringLiteral("unix_socket:") + speechSocket},
        };
        env_ = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : vars) {
            env_.insert(QString::fromLatin1(name), value);
            // This process speaks through them too.
            qputenv(name, value.toLocal8Bit());
        }
        env_.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));

        for (const char* name : {"pulseaudio", "pactl", "parec", "speech-dispatcher"})
            QVERIFY2(!program(QString::fromLatin1(name)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is not installed; scripts/install-deps.sh "
                                               "installs it")
                                    .arg(QString::fromLatin1(name))));

        // --system=false: CI runs as root, where PulseAudio would otherwise
        // want to be the system-wide server.
        pulse_ = startService(
            QStringLiteral("pulseaudio"),
            {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
             QStringLiteral("--system=false"), QStringLiteral("--exit-idle-time=-1"),
             QStringLiteral("--use-pid-file=false"), QStringLiteral("--disable-shm=true"),
             QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=") + SinkName,
             QStringLiteral("-L"),
             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + pulseSocket});
        QVERIFY2(waitFor([this] { return pulseAnswers(); }),
                 qPrintable(QStringLiteral("PulseAudio with a null sink did not start:\n") +
                            logOf(QStringLiteral("pulseaudio"))));

        speechd_ =
            startService(QStringLiteral("speech-dispatcher"),
                         {QStringLiteral("--run-single"), QStringLiteral("--timeout"),
                          QStringLiteral("0"), QStringLiteral("--socket-path"), speechSocket,
                          QStringLiteral("--log-dir"), path(QStringLiteral("speechd-logs"))});
        QVERIFY2(waitFor([&] { return QFile::exists(speechSocket); }),
                 qPrintable(QStringLiteral("speech-dispatcher did not start:\n") +
                            logOf(QStringLiteral("speech-dispatcher"))));

        // What reaches the sink is recorded, to be sure the speech was sound.
        recorder_ =
            startService(QStringLiteral("parec"),
                         {QStringLiteral("--device=") + SinkName + QStringLiteral(".monitor"),
                          QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                          QStringLiteral("--channels=1"), QStringLiteral("--rate=16000"),
                          path(QStringLiteral("sink.raw"))});
    }

    void cleanupTestCase()
    {
        end(recorder_);
        end(speechd_);
        end(pulse_);
    }

    void speaksTwoChineseSentencesWithTheMandarinVoice()
    {
        QElapsedTimer clock;
        clock.start();
        QtSpeechEngine engine; // what the reader's first 朗读 waits for
        qInfo("engine made with its voices listed in %lld ms", clock.elapsed());
        QVERIFY2(engine.isWorking(),
                 qPrintable(QStringLiteral("Qt's speech engine did not answer:\n") +
                            logOf(QStringLiteral("speech-dispatcher"))));
        const QStringList voices = engine.voiceNames();
        QVERIFY2(!voices.isEmpty() && voices.front().contains(QStringLiteral("Mandarin")),
                 qPrintable(voices.join(QStringLiteral(", "))));
        engine.setVoice(QString()); // the default Chinese voice
        QVERIFY2(engine.currentVoice().contains(QStringLiteral("Mandarin")),
                 qPrintable(engine.currentVoice()));
        engine.setRate(5);

        QList<SpeechEngine::State> states;
        connect(&engine, &SpeechEngine::stateChanged, this,
                [&](SpeechEngine::State s) { states << s; });
        for (const QString& sentence : {QStringLiteral("你好。"), QStringLiteral("读书很好。")}) {
            states.clear();
            clock.restart();
            engine.say(sentence);
            QTRY_VERIFY_WITH_TIMEOUT(states.contains(SpeechEngine::State::Speaking),
                                     UtteranceMillis);
            qInfo("speaking %lld ms after it was asked", clock.elapsed());
            QTRY_VERIFY_WITH_TIMEOUT(
                !states.isEmpty() && states.last() == SpeechEngine::State::Ready, UtteranceMillis);
            QVERIFY(!states.contains(SpeechEngine::State::Failed));
            QCOMPARE(engine.state(), SpeechEngine::State::Ready);
        }

        // The sink heard more than silence.
        end(recorder_);
        QFile raw(path(QStringLiteral("sink.raw")));
        QVERIFY(raw.open(QIODevice::ReadOnly));
        const QByteArray bytes = raw.readAll();
        int loudest = 0;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const int sample = qint16(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8));
            loudest = std::max(loudest, std::abs(sample));
        }
        QVERIFY2(
            loudest > 1000,
            qPrintable(
                QStringLiteral("loudest sample %1 in %2 bytes").arg(loudest).arg(bytes.size())));
    }

    // The same through the reading logic: a page of two sentences read to
    // its end, each marked while the engine speaks it.
    void readsAPageAloudToItsEnd()
    {
        const QString book = path(QStringLiteral("app/书籍库/书"));
        QVERIFY(QDir().mkpath(book));
        ReaderContext context{path(QStringLiteral("app/"))};
        PageController page{context};
        page.setGeometry({800, 600, 17, 800});
        page.initialUpdate();
        page.openPage(book, book + QStringLiteral("/0001.xml"));
        page.insertText(QStringLiteral("你好。读书很好。"));
        QVERIFY(page.savePage(book, book + QStringLiteral("/0001.xml")));
        page.clearPage();
        LibraryTreeModel tree;
        ChapterSwitcher switcher{tree, page};
        connect(&page, &PageController::nextPageRequested, this, [&] { switcher.nextChapter(); });
        tree.loadLibrary(path(QStringLiteral("app/书籍库")));
        LibraryItem* folder =
            LibraryTreeModel::findChildIgnoringCase(tree.root(), QStringLiteral("书"));
        QVERIFY(folder);
        tree.expandLibraryItem(folder);
        tree.selectItem(
            LibraryTreeModel::findChildIgnoringCase(folder, QStringLiteral("0001.xml")));
        QVERIFY(page.hasPage());

        ReadAloud reader{page, tree, context.settings, [] {
                             return new QtSpeechEngine;
                         }};
        QStringList marked;
        bool finished = false;
        connect(&reader, &ReadAloud::finished, this, [&] { finished = true; });
        QVERIFY(reader.start());
        const QString text = PageModel::paragraphText(page.page().body());
        QElapsedTimer clock;
        clock.start();
        while (!finished && clock.elapsed() < 2 * UtteranceMillis) {
            const TextRange m = page.textMark();
            if (!m.isEmpty() && (marked.isEmpty() || marked.last() != text.mid(m.offset, m.length)))
                marked << text.mid(m.offset, m.length);
            QTest::qWait(20);
        }
        QVERIFY2(finished, qPrintable(marked.join(u'|')));
        QCOMPARE(marked, QStringList({"你好。", "读书很好。"}));
        QVERIFY(!reader.running());
        QVERIFY(page.textMark().isEmpty());
        QVERIFY(!page.isPageModified());
    }
};

QTEST_GUILESS_MAIN(SpeechEngineTest)
#include "speech_engine_test.moc"
