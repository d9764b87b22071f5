#pragma once

namespace lumora::cmd {

// Command identifiers of the toolbar, the accelerator keys and the context
// menus. The numbers are the ones stored nowhere but kept stable so that
// routing tables and tests can name them.
enum Command : int {
    NewArticle = 2,
    NewFolder = 3,
    FullScreen = 32771,
    CtrlDown = 32911,
    CtrlUp = 32912,
    CtrlLeft = 32913,
    CtrlRight = 32914,
    Save = 32943,
    NextChapter = 32947,
    PrevChapter = 32948,
    SelectAll = 32970,
    Colours = 32973,
    Bold = 32974,
    FontDialog = 32975,
    FontMenu = 32977,
    NextBackground = 32982,
    PrevBackground = 32983,
    ExtendUp = 33034,
    ExtendDown = 33035,
    ExtendLeft = 33036,
    ExtendRight = 33037,
    LeaveFullScreen = 33084,
    Copy = 33379,
    Paste = 33380,
    Cut = 33381,
    WiderPage = 33397,
    NarrowerPage = 33399,
    ViewNextPage = 33404,
    ViewPrevPage = 33405,
    Preset = 33408,
    BookPacks = 33410,
    RandomBars = 33413,
    RandomLines = 33415,
    ReadingMode = 33420,
    Find = 33430,
    FindNext = 33431,
    FindPrevious = 33432,
    Undo = 57643,
    Redo = 57644,
    Exit = 57665,
};

} // namespace lumora::cmd
