// Files on the command line and second starts: `lumora novel.txt` imports
// the novel into the library root and opens it; a second start hands its
// files to the running reader, which comes to the front and imports them;
// a second start without files says the reader runs and raises it too.
#include "app/widgets/ReaderApplication.h"
#include "frame/ChapterSwitcher.h"
#include "frame/widgets/MainWindow.h"
#include "library/LibraryTreeModel.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"
#include "support/TestNovels.h"

#include <QDir>
#include <QFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

using test::readerOptionsIn;

// The running reader of a second-start test: shown, then minimised, so that
// coming to the front can be seen.
std::unique_ptr<ReaderApplication> startMinimised(const QTemporaryDir& dir)
{
    ReaderApplication::Options options = readerOptionsIn(dir);
    options.show = true;
    auto first = std::make_unique<ReaderApplication>(options);
    if (first->initInstance())
        first->mainWindow()->showMinimized();
    return first;
}

// A copy of 阿Q正传 (long enough to be cut into chapters) under `name`.
QString novelIn(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::copy(test::novelPath("aqzhengzhuan.utf8.txt"), path);
    return path;
}

QString openPage(const ReaderApplication& app)
{
    return app.mainWindow()->chapters().currentFilePath();
}

} // namespace

class OpenFilesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void commandLineFileIsImportedIntoTheRootAndOpened()
    {
        QTemporaryDir dir, input;
        QDir().mkpath(dir.filePath(QStringLiteral("书籍库/旧书")));
        RecordingMessages messages;
        ReaderApplication::Options options = readerOptionsIn(dir);
        const QString notes = input.filePath(QStringLiteral("notes.md"));
        QFile(notes).open(QIODevice::WriteOnly);
        options.openFiles = {novelIn(input, QStringLiteral("阿Q正传.TXT")), notes};
        ReaderApplication app(options);
        QVERIFY(app.initInstance());

        const QString book = dir.filePath(QStringLiteral("书籍库/阿Q正传/"));
        QTRY_VERIFY_WITH_TIMEOUT(openPage(app).startsWith(book), 20000);
        QVERIFY2(QFileInfo(openPage(app)).fileName().startsWith(QStringLiteral("0001_第一章")),
                 qPrintable(openPage(app)));
        QCOMPARE(app.mainWindow()->library().selectedItem()->parent()->label(),
                 QStringLiteral("阿Q正传"));
        QVERIFY(app.mainWindow()->statusBar()->currentMessage().contains(notes));
        QVERIFY(messages.texts.isEmpty());
    }

    void secondStartHandsOverItsFilesAndRaisesTheWindow()
    {
        QTemporaryDir dir, input;
        RecordingMessages messages;
        const auto first = startMinimised(dir);
        QVERIFY(first->mainWindow() && first->mainWindow()->isMinimized());

        ReaderApplication::Options options = readerOptionsIn(dir);
        options.openFiles = {novelIn(input, QStringLiteral("第二部.txt"))};
        ReaderApplication second(options);
        QVERIFY(!second.initInstance());
        QVERIFY(second.mainWindow() == nullptr);
        QVERIFY(messages.texts.isEmpty()); // no message: the files went over

        QVERIFY(!first->mainWindow()->isMinimized());
        QTRY_VERIFY_WITH_TIMEOUT(
            openPage(*first).startsWith(dir.filePath(QStringLiteral("书籍库/第二部/"))), 20000);
    }

    void secondStartWithoutFilesSaysSoAndRaisesTheWindow()
    {
        QTemporaryDir dir;
        RecordingMessages messages;
        const auto first = startMinimised(dir);
        QVERIFY(first->mainWindow() && first->mainWindow()->isMinimized());

        ReaderApplication second(readerOptionsIn(dir));
        QVERIFY(!second.initInstance());
        QCOMPARE(messages.texts, QStringList{ReaderApplication::runningMessage()});
        QVERIFY(!first->mainWindow()->isMinimized());
    }

    // The text preset dialog's title keyword is the reader's: files handed
    // over are cut at its headings, and without it at fixed sizes.
    void handedOverFilesAreCutAtTheTitleKeyword_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<bool>("cutAtHeadings");
        QTest::newRow("keyword") << QStringLiteral("卷") << true;
        QTest::newRow("none") << QString() << false;
    }
    void handedOverFilesAreCutAtTheTitleKeyword()
    {
        QFETCH(QString, keyword);
        QFETCH(bool, cutAtHeadings);
        QTemporaryDir dir, input;
        RecordingMessages messages;
        ReaderApplication first(readerOptionsIn(dir));
        QVERIFY(first.initInstance());
        // No heading a built-in probe knows: only the keyword finds them.
        const QString line = QStringLiteral("字").repeated(49) + u'\n';
        QString text;
        for (const QString& heading : {QStringLiteral("卷甲 风"), QStringLiteral("卷乙 雨")})
            text += heading + u'\n' + line.repeated(240);
        const QString txt = input.filePath(QStringLiteral("无号.txt"));
        QFile f(txt);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();

        first.mainWindow()->context().titleKeyword = keyword;
        first.mainWindow()->openFiles({txt});
        QTRY_VERIFY_WITH_TIMEOUT(
            openPage(first).startsWith(dir.filePath(QStringLiteral("书籍库/无号/"))), 20000);
        const QString name = QFileInfo(openPage(first)).fileName();
        QVERIFY2(name.startsWith(QStringLiteral("0001_卷甲 风")) == cutAtHeadings,
                 qPrintable(name));
        QVERIFY(messages.texts.isEmpty());
    }

    void forwardedPathsThatADropWouldRefuseAreOnlyNoted()
    {
        QTemporaryDir dir, input;
        RecordingMessages messages;
        ReaderApplication first(readerOptionsIn(dir));
        QVERIFY(first.initInstance());
        const QString page = input.filePath(QStringLiteral("第一章.xml"));
        QFile(page).open(QIODevice::WriteOnly);
        const QStringList refused = {page, input.filePath(QStringLiteral("没有这本.txt")),
                                     QStringLiteral("relative.txt")};
        first.mainWindow()->openFiles(refused);
        QCoreApplication::processEvents();
        const QString note = first.mainWindow()->statusBar()->currentMessage();
        for (const QString& path : refused)
            QVERIFY2(note.contains(path), qPrintable(note));
        QCOMPARE(first.mainWindow()->library().root()->childCount(), 0);
        QVERIFY(messages.texts.isEmpty());
    }
};

QTEST_MAIN(OpenFilesTest)
#include "open_files_test.moc"
