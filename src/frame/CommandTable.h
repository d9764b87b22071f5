#pragma once

#include "page/Command.h"

#include <QKeyCombination>
#include <QStringView>
#include <array>
#include <optional>
#include <span>

namespace lumora {

// Who carries a command out.
enum class CommandPane { Window, Tree, Page };

// When the window's own triggers (toolbar buttons, keys) hand a page command
// to the page.
enum class PageRoute {
    Never,      // only the page's menu runs it; a key bound to it is swallowed
    WhenActive, // while the page has the focus; otherwise its key is swallowed
    Always,     // from either pane
};

struct CommandSpec {
    Command id;
    // The words in a menu, and on the toolbar unless toolbarLabel is set.
    QStringView label;
    QStringView toolbarLabel = {};
    // The tooltip, when the words alone do not say what it does.
    QStringView tip = {};
    CommandPane pane = CommandPane::Window;
    PageRoute route = PageRoute::Always; // pane Page
    // From the tree pane it does nothing without an open page; the page
    // itself, when it has the focus, decides.
    bool needsPage = false;
    // Has an on/off state: a check mark in a menu, a pressed toolbar button.
    bool checkable = false;
    // Shown greyed out where it appears.
    bool disabled = false;
    // Changes the page's text or its look: greyed out, and refused, in
    // reading mode.
    bool editsText = false;
    std::array<QKeyCombination, 2> keys = {}; // an empty combination: none
};

// Every command, one entry each.
std::span<const CommandSpec> commandTable();
const CommandSpec& commandSpec(Command id);

// Where commands appear, in order; an empty slot is a separator.
using CommandSlot = std::optional<Command>;
std::span<const CommandSlot> toolbarLayout();
std::span<const CommandSlot> pageMenuLayout();
std::span<const CommandSlot> treeMenuLayout();

} // namespace lumora
