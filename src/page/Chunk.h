#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace lumora {

// Kinds of page chunks. Only groups and character blocks are ever built;
// the other kinds exist in the file format and are skipped when read.
enum ChunkKind : int16_t {
    ChunkText = 7,        // character block: one line of characters
    ChunkCharPicture = 8, // character-picture block (never built)
    ChunkPicture = 9,     // picture block (never built)
    ChunkPot = 18,        // "PotType" 11 (never built)
    ChunkGroup = 20,      // body, paragraph or deeper group
};

struct Chunk;

inline constexpr uint16_t EndOfLineMark = 0x000B;

// One character of a line. Fields are ordered for packing: a cell is 72 bytes,
// and a chapter holds tens of thousands of them.
struct CharCell {
    double x = 0;
    double y = 0;
    double right = 0;
    double bottom = 0;
    CharCell* prev = nullptr;
    CharCell* next = nullptr;
    Chunk* owner = nullptr;
    int32_t size = 0;
    uint16_t raise = 0;    // extra height, used only when the block's manner is 11
    uint16_t selected = 0; // selection flag
    int16_t frameStyle = 0;
    uint16_t unit = 0; // the UTF-16 code unit
    uint16_t low = 0;  // second unit when `unit` is a high surrogate, else 0
    int16_t tag = 0;   // number of the tagged span holding the character; 0 = none

    bool isEndOfLine() const { return unit == EndOfLineMark; }
    bool isFullWidth() const { return unit >= 256; }
    bool isHighSurrogate() const { return unit >= 0xD800 && unit <= 0xDBFF; }
};

// A node of the page tree: the body (level 1), a paragraph (level 2), a line
// (level 3, a character block) or a deeper group the file format allows.
struct Chunk {
    int32_t code = 0; // code-block flag; children inherit it during layout
    ChunkKind kind = ChunkGroup;
    int16_t level = 0;
    int16_t line = 0; // "Line" of the file, carried through unchanged
    int32_t size = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t intervalV = 0;
    int32_t intervalH = 0;
    std::optional<QString> fontName; // paragraph font; none = the view font
    int16_t inc = 0;                 // half-width adjustment in tenths of `size`
    int32_t barIndex = -1;           // -1: choose anew when drawn
    int32_t linePictureIndex = -1;
    int32_t separatorIndex = -1;
    int32_t schemeIndex = -1; // -1: none
    int16_t manner = 9;
    uint16_t indent = 0; // paragraph indent in units of `size`

    Chunk* next = nullptr; // column chain
    Chunk* prev = nullptr;
    Chunk* rowPrev = nullptr; // row chain
    Chunk* rowNext = nullptr;
    Chunk* parent = nullptr;
    Chunk* firstChild = nullptr;   // groups only
    CharCell* firstCell = nullptr; // character blocks only
    CharCell* lastCell = nullptr;  // character blocks only

    bool isGroup() const { return kind == ChunkGroup; }
    bool isText() const { return kind == ChunkText; }
    bool isCode() const { return code != 0; }
    // The sibling after this one: `next`, or `rowNext` where there is no `next`.
    Chunk* following() const { return next ? next : rowNext; }
};

static_assert(sizeof(CharCell) <= 72, "CharCell grew: every character of a page pays for it");

} // namespace lumora
