#pragma once

#include "page/Command.h"
#include "page/EditInput.h"
#include "page/Selection.h"
#include "platform/Result.h"

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace lumora {

class Clipboard;

// The page view's editing input in one place: keys, input-method text, the
// mouse selection and the selection and clipboard commands. The view hands
// its events over with its scroll position and acts on the outcome: show the
// caret, repaint, and draw the drag feedback over the page.
class PageEditing {
public:
    PageEditing(PageModel& page, Clipboard& clipboard) : page_(page), clipboard_(&clipboard) {}
    void setClipboard(Clipboard& clipboard) { clipboard_ = &clipboard; }

    // In reading mode nothing typed, pasted, cut, undone or redone changes
    // the page; selecting and copying still work.
    void setReadingMode(bool on) { readingMode_ = on; }
    bool readingMode() const { return readingMode_; }

    EditOutcome keyPress(const QKeyEvent& event);
    EditOutcome inputMethod(const QInputMethodEvent& event);
    EditOutcome command(Command command);

    // Mouse events in window pixels; `scroll` is the view's scroll position.
    EditOutcome mousePress(const QMouseEvent& event, QPoint scroll);
    EditOutcome mouseMove(const QMouseEvent& event, QPoint scroll);
    EditOutcome mouseRelease(const QMouseEvent& event, QPoint scroll);
    EditOutcome mouseDoubleClick(const QMouseEvent& event, QPoint scroll);

    // The drag feedback of the last mouse move; cleared by the other steps.
    const SelectionFeedback& feedback() const { return feedback_; }
    // Draws the feedback on the window (painter in window pixels).
    void drawFeedback(QPainter& painter, QPoint scroll) const;

private:
    EditOutcome clipboardEdit(const Status& done);
    EditOutcome fromFeedback(const SelectionFeedback& fb);

    PageModel& page_;
    Clipboard* clipboard_;
    InputMethodText ime_;
    SelectionFeedback feedback_;
    bool pressed_ = false;
    bool readingMode_ = false;
};

} // namespace lumora
