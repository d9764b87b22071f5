// Typing, the input method, mouse selection and the clipboard through the
// real page view and the system clipboard.

#include "page/Command.h"
#include "page/Layout.h"
#include "page/PageEditing.h"
#include "page/Selection.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"
#include "support/RecordingMessages.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace lumora;
using lumora::test::RecordingMessages;

namespace {

// Short names for the page commands that the tests hand to the controller's run().
constexpr Command Copy = Command::Copy;
constexpr Command Cut = Command::Cut;
constexpr Command Paste = Command::Paste;
constexpr Command SelectAll = Command::SelectAll;

// Joins the text of each top-level paragraph of the body and puts a '|' after each one, so a page
// holding one empty paragraph gives "|". A page without a body gives an empty string.
QString pageText(const PageModel& page)
{
    QString all;
    for (Chunk* p = page.body() ? page.body()->firstChild : nullptr; p; p = p->following())
        all += PageModel::paragraphText(p) + u'|';
    return all;
}

// Midpoint of the cell's box, moved 5 pixels right and down. The x sum is truncated after halving
// and the y sum before it. For example, x 10, right 31, y 0 and bottom 21 give (20+5, 10+5) = (25,
// 15).
QPoint centreOf(const CharCell* c)
{
    return QPoint(int((c->x + c->right) / 2) + 5, int(c->y + c->bottom) / 2 + 5);
}

// Delivers the event at once through sendEvent, with no modifiers. The global position comes from
// mapToGlobal. `button` is the button that changed and `buttons` are those held after the event.
void sendMouse(QWidget* w, QEvent::Type type, QPoint pos, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapToGlobal(pos)), button, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Members are built in declaration order: the folder first, then the context on its path, then the
// view on the context. The constructor body therefore opens a page in a folder that already
// exists, and the view is destroyed before the context it was given.
struct View {
    View()
    {
        view.resize(1100, 700);
        view.show();
        // Opens p.xml under the temporary folder. Input is enabled so that key and input-method
        // events edit the page, and the focus makes key clicks reach the view.
        view.controller().openPage(dir.path(), dir.path() + QStringLiteral("/p.xml"));
        view.controller().setInputEnabled(true);
        view.setFocus();
    }
    PageModel& page() { return view.controller().page(); }
    QTemporaryDir dir;
    ReaderContext context{dir.path()};
    PageView view{context};
};

} // namespace

class PageEditingTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysAndInputMethodType();
    void tabTypesATabBesideOtherFocusWidgets();
    void copyCutAndPasteThroughTheSystemClipboard();
    void pasteOfAnEmptyClipboardSaysSo();
    void mouseDragSelectsAndDrawsFeedback();
};

void PageEditingTest::keysAndInputMethodType()
{
    View v;
    QVERIFY(v.view.controller().hasPage());
    QTest::keyClicks(&v.view, QStringLiteral("ab"));
    // A committed string "中文%＠" shows up as "中文" only, so the '%' and the full-width '＠' of
    // committed input are not typed onto the page.
    QInputMethodEvent ime;
    ime.setCommitString(QStringLiteral("中文%＠"));
    QApplication::sendEvent(&v.view, &ime);
    QCOMPARE(pageText(v.page()), QStringLiteral("ab中文|"));
    QTest::keyClick(&v.view, Qt::Key_Backspace);
    QCOMPARE(pageText(v.page()), QStringLiteral("ab中|"));
    // Return starts a new paragraph, which pageText shows as four spaces followed by its own '|'.
    QTest::keyClick(&v.view, Qt::Key_Return);
    QCOMPARE(pageText(v.page()), QStringLiteral("ab中|    |"));
}

void PageEditingTest::tabTypesATabBesideOtherFocusWidgets()
{
    // In the main window the tree could take the focus: Tab must stay a
    // character of the page.
    QTemporaryDir dir;
    // The line edit gives the host a second focus widget, so a Tab the view did not keep would
    // move the focus away and type nothing.
    QWidget host;
    auto* other = new QLineEdit(&host);
    ReaderContext context(dir.path());
    auto* view = new PageView(context, &host);
    other->setGeometry(0, 0, 100, 30);
    view->setGeometry(0, 40, 1100, 700);
    host.resize(1100, 760);
    host.show();
    view->controller().openPage(dir.path(), dir.path() + QStringLiteral("/p.xml"));
    view->controller().setInputEnabled(true);
    view->setFocus();
    QTest::keyClicks(view, QStringLiteral("a"));
    QTest::keyClick(view, Qt::Key_Tab);
    QCOMPARE(pageText(view->controller().page()), QStringLiteral("a\t|"));
}

