#include "page/PageDocumentWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>

namespace lumora {

// Appends go to a small buffer and reach the document a block at a time: a
// page is written in hundreds of thousands of small pieces.
class DocumentSink {
public:
    explicit DocumentSink(QString& out) : out_(out) {}
    ~DocumentSink() { flush(); }
    DocumentSink(const DocumentSink&) = delete;
    DocumentSink& operator=(const DocumentSink&) = delete;

    void put(char16_t u)
    {
        if (held_ == Size)
            flush();
        buffer_[held_++] = u;
    }
    template <size_t N> void put(const char (&latin1)[N]) { put(latin1, N - 1); }
    void put(const char* latin1, size_t n)
    {
        if (held_ + n > Size)
            flush();
        if (n > Size) {
            out_.append(QLatin1StringView(latin1, qsizetype(n)));
            return;
        }
        for (size_t i = 0; i < n; ++i)
            buffer_[held_ + i] = uchar(latin1[i]);
        held_ += n;
    }

    // Characters written so far; `truncate` takes back those past `size`.
    qsizetype size() const { return out_.size() + qsizetype(held_); }
    void truncate(qsizetype size)
    {
        if (size >= out_.size()) {
            held_ = size_t(size - out_.size());
        } else {
            out_.truncate(size);
            held_ = 0;
        }
    }

