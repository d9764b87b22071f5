/*
 * Turns the view's key, input-method, mouse and command events into page edits, and returns an
 * EditOutcome that tells the view whether to show the caret, repaint, or report a failure. Reading
 * mode blocks every path that would change the text, while selecting and copying still pass
 * through. Mouse positions get the scroll position added before they reach the selection
 * functions. A press arms dragging, a move records the drag feedback that drawFeedback paints, and
 * a release, press or double click clears it. While the page is in a batch, no caret or repaint is
 * asked for.
 */
#include "page/PageEditing.h"

#include "page/PageHistory.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace lumora {

namespace {

// The event counts as taken either way. The caret and repaint are asked for only when something
// happened outside a batch; for example, an undo with nothing to undo yields {true, false, false}.
EditOutcome changed(const PageModel& page, bool happened)
{
    const bool show = happened && !page.inBatch();
    return {true, show, show};
}

} // namespace

EditOutcome PageEditing::keyPress(const QKeyEvent& event)
{
    // Keys are swallowed with an empty outcome, so nothing typed reaches the page.
    if (readingMode_)
        return {};
    return handleEditKey(page_, event.key(), event.modifiers(), event.text());
}

EditOutcome PageEditing::inputMethod(const QInputMethodEvent& event)
{
    // An event with no committed text, or any event in reading mode, resets the pending
    // input-method state and changes nothing.
    if (readingMode_ || event.commitString().isEmpty()) {
        ime_.reset();
        return {};
    }
    return ime_.commit(page_, event.commitString());
}

EditOutcome PageEditing::command(Command command)
{
    using enum Command;
    switch (command) {
    case SelectAll:
        // Selecting asks only for a repaint, and only outside a batch; the caret is not scrolled
        // into sight.
        return {true, false, selectParagraph(page_) && !page_.inBatch()};
    case ExtendUp:
        extendSelectionBackward(page_);
        return changed(page_, true);
    case ExtendDown:
        extendSelectionForward(page_);
        return changed(page_, true);
    case Copy:
        // Copying never changes the page, so only its failure reason is passed on. It works in
        // reading mode too.
        return {true, false, false, copySelection(page_, *clipboard_).why()};
    case Cut:
        // In reading mode the command is taken with no caret or repaint, so it has no effect.
        return readingMode_ ? changed(page_, false)
                            : clipboardEdit(cutSelection(page_, *clipboard_));
    case Paste:
        return readingMode_ ? changed(page_, false)
                            : clipboardEdit(pasteClipboard(page_, *clipboard_));
    case Undo:
        // The && short-circuits, so in reading mode the history is never touched.
        return changed(page_, !readingMode_ && page_.history().undo());
    case Redo:
        return changed(page_, !readingMode_ && page_.history().redo());
    default:
        return {};
    }
}

EditOutcome PageEditing::clipboardEdit(const Status& done)
{
    // The clipboard's status decides whether the page changed, and carries its reason up when it
    // failed.
    EditOutcome outcome = changed(page_, bool(done));
    outcome.failure = done.why();
    return outcome;
}

EditOutcome PageEditing::fromFeedback(const SelectionFeedback& fb)
{
    return {true, fb.showCaret && !page_.inBatch(), fb.repaint && !page_.inBatch()};
}

EditOutcome PageEditing::mousePress(const QMouseEvent& event, QPoint scroll)
{
    if (event.button() != Qt::LeftButton)
        return {};
    // A press arms dragging: mouseMove and mouseRelease ignore the mouse until a left press has
    // been seen here.
    pressed_ = true;
    feedback_ = {};
    // Event positions are in window pixels; adding the scroll turns them into page pixels.
    return fromFeedback(lumora::mousePress(page_, event.position().toPoint() + scroll));
}

EditOutcome PageEditing::mouseMove(const QMouseEvent& event, QPoint scroll)
{
    // Only a drag with the left button alone, no other button or modifier.
    if (!pressed_ || event.buttons() != Qt::LeftButton || event.modifiers() != Qt::NoModifier)
        return {};
    feedback_ = mouseDrag(page_, event.position().toPoint() + scroll);
    EditOutcome out = fromFeedback(feedback_);
    // The feedback is drawn over the page, so the window is painted anyway.
    out.repaint = true;
    return out;
}

EditOutcome PageEditing::mouseRelease(const QMouseEvent& event, QPoint scroll)
{
    // A release without a press seen here, such as one from a press outside the widget, is
    // ignored.
    if (event.button() != Qt::LeftButton || !pressed_)
        return {};
    pressed_ = false;
    feedback_ = {};
    return fromFeedback(lumora::mouseRelease(page_, event.position().toPoint() + scroll));
}

EditOutcome PageEditing::mouseDoubleClick(const QMouseEvent& event, QPoint scroll)
{
    if (event.button() != Qt::LeftButton)
        return {};
    feedback_ = {};
    return fromFeedback(lumora::mouseDoubleClick(page_, event.position().toPoint() + scroll));
}

void PageEditing::drawFeedback(QPainter& painter, QPoint scroll) const
{
    // When there is neither a guide line nor underlines, as after any step but a drag, nothing is
    // drawn.
    if (!feedback_.guide && feedback_.underlines.empty())
        return;
    painter.save();
    painter.setPen(QPen(feedbackColour(), FeedbackPenWidth, Qt::DashLine));
    // The feedback comes from page-pixel positions, so shifting by minus the scroll draws it in
    // window pixels.
    painter.translate(-scroll);
    if (feedback_.guide)
        painter.drawLine(*feedback_.guide);
    for (const QLineF& line : feedback_.underlines)
        painter.drawLine(line);
    painter.restore();
}

} // namespace lumora
