#include "page/PageDocumentWriter.h"

#include <charconv>
#include <iterator>

namespace lumora {

namespace {

bool isCounted(uint16_t u)
{
    return (u >= 0x3400 && u <= 0xF7FF) || u == 0x25A1 || u == 0x25CB;
}

void appendEscaped(QString& out, QChar c, bool attribute)
{
    switch (c.unicode()) {
    case '&':
        out += QLatin1String("&amp;");
        break;
    case '<':
        out += QLatin1String("&lt;");
        break;
    case '>':
        out += QLatin1String("&gt;");
        break;
    case '"':
        if (attribute)
            out += QLatin1String("&quot;");
        else
            out += c;
        break;
    case 0:
        break; // no XML document can hold it
    default:
        out += c;
    }
}

void appendAttribute(QString& out, const char* name, const QString& value)
{
    out += QLatin1Char(' ');
    out += QLatin1String(name);
    out += QLatin1String("=\"");
    for (QChar c : value)
        appendEscaped(out, c, true);
    out += QLatin1Char('"');
}

// Every line of a page has numbers to write: no string made for each.
void appendAttribute(QString& out, const char* name, long long value)
{
    char digits[24];
    const std::to_chars_result r = std::to_chars(digits, digits + sizeof digits, value);
    out += QLatin1Char(' ');
    out += QLatin1String(name);
    out += QLatin1String("=\"");
    out += QLatin1String(digits, r.ptr - digits);
    out += QLatin1Char('"');
}

void appendIfNonZero(QString& out, const char* name, long long value)
{
    if (value != 0)
        appendAttribute(out, name, value);
}

QString groupType(const Chunk* group)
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
    return (column ? QStringLiteral("C") : QStringLiteral("R")) + QString::number(count);
}

} // namespace

QString PageDocumentWriter::write(int* countedOut)
{
    QString body;
    body.reserve(4096);
    const Chunk* b = page_.body();
    body += QLatin1String("<Body");
    appendAttribute(body, "Type", groupType(b));
    appendAttribute(body, "Right", b->x);
    appendAttribute(body, "Top", b->y);
    appendAttribute(body, "Width", b->width);
    appendAttribute(body, "Height", b->height);
    appendIfNonZero(body, "Line", b->line);
    body += QLatin1Char('>');
    out_ = &body;
    for (const Chunk* c = b->firstChild; c; c = c->following()) {
        if (c->isGroup())
            writeGroup(c, true);
        else
            writeChild(c);
    }
    body += QLatin1String("</Body>");

    QString doc;
    doc.reserve(body.size() + 64);
    doc += QLatin1String("<Page");
    if (page_.pageVersion() != 1)
        appendAttribute(doc, "Version", page_.pageVersion());
    if (page_.columnDis() != 50)
        appendAttribute(doc, "ColumnDis", page_.columnDis());
    appendAttribute(doc, "Count_Input", counted_);
    doc += QLatin1Char('>');
    doc += body;
    doc += QLatin1String("</Page>");
    if (countedOut)
        *countedOut = counted_;
    return doc;
}

