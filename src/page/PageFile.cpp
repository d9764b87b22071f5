/*
 * Reads and writes page files. Writing turns the page tree into an XML document, converts it to
 * code-page bytes, encodes them as Base64 symbols in PageAlphabet's order, and stores each symbol
 * as one UTF-16LE unit. Reading runs the same path back: decodePageFileBytes yields the text and
 * completeness flags, readPageDocument parses it with pugixml, and DocumentReader rebuilds groups,
 * blocks and cells before the page is laid out. Damage is tolerated: whatever decoded is shown and
 * the page is marked damaged, and saving a modified damaged page first copies the old file to a
 * backup.
 */
#include "page/PageFile.h"

#include "page/Layout.h"
#include "page/PageDocumentWriter.h"
#include "page/PageHistory.h"
#include "platform/SafeFile.h"
#include "platform/TextCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <pugixml.hpp>

namespace lumora {

// Our own order of the 64 Base64 symbols; files written with another order
// cannot be read.
const char PageAlphabet[65] = "NOPQRSTUVWXYZABCDEFGHIJKLMnopqrstuvwxyzabcdefghijklm5678901234+/";

namespace {

constexpr char PadSymbol = '=';
// The children of groups nested deeper than this are not read: the format
// allows any depth, but a hostile file must not exhaust the stack of the
// recursive passes. A page that holds such children is read as damaged.
constexpr int MaxLevel = 64;

// Maps a byte to its symbol's position in PageAlphabet, or to -1 for bytes that are no symbol; the
// table is built once, on first use. The pad '=' is not in the alphabet, so it is -1 too, and
// callers test it separately.
const std::array<int8_t, 256>& symbolValues()
{
    static const std::array<int8_t, 256> table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        for (int i = 0; i < 64; ++i)
            t[uint8_t(PageAlphabet[i])] = int8_t(i);
        return t;
    }();
    return table;
}

// ---- stored text ------------------------------------------------------------

// Document bytes -> symbols, written through `put(symbol)`.
template <typename Put> void encodeSymbols(QByteArrayView bytes, Put put)
{
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    // Each three bytes make 24 bits, cut into four 6-bit symbols, high bits first.
    for (; i + 3 <= n; i += 3) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8) | p[i + 2];
        put(PageAlphabet[(v >> 18) & 63]);
        put(PageAlphabet[(v >> 12) & 63]);
        put(PageAlphabet[(v >> 6) & 63]);
        put(PageAlphabet[v & 63]);
    }
    // A tail of two bytes gives three symbols and one pad, and a tail of one byte gives two
    // symbols and two pads. For example, 5 bytes give 4 symbols, then 3 symbols and 1 pad: 8 in
    // all.
    if (n - i == 2) {
        const uint32_t v = (uint32_t(p[i]) << 16) | (uint32_t(p[i + 1]) << 8);
        put(PageAlphabet[(v >> 18) & 63]);
        put(PageAlphabet[(v >> 12) & 63]);
        put(PageAlphabet[(v >> 6) & 63]);
        put(PadSymbol);
    } else if (n - i == 1) {
        const uint32_t v = uint32_t(p[i]) << 16;
        put(PageAlphabet[(v >> 18) & 63]);
        put(PageAlphabet[(v >> 12) & 63]);
        put(PadSymbol);
        put(PadSymbol);
    }
}

