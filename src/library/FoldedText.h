#pragma once

#include <QString>
#include <QStringView>
#include <vector>

namespace lumora {

// A text as the loose search compares it, made once per page text:
// - letters in one case (simple case folding), so "alice" finds "Alice";
// - full-width forms as their half-width twins (U+FF01..U+FF5E as
//   U+0021..U+007E, the ideographic space U+3000 as a space), so "阿Ｑ"
//   finds "阿Q";
// - a line break and the indentation after it (spaces, U+3000, tabs) left
//   out, so that a phrase of hard-wrapped text (one source line per
//   paragraph) is found across the break. Between two characters of a
//   script that spaces its words (below U+2000) the break reads as one
//   space. A blank line is never crossed.
// Every unit of the folded text maps back to the unit of the text it came
// from, so a hit selects the reader's own characters.
class FoldedText {
public:
    FoldedText() = default;
    explicit FoldedText(QStringView text);
    // Folded by `table` (a unit for each of the 65536 units) instead of
    // foldUnit alone: the library search's table also folds traditional
    // characters into simplified ones.
    FoldedText(QStringView text, const char16_t* table);

    // foldUnit for every unit, as a table.
    static const char16_t* foldTable();

    const QString& text() const { return folded_; }

    struct Range {
        qsizetype offset = 0;
        qsizetype length = 0;
    };
    // The part of the original text the folded units [from, from + length)
    // came from, line breaks and indentation between them included.
    Range originalRange(qsizetype from, qsizetype length) const;

    // One UTF-16 unit as the loose search compares it. Most units of a
    // Chinese page take the first two tests.
    static char16_t foldUnit(char16_t c)
    {
        if (c >= 0x2E80) {
            // Nothing from the CJK blocks on has case (surrogates neither).
            if (char16_t(c - 0xFF01) <= 0xFF5E - 0xFF01)
                return foldAscii(char16_t(c - 0xFEE0));
            return c == 0x3000 ? u' ' : c;
        }
        if (c < 0x80)
            return foldAscii(c);
        // General punctuation (quotes, dashes, the ellipsis) has no case.
        if (c >= 0x2000 && c < 0x2100)
            return c;
        return char16_t(QChar::toCaseFolded(char32_t(c)));
    }

    // The text with its line breaks joined as above and its characters as
    // they are: a hit across a break shown on one line.
    static QString joinLines(QStringView text);

private:
    static char16_t foldAscii(char16_t c)
    {
        return char16_t(c - u'A') < 26 ? char16_t(c + 0x20) : c;
    }

    // From `folded` on, folded unit i came from unit original + (i - folded).
    struct Jump {
        qsizetype folded;
        qsizetype original;
    };
    qsizetype originalOf(qsizetype folded) const;

    QString folded_;
    std::vector<Jump> jumps_;
};

} // namespace lumora
