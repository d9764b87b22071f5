/*
 * Maps a window command number to the page command it stands for, or to nothing when the page has
 * no such command.
 */
#include "frame/PageCommandFor.h"

#include "frame/Commands.h"

namespace lumora {

std::optional<PageCommand> pageCommandFor(int command)
{
    using namespace cmd;
    switch (command) {
    // The int is compared against cmd's enumerators through the using-directive; the editing
    // commands map one to one by name.
    case SelectAll:
        return PageCommand::SelectAll;
    case Copy:
        return PageCommand::Copy;
    case Cut:
        return PageCommand::Cut;
    case Paste:
        return PageCommand::Paste;
    case Undo:
        return PageCommand::Undo;
    case Redo:
        return PageCommand::Redo;
    case ExtendUp:
        return PageCommand::ExtendUp;
    case ExtendDown:
        return PageCommand::ExtendDown;
    case ExtendLeft:
        return PageCommand::ExtendLeft;
    case ExtendRight:
        return PageCommand::ExtendRight;
    case FontMenu:
        return PageCommand::FontMenu;
    case CtrlUp:
        return PageCommand::CtrlUp;
    case CtrlDown:
        return PageCommand::CtrlDown;
    case CtrlLeft:
        return PageCommand::CtrlLeft;
    case CtrlRight:
        return PageCommand::CtrlRight;
    case Bold:
        return PageCommand::Bold;
    case RandomBars:
        return PageCommand::RandomBars;
    case RandomLines:
        return PageCommand::RandomLines;
    case NextBackground:
        return PageCommand::NextBackground;
    case PrevBackground:
        return PageCommand::PrevBackground;
    case WiderPage:
        return PageCommand::WiderPage;
    case NarrowerPage:
        return PageCommand::NarrowerPage;
    case ReadingMode:
        return PageCommand::ReadingMode;
    // FullScreen goes to the page, while LeaveFullScreen has no case here.
    case FullScreen:
        return PageCommand::FullScreen;
    // The view commands lose their View prefix on the page side: ViewNextPage becomes NextPage,
    // ViewPrevPage becomes PrevPage.
    case ViewNextPage:
        return PageCommand::NextPage;
    case ViewPrevPage:
        return PageCommand::PrevPage;
    // Commands without a page counterpart, such as Save, Find, NewFolder, LeaveFullScreen and
    // Exit, and any number outside the enum, end here.
    default:
        return std::nullopt;
    }
}

} // namespace lumora
