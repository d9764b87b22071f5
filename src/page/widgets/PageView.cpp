#include "page/widgets/PageView.h"

#include "page/Layout.h"
#include "page/PagePainter.h"
#include "platform/Messages.h"
#include "settings/ReaderContext.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QElapsedTimer>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>
#include <utility>

namespace lumora {

namespace {

constexpr int LineStep = 10;                    // pixels per scroll-bar arrow click
constexpr int WheelNotch = 25;                  // pixels per wheel notch
constexpr int ReadingLineStep = 3 * WheelNotch; // an arrow key while reading
// Wheel notches past the chapter's end that go on to the next chapter.
constexpr int PushesToNextChapter = 3;
// The text mark (the sentence read aloud): a light wash over the text that
// leaves it readable on light and dark pages.
const QColor TextMarkColour(255, 186, 0, 90);

} // namespace

PageView::PageView(ReaderContext& context, QWidget* parent)
    : QAbstractScrollArea(parent), controller_(context), autoScroll_(*verticalScrollBar()),
      context_(context)
{
    controller_.setDisplay(this);
    controller_.setClipboard(clipboard_);
    connect(&controller_, &PageController::readingModeChanged, this, &PageView::readingModeChanged);
    connect(&controller_, &PageController::problem, this,
            [](const QString& why) { showMessage(why); });
    connect(&controller_, &PageController::internalFault, this, [] {
        showMessage(QStringLiteral("程序发生异常，查看错误日志并联系管理员"),
                    MessageButtons::OkCancel, MessageIcon::Critical);
    });
    connect(&controller_, &PageController::chineseScriptChanged, this,
            [this] { readingModeChanged(controller_.readingMode()); });
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Every paint covers the whole viewport from the off-screen surface, so
    // the background is never erased first.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAttribute(Qt::WA_NoSystemBackground);
    verticalScrollBar()->setSingleStep(LineStep);
    horizontalScrollBar()->setSingleStep(LineStep);
    const int flash = QApplication::cursorFlashTime();
    caretTimer_.setInterval(flash > 0 ? flash / 2 : 500);
    connect(&caretTimer_, &QTimer::timeout, this, [this] {
        caretBlinkOn_ = !caretBlinkOn_;
        if (caretVisible_)
            viewport()->update(caretRect_);
    });
    setAttribute(Qt::WA_InputMethodEnabled);
    setEnabled(false); // until a page is open

    connect(&autoScroll_, &AutoScroller::speedChanged, this,
            [this](int speed) { context_.settings.autoScrollSpeed = speed; });
    connect(&autoScroll_, &AutoScroller::pageEndReached, this, [this] {
        const QString before = controller_.openPagePath();
        controller_.readOn();
        if (controller_.openPagePath() == before)
            autoScroll_.stop(); // the last chapter: nothing more to read
        else
            autoScroll_.pageChanged();
    });
}

PageView::~PageView()
{
    controller_.setDisplay(nullptr);
}

void PageView::initialUpdate()
{
    controller_.initialUpdate();
    autoScroll_.setSpeed(context_.settings.autoScrollSpeed);
}

void PageView::setInputEnabled(bool enabled)
{
    // Disabling a focused widget drops the focus (into the next pane, or
    // nowhere); a view that had it gets it back, so keys go on reaching the
    // page after a save or a chapter switch.
    if (!enabled && isEnabled())
        focusWhileHeld_ = window()->focusWidget() == this;
    setEnabled(enabled);
    if (enabled && std::exchange(focusWhileHeld_, false))
        setFocus(Qt::OtherFocusReason);
}

void PageView::toggleAutoScroll()
{
    if (autoScroll_.running())
        autoScroll_.stop();
    else if (controller_.hasPage())
        autoScroll_.start();
}

bool PageView::stopAutoScroll()
{
    if (!autoScroll_.running())
        return false;
    autoScroll_.stop();
    return true;
}

int PageView::scrollBarWidth() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
}

PageGeometry PageView::geometry() const
{
    // Before the first resize event of a hidden window the viewport still
    // has its default size; the view's own rectangle is already right.
    const bool laidOut =
        testAttribute(Qt::WA_WState_Visible) || !testAttribute(Qt::WA_PendingResizeEvent);
    const QSize client = laidOut ? viewport()->size() : contentsRect().size();
    return {client.width(), client.height(), scrollBarWidth(), width()};
}

void PageView::redraw()
{
    viewport()->update();
}

void PageView::hideCaret()
{
    caretVisible_ = false;
    caretTimer_.stop();
}

bool PageView::caretInSight() const
{
    return caretVisible_ && viewport()->rect().intersects(caretRect_);
}

void PageView::readingModeChanged(bool)
{
    // Reading mode and a converted view both keep the input method away.
    setAttribute(Qt::WA_InputMethodEnabled, !controller_.editingLocked());
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImEnabled);
}

// ---- scrolling --------------------------------------------------------------

bool PageView::focusNextPrevChild(bool next)
{
    return controller_.hasPage() ? false : QAbstractScrollArea::focusNextPrevChild(next);
}

