#include "frame/CommandTable.h"

#include <QKeySequence>
#include <gtest/gtest.h>
#include <set>

using namespace lumora;

namespace {

// A key bound twice is ambiguous and then does nothing at all; a command
// without its pane's target does nothing either.
TEST(CommandTable, EveryCommandOnceEveryKeyOnceEveryPaneReached)
{
    std::set<int> ids;
    std::set<int> keys;
    for (const CommandSpec& spec : commandTable()) {
        EXPECT_TRUE(ids.insert(int(spec.id)).second) << int(spec.id);
        EXPECT_FALSE(spec.label.isEmpty()) << int(spec.id);
        for (const QKeyCombination key : spec.keys) {
            if (key.key() != Qt::Key_unknown) {
                EXPECT_TRUE(keys.insert(key.toCombined()).second)
                    << QKeySequence(key).toString().toStdString();
            }
        }
        EXPECT_EQ(spec.library.has_value(), spec.pane == CommandPane::Tree) << int(spec.id);
        if (spec.pane != CommandPane::Page) {
            EXPECT_FALSE(spec.page.has_value()) << int(spec.id);
        }
    }
    // The enumeration runs from Save to CtrlRight without gaps.
    EXPECT_EQ(ids.size(), size_t(int(Command::CtrlRight) + 1));
    EXPECT_EQ(commandSpec(Command::Redo).keys[1], Qt::CTRL | Qt::SHIFT | Qt::Key_Z);
}

TEST(CommandTable, LayoutsNameEachCommandOnce)
{
    for (const auto layout : {toolbarLayout(), pageMenuLayout(), treeMenuLayout()}) {
        std::set<int> seen;
        for (const CommandSlot& slot : layout) {
            if (slot) {
                EXPECT_TRUE(seen.insert(int(*slot)).second) << int(*slot);
            }
        }
    }
    // The tree's menu holds only the tree's commands.
    for (const CommandSlot& slot : treeMenuLayout()) {
        if (slot) {
            EXPECT_EQ(commandSpec(*slot).pane, CommandPane::Tree);
        }
    }
}

} // namespace
