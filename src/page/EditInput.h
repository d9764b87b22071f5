#pragma once

#include "page/PageModel.h"

#include <QStringView>
#include <Qt>

namespace lumora {

// What the view does after an input step: nothing when not handled (the key
// goes on to the standard handling), else show the caret and repaint unless
// an import is running.
struct EditOutcome {
    bool handled = false;
    bool showCaret = false;
    bool repaint = false;
    // Why a command did not do its work, for the reader; empty otherwise.
    QString failure = {};
};

// Editing keys of the page view: Backspace and Delete (the selection, or one
// character), Enter, Tab and printable text typed on the keyboard. Keys with
// Ctrl, Alt or Meta are left to the accelerators.
EditOutcome handleEditKey(PageModel& page, int key, Qt::KeyboardModifiers modifiers,
                          QStringView text);

// Text committed by an input method. A high surrogate at the end of one
// commit waits for the low one of the next, so a pair is inserted as one
// character. "%", "@", "％" and "＠" are not inserted by this path.
class InputMethodText {
public:
    EditOutcome commit(PageModel& page, QStringView text);
    bool pending() const { return high_ != 0; }
    void reset() { high_ = 0; }

    static bool isExcluded(char16_t unit)
    {
        return unit == 0x25 || unit == 0x40 || unit == 0xFF05 || unit == 0xFF20;
    }

private:
    char16_t high_ = 0;
};

} // namespace lumora
