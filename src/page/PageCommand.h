#pragma once

namespace lumora {

// The commands the open page answers to, whichever toolbar button, key or
// menu item asks for them. The window maps its own command ids onto these.
enum class PageCommand {
    // Selection, clipboard and undo.
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    ExtendUp,
    ExtendDown,
    // Taken by the page without doing anything, so that no other pane acts
    // on them either.
    ExtendLeft,
    ExtendRight,
    FontMenu,
    // Not page commands at all: the page leaves them to the window.
    CtrlUp,
    CtrlDown,
    CtrlLeft,
    CtrlRight,
    // Look of the page.
    Bold,
    RandomBars,
    RandomLines,
    NextBackground,
    PrevBackground,
    WiderPage,
    NarrowerPage,
    ReadingMode,
    FullScreen,
    // "下一页" and "上一页" of the page's menu: on through the library tree.
    NextPage,
    PrevPage,
};

} // namespace lumora
