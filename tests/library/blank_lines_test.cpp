// Runs of empty source lines as one paragraph break: what a page gets when
// the import folds them.
#include "library/BlankLines.h"

#include <gtest/gtest.h>

using namespace lumora;

TEST(BlankLines, ARunOfEmptyLinesIsOneBreak)
{
    const std::pair<const char*, const char*> cases[] = {
        {"甲\n\n\n乙", "甲\n乙"},
        // White space alone (full-width spaces, tabs, a CR) makes a line empty.
        {"甲\r\n\r\n　　\r\n\t\r\n乙\r\n", "甲\r\n乙\r"},
        {"\n\n第二回\n　　正文\n\n", "第二回\n　　正文"},
        // Indented lines are kept as they are.
        {"　　一\n　　二", "　　一\n　　二"},
        {"甲", "甲"},
        // A page is never left without a line.
        {"\n\n　\n", "\n\n　\n"},
    };
    for (const auto& [text, folded] : cases)
        EXPECT_EQ(foldBlankLines(QString::fromUtf8(text)), QString::fromUtf8(folded)) << text;
}
