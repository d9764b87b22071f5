// The book-pack dialog against a loopback server, with scripted message boxes.

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/ReaderContext.h"
#include "support/LoopbackServer.h"
#include "support/RecordingMessages.h"
#include "update/ByteSize.h"
#include "update/TestZip.h"
#include "update/widgets/BookPackDialog.h"
#include "update/widgets/IconListWidget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

using namespace lumora;

class RodaDialogTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir app_;
    // Built from app_'s path, so app_ must stay declared above it: members are initialised in
    // declaration order.
    ReaderContext context_{app_.path()};
    QTemporaryDir scratch_;
    std::unique_ptr<test::LoopbackServer> server_;
    std::unique_ptr<test::RecordingMessages> messages_;
    QList<QUrl> opened_;
    // The zip served by the loopback server. Its byte count is what the progress text must report
    // once the download ends.
    QByteArray pack_;

    // The list file the dialog reads, kept in the app folder's control subfolder.
    QString listPath() const { return app_.filePath("control/TempUpdate.txt"); }
    // Writes the list as GB18030 bytes. A failed open makes QVERIFY return from this helper only,
    // so the calling test is marked failed but goes on.
    void writeList(QStringView text)
    {
        QFile f(listPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toGb18030(text));
    }
    // Item texts in list order, so comparisons check both the contents and the order of the rows.
    QStringList entries(const BookPackDialog& dlg) const
    {
        QStringList texts;
        for (int i = 0; i < dlg.listBox()->count(); ++i)
            texts.append(dlg.listBox()->item(i)->text());
        return texts;
    }
    // Each dialog hands web addresses to this opener instead of to the system. The opener records
    // the address and reports success, so opened_ shows exactly what a click asked to open.
    std::unique_ptr<BookPackDialog> makeDialog()
    {
        auto dlg = std::make_unique<BookPackDialog>(context_);
        dlg->setUrlOpener([this](const QUrl& url) {
            opened_.append(url);
            return true;
        });
        return dlg;
    }
    // Exactly one row must carry the text; otherwise the QCOMPARE fails and returns from this
    // helper without selecting anything.
    void select(BookPackDialog& dlg, const QString& text)
    {
        const auto items = dlg.listBox()->findItems(text, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        dlg.listBox()->setCurrentItem(items.first());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Serves files from the source tree given by LUMORA_SOURCE_DIR; a server that is not
        // running fails the whole case here.
        server_ = std::make_unique<test::LoopbackServer>(QStringLiteral(LUMORA_SOURCE_DIR));
        QVERIFY(server_->isRunning());
        QDir(app_.path()).mkpath("control");
        // Every dialog reads its server from this entry. The "slow" base keeps a transfer running
        // long enough for the timer in the download test to fire mid-transfer.
        QVERIFY(writeProfileString(app_.filePath("control/preSet.ini"), u"Update", u"Server",
                                   server_->baseUrl("slow")));
        // 40000 bytes whose values change along the buffer. The download test checks that exactly
        // this size comes out of the zip.
        QByteArray noise(40000, '\0');
        for (int i = 0; i < noise.size(); ++i)
            noise[i] = static_cast<char>((i * 2654435761u) >> 13);
        pack_ = test::zipBytes(scratch_.filePath("z.zip"), {{"西游记/第一回.xml", noise}});
        // Placed at down/西游记.zip under the server's base, where the list entry 书籍库\西游记.zip is
        // fetched from.
        QVERIFY(server_->put("down/西游记.zip", pack_));
        messages_ = std::make_unique<test::RecordingMessages>();
    }

    void init()
    {
        // Runs before each test, so each test sees only its own messages and opened addresses.
        messages_->texts.clear();
        opened_.clear();
    }

    // One Chinese message and an empty list: no file error, no stray entry.
    void missingListFileOrServerGivesOneMessageAndNoEntry()
    {
        // With no list file, activating gives exactly one message, which names the file by its
        // native path.
        QFile::remove(listPath());
        auto dlg = makeDialog();
        dlg->activate();
        QCOMPARE(messages_->texts,
                 QStringList{"还没有书包列表：" + QDir::toNativeSeparators(listPath()) +
                             "\n程序启动时会从更新服务器下载它。"});
        QCOMPARE(entries(*dlg), QStringList{});

        const QString ini = app_.filePath("control/preSet.ini");
        const QString server = readProfileString(ini, u"Update", u"Server", {});
        // The server entry is blanked and then restored at the end, because the later tests need
        // the server. Even with a valid list on disk, the empty server wins: one message and no
        // rows.
        QVERIFY(writeProfileString(ini, u"Update", u"Server", QString()));
        writeList(u"2.0\r\nhttp://pan\r\n1-书籍库\\a.zip\r\n");
        messages_->texts.clear();
        auto none = makeDialog();
        none->activate();
        QCOMPARE(messages_->texts,
                 QStringList{"没有设置更新服务器，无法获取书包。\n"
                             "请在 control/preSet.ini 的 [Update] 一节中设置 Server。"});
        QCOMPARE(entries(*none), QStringList{});
        QVERIFY(writeProfileString(ini, u"Update", u"Server", server));
    }

    // The start-up check refused the server's list for its size: the reader
    // is told, and the list of an earlier start is still offered.
    void refusedServerListIsNamed()
    {
        writeList(u"2.0\r\nhttp://pan\r\n1-书籍库\\水浒.zip\r\n");
        // The flag is set only around activate so that no later test sees it. The message names
        // the list's address, the server base plus /down/TempUpdate.txt.
        context_.updateListTooLarge.store(true);
        auto dlg = makeDialog();
        dlg->activate();
        context_.updateListTooLarge.store(false);
        QCOMPARE(messages_->texts,
                 QStringList{"书包列表太大（超过 1.00 MB），不是有效的列表，没有下载：" +
                             server_->baseUrl("slow") + "/down/TempUpdate.txt"});
        // The web-disk row always comes first. Pack rows drop the digit and dash, so
        // "1-书籍库\水浒.zip" shows as 书籍库\水浒.zip.
        QCOMPARE(entries(*dlg), (QStringList{"从网盘进行下载", "书籍库\\水浒.zip"}));
    }

    void listsPacksAndOpensOnlyWebAddresses()
    {
        // The list's first line is a version, the second the web address, and the rest are
        // digit-prefixed packs. "2-x.zip" disappears without a message, while the entry with ".."
        // is reported as skipped.
        writeList(
            u"2.0-2014\r\nhttps://pan.example/s\r\n0-书籍库\\西游记.zip\r\n1-书籍库\\水浒.zip\r\n"
            u"2-x.zip\r\n0-..\\evil.zip\r\n");
        auto dlg = makeDialog();
        QVERIFY(!dlg->isVisible());
        dlg->activate();
        QVERIFY(dlg->isVisible());
        QVERIFY(!dlg->isModal());
        QCOMPARE(entries(*dlg),
                 (QStringList{"从网盘进行下载", "书籍库\\西游记.zip", "书籍库\\水浒.zip"}));
        // Row 0, the web row, gets icon 0; row 2, the pack with prefix 1, gets icon 1.
        QCOMPARE(dlg->listBox()->iconIndexOf(0), 0);
        QCOMPARE(dlg->listBox()->iconIndexOf(2), 1);
        QCOMPARE(messages_->texts,
                 QStringList{"书包只能放进书籍库，以下书包已略过：\n..\\evil.zip"});

        select(*dlg, "从网盘进行下载");
        QTest::mouseClick(dlg->downloadButton(), Qt::LeftButton);
        QCOMPARE(opened_, QList<QUrl>{QUrl("https://pan.example/s")});

        // The check button rereads the list from disk. A file: address still yields the web row,
        // but clicking download opens nothing, so opened_ keeps its single entry.
        writeList(u"2.0\r\nfile:///etc/passwd\r\n");
        QTest::mouseClick(dlg->checkButton(), Qt::LeftButton);
        QCOMPARE(entries(*dlg), QStringList{"从网盘进行下载"});
        select(*dlg, "从网盘进行下载");
        QTest::mouseClick(dlg->downloadButton(), Qt::LeftButton);
        QCOMPARE(opened_.size(), 1);
    }

    void downloadsUnpacksAndBlocksASecondDownload()
    {
        // missing.zip is not on the server; it is used below to trigger the failure message.
        writeList(u"2.0\r\nhttp://pan\r\n0-书籍库\\西游记.zip\r\n1-书籍库\\missing.zip\r\n");
        auto dlg = makeDialog();
        dlg->activate();
        select(*dlg, "书籍库\\西游记.zip");

        // While the slow transfer runs the dialog keeps handling events, and
        // neither button can start another download.
        bool checkedDuringDownload = false;
        // The timer is queued on the dialog. Because checkedDuringDownload is true as soon as
        // mouseClick returns, the click only returns after the download finishes, and events keep
        // running during it.
        QTimer::singleShot(250, dlg.get(), [&] {
            checkedDuringDownload = true;
            QVERIFY(dlg->isDownloading());
            QVERIFY(!dlg->downloadButton()->isEnabled());
            QVERIFY(!dlg->checkButton()->isEnabled());
        });
        QTest::mouseClick(dlg->downloadButton(), Qt::LeftButton);
        QVERIFY(checkedDuringDownload);
        QVERIFY(dlg->downloadButton()->isEnabled());
        QTRY_COMPARE(dlg->progressBar()->value(), 100);
        // Both halves of the text come from formatByteSize. For this pack the result is in KB.
        const QString size = formatByteSize(pack_.size());
        QCOMPARE(dlg->progressText()->text(), "已下载 " + size + "，共 " + size);
        QVERIFY(size.endsWith(" KB"));
        // The pack is unpacked into 书籍库/西游记 under the app folder, and the downloaded zip is not
        // left behind.
        QCOMPARE(QFileInfo(app_.filePath("书籍库/西游记/第一回.xml")).size(), 40000);
        QVERIFY(!QFileInfo::exists(app_.filePath("书籍库/西游记.zip")));
        QVERIFY(messages_->texts.isEmpty());
        // The list is not rebuilt until asked.
        QCOMPARE(dlg->listBox()->count(), 3);
        // Only this reread drops the pack just installed.
        QTest::mouseClick(dlg->checkButton(), Qt::LeftButton);
        QCOMPARE(entries(*dlg), (QStringList{"从网盘进行下载", "书籍库\\missing.zip"}));

        select(*dlg, "书籍库\\missing.zip");
        QTest::mouseClick(dlg->downloadButton(), Qt::LeftButton);
        QCOMPARE(messages_->texts, QStringList{"下载失败"});
        QCOMPARE(dlg->progressBar()->value(), 100); // keeps its last value
    }

    void closeHidesAndReopeningKeepsTheList()
    {
        // Forward slashes are accepted and shown exactly as written.
        writeList(u"2.0\r\nhttp://pan\r\n1-书籍库/a.zip\r\n");
        auto dlg = makeDialog();
        dlg->activate();
        QTest::mouseClick(dlg->closeButton(), Qt::LeftButton);
        QVERIFY(!dlg->isVisible());
        writeList(u"2.0\r\nhttp://pan\r\n1-书籍库/a.zip\r\n1-书籍库/b.zip\r\n");
        // Reactivating a hidden dialog keeps its old rows. The list written above shows up only
        // after the check button, which also works while the dialog is hidden.
        dlg->activate();
        QVERIFY(dlg->isVisible());
        QCOMPARE(entries(*dlg), (QStringList{"从网盘进行下载", "书籍库/a.zip"}));
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QTest::mouseClick(dlg->checkButton(), Qt::LeftButton);
        QCOMPARE(entries(*dlg), (QStringList{"从网盘进行下载", "书籍库/a.zip", "书籍库/b.zip"}));
    }

    void cleanupTestCase()
    {
        messages_.reset();
        server_.reset();
    }
};

// Qt runs initTestCase, then each private slot in declaration order with init before it. All tests
// share app_, the server and its pack.
QTEST_MAIN(RodaDialogTest)
#include "roda_dialog.moc"
