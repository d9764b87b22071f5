#pragma once

#include "frame/CommandTable.h"

#include <QObject>
#include <optional>

namespace lumora {

class MainWindow;
class PaneActions;

// Carries out the page pane's commands and owns their actions: the page's
// dialogs, looks, 简繁, reading aloud and auto-scroll here, everything else
// in the page controller. A button or key reaches the page as the
// command's route says; the page's own menu always acts on the page.
class PageCommands : public QObject {
    Q_OBJECT
public:
    explicit PageCommands(MainWindow& window);

    PaneActions& actions() const { return *actions_; }
    // From the page's menu, whichever pane has the focus. False when the
    // page has no such command.
    bool carryOut(Command id);
    // The on/off state of a checkable page command; nullopt for another's.
    std::optional<bool> isOn(Command id) const;

private:
    // From a button or a key.
    void runRouted(Command id);

    MainWindow& window_;
    PaneActions* actions_ = nullptr;
};

} // namespace lumora
