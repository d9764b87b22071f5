#include "library/FoldedText.h"

#include <algorithm>
#include <memory>

namespace lumora {

namespace {

bool isLineBreak(char16_t c)
{
    return c == u'\n' || c == u'\r';
}

bool isIndent(char16_t c)
{
    return c == u' ' || c == u'\t' || c == 0x3000;
}

// A character of a script that puts spaces between its words; general
// punctuation (U+2000 on: dashes, curly quotes, the ellipsis) and CJK do not
// count, so Chinese text joins without a space.
bool spacesItsWords(char16_t folded)
{
    return folded > u' ' && folded < 0x2000;
}

} // namespace

// foldUnit for every unit: one load per unit instead of branches that a
// page mixing Han characters, full-width commas and quotes mispredicts.
const char16_t* FoldedText::foldTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (char32_t c = 0; c < 0x10000; ++c)
            t[c] = FoldedText::foldUnit(char16_t(c));
        return t;
    }();
    return table.get();
}

namespace {

// Copies `text`, joining its line breaks and folding every unit when `fold`
// is set. `skip(written, original)` hears where the copy leaves out units or
// adds a space: from `written` on, the copy continues with unit `original`.
template <bool Fold, typename Skip>
QString join(QStringView text, Skip skip, const char16_t* fold = nullptr)
{
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    // The copy is never longer: a joined break of one unit or more becomes
    // at most one space.
    QString out(n, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    qsizetype w = 0;
    for (qsizetype i = 0; i < n;) {
        // Eight units at a time while none of them may be a line break: the
        // test and the look-ups of a block do not wait on one another.
        constexpr qsizetype Block = 8;
        while (n - i >= Block) {
            bool control = false;
            for (qsizetype k = 0; k < Block; ++k)
                control |= src[i + k] <= u'\r';
            if (control)
                break;
            for (qsizetype k = 0; k < Block; ++k)
                dst[w + k] = Fold ? fold[src[i + k]] : src[i + k];
            i += Block;
            w += Block;
        }
        if (i == n)
            break;
        const char16_t c = src[i];
        if (c <= u'\r' && isLineBreak(c)) {
            qsizetype next = i + (c == u'\r' && i + 1 < n && src[i + 1] == u'\n' ? 2 : 1);
            while (next < n && isIndent(src[next]))
                ++next;
            // A break before a blank line or the end stays.
            if (next < n && !isLineBreak(src[next])) {
                if (w > 0 && spacesItsWords(FoldedText::foldUnit(dst[w - 1])) &&
                    spacesItsWords(FoldedText::foldUnit(src[next]))) {
                    skip(w, i);
                    dst[w++] = u' ';
                }
                skip(w, next);
                i = next;
                continue;
            }
        }
        dst[w++] = Fold ? fold[c] : c;
        ++i;
    }
    out.truncate(w);
    return out;
}

} // namespace

FoldedText::FoldedText(QStringView text) : FoldedText(text, foldTable())
{}

FoldedText::FoldedText(QStringView text, const char16_t* table)
{
    jumps_.push_back({0, 0});
    folded_ = join<true>(
        text,
        [this](qsizetype written, qsizetype original) {
            const Jump& last = jumps_.back();
            if (last.original + (written - last.folded) != original)
                jumps_.push_back({written, original});
        },
        table);
}

qsizetype FoldedText::originalOf(qsizetype folded) const
{
    const auto after =
        std::upper_bound(jumps_.begin(), jumps_.end(), folded,
                         [](qsizetype value, const Jump& jump) { return value < jump.folded; });
    const Jump& jump = after == jumps_.begin() ? jumps_.front() : *(after - 1);
    return jump.original + (folded - jump.folded);
}

FoldedText::Range FoldedText::originalRange(qsizetype from, qsizetype length) const
{
    if (jumps_.empty() || length <= 0)
        return {from, 0};
    const qsizetype start = originalOf(from);
    return {start, originalOf(from + length - 1) + 1 - start};
}

QString FoldedText::joinLines(QStringView text)
{
    return join<false>(text, [](qsizetype, qsizetype) {});
}

} // namespace lumora
