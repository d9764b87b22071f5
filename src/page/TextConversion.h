#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace lumora {

// How the page shows its text: as the file holds it, or converted to
// simplified or to traditional characters. Only what is shown changes; the
// files keep their own characters.
enum class ChineseScript {
    Original = 0,    // 原文
    Simplified = 1,  // 简体
    Traditional = 2, // 繁体
};

enum class ConversionDirection {
    SimplifiedToTraditional, // "s2t"
    TraditionalToSimplified, // "t2s"
};

// The conversion a view asks for; none for the original text.
std::optional<ConversionDirection> conversionFor(ChineseScript script);
// "s2t" and "t2s", the names the standard configurations go by.
QString conversionName(ConversionDirection direction);
std::optional<ConversionDirection> conversionNamed(QStringView name);

// Where the units of a converted text came from: the text is a run of
// pieces, each some units of the original that became some units of the
// result. Only pieces whose length changed are kept, so a text that kept
// every length maps offsets one to one at no cost. Inside a piece whose
// length changed an offset maps in proportion to its place in the piece;
// the converter cuts its pieces small (a character, or a phrase that
// changed its number of characters) so that this stays close.
class OffsetMap {
public:
    // The next piece: `from` units of the original became `to` units.
    void append(qsizetype from, qsizetype to);

    // An offset of the converted text as an offset of the original, and back.
    qsizetype toOriginal(qsizetype converted) const;
    qsizetype toConverted(qsizetype original) const;

    // The map from the converted text back to the original.
    OffsetMap inverted() const;
    bool keepsLengths() const { return pieces_.empty(); }
    qsizetype originalLength() const { return original_; }
    qsizetype convertedLength() const { return converted_; }

private:
    struct Piece {
        qsizetype original = 0; // where it starts in the original
        qsizetype converted = 0;
        qsizetype originalLength = 0;
        qsizetype convertedLength = 0;
    };
    static qsizetype map(const std::vector<Piece>& pieces, qsizetype offset, bool forward);

    std::vector<Piece> pieces_; // in order
    qsizetype original_ = 0;    // the lengths so far
    qsizetype converted_ = 0;
};

struct ConvertedText {
    QString text;
    OffsetMap map; // from the original's offsets to the text's
};

// Converts between simplified and traditional characters. The real one
// reads OpenCC's dictionaries; tests may put a fake in its place. convert
// may run on several threads at once.
class TextConverter {
public:
    virtual ~TextConverter() = default;
    // Whether the conversion can run; fails saying why (its data missing).
    virtual Status ready(ConversionDirection direction) const = 0;
    // The text converted; unchanged, with a map that keeps every length,
    // when the conversion cannot run.
    virtual ConvertedText convert(QStringView text, ConversionDirection direction) const = 0;
};

// The text converted for a view of `script` (the original view: as it is).
QString convertForView(const TextConverter* converter, ChineseScript script, QStringView text);

} // namespace lumora
