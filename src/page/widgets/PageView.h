#pragma once

#include "page/PageController.h"
#include "page/PageDisplay.h"
#include "page/widgets/AutoScroller.h"
#include "page/widgets/QtClipboard.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QTimer>

class QMenu;
class QPainter;

namespace lumora {

class ReaderContext;

// The page view: shows the open page of its controller over its background
// through an off-screen surface, scrolls it, blinks the caret, shows the
// menu its owner fills and turns input events into controller calls.
class PageView : public QAbstractScrollArea, private PageDisplay {
    Q_OBJECT
public:
    explicit PageView(ReaderContext& context, QWidget* parent = nullptr);
    ~PageView() override;

    PageController& controller() { return controller_; }
    const PageController& controller() const { return controller_; }

    // The controller's first initial update, once the view has its first
    // size: the settings are read and the page width fits the client area.
    void initialUpdate();

    int scrollX() const;
    int scrollY() const;
    // Scrolls to a logical y, kept within the scroll extent.
    void scrollToY(int y) override;
    // Places the caret and scrolls it into sight.
    void showCaret() override;
    // The caret rectangle in window pixels; empty when no caret shows.
    QRect caretRect() const { return caretVisible_ ? caretRect_ : QRect(); }

    // The menu a right click shows, filled by the view's owner.
    QMenu* contextMenu() const { return menu_; }
    void setContextMenu(QMenu* menu) { menu_ = menu; }
    // Drawing time of the last paint, in microseconds (for measurements).
    qint64 lastPaintMicros() const { return lastPaintMicros_; }
    // The off-screen surface as the last paint left it: what the window shows.
    const QImage& surface() const { return surface_; }
    // "自动滚动": scrolls on by itself, into the next chapters, until a key,
    // a click or the wheel stops it (+ and - change the speed).
    AutoScroller& autoScroller() { return autoScroll_; }
    void toggleAutoScroll();

Q_SIGNALS:
    // A paint showed page colours other than the last ones (not sent while
    // the colours alternate).
    void pageColoursChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void scrollContentsBy(int dx, int dy) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // Tab types a tab character into an open page instead of moving the focus.
    bool focusNextPrevChild(bool next) override;

private:
    // PageDisplay
    PageGeometry geometry() const override;
    void redraw() override;
    void updateScrollRange() override;
    void placeCaret() override;
    void hideCaret() override;
    bool caretShown() const override { return caretVisible_; }
    bool caretInSight() const override;
    QPoint scrollPosition() const override { return {scrollX(), scrollY()}; }
    void setInputEnabled(bool enabled) override;

    void readingModeChanged(bool on);
    bool onlyCaretStrips(const QRegion& region) const;
    void drawTextMark(QPainter& painter) const;
    // Reading keys: scroll the view, never move a caret. False: not one.
    bool readingKey(const QKeyEvent& event);
    // Stops auto-scroll for a key, a click or the wheel; true when it ran.
    bool stopAutoScroll();
    void turnScreen(bool forward);
    int scrollBarWidth() const;

    PageController controller_;
    QtClipboard clipboard_;
    QImage surface_;
    // Scroll position the surface was painted at; -1 when it must be painted.
    int surfaceTop_ = -1;
    QMenu* menu_ = nullptr;
    bool painting_ = false;
    int wheelRemainder_ = 0;
    // Wheel notches pushed down while the chapter's end is in sight.
    int pushesPastEnd_ = 0;
    // The view had the keyboard focus when its input was held (a save or a
    // chapter switch): it takes it back afterwards.
    bool focusWhileHeld_ = false;
    AutoScroller autoScroll_;
    ReaderContext& context_;
    QRect caretRect_;
    bool caretVisible_ = false;
    bool caretBlinkOn_ = true;
    QTimer caretTimer_;
    qint64 lastPaintMicros_ = 0;
    // The page colours painted last (0x00BBGGRR; -1: none yet).
    int shownBg_ = -1;
    int shownText_ = -1;
};

} // namespace lumora
