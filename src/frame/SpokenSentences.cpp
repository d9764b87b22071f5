#include "frame/SpokenSentences.h"

namespace lumora {

namespace {

bool isSentenceEnd(QStringView text, qsizetype i)
{
    switch (text[i].unicode()) {
    case u'。':
    case u'！':
    case u'？':
    case u'!':
    case u'?':
    case u'…':
    case u'．':
        return true;
    case u'.': {
        // A Latin full stop ends a sentence before a space, a quote or the
        // end, never inside a number or a name like "3.14" or "a.b".
        if (i + 1 >= text.size())
            return true;
        const QChar next = text[i + 1];
        return next.isSpace() || next == u'"' || next == u'\'' || next.unicode() >= 0x2E80;
    }
    default:
        return false;
    }
}

// Closing quotes and brackets stay with the sentence they close.
bool isCloser(QChar c)
{
    switch (c.unicode()) {
    case u'”':
    case u'’':
    case u'」':
    case u'』':
    case u'）':
    case u')':
    case u'》':
    case u'】':
    case u'〕':
    case u']':
    case u'"':
    case u'\'':
        return true;
    default:
        return false;
    }
}

bool isComma(QChar c)
{
    switch (c.unicode()) {
    case u'，':
    case u'、':
    case u'；':
    case u'：':
    case u',':
    case u';':
    case u':':
        return true;
    default:
        return false;
    }
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == u'\n' || c == u'\r' || c == QChar(0x3000);
}

// The range without the white space around it; empty when nothing is read.
TextRange trimmed(QStringView text, qsizetype begin, qsizetype end)
{
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    for (qsizetype i = begin; i < end; ++i) {
        if (text[i].isLetterOrNumber())
            return {begin, end - begin};
    }
    return {};
}

// Where the closers after position `i` end.
qsizetype pastClosers(QStringView text, qsizetype i)
{
    while (i < text.size() && (isCloser(text[i]) || isSentenceEnd(text, i)))
        ++i;
    return i;
}

// A long piece cut at its commas: each part as long as it can be without
// passing `longest`; a part with no comma in reach stays whole.
void cutAtCommas(QStringView text, TextRange piece, qsizetype longest, std::vector<TextRange>& out)
{
    qsizetype start = piece.offset;
    qsizetype lastCut = -1; // end of the last comma run seen since start
    for (qsizetype i = piece.offset; i < piece.end(); ++i) {
        if (!isComma(text[i]))
            continue;
        const qsizetype cut = std::min(pastClosers(text, i + 1), piece.end());
        if (cut - start > longest && lastCut > start) {
            out.push_back({start, lastCut - start});
            start = lastCut;
        }
        lastCut = cut;
    }
    if (piece.end() - start > longest && lastCut > start && lastCut < piece.end()) {
        out.push_back({start, lastCut - start});
        start = lastCut;
    }
    out.push_back({start, piece.end() - start});
}

} // namespace

std::vector<TextRange> spokenSentences(QStringView text, qsizetype longest)
{
    std::vector<TextRange> out;
    auto add = [&](qsizetype begin, qsizetype end) {
        const TextRange piece = trimmed(text, begin, end);
        if (piece.isEmpty())
            return;
        if (piece.length <= longest) {
            out.push_back(piece);
            return;
        }
        std::vector<TextRange> parts;
        cutAtCommas(text, piece, longest, parts);
        for (const TextRange& part : parts) {
            const TextRange p = trimmed(text, part.offset, part.end());
            if (!p.isEmpty())
                out.push_back(p);
        }
    };
    qsizetype begin = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == u'\n' || text[i] == u'\r') {
            add(begin, i);
            begin = ++i;
            continue;
        }
        if (isSentenceEnd(text, i)) {
            i = pastClosers(text, i + 1);
            add(begin, i);
            begin = i;
            continue;
        }
        ++i;
    }
    add(begin, text.size());
    return out;
}

} // namespace lumora
