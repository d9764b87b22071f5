#pragma once

#include "page/TextMark.h"

#include <QStringView>
#include <vector>

namespace lumora {

// A piece read aloud longer than this (UTF-16 units) is cut at its commas,
// so that the mark moves on while a long sentence is spoken.
inline constexpr qsizetype LongestSpokenPiece = 60;

// Cuts page text into the pieces read aloud one at a time: sentences ended
// by Chinese or Latin sentence marks (a closing quote or bracket right after
// the mark stays with its sentence), paragraphs always apart, long ones cut
// at commas. Pieces leave out the white space around them; a piece with no
// letter or digit (a row of dots, a lone quote) is not read.
std::vector<TextRange> spokenSentences(QStringView text, qsizetype longest = LongestSpokenPiece);

} // namespace lumora
