/*
 * Maps the page's chosen script to a conversion direction and its name. It also tracks how offsets
 * shift when a converter changes text lengths, and converts text for a view. An OffsetMap is
 * filled piece by piece, in text order, through append. It then answers offset queries both ways
 * through one shared routine, and inverted swaps the two sides.
 */
#include "page/TextConversion.h"

#include <algorithm>

namespace lumora {

// A simplified view needs traditional text turned into simplified, hence the crossed mapping.
std::optional<ConversionDirection> conversionFor(ChineseScript script)
{
    switch (script) {
    case ChineseScript::Simplified:
        return ConversionDirection::TraditionalToSimplified;
    case ChineseScript::Traditional:
        return ConversionDirection::SimplifiedToTraditional;
    case ChineseScript::Original:
        break;
    }
    return std::nullopt;
}

QString conversionName(ConversionDirection direction)
{
    return direction == ConversionDirection::SimplifiedToTraditional ? QStringLiteral("s2t")
                                                                     : QStringLiteral("t2s");
}

std::optional<ConversionDirection> conversionNamed(QStringView name)
{
    if (name == u"s2t")
        return ConversionDirection::SimplifiedToTraditional;
    if (name == u"t2s")
        return ConversionDirection::TraditionalToSimplified;
    return std::nullopt;
}

void OffsetMap::append(qsizetype from, qsizetype to)
{
    // Example: append(3, 3) then append(1, 2) stores one piece at 3/3 with lengths 1 and 2, and
    // leaves the totals at 4 and 5.
    if (from != to) {
        // Two changed pieces side by side stay apart: each maps on its own.
        pieces_.push_back({original_, converted_, from, to});
    }
    original_ += from;
    converted_ += to;
}

qsizetype OffsetMap::map(const std::vector<Piece>& pieces, qsizetype offset, bool forward)
{
    // The binary search holds because both starts only grow as append runs.
    const auto startOf = [forward](const Piece& p) {
        return forward ? p.original : p.converted;
    };
    // The last piece starting at or before the offset.
    const auto after =
        std::upper_bound(pieces.begin(), pieces.end(), offset,
                         [&](qsizetype at, const Piece& p) { return at < startOf(p); });
    // Every unit before the first changed piece kept its length.
    if (after == pieces.begin())
        return offset;
    const Piece& p = *std::prev(after);
    const qsizetype from = forward ? p.original : p.converted;
    const qsizetype to = forward ? p.converted : p.original;
    const qsizetype fromLength = forward ? p.originalLength : p.convertedLength;
    const qsizetype toLength = forward ? p.convertedLength : p.originalLength;
    // Within a piece the offset scales by integer division. A piece at 3 with lengths 2 and 4 maps
    // 4 to 3 + 1*4/2 = 5, and 6 past it to 3 + 4 + 1 = 8. A zero-length source never reaches this
    // division.
    if (offset < from + fromLength)
        return to + (offset - from) * toLength / fromLength;
    return to + toLength + (offset - from - fromLength);
}

qsizetype OffsetMap::toOriginal(qsizetype converted) const
{
    return map(pieces_, converted, false);
}

qsizetype OffsetMap::toConverted(qsizetype original) const
{
    return map(pieces_, original, true);
}

OffsetMap OffsetMap::inverted() const
{
    OffsetMap out;
    out.pieces_.reserve(pieces_.size());
    for (const Piece& p : pieces_)
        out.pieces_.push_back({p.converted, p.original, p.convertedLength, p.originalLength});
    out.original_ = converted_;
    out.converted_ = original_;
    return out;
}

QString convertForView(const TextConverter* converter, ChineseScript script, QStringView text)
{
    const std::optional<ConversionDirection> direction = conversionFor(script);
    // The map is dropped; only the text is returned.
    if (!converter || !direction)
        return text.toString();
    return converter->convert(text, *direction).text;
}

} // namespace lumora
