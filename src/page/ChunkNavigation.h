#pragma once

#include "page/Chunk.h"

#include <QString>

namespace lumora {

// Pure reads over a page's chunk tree: the first and last leaves, the order
// of chunks, and the text of lines and paragraphs. PageModel offers them as
// its own (PageModel::firstBlock …).
struct ChunkNavigation {
    static Chunk* firstBlock(Chunk* chunk);
    static Chunk* lastLeaf(Chunk* chunk);
    static CharCell* lastCell(const Chunk* block);
    static Chunk* nextInOrder(const Chunk* chunk);
    static Chunk* prevInOrder(const Chunk* chunk);
    static bool isEmptyChunk(const Chunk* chunk);
    // The line's text without its end-of-line mark.
    static QString blockText(const Chunk* block);
    static QString paragraphText(const Chunk* paragraph);
};

} // namespace lumora
