// Line breaking through the real page view: the window and
// `lumora-page lines` lay a page out alike, and a comma hanging in the margin
// is drawn there and can be clicked.

#include "page/Layout.h"
#include "page/LineBreaking.h"
#include "page/TextPosition.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "support/ToolRun.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;

namespace {

QString chapterText()
{
    QFile f(QStringLiteral(LUMORA_TEST_DATA_DIR "/hongloumeng-ch3.utf8.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).left(6000);
}

// The window's lines as lumora-page prints them: the characters only.
QStringList windowLines(const PageModel& page)
{
    QStringList out;
    for (Chunk* p = page.body()->firstChild; p; p = p->following()) {
        forEachBlock(p, [&out](Chunk* line) {
            QString text;
            for (const CharCell* c = line->firstCell; c; c = c->next) {
                if (isLineEnd(c) || c->unit == u'\n')
                    continue;
                text += QChar(c->unit);
                if (c->low)
                    text += QChar(c->low);
            }
            out << text;
            return true;
        });
    }
    return out;
}

// Types `text` into the widget with the focus, a key press for each
// character, as an input method without preedit delivers it.
void typeText(const QString& text)
{
    for (const QChar ch : text) {
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus);
        QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Characters on a line of `size` at `pageWidth`, before any rule moves one.
int fullLine(int pageWidth, int size)
{
    return (pageWidth - size / 2) / size + 1;
}

} // namespace

class LineBreakingWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<ReaderContext> context_;
    std::unique_ptr<PageView> view_;
    QString folder_;
    QString page_;

    // A view over an application folder with the given stored width and
    // size, showing a new page of its library.
    void makeView(int pageWidth, int textSize)
    {
        dir_ = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dir_->filePath(QStringLiteral("control")));
        QFile ini(dir_->filePath(QStringLiteral("control/preSet.ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Page]\r\nnPageWidth=%1\r\n[Size]\r\nTextSize=%2\r\n")
                      .arg(pageWidth)
                      .arg(textSize)
                      .toUtf8());
        ini.close();
        folder_ = dir_->filePath(QStringLiteral("书籍库/红楼梦"));
        QVERIFY(QDir().mkpath(folder_));
        page_ = folder_ + QStringLiteral("/0003_第三回.xml");
        context_ = std::make_unique<ReaderContext>(dir_->path());
        view_ = std::make_unique<PageView>(*context_);
        view_->resize(pageWidth + 400, 700);
        view_->show();
        view_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view_.get()));
        view_->initialUpdate();
        view_->controller().setReadingMode(false);
        view_->controller().openPage(folder_, page_);
        view_->setFocus();
    }

    PageModel& page() { return view_->controller().page(); }

private Q_SLOTS:
    void cleanup()
    {
        view_.reset();
        context_.reset();
        dir_.reset();
    }

    void windowAndToolLayAlike_data()
    {
        QTest::addColumn<int>("pageWidth");
        QTest::addColumn<int>("textSize");
        QTest::addColumn<bool>("given");
        QTest::newRow("stored 1000/22") << 1000 << 22 << false;
        QTest::newRow("stored 1600/30") << 1600 << 30 << false;
        QTest::newRow("given 1400/30") << 1400 << 30 << true;
    }
    void windowAndToolLayAlike()
    {
        QFETCH(int, pageWidth);
        QFETCH(int, textSize);
        QFETCH(bool, given);
        makeView(pageWidth, textSize);
        QCOMPARE(page().pageWidth(), pageWidth);
        QCOMPARE(page().textSize(), textSize);
        view_->controller().insertText(chapterText() + QStringLiteral("\nLumora reads well. "));
        // Typed at the end, a few of them closing marks.
        typeText(QStringLiteral("他笑道：“好，好！”Lumora"));
        QVERIFY(view_->controller().savePage(folder_, page_));
        const QStringList window = windowLines(page());
        QVERIFY(window.size() > 20);
        QVERIFY(window.last().endsWith(QStringLiteral("好！”Lumora")));

        // Outside any library there is nothing stored to go by but what is
        // given.
        QTemporaryDir other;
        QString target = page_;
        QStringList args{QStringLiteral("lines")};
        if (given) {
            target = other.filePath(QStringLiteral("page.xml"));
            QVERIFY(QFile::copy(page_, target));
            args << QStringLiteral("--width") << QString::number(pageWidth)
                 << QStringLiteral("--size") << QString::number(textSize);
        }
        args << target;
        const test::ToolRun run = test::runTool(QStringLiteral("lumora-page"), args);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out.count(u'\n'), window.size());
        QCOMPARE(run.out.split(u'\n').mid(0, window.size()), window);
    }

    void hangingCommaIsDrawnAndClicked()
    {
        makeView(1000, 22);
        const int n = fullLine(1000, 22);
        view_->controller().insertText(QString(n, QChar(u'国')) + QStringLiteral("，") +
                                       QString(30, QChar(u'国')));
        view_->controller().refresh();
        Chunk* first = page().body()->firstChild->firstChild;
        CharCell* comma = first->lastCell->prev;
        QCOMPARE(QChar(comma->unit), QChar(u'，'));
        // It stands past the page width, in the margin.
        QVERIFY(comma->right > page().marginLeft() + page().pageWidth());
        QVERIFY(comma->x >= page().marginLeft() + page().pageWidth() - 22);

        const QPoint scroll(view_->horizontalScrollBar()->value(),
                            view_->verticalScrollBar()->value());
        const QImage shot = view_->viewport()->grab().toImage();
        const QRect cell(int(comma->x) - scroll.x(), int(comma->y) - scroll.y(), 22, 22);
        const QRgb paper = shot.pixel(cell.right() + 30, cell.center().y());
        int ink = 0;
        for (int y = cell.top(); y <= cell.bottom(); ++y)
            for (int x = cell.left(); x <= cell.right(); ++x)
                ink += qGray(shot.pixel(x, y)) + 60 < qGray(paper) ? 1 : 0;
        QVERIFY2(ink > 3, "the hanging comma is not drawn");

        // A click on it puts the caret before it; one past it, after it.
        const QPoint on(cell.left() + 4, cell.center().y());
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, on);
        QCOMPARE(page().caret(), comma);
        QTest::mouseClick(view_->viewport(), Qt::LeftButton, {}, on + QPoint(30, 0));
        QCOMPARE(page().caret(), first->lastCell);
        // Typing there goes on in the next line, after the comma.
        typeText(QStringLiteral("字"));
        QCOMPARE(PageModel::paragraphText(page().body()->firstChild).mid(n, 2),
                 QStringLiteral("，字"));
        const TextPos at = positionOf(page(), page().caret());
        QCOMPARE(at.offset, n + 2);
    }
};

QTEST_MAIN(LineBreakingWindowTest)
#include "line_breaking_window_test.moc"