// The document text as code-page bytes, up to the first zero byte.
QByteArray documentBytes(QStringView document)
{
    QByteArray bytes = toGb18030(document);
    // The text is cut at the first zero byte, so nothing after a NUL is stored, just as
    // pageFileBytesOf cuts it.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

// Symbols (one per element, each at most 0xFF; anything outside ASCII is
// 0xFF, which is no symbol) -> document bytes.
template <typename Sym> DecodedPage decodeSymbols(qsizetype count, Sym sym)
{
    const auto& values = symbolValues();
    // Written through a pointer and cut to size at the end: an append per
    // byte cost a tenth of opening a page.
    QByteArray bytes(count / 4 * 3 + 3, Qt::Uninitialized);
    char* out = bytes.data();
    bool malformed = false;
    bool stoppedEarly = false;
    for (qsizetype i = 0; i < count; i += 4) {
        const uint8_t first = sym(i);
        // A non-symbol at the start of a group ends the text quietly. The pad is let through here
        // so that a group such as '====' is judged malformed by the inner loop.
        if (values[first] < 0 && first != PadSymbol) {
            stoppedEarly = true;
            break; // the end of the encoded text
        }
        // Fewer than four symbols left after the last full group is malformed, not a short end.
        if (count - i < 4) {
            malformed = true;
            break;
        }
        int pads = 0;
        uint32_t v = 0;
        bool bad = false;
        for (int k = 0; k < 4; ++k) {
            const uint8_t s = sym(i + k);
            // A pad still shifts in six zero bits, so the bytes before it keep their places in v.
            if (s == PadSymbol) {
                ++pads;
                v <<= 6;
                continue;
            }
            // A symbol after a pad, or a non-symbol inside a group, breaks the text.
            if (pads > 0 || values[s] < 0) {
                bad = true;
                break;
            }
            v = (v << 6) | uint32_t(values[s]);
        }
        if (bad || pads > 2) {
            malformed = true;
            break;
        }
        *out++ = char(v >> 16);
        // One pad drops the group's last byte and two pads drop the last two; for example, 'xy=='
        // yields a single byte.
        if (pads < 2)
            *out++ = char((v >> 8) & 0xFF);
        if (pads < 1)
            *out++ = char(v & 0xFF);
    }
    bytes.truncate(out - bytes.data());
    DecodedPage page;
    const qsizetype decoded = bytes.size();
    // The text stops at the first zero byte, while bytes still counts everything decoded.
    const qsizetype zero = bytes.indexOf('\0');
    page.text = fromGb18030(QByteArrayView(bytes).first(zero >= 0 ? zero : bytes.size()));
    // bytes is -1 for malformed input. complete also needs the decoding to have run to the end of
    // the input with no zero byte.
    page.bytes = malformed ? -1 : decoded;
    page.complete = !malformed && !stoppedEarly && zero < 0;
    return page;
}

// ---- reading the document ---------------------------------------------------

enum class ElementKind { Group, United, Plain, Skipped };

bool attrEmpty(const pugi::xml_node& e, const char* name)
{
    return *e.attribute(name).value() == '\0';
}

// Type without Action is a group, and Type with Action United is a block stored as runs of frame
// style. Any other Action is skipped. Without Type, the element is a plain block.
ElementKind classify(const pugi::xml_node& e)
{
    if (!attrEmpty(e, "Type")) {
        if (attrEmpty(e, "Action"))
            return ElementKind::Group;
        if (std::strcmp(e.attribute("Action").value(), "United") == 0)
            return ElementKind::United;
        return ElementKind::Skipped;
    }
    // "PotType" 1, 2 and 11 are picture kinds we never build; other values
    // are unknown. Either way the element is skipped.
    return attrEmpty(e, "PotType") ? ElementKind::Plain : ElementKind::Skipped;
}

// A missing attribute gives the fallback, but one that is present and empty goes to leadingInt.
// Callers that treat empty as absent check attrEmpty first.
int intAttr(const pugi::xml_node& e, const char* name, int fallback)
{
    pugi::xml_attribute a = e.attribute(name);
    if (!a)
        return fallback;
    return leadingInt(QString::fromUtf8(a.value()));
}

QString textOf(const pugi::xml_node& e)
{
    // The usual single text child is converted directly. Otherwise text and CDATA children are
    // joined in order, and element children are ignored.
    pugi::xml_node only = e.first_child();
    if (only && !only.next_sibling() && only.type() == pugi::node_pcdata)
        return QString::fromUtf8(only.value());
    QByteArray all;
    for (pugi::xml_node n = e.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            all += n.value();
    return QString::fromUtf8(all);
}

// A character reference to U+0000 ("&#0;", "&#x00;", or a number that wraps
// to 0 in the parser's 32-bit count): the parser writes a NUL for it, which
// ends the text or attribute there, so everything after it would vanish.
bool holdsNulReference(QStringView document)
{
    const qsizetype n = document.size();
    // Each '&#' is read as a decimal number, or as hexadecimal after a lowercase 'x'. Because
    // value is 32 bits, '&#x100000000;' also reads as 0.
    for (qsizetype i = document.indexOf(u"&#"); i >= 0; i = document.indexOf(u"&#", i)) {
        i += 2;
        const bool hex = i < n && document[i] == u'x';
        i += hex;
        quint32 value = 0;
        qsizetype digits = 0;
        for (; i < n; ++i, ++digits) {
            const char16_t c = document[i].unicode();
            const char16_t lower = c | 0x20;
            if (c >= u'0' && c <= u'9')
                value = value * (hex ? 16 : 10) + (c - u'0');
            else if (hex && lower >= u'a' && lower <= u'f')
                value = value * 16 + (lower - u'a' + 10);
            else
                break;
        }
        // Only a complete reference counts: at least one digit, then ';'.
        if (digits > 0 && i < n && document[i] == u';' && value == 0)
            return true;
    }
    return false;
}

// Builds the page tree from the parsed Body. readBody makes the top-level groups, linked to one
// another as a column under the body. read recurses through nested groups, and each group's Type
// decides whether its children link through prev or rowPrev.
class DocumentReader {
public:
    explicit DocumentReader(PageModel& page) : page_(page) {}

    // Some of the document could not be taken into the page.
    bool leftSomethingOut() const { return leftOut_; }

    void readBody(const pugi::xml_node& bodyElement)
    {
        const PageModel::Links none;
        // The body takes its geometry from the page's margins, body width and text size, not from
        // the attributes the writer stores.
        Chunk* body = page_.newChunk(ChunkGroup, 1, page_.textSize(), page_.marginTop(),
                                     page_.marginLeft(), page_.bodyWidth(), page_.textSize(), none);
        page_.setBody(body);
        body->line = int16_t(intAttr(bodyElement, "Line", 0));
        Chunk* previous = nullptr;
        for (pugi::xml_node e = bodyElement.child("Chunk"); e; e = e.next_sibling("Chunk")) {
            const ElementKind kind = classify(e);
            if (kind == ElementKind::Skipped)
                continue;
            Chunk* group;
            if (kind == ElementKind::Group) {
                // A top-level block is wrapped in a level-2 group of its own, so every child of
                // the body is a group.
                group = read(e, kind, body, previous, true);
            } else {
                group =
                    page_.newChunk(ChunkGroup, 2, page_.textSize(), 0, 0, 0, 0, {body, previous});
                read(e, kind, group, nullptr, true);
            }
            // FontName is read only at the top level, onto the group in either case.
            const char* font = e.attribute("FontName").value();
            if (*font)
                group->fontName = QString::fromUtf8(font);
            previous = group;
        }
    }

private:
    Chunk* read(const pugi::xml_node& e, ElementKind kind, Chunk* parent, Chunk* sibling,
                bool column)
    {
        // The sibling goes into prev for a column child and into rowPrev for a row child.
        PageModel::Links links{parent};
        (column ? links.prev : links.rowPrev) = sibling;
        const int level = parent->level + 1;
        if (kind == ElementKind::Group) {
            Chunk* g = page_.newChunk(ChunkGroup, level, page_.textSize(), 0, 0, 0, 0, links);
            g->line = int16_t(intAttr(e, "Line", 0));
            g->indent = uint16_t(intAttr(e, "Indent", 0));
            // At MaxLevel the group itself is kept, but its children are not read; leftOut_
            // records whether it had any.
            if (level >= MaxLevel) {
                leftOut_ = leftOut_ || e.child("Chunk");
                return g;
            }
            // The first letter of Type decides the children's links: 'C' means a column, anything
            // else a row.
            const bool childColumn = e.attribute("Type").value()[0] == 'C';
            Chunk* last = nullptr;
            for (pugi::xml_node c = e.child("Chunk"); c; c = c.next_sibling("Chunk")) {
                const ElementKind k = classify(c);
                if (k != ElementKind::Skipped)
                    last = read(c, k, g, last, childColumn);
            }
            return g;
        }
        Chunk* block = page_.newChunk(ChunkText, level, page_.textSize(), 0, 0, 0, 0, links);
        block->line = int16_t(intAttr(e, "Line", 0));
        block->manner = int16_t(intAttr(e, "Manner", 9));
        pugi::xml_node codeSource = e;
        // A plain block holds its text directly. A United block joins its runs into one line, each
        // run with its own frame style, and takes Code and Inc from its last run.
        if (kind == ElementKind::Plain) {
            appendText(block, textOf(e), int16_t(intAttr(e, "FrameStyle", 0)));
        } else {
            pugi::xml_node lastChild;
            for (pugi::xml_node c = e.child("Chunk"); c; c = c.next_sibling("Chunk")) {
                appendText(block, textOf(c), int16_t(intAttr(c, "FrameStyle", 0)));
                lastChild = c;
            }
            codeSource = lastChild;
        }
        // A United block with no runs leaves codeSource null, and gets 0 for both Code and Inc.
        block->code = codeSource ? intAttr(codeSource, "Code", 0) : 0;
        block->inc = codeSource ? int16_t(intAttr(codeSource, "Inc", 0)) : int16_t(0);
        return block;
    }

    void appendOne(Chunk* block, QStringView t, qsizetype& i, int16_t style, int16_t tag)
    {
        const uint16_t u = t[i].unicode();
        uint16_t low = 0;
        // A high surrogate takes the next unit as its low half in the same cell; a lone one at the
        // very end gets 0.
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < t.size())
            low = t[++i].unicode();
        ++i;
        CharCell* cell = page_.appendCell(block, u, low);
        cell->frameStyle = style;
        cell->tag = tag;
    }

    // Text content -> characters: "[T<n>]...[/T]" marks a tagged span.
    void appendText(Chunk* block, QStringView t, int16_t style)
    {
        const qsizetype n = t.size();
        qsizetype i = 0;
        while (i < n) {
            // The tag number is read up to ']', and any other character there counts as the digit
            // 0. The number then wraps to 16 bits; for example, '[T12]ab[/T]' gives cells a and b
            // with tag 12.
            if (t[i] == u'[' && i + 1 < n && t[i + 1] == u'T') {
                i += 2;
                uint32_t number = 0;
                for (; i < n && t[i] != u']'; ++i) {
                    const char16_t d = t[i].unicode();
                    number = number * 10 + (d >= u'0' && d <= u'9' ? uint32_t(d - u'0') : 0);
                }
                if (i < n)
                    ++i;
                const auto tag = int16_t(uint16_t(number));
                // Tagged characters run until '[/', and the next four units are skipped as '[/T]',
                // clipped at the end. So the writer's '[T0][T[/T]' reads back as the cells '[' and
                // 'T' with tag 0.
                while (i < n && !(t[i] == u'[' && i + 1 < n && t[i + 1] == u'/'))
                    appendOne(block, t, i, style, tag);
                i = std::min(n, i + 4);
                continue;
            }
            appendOne(block, t, i, style, 0);
        }
    }

    PageModel& page_;
    bool leftOut_ = false;
};

// The page was already cleared, so the repaint shows it empty.
Status formatFailure(PageModel& page, const QString& why)
{
    page.requestRepaint();
    return Status::failure(why);
}

} // namespace

