/*
 * Builds one QAction per command-table entry of one pane and sends every trigger through run(),
 * which calls the optional before-run hook, then the pane's handler, then emits ran. Menu items
 * from addMenuItem use a handler of their own and skip the hook. Actions and menu items of
 * checkable or text-editing commands are tracked, so showStates can update check marks and greying
 * in one pass.
 */
#include "frame/widgets/PaneActions.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace lumora {

PaneActions::PaneActions(CommandPane pane, QWidget* window, QWidget* page, Run carryOut,
                         QObject* parent)
    : QObject(parent), run_(std::move(carryOut))
{
    for (const CommandSpec& spec : commandTable()) {
        if (spec.pane != pane)
            continue;
        // The toolbar label wins when it is set, and the tooltip falls back to these same words.
        const QString words =
            (spec.toolbarLabel.isEmpty() ? spec.label : spec.toolbarLabel).toString();
        auto* a = new QAction(words, this);
        a->setToolTip(spec.tip.isEmpty() ? words : spec.tip.toString());
        a->setCheckable(spec.checkable);
        a->setEnabled(!spec.disabled);
        QList<QKeySequence> keys;
        // Key_unknown entries are skipped. A command left with no keys gets no shortcut and is
        // added to no widget, so it is reachable only where its action is shown.
        for (const QKeyCombination key : spec.keys) {
            if (key.key() != Qt::Key_unknown)
                keys << QKeySequence(key);
        }
        if (!keys.isEmpty()) {
            a->setShortcuts(keys);
            // With a null page, WhenActive keys fall back to the window.
            if (page && spec.route == PageRoute::WhenActive) {
                // The tree and the search field keep these keys for themselves.
                a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                page->addAction(a);
            } else {
                a->setShortcutContext(Qt::WindowShortcut);
                window->addAction(a);
            }
        }
        // The id is captured by value, so each action runs its own command.
        connect(a, &QAction::triggered, this, [this, id = spec.id] { run(id); });
        actions_[spec.id] = a;
        track(spec.id, a);
    }
}

QAction* PaneActions::action(Command id) const
{
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

void PaneActions::run(Command id)
{
    if (before_)
        before_(id);
    run_(id);
    Q_EMIT ran(id);
}

QAction* PaneActions::addMenuItem(QMenu* menu, Command id, Run carryOut)
{
    const CommandSpec& spec = commandSpec(id);
    QAction* a = menu->addAction(spec.label.toString());
    a->setCheckable(spec.checkable);
    a->setEnabled(!spec.disabled);
    // Unlike run(), this does not call the before-run hook; ran is still emitted after carryOut.
    connect(a, &QAction::triggered, this, [this, carryOut = std::move(carryOut), id] {
        carryOut(id);
        Q_EMIT ran(id);
    });
    track(id, a);
    menuItems_.append({id, a});
    return a;
}

QAction* PaneActions::menuItem(const QMenu* menu, Command id) const
{
    for (const auto& [command, item] : menuItems_) {
        // QMenu::addAction makes the menu the item's parent. The parent therefore tells which menu
        // an item sits in when one command has items in several menus.
        if (command == id && item->parent() == menu)
            return item;
    }
    return nullptr;
}

void PaneActions::track(Command id, QAction* action)
{
    const CommandSpec& spec = commandSpec(id);
    if (spec.checkable)
        checkItems_.append({id, action});
    if (spec.editsText)
        editItems_.append({id, action});
}

void PaneActions::showStates(const std::function<bool(Command)>& on, bool editingLocked)
{
    for (const auto& [id, action] : checkItems_)
        action->setChecked(on(id));
    for (const auto& [id, action] : editItems_)
        action->setEnabled(!editingLocked && !commandSpec(id).disabled);
}

} // namespace lumora
