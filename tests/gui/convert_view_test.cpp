// The 原文 / 简体 / 繁体 view through the real window: chosen in the page's
// menu, it shows the page, the chapter names of the tree, the title and the
// search hits converted while every file keeps its own characters; the page
// takes no keys; reading places are the page's own offsets; the choice
// outlives a restart.

#include "app/widgets/ReaderApplication.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/SearchBar.h"
#include "library/ItemLookup.h"
#include "library/LibraryTreeModel.h"
#include "library/PageText.h"
#include "library/ReadingPlaces.h"
#include "library/widgets/LibraryTreeView.h"
#include "page/Layout.h"
#include "page/PageFile.h"
#include "page/TextConversion.h"
#include "page/widgets/PageView.h"
#include "platform/SafeFile.h"
#include "settings/ReaderContext.h"
#include "support/ReaderStart.h"
#include "support/RecordingMessages.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}

void writePage(const QString& path, const QString& text)
{
    PageModel m;
    m.setTextSize(22);
    m.setBodyWidth(1200);
    m.newEmptyPage();
    m.insertText(text);
    layoutPage(m);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(writePageFile(m, QFileInfo(path).absolutePath(), path));
}

// A chapter long enough to scroll, in simplified characters.
QString longChapter(const QString& name)
{
    QString text;
    for (int i = 0; i < 80; ++i)
        text += name + QStringLiteral("第%1段，她的头发很长，后来发展成一门学问。").arg(i) +
                QString(u'书').repeated(30) + u'\n';
    return text;
}

} // namespace

class ConvertViewTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderApplication> app_;
    RecordingMessages messages_;

    QString lib(const QString& rel) const
    {
        return dir_->filePath(libraryFolderName() + u'/' + rel);
    }
    MainWindow* window() const { return app_->mainWindow(); }
    PageView* view() const { return window()->pageView(); }
    PageController& page() const { return view()->controller(); }
    QString shown() const { return pageModelText(page().page()); }
    QString converted(const QString& text) const
    {
        return convertForView(&window()->converter(), ChineseScript::Traditional, text);
    }
    QByteArray fileBytes(const QString& rel) const
    {
        return readWholeFile(lib(rel)).value_or(QByteArray());
    }
    QAction* pageMenuItem(const QString& words) const
    {
        for (QMenu* menu : view()->findChildren<QMenu*>()) {
            for (QAction* a : menu->actions()) {
                if (a->text() == words)
                    return a;
            }
        }
        return nullptr;
    }
    QString treeName(const QString& rel) const
    {
        LibraryTreeView* tree = window()->treeView();
        return tree->model()
            ->data(tree->indexOf(findLibraryItem(window()->library(), lib(rel))))
            .toString();
    }

    void start()
    {
        app_ = std::make_unique<ReaderApplication>(test::readerOptionsIn(*dir_));
        QVERIFY(app_->initInstance());
        window()->setUpdateCheckWait({});
        window()->resize(1200, 800);
        window()->show();
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window()));
    }
    void stop()
    {
        QVERIFY(window()->close());
        app_->exitInstance();
        app_.reset();
    }

private Q_SLOTS:
    void cleanup()
    {
        app_.reset();
        dir_.reset();
    }

    void convertedViewShowsConvertsAndWritesNothing()
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir_->filePath(QStringLiteral("control")));
        const QString first = u8("红楼/0001_第一回 头发.xml");
        const QString second = u8("红楼/0002_第二回 发展.xml");
        writePage(lib(first), longChapter(u8("一")));
        writePage(lib(second), longChapter(u8("二")));
        const QByteArray firstBytes = fileBytes(first);
        const QByteArray secondBytes = fileBytes(second);
        start();
        window()->library().selectItem(findLibraryItem(window()->library(), lib(first)));
        window()->focusPage();
        // Editing on, so that the converted view is what keeps the keys out.
        if (page().readingMode())
            page().setReadingMode(false);
        const QString own = shown();

        QAction* traditional = pageMenuItem(u8("繁体"));
        QVERIFY(traditional);
        QVERIFY(pageMenuItem(u8("原文"))->isChecked());
        traditional->trigger();
        QVERIFY(page().showsConversion());
        QCOMPARE(shown(), converted(own));
        QVERIFY(shown().contains(u8("頭髮很長，後來發展")));
        QVERIFY(traditional->isChecked());
        QVERIFY(!pageMenuItem(u8("原文"))->isChecked());
        QVERIFY(!window()->commandAction(Command::Bold)->isEnabled());
        QCOMPARE(treeName(first), u8("第一回 頭髮"));
        QVERIFY2(window()->windowTitle().contains(u8("第一回 頭髮")),
                 qPrintable(window()->windowTitle()));

        // Keys, paste and cut change nothing.
        QGuiApplication::clipboard()->setText(u8("贴上的字"));
        QCOMPARE(QApplication::focusWidget(), view());
        QTest::keyClicks(QApplication::focusWidget(), u8("abc"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(shown(), converted(own));
        QVERIFY(!page().isPageModified());

        // The place read in the converted view is the page's own offset:
        // back in the original view the same line is first in sight.
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum() / 2);
        const qsizetype place = page().readingOffset();
        QVERIFY(place > 0);
        pageMenuItem(u8("原文"))->trigger();
        QCOMPARE(shown(), own);
        QCOMPARE(page().readingOffset(), place);
        traditional->trigger();
        QCOMPARE(page().readingOffset(), place);

        // On to the next chapter by PageDown: it opens converted; the place
        // kept for the first is its own offset; no file was written.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        QCOMPARE(page().openPagePath(), lib(second));
        QVERIFY(shown().contains(u8("二第0段，她的頭髮")));
        QCOMPARE(window()->places().placeOf(lib(first)), place);
        QCOMPARE(fileBytes(first), firstBytes);
        QCOMPARE(fileBytes(second), secondBytes);

        // A search in simplified characters: the hits list shows them
        // converted, and the chosen hit selects the converted words.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F, Qt::ControlModifier);
        SearchBar* bar = window()->searchBar();
        QVERIFY(bar->isVisible());
        QVERIFY(bar->field()->hasFocus());
        bar->field()->insert(u8("后来发展")); // as the input method commits it
        // Return searches at once and goes to the first hit.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY(!bar->isSearching());
        QVERIFY(!bar->hits().isEmpty());
        const QModelIndex context = bar->resultList()->model()->index(0, 2);
        QVERIFY2(context.data().toString().contains(u8("後來發展")),
                 qPrintable(context.data().toString()));
        QString selected;
        for (const CharCell* c : page().page().selection())
            selected += QChar(c->unit);
        QCOMPARE(selected, u8("後來發展"));
        QCOMPARE(fileBytes(first), firstBytes);
        QCOMPARE(fileBytes(second), secondBytes);

        // The choice outlives a restart; the files still hold their own text.
        stop();
        const QString ini =
            QString::fromUtf8(readWholeFile(dir_->filePath(QStringLiteral("control/preSet.ini")))
                                  .value_or(QByteArray()));
        QVERIFY2(ini.contains(u8("ChineseScript=2")), qPrintable(ini));
        start();
        QVERIFY(pageMenuItem(u8("繁体"))->isChecked());
        QVERIFY(page().showsConversion());
        QVERIFY(shown().contains(u8("頭髮")));
        QCOMPARE(fileBytes(first), firstBytes);
        QCOMPARE(fileBytes(second), secondBytes);
        QVERIFY(messages_.texts.isEmpty());
    }
};

QTEST_MAIN(ConvertViewTest)
#include "convert_view_test.moc"
