#include "page/LineBreaking.h"

#include <string_view>

namespace lumora {

namespace {

// Closing marks, full-width and half-width: commas, stops, colons,
// question and exclamation marks, closing brackets and quotes, ellipses,
// dashes, middle dots, the wave dash, signs that follow a number, and the
// iteration marks.
constexpr std::u16string_view ClosingMarks =
    u"，。、；：？！）」』”’》〉】〕〗〙〛｝］｠〞〟﹐﹑﹒﹔﹕﹖﹗﹚﹜﹞．｡､｣"
    u"…‥⋯—―·・‧～〜％‰℃°′″々〻"
    u",.;:?!)]}";

constexpr std::u16string_view OpeningMarks = u"（「『“‘《〈【〔〖〘〚｛［｟〝﹙﹛﹝｢([{";

// Commas and stops hang; a closing bracket or quote would look torn off.
constexpr std::u16string_view HangingMarks = u"，。、．､｡﹐﹑﹒：；？！,.:;?! ";

constexpr std::u16string_view PairedMarks = u"…—―⋯─";

// No mark is an ideograph, and most of a Chinese text is: those are told
// apart without a search.
constexpr bool isIdeographRange(char16_t u)
{
    return u >= 0x3400 && u < 0xFE00;
}

constexpr bool noneInIdeographRange(std::u16string_view set)
{
    for (char16_t u : set)
        if (isIdeographRange(u))
            return false;
    return true;
}

static_assert(noneInIdeographRange(ClosingMarks) && noneInIdeographRange(OpeningMarks) &&
              noneInIdeographRange(HangingMarks) && noneInIdeographRange(PairedMarks));

bool oneOf(std::u16string_view set, char16_t u)
{
    return !isIdeographRange(u) && set.find(u) != std::u16string_view::npos;
}

class Breaker {
public:
    Breaker(std::span<const BreakCharacter> chars, double markWidth, int pageWidth)
        : chars_(chars), markWidth_(markWidth), pageWidth_(pageWidth)
    {}

    // The end of the line starting at `start`: every character when the
    // rest fits.
    size_t lineEnd(size_t start) const
    {
        const size_t full = fill(start);
        if (full >= chars_.size())
            return chars_.size();
        for (const bool words : {true, false})
            if (const size_t end = keepingRules(start, full, words))
                return end;
        return full;
    }

private:
    // As many characters as the line takes: another one while the width
    // with the end-of-line mark is within the page width, at least one.
    size_t fill(size_t start) const
    {
        double width = markWidth_;
        size_t end = start;
        while (end < chars_.size() && width <= pageWidth_)
            width += chars_[end++].width;
        return end > start ? end : start + 1;
    }

    bool allowed(size_t at, bool words) const
    {
        if (at >= chars_.size())
            return true;
        return mayBreakBetween(chars_[at - 1].unit, chars_[at].unit, words);
    }

    // A line end near `full` that keeps the rules, or 0 when there is none.
    size_t keepingRules(size_t start, size_t full, bool words) const
    {
        // A hanging mark (or space) stays on the line past the width.
        if (mayHang(chars_[full].unit) && allowed(full + 1, words))
            return full + 1;
        for (size_t end = full; end > start; --end)
            if (allowed(end, words))
                return end;
        return 0;
    }

    std::span<const BreakCharacter> chars_;
    double markWidth_;
    int pageWidth_;
};

} // namespace

bool isClosingMark(char16_t u)
{
    return oneOf(ClosingMarks, u);
}

bool isOpeningMark(char16_t u)
{
    return oneOf(OpeningMarks, u);
}

bool mayHang(char16_t u)
{
    return oneOf(HangingMarks, u);
}

bool isWordCharacter(char16_t u)
{
    return u > 0x20 && u < 0x100 && !(u >= 0x7F && u < 0xA0);
}

bool isPairedMark(char16_t u)
{
    return oneOf(PairedMarks, u);
}

bool mayBreakBetween(char16_t before, char16_t after, bool words)
{
    if (isClosingMark(after) || isOpeningMark(before))
        return false;
    if (before == after && isPairedMark(before))
        return false;
    return !(words && isWordCharacter(before) && isWordCharacter(after));
}

std::vector<size_t> lineStarts(std::span<const BreakCharacter> chars, double markWidth,
                               int pageWidth)
{
    std::vector<size_t> starts;
    lineStarts(chars, markWidth, pageWidth, starts);
    return starts;
}

void lineStarts(std::span<const BreakCharacter> chars, double markWidth, int pageWidth,
                std::vector<size_t>& starts)
{
    starts.assign(1, 0);
    const Breaker breaker(chars, markWidth, pageWidth);
    for (size_t start = 0;;) {
        const size_t end = breaker.lineEnd(start);
        if (end >= chars.size())
            break;
        starts.push_back(end);
        start = end;
    }
}

} // namespace lumora