    void flush()
    {
        out_.append(reinterpret_cast<const QChar*>(buffer_), qsizetype(held_));
        held_ = 0;
    }

private:
    static constexpr size_t Size = 2048;
    QString& out_;
    char16_t buffer_[Size];
    size_t held_ = 0;
};

namespace {

bool isCounted(uint16_t u)
{
    return (u >= 0x3400 && u <= 0xF7FF) || u == 0x25A1 || u == 0x25CB;
}

// Characters that are not simply copied: markup signs, NUL, the "[" that
// may begin a tag, and a high surrogate with its pair.
bool needsCare(char16_t u)
{
    constexpr uint64_t Markup =
        (uint64_t(1) << 0) | (uint64_t(1) << '&') | (uint64_t(1) << '<') | (uint64_t(1) << '>');
    if (u < 64)
        return (Markup >> u) & 1;
    return u == '[' || (u >= 0xD800 && u <= 0xDBFF);
}

void appendEscaped(DocumentSink& out, char16_t c, bool attribute)
{
    switch (c) {
    case '&':
        out.put("&amp;");
        break;
    case '<':
        out.put("&lt;");
        break;
    case '>':
        out.put("&gt;");
        break;
    case '"':
        if (attribute)
            out.put("&quot;");
        else
            out.put(c);
        break;
    case 0:
        break; // no XML document can hold it
    default:
        out.put(c);
    }
}

void appendNumber(DocumentSink& out, long long value)
{
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out.put(digits, size_t(r.ptr - digits));
}

void openAttribute(DocumentSink& out, const char* name)
{
    out.put(' ');
    out.put(name, std::strlen(name));
    out.put("=\"");
}

void appendAttribute(DocumentSink& out, const char* name, const QString& value)
{
    openAttribute(out, name);
    for (QChar c : value)
        appendEscaped(out, c.unicode(), true);
    out.put('"');
}

// Every line of a page has numbers to write: no string made for each.
void appendAttribute(DocumentSink& out, const char* name, long long value)
{
    openAttribute(out, name);
    appendNumber(out, value);
    out.put('"');
}

void appendIfNonZero(DocumentSink& out, const char* name, long long value)
{
    if (value != 0)
        appendAttribute(out, name, value);
}

void appendGroupType(DocumentSink& out, const Chunk* group)
{
    int count = 0;
    bool column = false;
    for (const Chunk* c = group->firstChild; c;) {
        ++count;
        if (c->next) {
            column = true;
            c = c->next;
        } else if (c->rowNext) {
            column = false;
            c = c->rowNext;
        } else {
            c = nullptr;
        }
    }
    openAttribute(out, "Type");
    out.put(column ? u'C' : u'R');
    appendNumber(out, count);
    out.put('"');
}

void openTag(DocumentSink& out, int16_t tag)
{
    out.put("[T");
    appendNumber(out, uint16_t(tag));
    out.put(']');
}

// The document's start comes last (it holds the count of the characters
// that follow): this much room is left for it before the body, more than
// its three numbers can take.
constexpr qsizetype HeadRoom = 96;

} // namespace

QString PageDocumentWriter::write(int* countedOut)
{
    QString doc;
    // About one character a cell and a few dozen a chunk; more only where
    // characters are escaped.
    doc.reserve(HeadRoom + qsizetype(page_.cellCount() + page_.chunkCount() * 24) + 256);
    doc.fill(u' ', HeadRoom);
    {
        DocumentSink body(doc);
        out_ = &body;
        const Chunk* b = page_.body();
        body.put("<Body");
        appendGroupType(body, b);
        appendAttribute(body, "Right", b->x);
        appendAttribute(body, "Top", b->y);
        appendAttribute(body, "Width", b->width);
        appendAttribute(body, "Height", b->height);
        appendIfNonZero(body, "Line", b->line);
        body.put('>');
        for (const Chunk* c = b->firstChild; c; c = c->following()) {
            if (c->isGroup())
                writeGroup(c, true);
            else
                writeChild(c);
        }
        body.put("</Body></Page>");
        out_ = nullptr;
    }

    QString head;
    {
        DocumentSink out(head);
        out.put("<Page");
        if (page_.pageVersion() != 1)
            appendAttribute(out, "Version", page_.pageVersion());
        if (page_.columnDis() != 50)
            appendAttribute(out, "ColumnDis", page_.columnDis());
        appendAttribute(out, "Count_Input", counted_);
        out.put('>');
    }
    // The start goes right before the body; the room left over is dropped
    // from the front, which moves no characters.
    const qsizetype at = HeadRoom - head.size();
    if (at >= 0) {
        std::copy(head.cbegin(), head.cend(), doc.begin() + at);
        doc.remove(0, at);
    } else {
        doc.replace(0, HeadRoom, head);
    }
    if (countedOut)
        *countedOut = counted_;
    return doc;
}

void PageDocumentWriter::writeGroup(const Chunk* g, bool topLevel)
{
    DocumentSink& out = *out_;
    out.put("<Chunk");
    appendGroupType(out, g);
    if (topLevel) {
        if (g->level == 2 && g->fontName)
            appendAttribute(out, "FontName", *g->fontName);
        appendIfNonZero(out, "Line", g->line);
        if (g->level == 2)
            appendIfNonZero(out, "Indent", g->indent);
    } else {
        appendIfNonZero(out, "Line", g->line);
    }
    out.put('>');
    for (const Chunk* c = g->firstChild; c; c = c->following())
        writeChild(c);
    out.put("</Chunk>");
}

void PageDocumentWriter::writeChild(const Chunk* c)
{
    if (c->isGroup())
        writeGroup(c, false);
    else if (c->isText())
        writeBlock(c);
    // Other kinds are never built, so never written.
}

void PageDocumentWriter::sizeAttribute(const Chunk* block)
{
    if (block->size != page_.textSize())
        appendAttribute(*out_, "Size", block->size);
}

void PageDocumentWriter::writeBlock(const Chunk* block)
{
    DocumentSink& out = *out_;
    // Nearly every line has one frame style: it is written as one run on
    // the way, and written again in runs when that turns out otherwise.
    const qsizetype start = out.size();
    const int countedBefore = counted_;
    const CharCell* first = block->firstCell;
    const int16_t style = first ? first->frameStyle : 0;
    out.put("<Chunk");
    sizeAttribute(block);
    appendIfNonZero(out, "FrameStyle", style);
    appendIfNonZero(out, "Line", block->line);
    if (block->manner != 9)
        appendAttribute(out, "Manner", block->manner);
    appendIfNonZero(out, "IntervalV", block->intervalV);
    appendIfNonZero(out, "IntervalH", block->intervalH);
    if (block->level == 2 && block->fontName)
        appendAttribute(out, "FontName", *block->fontName);
    appendIfNonZero(out, "Code", block->code);
    appendIfNonZero(out, "Inc", block->inc);
    out.put('>');
    if (writeText(first, nullptr, style)) {
        out.put("</Chunk>");
        return;
    }

    out.truncate(start);
    counted_ = countedBefore;
    int runs = 0;
    for (const CharCell* c = first; c; c = c->next)
        if (!c->prev || c->prev->frameStyle != c->frameStyle)
            ++runs;
    out.put("<Chunk");
    openAttribute(out, "Type");
    out.put('R');
    appendNumber(out, runs);
    out.put('"');
    out.put(" Action=\"United\"");
    appendIfNonZero(out, "Line", block->line);
    if (block->manner != 9)
        appendAttribute(out, "Manner", block->manner);
    out.put('>');
    for (const CharCell* from = first; from;) {
        const CharCell* end = from->next;
        while (end && end->frameStyle == from->frameStyle)
            end = end->next;
        out.put("<Chunk");
        sizeAttribute(block);
        appendIfNonZero(out, "Code", block->code);
        appendIfNonZero(out, "Inc", block->inc);
        appendIfNonZero(out, "FrameStyle", from->frameStyle);
        out.put('>');
        writeText(from, end, from->frameStyle);
        out.put("</Chunk>");
        from = end;
    }
    out.put("</Chunk>");
}

bool PageDocumentWriter::writeText(const CharCell* from, const CharCell* to, int16_t style)
{
    DocumentSink& out = *out_;
    bool sameStyle = true;
    int counted = 0;
    // One walk along the cells: a run of equal tag ends where the next
    // cell's tag differs.
    for (const CharCell* c = from; c != to;) {
        const int16_t tag = c->tag;
        if (tag != 0)
            openTag(out, tag);
        for (; c != to && c->tag == tag; c = c->next) {
            const char16_t u = c->unit;
            counted += isCounted(u);
            sameStyle &= c->frameStyle == style;
            if (!needsCare(u)) {
                out.put(u);
                continue;
            }
            const CharCell* n = c->next != to && c->next->tag == tag ? c->next : nullptr;
            if (u == '[' && n && n->unit == 'T' && tag == 0) {
                out.put("[T0][T[/T]");
                sameStyle &= n->frameStyle == style;
                c = n;
                continue;
            }
            appendEscaped(out, u, false);
            if (c->isHighSurrogate() && c->low)
                out.put(c->low);
            if (u == '[' && n && n->unit == '/' && tag != 0) {
                out.put("[/T]");
                openTag(out, tag);
            }
        }
        if (tag != 0)
            out.put("[/T]");
    }
    counted_ += counted;
    return sameStyle;
}

} // namespace lumora
