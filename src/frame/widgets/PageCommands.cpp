/*
 * Carries out the page pane's commands. Keys and toolbar buttons reach runRouted through
 * PaneActions, and runRouted uses each command's route to decide whether the page may take them;
 * menus call carryOut directly. carryOut handles the dialogs, looks, script checks and auto-scroll
 * here, hands reading aloud to ReadAloudControls, and gives every other command to the page
 * controller. isOn reads check marks from the same objects these commands act on.
 */
#include "frame/widgets/PageCommands.h"

#include "appearance/PageLooks.h"
#include "appearance/widgets/AppearanceDialog.h"
#include "appearance/widgets/ParagraphFontDialog.h"
#include "appearance/widgets/TextPresetDialog.h"
#include "frame/widgets/MainWindow.h"
#include "frame/widgets/PaneActions.h"
#include "frame/widgets/ReadAloudControls.h"
#include "page/TextConversion.h"
#include "page/widgets/PageView.h"
#include "settings/ReaderContext.h"

#include <QStatusBar>

namespace lumora {

namespace {

// Maps the three look commands to their looks and every other command to nullopt, so one function
// serves both carryOut's dispatch and isOn's check marks.
std::optional<PageLook> lookOf(Command id)
{
    switch (id) {
    case Command::DayLook:
        return PageLook::Day;
    case Command::EyeCareLook:
        return PageLook::EyeCare;
    case Command::NightLook:
        return PageLook::Night;
    default:
        return std::nullopt;
    }
}

// OriginalScript maps here too. Only Simplified and Traditional are checked against the converter
// before the page runs them.
std::optional<ChineseScript> scriptOf(Command id)
{
    switch (id) {
    case Command::OriginalScript:
        return ChineseScript::Original;
    case Command::SimplifiedScript:
        return ChineseScript::Simplified;
    case Command::TraditionalScript:
        return ChineseScript::Traditional;
    default:
        return std::nullopt;
    }
}

} // namespace

PageCommands::PageCommands(MainWindow& window) : QObject(&window), window_(window)
{
    // The actions' handler is runRouted, so every key or toolbar press passes the route test
    // first. The actions object is a child of this one and is destroyed with it.
    actions_ = new PaneActions(
        CommandPane::Page, &window, window.pageView(), [this](Command id) { runRouted(id); }, this);
}

void PageCommands::runRouted(Command id)
{
    const CommandSpec& spec = commandSpec(id);
    PageController& page = window_.pageView()->controller();
    // From another pane only what does not need a page, or with a page open;
    // the focused page decides for itself.
    const bool fromElsewhere =
        spec.route == PageRoute::Always && (!spec.needsPage || page.hasPage());
    // A Never command never runs from a key or button, and a WhenActive one runs only while the
    // page view is active. An Always one also runs from another pane. For example, a needsPage
    // command with no page open is dropped from the tree but still runs with the page focused.
    if (spec.route != PageRoute::Never && (window_.pageViewActive() || fromElsewhere))
        carryOut(id);
}

bool PageCommands::carryOut(Command id)
{
    PageView* view = window_.pageView();
    PageController& page = view->controller();
    ReaderContext& context = window_.context();
    // Reading mode protects the book from every way in: keys, buttons and
    // menus alike.
    if (commandSpec(id).editsText && page.editingLocked())
        return true;
    switch (id) {
    case Command::Colours:
        openColourDialog(view, page, context);
        window_.focusPage();
        return true;
    case Command::FontDialog:
        if (page.hasPage())
            runFontDialog(view, page);
        window_.focusPage();
        return true;
    case Command::Preset:
        runPresetDialog(view, page, context, context.titleKeyword);
        window_.focusPage();
        return true;
    case Command::AutoScroll:
        // One way through the book at a time.
        if (!view->autoScroller().running())
            window_.readAloud().stop();
        view->toggleAutoScroll();
        return true;
    case Command::ReadAloud:
    case Command::PauseReadAloud:
    case Command::ReadAloudFaster:
    case Command::ReadAloudSlower:
    case Command::ReadAloudVoice:
        // The result is ReadAloudControls::run's, which is true for each of these five.
        return window_.readAloud().run(id);
    case Command::DayLook:
    case Command::EyeCareLook:
    case Command::NightLook:
        // The dereference holds because lookOf maps exactly these three cases.
        window_.chooseLook(*lookOf(id));
        return true;
    case Command::SimplifiedScript:
    case Command::TraditionalScript:
        // Without OpenCC's dictionaries the page stays as it is, and says so.
        if (const Status ready = window_.converter().ready(*conversionFor(*scriptOf(id))); !ready) {
            window_.statusBar()->showMessage(ready.why(), 5000);
            return true;
        }
        break;
    default:
        break;
    }
    // Commands that break out of the switch, and any command not named above, are the page
    // controller's to run and to report on.
    return page.run(id);
}

std::optional<bool> PageCommands::isOn(Command id) const
{
    PageView* view = window_.pageView();
    switch (id) {
    case Command::FullScreen:
        return view->controller().isFullScreenMode();
    case Command::ReadingMode:
        return view->controller().readingMode();
    case Command::AutoScroll:
        return view->autoScroller().running();
    default:
        break;
    }
    // After the three states answered above, reading aloud, then the script group, then the look
    // group are asked in turn. The first that knows the command gives its state.
    if (const std::optional<bool> on = window_.readAloud().isOn(id))
        return on;
    if (const std::optional<ChineseScript> script = scriptOf(id))
        return view->controller().chineseScript() == *script;
    if (const std::optional<PageLook> look = lookOf(id))
        return showsLook(window_.context().colours, *look);
    return std::nullopt;
}

} // namespace lumora
