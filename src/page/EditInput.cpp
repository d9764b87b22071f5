/*
 * Turns key presses and input-method commits into page edits. Each change runs inside an EditScope
 * given its kind and the paragraphs it may touch. A run of typed characters shares one scope,
 * while Enter and each deletion open their own. Surrogate pairs reach typeCharacter as one call
 * with the low unit alongside. Lone surrogates and control characters are dropped. The returned
 * outcome asks for caret and repaint only outside a batch.
 */
#include "page/EditInput.h"

#include "page/PageHistory.h"

#include <optional>

namespace lumora {

namespace {

bool canEdit(const PageModel& page)
{
    // Without a body, a current character block and a caret, every input is left unhandled.
    return page.body() && page.current() && page.current()->isText() && page.caret();
}

bool isHigh(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool isLow(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

EditOutcome edited(const PageModel& page)
{
    // During a batch the edit still counts as handled, but neither showing the caret nor a repaint
    // is asked for.
    const bool show = !page.inBatch();
    return {true, show, show};
}

// Typing over a selection does not replace it: the selection just ends.
void endSelection(PageModel& page)
{
    if (!page.selection().empty())
        page.clearSelection();
}

} // namespace

EditOutcome handleEditKey(PageModel& page, int key, Qt::KeyboardModifiers modifiers,
                          QStringView text)
{
    if (!canEdit(page))
        return {};
    const Qt::KeyboardModifiers command =
        modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    switch (key) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        if (command)
            return {};
        // A non-empty selection is deleted whichever of the two keys was pressed.
        if (!page.selection().empty()) {
            EditScope edit(page, EditKind::deleteSelection, selectionParagraphs(page));
            page.deleteSelection();
        } else if (key == Qt::Key_Backspace) {
            // At a line start the caret may go back into the paragraph before.
            const bool lineStart = !page.caret()->prev;
            EditScope edit(page, EditKind::Backspace,
                           lineStart ? caretParagraphAndPrevious(page) : caretParagraph(page));
            page.deleteBeforeCaret();
        } else {
            EditScope edit(page, EditKind::Delete, caretParagraph(page));
            page.deleteAtCaret();
        }
        return edited(page);
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        if (command)
            return {};
        endSelection(page);
        EditScope edit(page, EditKind::Enter, caretParagraph(page));
        // Enter goes in as unit 13 and Tab as unit 9. Both end the selection first and leave its
        // text in place.
        page.typeCharacter(13);
        return edited(page);
    }
    case Qt::Key_Tab: {
        if (command)
            return {};
        endSelection(page);
        EditScope edit(page, EditKind::Typing, caretParagraph(page));
        page.typeCharacter(9);
        return edited(page);
    }
    default:
        break;
    }
    // Keys with Ctrl, Alt or Meta, and keys that carry no text, fall through to the standard
    // handling.
    if (command || text.isEmpty())
        return {};
    bool typed = false;
    std::optional<EditScope> edit;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x20 || u == 0x7F)
            continue; // control characters of other keys are no text
        char16_t low = 0;
        // A high surrogate is typed only together with the low one right after it, which the loop
        // consumes too. For example, D83D DE00 becomes a single typeCharacter(0xD83D, 0xDE00)
        // call.
        if (isHigh(u)) {
            if (i + 1 >= text.size() || !isLow(text[i + 1].unicode()))
                continue;
            low = text[++i].unicode();
        } else if (isLow(u)) {
            continue;
        }
        // The selection ends and the scope opens only at the first real character, so text made
        // only of control characters changes nothing.
        if (!typed) {
            endSelection(page);
            edit.emplace(page, EditKind::Typing, caretParagraph(page));
        }
        page.typeCharacter(u, low);
        typed = true;
    }
    return typed ? edited(page) : EditOutcome{};
}

EditOutcome InputMethodText::commit(PageModel& page, QStringView text)
{
    if (!canEdit(page)) {
        // Clearing high_ here keeps a pending half pair from joining text from a later commit.
        high_ = 0;
        return {};
    }
    bool typed = false;
    std::optional<EditScope> edit;
    auto type = [&](char16_t unit, char16_t low) {
        if (!typed)
            endSelection(page);
        typed = true;
        if (unit == 13) {
            // A line break is a step of its own, as Enter is.
            edit.reset();
            EditScope enter(page, EditKind::Enter, caretParagraph(page));
            page.typeCharacter(13);
            return;
        }
        if (!edit)
            edit.emplace(page, EditKind::Typing, caretParagraph(page));
        page.typeCharacter(unit, low);
    };
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        // high_ may come from the end of the previous commit; it pairs only with the very next
        // unit.
        if (high_) {
            const char16_t high = high_;
            high_ = 0;
            if (isLow(u)) {
                type(high, u);
                continue;
            }
            // A lone high surrogate is no character; it is dropped.
        }
        if (isHigh(u)) {
            high_ = u;
            continue;
        }
        // CR is the only control character this path inserts.
        if (isLow(u) || isExcluded(u))
            continue;
        if (u == 0x0D) {
            type(13, 0);
            continue;
        }
        if (u < 0x20 || u == 0x7F)
            continue;
        type(u, 0);
    }
    return typed ? edited(page) : EditOutcome{};
}

} // namespace lumora
