#pragma once

#include "platform/Result.h"

#include "page/PageModel.h"

#include <QColor>
#include <QLineF>
#include <QPoint>
#include <QString>
#include <optional>
#include <vector>

namespace lumora {

class Clipboard;

// Texts of the selection and clipboard messages.
namespace clipmsg {
QString copyNotText();  // a copied selection holds something else than characters
QString cutNotText();   // the same for cut
QString pasteOutside(); // the caret is not in a character block
QString cannotOpen();   // the clipboard cannot be opened
QString cannotEmpty();  // the clipboard cannot be emptied
QString cannotSet();    // the text cannot be placed on the clipboard
QString noText();       // the clipboard holds no Unicode text
} // namespace clipmsg

// ---- hit testing (logical page coordinates) -------------------------------

// The character block whose vertical extent, moved 5 pixels down, holds y;
// searched through the groups whose extent (same rule) holds it.
Chunk* hitBlock(const PageModel& page, QPoint point);
// The cell at x in a block; left of the text gives the first cell, right of
// it the end-of-line mark.
CharCell* hitCell(const PageModel& page, const Chunk* block, int x);

// ---- keyboard selection -------------------------------------------------------

// Ctrl+A: adds the current paragraph to the selection. False without a page.
bool selectParagraph(PageModel& page);
// Moves the caret one character left or right, or to the line above or
// below, for an arrow key; false for any other key.
bool moveCaret(PageModel& page, int key);
// Shift+Up / Shift+Down: extend or shrink the selection by one character
// within the current line. False when nothing changed.
bool extendSelectionBackward(PageModel& page);
bool extendSelectionForward(PageModel& page);

// ---- mouse selection ------------------------------------------------------------

// What the view must do after a mouse step. The drag feedback is drawn over
// the page until the next repaint: a guide line from the pressed line's
// top-left corner to the pointer's height, or a line under every selected
// cell.
struct SelectionFeedback {
    bool repaint = false;
    bool showCaret = false;
    std::optional<QLineF> guide;
    std::vector<QLineF> underlines;
};
// The pen of the drag feedback: dashed, 6 pixels, this colour.
inline constexpr int FeedbackPenWidth = 6;
inline QColor feedbackColour()
{
    return QColor(200, 0, 0);
}

SelectionFeedback mousePress(PageModel& page, QPoint logical);
// A move with the left button alone held.
SelectionFeedback mouseDrag(PageModel& page, QPoint logical);
SelectionFeedback mouseRelease(PageModel& page, QPoint logical);
SelectionFeedback mouseDoubleClick(PageModel& page, QPoint logical);

// ---- clipboard ------------------------------------------------------------------

// The selected cells in document order, each once, however the selection
// was made.
std::vector<const CharCell*> selectionInOrder(const PageModel& page);
// Copy's text: the selected characters without the lines' end-of-line
// marks, "\r\n" where a paragraph boundary lies (a paragraph's leading line
// feed becomes that break).
QString copyText(const PageModel& page);
// Cut's text: the characters without end-of-line marks and without breaks.
QString cutText(const PageModel& page);

// The clipboard commands succeed when they did their work; a failure says
// why for the reader, or nothing when there was nothing to do (no
// selection). They say nothing themselves.
// Ctrl+C: the text reached the clipboard.
Status copySelection(PageModel& page, Clipboard& clipboard);
// Ctrl+X: the selection is deleted only once its text is on the clipboard;
// on any failure the page stays as it was.
Status cutSelection(PageModel& page, Clipboard& clipboard);
// Ctrl+V: inserts the clipboard's text at the caret (CR dropped, LF starts a
// paragraph); the page changed.
Status pasteClipboard(PageModel& page, Clipboard& clipboard);

} // namespace lumora
