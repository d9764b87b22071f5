#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace lumora {

// Where lines may end in Chinese text, and where a paragraph's lines start.
//
// A line takes characters while its width with the end-of-line mark is
// within the page width. Where that cut falls badly the line ends elsewhere:
// no line begins with a closing mark (，。」 …) or ends with an opening one
// (「（ …), "……" and "——" stay whole, and a run of half-width letters and
// digits is cut only at a space, unless one word is wider than a line. A
// comma or full stop that would begin the next line may instead stand in
// the margin past the page width (hanging punctuation); otherwise characters
// move down to the next line. Only where no line end within the line keeps
// the rules (a line of nothing but closing marks) is it cut where it is full.

// May not begin a line.
bool isClosingMark(char16_t u);
// May not end a line.
bool isOpeningMark(char16_t u);
// A closing mark that may stand past the page width at a line's end.
bool mayHang(char16_t u);
// Part of a run of half-width letters, digits and signs that a line end
// does not split.
bool isWordCharacter(char16_t u);
// Marks that come in pairs no line end separates ("……", "——").
bool isPairedMark(char16_t u);

// Whether a line may end between `before` and `after`; with `words`, not
// inside a run of half-width word characters either.
bool mayBreakBetween(char16_t before, char16_t after, bool words = true);

struct BreakCharacter {
    char16_t unit = 0;
    double width = 0;
};

// The index of the first character of every line of a paragraph (the first
// is 0), cut to `pageWidth`; `markWidth` is the end-of-line mark's width.
std::vector<size_t> lineStarts(std::span<const BreakCharacter> chars, double markWidth,
                               int pageWidth);
// The same into `starts`, whose storage is reused (cutting every paragraph
// of a chapter would otherwise allocate for each).
void lineStarts(std::span<const BreakCharacter> chars, double markWidth, int pageWidth,
                std::vector<size_t>& starts);

} // namespace lumora