void PageEditingTest::copyCutAndPasteThroughTheSystemClipboard()
{
    View v;
    RecordingMessages messages;
    v.view.controller().insertText(u"甲乙丙");
    QVERIFY(v.view.controller().run(SelectAll));
    v.view.controller().run(Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("甲乙丙"));
    // Cut puts the same text on the clipboard as Copy and leaves one empty paragraph behind.
    v.view.controller().run(Cut);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("甲乙丙"));
    QCOMPARE(pageText(v.page()), QStringLiteral("|"));
    // The CR LF in the pasted text becomes a paragraph break, so the page holds two entries in
    // pageText.
    QGuiApplication::clipboard()->setText(QStringLiteral("子\r\n丑"));
    v.view.controller().run(Paste);
    QCOMPARE(pageText(v.page()), QStringLiteral("子|\n丑|"));
    QVERIFY(messages.texts.isEmpty());
}

void PageEditingTest::pasteOfAnEmptyClipboardSaysSo()
{
    View v;
    RecordingMessages messages;
    v.view.controller().insertText(u"甲");
    // Both an empty clipboard and one holding only an image leave the page as it is, and each
    // shows the same message once.
    QGuiApplication::clipboard()->clear();
    v.view.controller().run(Command::Paste);
    // QClipboard takes ownership of the mime data, so the data is not deleted here.
    auto* image = new QMimeData;
    image->setImageData(QImage(2, 2, QImage::Format_RGB32));
    QGuiApplication::clipboard()->setMimeData(image);
    v.view.controller().run(Command::Paste);
    QCOMPARE(messages.texts, QStringList(2, QStringLiteral("不能获取剪贴板数据！")));
    QCOMPARE(pageText(v.page()), QStringLiteral("甲|"));
}

void PageEditingTest::mouseDragSelectsAndDrawsFeedback()
{
    View v;
    v.view.controller().insertText(u"甲乙丙丁戊己");
    // Laying the page out gives each cell its coordinates before the mouse points are worked out
    // from them.
    layoutPage(v.page());
    Chunk* line = v.page().body()->firstChild->firstChild;
    // c1 is the second cell of the first line (乙).
    CharCell* c1 = line->firstCell->next;
    QWidget* port = v.view.viewport();
    // Cell coordinates are page coordinates; subtracting the scroll offset turns them into
    // viewport points.
    const QPoint scroll(v.view.scrollX(), v.view.scrollY());
    sendMouse(port, QEvent::MouseButtonPress, centreOf(c1) - scroll, Qt::LeftButton,
              Qt::LeftButton);
    QCOMPARE(v.page().caret(), c1);
    // Moves with the left button held extend the selection. After two moves it covers 乙丙, and
    // during the drag each selected cell has one feedback underline.
    sendMouse(port, QEvent::MouseMove, centreOf(c1->next) - scroll, Qt::NoButton, Qt::LeftButton);
    sendMouse(port, QEvent::MouseMove, centreOf(c1->next->next) - scroll, Qt::NoButton,
              Qt::LeftButton);
    QCOMPARE(int(v.page().selection().size()), 2);
    QCOMPARE(v.view.controller().editing().feedback().underlines.size(), size_t(2));

    // The feedback is drawn into an off-screen white image. The pixel on c1's bottom edge, 3
    // pixels right of where c1 is drawn, must carry the feedback colour.
    QImage image(1100, 700, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        v.view.controller().editing().drawFeedback(p, scroll);
    }
    const QPoint under(int(drawnLeft(c1) + 3) - scroll.x(), int(c1->bottom) - scroll.y());
    QCOMPARE(QColor(image.pixel(under)), feedbackColour());

    // Releasing the button keeps the two-cell selection but clears the drag underlines, and Copy
    // then yields the selected text.
    sendMouse(port, QEvent::MouseButtonRelease, centreOf(c1->next->next) - scroll, Qt::LeftButton,
              Qt::NoButton);
    QCOMPARE(int(v.page().selection().size()), 2);
    QVERIFY(v.view.controller().editing().feedback().underlines.empty());
    v.view.controller().run(Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("乙丙"));
}

QTEST_MAIN(PageEditingTest)
#include "page_editing_test.moc"
