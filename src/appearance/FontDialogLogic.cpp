#include "appearance/FontDialogLogic.h"

#include "page/Layout.h"
#include "page/PageHistory.h"
#include "page/PageModel.h"
#include "page/ReadingFonts.h"

namespace lumora {

bool paragraphFontTarget(PageModel& page, ParagraphFontTarget& target)
{
    target = ParagraphFontTarget{};
    if (page.selection().empty()) {
        Chunk* block = page.current();
        if (!block || !block->isText())
            return false;
        Chunk* paragraph = page.paragraphOf(block);
        if (!paragraph)
            return false;
        target.block = block;
        target.paragraphs.push_back(paragraph);
    } else {
        // A selection is contiguous, so comparing with the last paragraph
        // added collects each one once.
        for (auto it = page.selection().rbegin(); it != page.selection().rend(); ++it) {
            Chunk* paragraph = (*it && (*it)->owner) ? page.paragraphOf((*it)->owner) : nullptr;
            if (paragraph && (target.paragraphs.empty() || target.paragraphs.back() != paragraph))
                target.paragraphs.push_back(paragraph);
        }
        if (target.paragraphs.empty())
            return false;
    }
    Chunk* shown = page.current() ? page.paragraphOf(page.current()) : nullptr;
    if (!shown)
        shown = target.paragraphs.front();
    target.height = shown->size;
    target.fontName = shown->fontName.value_or(QString());
    return true;
}

void applyParagraphFont(PageModel& page, const ParagraphFontTarget& target, int height,
                        const QString& fontName)
{
    const bool useDefault = fontName.isEmpty() || fontName == ReadingFonts::defaultWord();
    EditScope edit(page, EditKind::ParagraphFont, rangeOf(page, target.paragraphs));
    for (Chunk* paragraph : target.paragraphs) {
        // Every character of the paragraph takes the height and the face,
        // and the paragraph is cut into lines by the widths it now has.
        if (useDefault)
            paragraph->fontName.reset();
        else
            paragraph->fontName = fontName;
        resizeParagraph(page, paragraph, height);
    }
    if (page.body()) {
        layoutPage(page);
        page.notifySurface();
    }
}

} // namespace lumora