// ---- codec -----------------------------------------------------------------

QByteArray pageFileBytesOf(QByteArrayView codePageBytes)
{
    // Bytes after a zero byte are dropped before encoding.
    const qsizetype zero = codePageBytes.indexOf('\0');
    const QByteArrayView bytes = zero >= 0 ? codePageBytes.first(zero) : codePageBytes;
    QByteArray out;
    // Each three bytes, or the padded tail, become four symbols of two bytes each, hence
    // (n+2)/3*8; for example, 4 bytes give 16.
    out.resize((bytes.size() + 2) / 3 * 8);
    char* p = out.data();
    // Twelve bits make two symbols, four bytes of the file: one look-up in a
    // table that stays in the first-level cache instead of two, and one
    // store of eight bytes for every three.
    static const std::array<uint32_t, 4096> pairs = [] {
        std::array<uint32_t, 4096> t{};
        for (uint32_t v = 0; v < 4096; ++v)
            t[v] = uint32_t(uint8_t(PageAlphabet[v >> 6])) | uint32_t(uint8_t(PageAlphabet[v & 63]))
                                                                 << 16;
        return t;
    }();
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype whole = bytes.size() / 3 * 3;
    for (qsizetype i = 0; i < whole; i += 3) {
        const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        // The high 12 bits give the first two symbols and the low 12 bits the last two. Converting
        // to little-endian keeps this byte order on any host.
        const uint64_t four =
            qToLittleEndian(uint64_t(pairs[v >> 12]) | uint64_t(pairs[v & 0xFFF]) << 32);
        memcpy(p, &four, 8);
        p += 8;
    }
    // The last one or two bytes go through encodeSymbols with padding, each symbol followed by a
    // zero byte.
    encodeSymbols(bytes.sliced(whole), [&p](char s) {
        *p++ = s;
        *p++ = 0;
    });
    return out;
}

