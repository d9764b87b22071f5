#pragma once

#include <QString>
#include <vector>

namespace lumora {

class PageModel;
struct Chunk;

// What the font dialog edits: the font height and face of one paragraph (the
// caret's) or of every paragraph the selection touches.
struct ParagraphFontTarget {
    Chunk* block = nullptr;         // the caret's block, without a selection
    std::vector<Chunk*> paragraphs; // paragraphs that get the new values
    int height = 0;                 // shown in the dialog
    QString fontName;               // shown in the dialog; empty: none
};

// Without a selection the caret must be in a character block; the target is
// then that block's paragraph. With a selection the target is every
// paragraph the selected characters belong to, and the caret's paragraph
// supplies the values shown. False when there is nothing to edit (the caller
// says "请选择字符数据块！").
bool paragraphFontTarget(PageModel& page, ParagraphFontTarget& target);

// "确定": every character of every target paragraph gets `height` and the
// paragraph is cut into lines anew; a font name that is empty or "默认"
// removes the paragraph's face. One undoable step. The page is laid out
// again; the caller redraws.
void applyParagraphFont(PageModel& page, const ParagraphFontTarget& target, int height,
                        const QString& fontName);

} // namespace lumora