void PageView::updateScrollRange()
{
    const QSize scrollExtent = controller_.page().scrollExtent();
    const QSize extent = scrollExtent.isValid() ? scrollExtent : QSize(100, 100);
    const QSize client = viewport()->size();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    v->setRange(0, std::max(0, extent.height() - client.height()));
    v->setPageStep(std::max(LineStep, client.height() - 2 * WheelNotch));
    h->setRange(0, std::max(0, extent.width() - client.width()));
    h->setPageStep(std::max(LineStep, client.width()));
}

int PageView::scrollX() const
{
    return horizontalScrollBar()->value();
}

int PageView::scrollY() const
{
    return verticalScrollBar()->value();
}

void PageView::scrollToY(int y)
{
    verticalScrollBar()->setValue(y);
}

void PageView::scrollContentsBy(int, int)
{
    if (caretVisible_)
        placeCaret();
    viewport()->update();
}

void PageView::wheelEvent(QWheelEvent* event)
{
    if (stopAutoScroll()) {
        event->accept();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    const int notches = event->angleDelta().y();
    if (controller_.readingMode() && controller_.hasPage() && notches < 0 &&
        v->value() >= v->maximum()) {
        // Pushing on past the end reads on, but only on purpose: a few
        // notches with the last lines already in sight, never one stray one.
        pushesPastEnd_ -= notches;
        if (pushesPastEnd_ >= PushesToNextChapter * 120) {
            pushesPastEnd_ = 0;
            controller_.readOn();
        }
        event->accept();
        return;
    }
    pushesPastEnd_ = 0;
    if (v->maximum() <= 0) {
        event->ignore();
        return;
    }
    // 25 pixels a notch of 120; finer touchpad steps add up to the same.
    wheelRemainder_ += event->angleDelta().y() * WheelNotch;
    const int pixels = wheelRemainder_ / 120;
    wheelRemainder_ -= pixels * 120;
    if (pixels != 0)
        v->setValue(std::clamp(v->value() - pixels, 0, v->maximum()));
    event->accept();
}

// ---- caret --------------------------------------------------------------------

void PageView::placeCaret()
{
    caretVisible_ = false;
    const PageModel& page = controller_.page();
    const CharCell* cell = page.caret();
    if (!controller_.hasPage() || !page.current() || !page.current()->isText() || !cell)
        return;
    const int x = int(drawnLeft(cell)) - scrollX();
    const int y = int(cell->y) - scrollY();
    caretRect_ = QRect(x, y, 2, std::max(1, cell->size));
    caretVisible_ = true;
}

void PageView::showCaret()
{
    if (caretVisible_)
        viewport()->update(caretRect_);
    placeCaret();
    if (!caretVisible_) {
        caretTimer_.stop();
        return;
    }
    const int clientWidth = viewport()->width();
    const int clientHeight = viewport()->height();
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    const int y = caretRect_.y();
    if (y > clientHeight - 8)
        v->setValue(v->value() + (y - (clientHeight - 8)));
    else if (y < 5)
        v->setValue(v->value() - (5 - y));
    const int x = caretRect_.x();
    if (x > clientWidth - 33)
        h->setValue(h->value() + (x - (clientWidth - 33)));
    else if (x < 5)
        h->setValue(h->value() - (5 - x));
    placeCaret();
    caretBlinkOn_ = true;
    if (hasFocus())
        caretTimer_.start();
    viewport()->update(caretRect_);
}

void PageView::turnScreen(bool forward)
{
    const PageModel& page = controller_.page();
    QScrollBar* v = verticalScrollBar();
    // One screen less a line, so the last line read stays in sight.
    const int line = page.textSize() + (page.pageVersion() == 2 ? page.rowSpacing() : 0);
    const int step = std::max(LineStep, viewport()->height() - line);
    if (forward && v->value() >= v->maximum()) {
        // The chapter's end: on to the next one.
        controller_.readOn();
        return;
    }
    v->setValue(std::clamp(v->value() + (forward ? step : -step), 0, v->maximum()));
}

bool PageView::readingKey(const QKeyEvent& event)
{
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if (!controller_.readingMode() || !controller_.hasPage() ||
        (mods != Qt::NoModifier && mods != Qt::ShiftModifier))
        return false;
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event.key()) {
    case Qt::Key_Space:
        turnScreen(mods == Qt::NoModifier);
        return true;
    case Qt::Key_Down:
        v->setValue(v->value() + ReadingLineStep);
        return true;
    case Qt::Key_Up:
        v->setValue(v->value() - ReadingLineStep);
        return true;
    case Qt::Key_Right:
        h->setValue(h->value() + ReadingLineStep);
        return true;
    case Qt::Key_Left:
        h->setValue(h->value() - ReadingLineStep);
        return true;
    case Qt::Key_Home:
        v->setValue(0);
        return true;
    case Qt::Key_End:
        v->setValue(v->maximum());
        return true;
    default:
        return false;
    }
}