QByteArray encodePageFileBytes(QStringView document, bool* ok)
{
    try {
        // Running out of memory is reported through ok, not by an exception.
        QByteArray out = pageFileBytesOf(toGb18030(document));
        if (ok)
            *ok = true;
        return out;
    } catch (const std::bad_alloc&) {
        if (ok)
            *ok = false;
        return {};
    }
}

QString encodePageText(QStringView document, bool* ok)
{
    try {
        const QByteArray bytes = documentBytes(document);
        QString out;
        // Four symbols per three bytes, rounded up: the same symbols as the file holds, but one
        // QChar each.
        out.resize((bytes.size() + 2) / 3 * 4);
        QChar* p = out.data();
        encodeSymbols(bytes, [&p](char s) { *p++ = QChar(uchar(s)); });
        if (ok)
            *ok = true;
        return out;
    } catch (const std::bad_alloc&) {
        if (ok)
            *ok = false;
        return {};
    }
}

DecodedPage decodePageText(QStringView stored)
{
    // Units outside ASCII become 0xFF, which maps to no symbol, so they end or break the text.
    return decodeSymbols(stored.size(), [stored](qsizetype i) {
        const char16_t u = stored[i].unicode();
        return u < 0x80 ? uint8_t(u) : uint8_t(0xFF);
    });
}