void PageDocumentWriter::writeGroup(const Chunk* g, bool topLevel)
{
    QString& out = *out_;
    out += QLatin1String("<Chunk");
    appendAttribute(out, "Type", groupType(g));
    if (topLevel) {
        if (g->level == 2 && g->fontName)
            appendAttribute(out, "FontName", *g->fontName);
        appendIfNonZero(out, "Line", g->line);
        if (g->level == 2)
            appendIfNonZero(out, "Indent", g->indent);
    } else {
        appendIfNonZero(out, "Line", g->line);
    }
    out += QLatin1Char('>');
    for (const Chunk* c = g->firstChild; c; c = c->following())
        writeChild(c);
    out += QLatin1String("</Chunk>");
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
    QString& out = *out_;
    int runs = 0;
    for (const CharCell* c = block->firstCell; c; c = c->next) {
        if (!c->prev || c->prev->frameStyle != c->frameStyle)
            ++runs;
        if (isCounted(c->unit))
            ++counted_;
    }
    if (runs < 2) {
        out += QLatin1String("<Chunk");
        sizeAttribute(block);
        if (block->firstCell)
            appendIfNonZero(out, "FrameStyle", block->firstCell->frameStyle);
        appendIfNonZero(out, "Line", block->line);
        if (block->manner != 9)
            appendAttribute(out, "Manner", block->manner);
        appendIfNonZero(out, "IntervalV", block->intervalV);
        appendIfNonZero(out, "IntervalH", block->intervalH);
        if (block->level == 2 && block->fontName)
            appendAttribute(out, "FontName", *block->fontName);
        appendIfNonZero(out, "Code", block->code);
        appendIfNonZero(out, "Inc", block->inc);
        out += QLatin1Char('>');
        writeText(block->firstCell, nullptr);
        out += QLatin1String("</Chunk>");
        return;
    }
    out += QLatin1String("<Chunk");
    appendAttribute(out, "Type", QStringLiteral("R") + QString::number(runs));
    appendAttribute(out, "Action", QStringLiteral("United"));
    appendIfNonZero(out, "Line", block->line);
    if (block->manner != 9)
        appendAttribute(out, "Manner", block->manner);
    out += QLatin1Char('>');
    for (const CharCell* start = block->firstCell; start;) {
        const CharCell* end = start->next;
        while (end && end->frameStyle == start->frameStyle)
            end = end->next;
        out += QLatin1String("<Chunk");
        sizeAttribute(block);
        appendIfNonZero(out, "Code", block->code);
        appendIfNonZero(out, "Inc", block->inc);
        appendIfNonZero(out, "FrameStyle", start->frameStyle);
        out += QLatin1Char('>');
        writeText(start, end);
        out += QLatin1String("</Chunk>");
        start = end;
    }
    out += QLatin1String("</Chunk>");
}

// The characters [from, to) cut into runs of equal tag. Literal text that
// the reader would take for markup is written so that it reads back as
// itself: "[T" in untagged text as the tag-0 span "[T0][T[/T]", and "[/"
// inside a tagged span by closing the span after the "[" and opening it
// again before the "/".
void PageDocumentWriter::writeText(const CharCell* from, const CharCell* to)
{
    QString& out = *out_;
    // Characters that need nothing done go out a batch at a time, not one
    // append each.
    char16_t plain[512];
    qsizetype held = 0;
    const auto flush = [&] {
        out.append(reinterpret_cast<const QChar*>(plain), held);
        held = 0;
    };
    // One walk along the cells: a run of equal tag ends where the next
    // cell's tag differs.
    for (const CharCell* c = from; c != to;) {
        const int16_t tag = c->tag;
        QString open;
        if (tag != 0) {
            open = QStringLiteral("[T") + QString::number(uint16_t(tag)) + QLatin1Char(']');
            out += open;
        }
        for (; c != to && c->tag == tag; c = c->next) {
            if (held > qsizetype(std::size(plain)) - 2)
                flush();
            const CharCell* n = c->next != to && c->next->tag == tag ? c->next : nullptr;
            const char16_t u = c->unit;
            if (u == '[' && n && n->unit == 'T' && tag == 0) {
                flush();
                out += QLatin1String("[T0][T[/T]");
                c = n;
                continue;
            }
            if (u == '&' || u == '<' || u == '>' || u == 0) {
                flush();
                appendEscaped(out, QChar(u), false);
            } else {
                plain[held++] = u;
            }
            if (c->isHighSurrogate() && c->low)
                plain[held++] = c->low;
            if (u == '[' && n && n->unit == '/' && tag != 0) {
                flush();
                out += QLatin1String("[/T]");
                out += open;
            }
        }
        flush();
        if (tag != 0)
            out += QLatin1String("[/T]");
    }
}

} // namespace lumora
