#pragma once

#include "frame/CommandTable.h"

#include <QList>
#include <QObject>
#include <functional>
#include <map>

class QAction;
class QMenu;
class QWidget;

namespace lumora {

// The actions of the commands one pane carries out (the window, the library
// tree or the page): each gets the table's words, tip, check mark and keys
// and runs through the pane's own handler. The toolbar shows these actions;
// a context menu gets items of its own (addMenuItem), which the pane keeps
// checked and greyed out alike.
class PaneActions : public QObject {
    Q_OBJECT
public:
    using Run = std::function<void(Command)>;

    // Keys are held by `window`, so they work in every pane and with the
    // toolbar hidden; the page's editing keys (PageRoute::WhenActive) by
    // `page`, so they reach it only while it has the focus.
    PaneActions(CommandPane pane, QWidget* window, QWidget* page, Run carryOut, QObject* parent);

    QAction* action(Command id) const;
    // Called before each command the pane runs (the window stops
    // auto-scroll there); afterwards ran() is emitted.
    void setBeforeRun(Run before) { before_ = std::move(before); }
    // Runs a command of this pane as its action does.
    void run(Command id);
    // A menu item of one of this pane's commands, run by `carryOut` (the
    // page's menu acts on the page whichever pane has the focus).
    QAction* addMenuItem(QMenu* menu, Command id, Run carryOut);
    // The item addMenuItem put in `menu` for the command; nullptr for none.
    QAction* menuItem(const QMenu* menu, Command id) const;

    // Check marks from `on`; what changes the page greyed out while editing
    // is locked.
    void showStates(const std::function<bool(Command)>& on, bool editingLocked);

Q_SIGNALS:
    void ran(lumora::Command id);

private:
    void track(Command id, QAction* action);

    Run run_;
    Run before_;
    std::map<Command, QAction*> actions_;
    QList<std::pair<Command, QAction*>> checkItems_;
    QList<std::pair<Command, QAction*>> editItems_;
    QList<std::pair<Command, QAction*>> menuItems_;
};

} // namespace lumora