DecodedPage decodePageFileBytes(QByteArrayView bytes)
{
    // UTF-16LE units up to the first zero unit; an odd last byte is ignored.
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    // A zero unit ends the text early, and an odd byte count also counts as cut; either way
    // complete turns false below.
    qsizetype units = bytes.size() / 2;
    bool cut = bytes.size() % 2 != 0;
    for (qsizetype i = 0; i < units; ++i) {
        if (p[2 * i] == 0 && p[2 * i + 1] == 0) {
            units = i;
            cut = true;
            break;
        }
    }
    DecodedPage out = decodeSymbols(units, [p](qsizetype i) {
        // A unit is a symbol only when its high byte is zero and its low byte is ASCII.
        return p[2 * i + 1] == 0 && p[2 * i] < 0x80 ? p[2 * i] : uint8_t(0xFF);
    });
    out.complete = out.complete && !cut;
    return out;
}

// ---- document --------------------------------------------------------------

QString pageDocumentText(const PageModel& page, int* counted)
{
    // A page without a body writes as empty text, with zero counted characters.
    if (!page.body()) {
        if (counted)
            *counted = 0;
        return {};
    }
    return PageDocumentWriter(page).write(counted);
}

Status readPageDocument(PageModel& page, QStringView document, bool* whole)
{
    // The page is cleared first, so any failure leaves it empty.
    page.clearPage();
    QByteArray utf8 = document.toUtf8();
    pugi::xml_document doc;
    // Keep text exactly: whitespace-only runs, carriage returns, U+000B.
    const unsigned options = pugi::parse_escapes | pugi::parse_ws_pcdata | pugi::parse_cdata;
    // A damaged tail still leaves what was parsed before it.
    const pugi::xml_parse_result parsed =
        doc.load_buffer_inplace(utf8.data(), size_t(utf8.size()), options, pugi::encoding_utf8);
    // whole is false when the parse stopped on an error, or when a NUL reference cut text short.
    if (whole)
        *whole = bool(parsed) && !holdsNulReference(document);
    pugi::xml_node pageElement = doc.child("Page");
    if (!pageElement) {
        return formatFailure(page,
                             QStringLiteral("不是Lumora所需XML格式！请删掉XML文件,重新建立！"));
    }
    const char* error = pageElement.attribute("Count_Error").value();
    // A nonzero Count_Error without Count_Ensure1 refuses the document.
    if (*error && std::strcmp(error, "0") != 0 && attrEmpty(pageElement, "Count_Ensure1")) {
        return formatFailure(page, QStringLiteral("XML有不是最终数据！"));
    }
    // An absent or empty Version means 1, and ColumnDis means 50: the same values the writer
    // leaves out.
    page.setPageVersion(attrEmpty(pageElement, "Version") ? 1 : intAttr(pageElement, "Version", 1));
    page.setColumnDis(attrEmpty(pageElement, "ColumnDis") ? 50
                                                          : intAttr(pageElement, "ColumnDis", 50));

    DocumentReader reader(page);
    reader.readBody(pageElement.child("Body"));
    if (whole && reader.leftSomethingOut())
        *whole = false;
    // The caret goes to the start, then layout, repaint and input follow, even when part of the
    // body was left out.
    page.caretToStart();
    layoutPage(page);
    page.requestRepaint();
    page.enableInput(true);
    return {};
}

