#pragma once

namespace lumora {

// Everything the reader can ask for through the toolbar, a key or a
// context menu. The pane that carries a command out takes it by this id
// (the page controller, the library commands, the window); the window's
// command table gives each its words, keys and place.
enum class Command {
    // The window's own.
    Save,
    NextChapter,
    PrevChapter,
    LeaveFullScreen,
    Find,
    FindNext,
    FindPrevious,
    BookPacks,
    AddBookmark,
    ShowBookmarks,
    Sync,
    SyncSettings,
    Exit,
    // The library tree's.
    NewArticle,
    NewFolder,
    Rename,
    Delete,
    ImportNovel,
    CheckChapters,
    CleanBook,
    UndoClean,
    // The page's.
    FullScreen,
    ReadingMode,
    AutoScroll,
    ReadAloud,
    PauseReadAloud,
    ReadAloudFaster,
    ReadAloudSlower,
    ReadAloudVoice,
    ViewPrevPage,
    ViewNextPage,
    Colours,
    DayLook,
    EyeCareLook,
    NightLook,
    OriginalScript,
    SimplifiedScript,
    TraditionalScript,
    NextBackground,
    PrevBackground,
    RandomBars,
    RandomLines,
    FontDialog,
    Bold,
    FontMenu,
    Preset,
    WiderPage,
    NarrowerPage,
    SelectAll,
    Copy,
    Cut,
    Paste,
    Undo,
    Redo,
    ExtendUp,
    ExtendDown,
    ExtendLeft,
    ExtendRight,
    CtrlUp,
    CtrlDown,
    CtrlLeft,
    CtrlRight,
};

} // namespace lumora
