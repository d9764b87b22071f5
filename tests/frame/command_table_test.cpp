#include "frame/CommandTable.h"
#include "page/PageController.h"
#include "settings/ReaderContext.h"

#include <QKeySequence>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <set>

using namespace lumora;

namespace {

// A key bound twice is ambiguous and then does nothing at all.
TEST(CommandTable, EveryCommandOnceEveryKeyOnce)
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
    // The tree's menu holds the tree's commands, and the window's sync,
    // which acts on the whole library.
    for (const CommandSlot& slot : treeMenuLayout()) {
        if (slot && *slot != Command::Sync && *slot != Command::SyncSettings) {
            EXPECT_EQ(commandSpec(*slot).pane, CommandPane::Tree);
        }
    }
}

// A command no pane takes does nothing at all: the page takes every page
// command but the dialogs the window opens over it and the keys it leaves to
// the window, and none of another pane's.
TEST(CommandTable, ThePageTakesItsOwnCommandsAndNoOther)
{
    QTemporaryDir dir;
    ReaderContext context{dir.path() + u'/'};
    PageController controller{context};
    using enum Command;
    const std::set<Command> leftToTheWindow = {
        Colours,        DayLook,         EyeCareLook,     NightLook,     FontDialog, Preset,
        AutoScroll,     CtrlUp,          CtrlDown,        CtrlLeft,      CtrlRight,  ReadAloud,
        PauseReadAloud, ReadAloudFaster, ReadAloudSlower, ReadAloudVoice};
    for (const CommandSpec& spec : commandTable()) {
        const bool pages = spec.pane == CommandPane::Page && !leftToTheWindow.contains(spec.id);
        EXPECT_EQ(controller.run(spec.id), pages) << int(spec.id);
    }
}

} // namespace