// ---- files -----------------------------------------------------------------

Status readPageFile(PageModel& page, const QString& path)
{
    // Clearing before opening means a file that cannot be opened leaves an empty page.
    page.clearPage();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Status::failure(cannotOpenMessage());
    const QByteArray bytes = file.readAll();
    file.close();
    return readPageFileBytes(page, bytes);
}

Status readPageFileBytes(PageModel& page, QByteArrayView bytes)
{
    page.clearPage();
    // A damaged file yields what was decoded before the damage.
    const DecodedPage decoded = decodePageFileBytes(bytes);
    bool whole = true;
    Status read = readPageDocument(page, decoded.text, &whole);
    // The page is damaged only when reading succeeded and built a body, yet the decoding or the
    // parse was not whole.
    page.setDamaged(read && page.body() && !(decoded.complete && whole));
    return read;
}

QString cannotOpenMessage()
{
    return QStringLiteral("未能打开");
}

namespace {

Status outOfMemory()
{
    return Status::failure(QStringLiteral("保存文件时，堆中未能成功分配空间"));
}

Status writePage(const PageModel& page, const QString& path)
{
    try {
        // Building the document text can run out of memory too, so it sits inside the same try.
        return writePageDocument(pageDocumentText(page), path);
    } catch (const std::bad_alloc&) {
        return outOfMemory();
    }
}

} // namespace

Status writePageDocument(QStringView document, const QString& path)
{
    bool ok = false;
    QByteArray bytes;
    try {
        bytes = encodePageFileBytes(document, &ok);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok)
        return outOfMemory();
    QString reason;
    // The reader's text must not vanish without a word, nor without why.
    if (!writeFileAtomically(path, bytes, &reason))
        return Status::failure(saveFailedMessage(path, reason));
    return {};
}

QString saveFailedMessage(const QString& path, const QString& reason)
{
    QString text = QStringLiteral("未能保存文件：") + QDir::toNativeSeparators(path);
    if (!reason.isEmpty())
        text += QStringLiteral("（%1）").arg(reason);
    return text;
}

Status writePageFile(const PageModel& page, const QString& /*folder*/, const QString& path)
{
    // An empty page is refused with a message naming the path, and nothing is written.
    if (isPageEmpty(page))
        return Status::failure(QStringLiteral("这一页是空的，没有写入：") +
                               QDir::toNativeSeparators(path));
    return writePage(page, path);
}