void PageView::keyPressEvent(QKeyEvent* event)
{
    if (autoScroll_.running()) {
        // + and - set the speed; any other key stops the scrolling and does
        // nothing else, so a Space meant to stop it does not turn the page.
        switch (event->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Equal:
            autoScroll_.faster();
            break;
        case Qt::Key_Minus:
        case Qt::Key_Underscore:
            autoScroll_.slower();
            break;
        default:
            autoScroll_.stop();
            break;
        }
        event->accept();
        return;
    }
    if (readingKey(*event)) {
        event->accept();
        return;
    }
    // Keys the page does not take belong to the main frame.
    event->setAccepted(controller_.keyPress(*event));
}

void PageView::inputMethodEvent(QInputMethodEvent* event)
{
    controller_.inputMethod(*event);
    event->accept();
}

QVariant PageView::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return QRectF(caretRect_.translated(viewport()->pos()));
    if (query == Qt::ImEnabled)
        return controller_.hasPage() && !controller_.editingLocked();
    return QAbstractScrollArea::inputMethodQuery(query);
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (stopAutoScroll()) {
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton || !controller_.hasPage()) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    controller_.mousePress(*event);
}

void PageView::mouseMoveEvent(QMouseEvent* event)
{
    controller_.mouseMove(*event);
}

void PageView::mouseReleaseEvent(QMouseEvent* event)
{
    controller_.mouseRelease(*event);
}

void PageView::mouseDoubleClickEvent(QMouseEvent* event)
{
    controller_.mouseDoubleClick(*event);
}

void PageView::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    if (caretVisible_)
        caretTimer_.start();
}

void PageView::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    caretTimer_.stop();
    caretBlinkOn_ = true;
    if (caretVisible_)
        viewport()->update(caretRect_);
}

// ---- context menu -------------------------------------------------------------

void PageView::contextMenuEvent(QContextMenuEvent* event)
{
    // The owner fills the menu; a view of its own (tests) has none.
    if (!menu_)
        return;
    menu_->exec(event->globalPos());
    // The right click also puts the caret on the clicked cell.
    if (event->reason() == QContextMenuEvent::Mouse)
        controller_.placeCaretAt(viewport()->mapFrom(this, event->pos()) +
                                 QPoint(scrollX(), scrollY()));
    event->accept();
}

// ---- size and painting --------------------------------------------------------

void PageView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    controller_.resized();
}

void PageView::paintEvent(QPaintEvent* event)
{
    if (painting_)
        return;
    painting_ = true;
    QElapsedTimer timer;
    timer.start();
    PageModel& page = controller_.page();
    const QSize client = viewport()->size();
    const QSize wanted(std::max(client.width(), page.scrollExtent().width()), client.height());
    // An import fills pages without laying them out: until it ends, show
    // what was painted last, never a page half made.
    if (page.inBatch()) {
        QPainter p(viewport());
        if (surface_.isNull())
            p.fillRect(event->rect(), palette().color(QPalette::Base));
        else
            p.drawImage(QPoint(-scrollX(), 0), surface_);
        painting_ = false;
        return;
    }
    if (surface_.size() != wanted) {
        surface_ = QImage(wanted, QImage::Format_RGB32);
        surfaceTop_ = -1;
    }
    // A blink or a caret move asks only for caret strips: the page under them
    // has not changed, so the surface painted last time serves again.
    if (surfaceTop_ != scrollY() || !onlyCaretStrips(event->region())) {
        QPainter sp(&surface_);
        PaintRequest request;
        request.top = scrollY();
        request.surface = surface_.size();
        request.backgroundPicture = controller_.backgroundPicture();
        controller_.painter().paintPage(sp, page, request);
        surfaceTop_ = scrollY();
        const ColourSchemes& colours = context_.colours;
        if (!colours.alternate && (colours.bg != shownBg_ || colours.text != shownText_)) {
            shownBg_ = colours.bg;
            shownText_ = colours.text;
            Q_EMIT pageColoursChanged();
        }
    }
    QPainter p(viewport());
    p.drawImage(QPoint(-scrollX(), 0), surface_);
    drawTextMark(p);
    controller_.editing().drawFeedback(p, QPoint(scrollX(), scrollY()));
    if (caretVisible_ && caretBlinkOn_ && hasFocus()) {
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(caretRect_, Qt::white);
    }
    lastPaintMicros_ = timer.nsecsElapsed() / 1000;
    painting_ = false;
}

void PageView::drawTextMark(QPainter& painter) const
{
    const TextRange mark = controller_.textMark();
    if (mark.isEmpty())
        return;
    painter.save();
    painter.translate(-scrollX(), -scrollY());
    for (const QRect& box : textRangeRects(controller_.page(), mark))
        painter.fillRect(box.adjusted(-1, -1, 1, 1), TextMarkColour);
    painter.restore();
}

bool PageView::onlyCaretStrips(const QRegion& region) const
{
    for (const QRect& r : region) {
        if (r.width() > caretRect_.width())
            return false;
    }
    return true;
}

} // namespace lumora