QString backupPathFor(const QString& path)
{
    QString base = path;
    // '.xml' in any case becomes '.bak'. If that name exists, ' (2).bak', ' (3).bak' and so on are
    // tried until one is free; for example, 'p.xml' with 'p.bak' present gives 'p (2).bak'.
    if (base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    QString backup = base + QStringLiteral(".bak");
    for (int n = 2; QFileInfo::exists(backup); ++n)
        backup = base + QStringLiteral(" (%1).bak").arg(n);
    return backup;
}

QString damagedPageMessage(const QString& path)
{
    // The message names the full path, and only the file name of the backup that a later save
    // would make.
    return QStringLiteral("页面文件已损坏，只读出了其中完好的部分：\n%1\n"
                          "这一页不修改就不会写回；修改后保存时，原文件留作 %2。")
        .arg(QDir::toNativeSeparators(path), QFileInfo(backupPathFor(path)).fileName());
}

Result<bool> pageNeedsWriting(PageModel& page, const QString& path)
{
    if (!page.body())
        return false;
    const bool modified = page.isModified();
    const bool exists = QFileInfo::exists(path);
    // Reading is not writing: a page as it was read stays untouched, which
    // also lets a reader move on through a library that cannot be written.
    if (!modified && exists)
        return false;
    // An empty page is written only when it was modified and a file exists. So emptying a stored
    // page reaches the file, while an untouched empty new page creates none.
    if (isPageEmpty(page) && !(modified && exists))
        return false;
    // A damaged page is written only after a change, and only once the old file is copied to a
    // backup. If reading or copying the old file fails, the save fails with that reason.
    if (page.damaged()) {
        if (!modified)
            return false;
        if (exists) {
            const std::optional<QByteArray> old = readWholeFile(path);
            // Without its copy the damaged file is the only record of the
            // part that could not be read: leave it alone.
            QString reason = QStringLiteral("旧文件读不出来");
            if (!old || !writeFileAtomically(backupPathFor(path), *old, &reason))
                return Result<bool>::failure(saveFailedMessage(path, reason));
        }
    }
    return true;
}

Result<std::optional<QString>> pageDocumentToSave(PageModel& page, const QString& path)
{
    using Outcome = Result<std::optional<QString>>;
    const Result<bool> needed = pageNeedsWriting(page, path);
    if (!needed)
        return Outcome::failure(needed.why());
    // An empty optional means nothing needs writing.
    if (!*needed)
        return std::optional<QString>();
    try {
        return std::optional<QString>(pageDocumentText(page));
    } catch (const std::bad_alloc&) {
        return Outcome::failure(outOfMemory().why());
    }
}

void pageSaved(PageModel& page)
{
    // After a write the page counts as whole again, and the history records the saved point.
    page.setDamaged(false);
    page.history().markSaved();
}

Result<SaveOutcome> savePageFile(PageModel& page, const QString& path)
{
    const Result<std::optional<QString>> document = pageDocumentToSave(page, path);
    if (!document)
        return Result<SaveOutcome>::failure(document.why());
    if (!*document)
        return SaveOutcome::Skipped;
    if (const Status written = writePageDocument(**document, path); !written)
        return Result<SaveOutcome>::failure(written.why());
    pageSaved(page);
    return SaveOutcome::Written;
}

Status openPage(PageModel& page, const QString& folder, const QString& path)
{
    page.setFile(folder, path);
    // A path with no file opens a new empty page, with no error.
    if (!QFileInfo::exists(path)) {
        page.newEmptyPage();
        return {};
    }
    Status read = readPageFile(page, path);
    if (!read || !page.body())
        return read;
    // A body width more than 100 away from the page width rewraps every line; for example, 900
    // against 1024 differs by 124. Otherwise the file's lines are kept and only repaired.
    if (std::abs(page.body()->width - page.pageWidth()) > 100) {
        rewrapAll(page);
    } else {
        // Lines as the file has them, unless a break does not keep the
        // line-breaking rules (pages cut before they were kept).
        bool recut = false;
        for (Chunk* p = page.body()->firstChild; p; p = p->following())
            recut = repairLines(page, p) || recut;
        if (recut) {
            layoutPage(page);
            page.requestRepaint();
        }
    }
    return read;
}

bool isPageEmpty(const PageModel& page)
{
    const Chunk* body = page.body();
    // The page is empty when it has no body or no child, or when it holds exactly one paragraph
    // with one text block whose first cell is missing or is an end-of-line mark.
    if (!body || !body->firstChild)
        return true;
    const Chunk* para = body->firstChild;
    // Any sibling link makes the page non-empty, without looking at the text.
    if (para->next || para->prev || para->rowNext || para->rowPrev)
        return false;
    const Chunk* first = para->firstChild;
    if (!first || !first->isText())
        return false;
    if (first->next || first->prev || first->rowNext || first->rowPrev)
        return false;
    return !first->firstCell || first->firstCell->isEndOfLine();
}

} // namespace lumora
