#include "library/TxtDecoder.h"

#include "platform/TextCodec.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <future>
#include <optional>

namespace lumora {

namespace {

bool startsWith(QByteArrayView bytes, std::initializer_list<unsigned char> mark)
{
    if (bytes.size() < qsizetype(mark.size()))
        return false;
    qsizetype i = 0;
    for (unsigned char m : mark) {
        if (static_cast<unsigned char>(bytes[i++]) != m)
            return false;
    }
    return true;
}

QString fromUtf16(QByteArrayView bytes, bool bigEndian)
{
    const qsizetype units = bytes.size() / 2; // an odd last byte is no character
    QString out(units, Qt::Uninitialized);
    char16_t* dst = reinterpret_cast<char16_t*>(out.data());
    const auto* src = reinterpret_cast<const unsigned char*>(bytes.data());
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned a = src[2 * i];
        const unsigned b = src[2 * i + 1];
        dst[i] = char16_t(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return out;
}

bool isControl(unsigned c)
{
    // C0 controls but NUL and the white space of text (tab, line feed,
    // vertical tab, form feed, carriage return).
    return c != 0 && c < 0x20 && (c < 0x09 || c > 0x0D);
}

// Of bytes read one by one: the NULs and the control characters.
struct ByteCounts {
    qsizetype nuls = 0;
    qsizetype controls = 0;
};

// Sixteen bytes a step, counted in byte lanes that are added up before they
// can overflow: a 20 MB novel takes a millisecond, not twenty.
ByteCounts countBytes(QByteArrayView bytes)
{
    using Lanes = uint8_t __attribute__((vector_size(16)));
    ByteCounts counts;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (n - i >= 16) {
        Lanes nuls = {};
        Lanes controls = {};
        const qsizetype steps = std::min<qsizetype>((n - i) / 16, 255);
        for (qsizetype k = 0; k < steps; ++k, i += 16) {
            Lanes b;
            memcpy(&b, p + i, 16);
            // A true lane is all ones: subtracting it counts one.
            nuls -= Lanes(b == 0);
            controls -= Lanes((Lanes(b - 1) < 8) | (Lanes(b - 0x0E) < 0x12));
        }
        for (int lane = 0; lane < 16; ++lane) {
            counts.nuls += nuls[lane];
            counts.controls += controls[lane];
        }
    }
    for (; i < n; ++i) {
        counts.nuls += p[i] == 0;
        counts.controls += isControl(p[i]);
    }
    return counts;
}

// More than one character in twenty is a control character: no text.
bool mostlyControls(qsizetype controls, qsizetype characters)
{
    return controls * 20 > characters;
}

// UTF-16 without a mark: its line breaks, carriage returns, tabs and spaces
// are units whose high byte is zero. Text in a byte encoding has zero bytes
// only where it has NULs, so such units are rare there and come in both
// orders alike.
struct Utf16Evidence {
    qsizetype littleEndian = 0; // white space read as UTF-16LE
    qsizetype bigEndian = 0;
    qsizetype zeroBytes = 0;
};

bool isSpaceByte(unsigned b)
{
    return b == 0x20 || b == 0x0A || b == 0x0D || b == 0x09;
}

Utf16Evidence utf16Evidence(QByteArrayView bytes)
{
    Utf16Evidence e;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned a = p[2 * i];
        const unsigned b = p[2 * i + 1];
        e.zeroBytes += (a == 0) + (b == 0);
        if (b == 0 && isSpaceByte(a))
            ++e.littleEndian;
        else if (a == 0 && isSpaceByte(b))
            ++e.bigEndian;
    }
    return e;
}

// Of the units that are not NUL: how many are control characters, and how
// many halves of no surrogate pair.
struct UnitCounts {
    qsizetype characters = 0;
    qsizetype controls = 0;
    qsizetype unpaired = 0; // halves of no surrogate pair
};

UnitCounts countUnits(QByteArrayView bytes, bool bigEndian)
{
    UnitCounts counts;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype units = bytes.size() / 2;
    const auto unit = [&](qsizetype i) {
        const unsigned a = p[2 * i];
        const unsigned b = p[2 * i + 1];
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (qsizetype i = 0; i < units; ++i) {
        const unsigned u = unit(i);
        if (u == 0)
            continue;
        ++counts.characters;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units) {
            const unsigned next = unit(i + 1);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                ++i;
                continue;
            }
        }
        counts.controls += isControl(u);
        counts.unpaired += u >= 0xD800 && u <= 0xDFFF;
    }
    return counts;
}

TxtFormat utf16Format(QByteArrayView bytes, TxtEncoding encoding, qsizetype mark)
{
    TxtFormat f;
    f.encoding = encoding;
    f.markLength = mark;
    const UnitCounts counts = countUnits(bytes.sliced(mark), encoding == TxtEncoding::Utf16Be);
    f.hasText = counts.characters > 0;
    f.binary = mostlyControls(counts.controls, counts.characters);
    return f;
}

// UTF-16 without a mark, when its white space says so: enough of it (one
// unit in 2000), nearly all in one byte order, and the text it gives made of
// characters, not controls. Bytes that also read as UTF-8 (ASCII with NULs)
// need the zeros of text that is mostly ASCII in UTF-16.
bool unmarkedUtf16(QByteArrayView bytes, bool readsAsUtf8, TxtEncoding* encoding)
{
    const Utf16Evidence e = utf16Evidence(bytes);
    if (readsAsUtf8 && e.zeroBytes * 4 < bytes.size())
        return false;
    const bool little = e.littleEndian >= e.bigEndian;
    const qsizetype found = little ? e.littleEndian : e.bigEndian;
    const qsizetype other = little ? e.bigEndian : e.littleEndian;
    if (found < 2 || found < bytes.size() / 2 / 2000 || other * 4 > found)
        return false;
    const UnitCounts counts = countUnits(bytes, !little);
    if (mostlyControls(counts.controls + counts.unpaired, counts.characters))
        return false;
    *encoding = little ? TxtEncoding::Utf16Le : TxtEncoding::Utf16Be;
    return true;
}

void dropNuls(QString& text)
{
    text.removeIf([](QChar c) { return c.unicode() == 0; });
}

// Replaces unpaired surrogates, turns U+000B, which pages use as their
// end-of-line mark, into a space, and a CR that ends a line on its own (old
// Mac files) into a LF. The CR of CR LF stays (the page drops it), and so
// does the first of CR CR LF, a CR LF file converted once more.
void clean(QString& text)
{
    dropNuls(text);
    char16_t* s = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    const auto at = [&](qsizetype i) {
        return i < n ? s[i] : char16_t(0);
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == 0x000B)
            s[i] = u' ';
        if (c == u'\r' && at(i + 1) != u'\n' && !(at(i + 1) == u'\r' && at(i + 2) == u'\n'))
            s[i] = u'\n';
        if (c < 0xD800 || c > 0xDFFF)
            continue;
        if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            ++i;
            continue;
        }
        s[i] = 0xFFFD;
    }
}

} // namespace

namespace {

// The encoding a byte-order mark names, and the mark's length.
struct ByteOrderMark {
    TxtEncoding encoding;
    qsizetype length;
};

std::optional<ByteOrderMark> byteOrderMark(QByteArrayView bytes)
{
    if (startsWith(bytes, {0xFF, 0xFE}))
        return ByteOrderMark{TxtEncoding::Utf16Le, 2};
    if (startsWith(bytes, {0xFE, 0xFF}))
        return ByteOrderMark{TxtEncoding::Utf16Be, 2};
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return ByteOrderMark{TxtEncoding::Utf8Bom, 3};
    return std::nullopt;
}

} // namespace

TxtFormat detectTxtFormat(QByteArrayView bytes)
{
    const std::optional<ByteOrderMark> mark = byteOrderMark(bytes);
    if (mark && mark->encoding != TxtEncoding::Utf8Bom)
        return utf16Format(bytes, mark->encoding, mark->length);
    TxtFormat f;
    ByteCounts counts;
    if (mark) {
        // Some tools put the mark before GBK text too: the bytes decide.
        f.encoding = isMostlyUtf8(bytes.sliced(3)) ? TxtEncoding::Utf8Bom : TxtEncoding::Gb18030;
        f.markLength = 3;
        counts = countBytes(bytes.sliced(3));
    } else {
        const bool utf8 = isMostlyUtf8(bytes);
        counts = countBytes(bytes);
        // UTF-16 white space needs zero bytes: without two there is no
        // case for it.
        TxtEncoding unmarked;
        if (counts.nuls >= 2 && unmarkedUtf16(bytes, utf8, &unmarked))
            return utf16Format(bytes, unmarked, 0);
        f.encoding = utf8 ? TxtEncoding::Utf8 : TxtEncoding::Gb18030;
    }
    const qsizetype characters = bytes.size() - f.markLength - counts.nuls;
    f.hasText = characters > 0;
    f.binary = mostlyControls(counts.controls, characters);
    return f;
}

QString decodeTxtBytes(QByteArrayView bytes, TxtEncoding* used)
{
    const TxtFormat format = detectTxtFormat(bytes);
    if (used)
        *used = format.encoding;
    return decodeTxtBytes(bytes, format);
}

namespace {

// The format a file's mark or first bytes point to; the whole file may
// still say otherwise.
TxtFormat likelyFormat(QByteArrayView bytes)
{
    TxtFormat f;
    f.hasText = true;
    if (const std::optional<ByteOrderMark> mark = byteOrderMark(bytes)) {
        f.encoding = mark->encoding;
        f.markLength = mark->length;
    } else {
        f.encoding = isMostlyUtf8(bytes.first(std::min<qsizetype>(bytes.size(), 64 * 1024)))
                         ? TxtEncoding::Utf8
                         : TxtEncoding::Gb18030;
    }
    return f;
}

} // namespace

DecodedTxt decodeTxtFile(QByteArrayView bytes)
{
    // Below this, a second thread costs more than it saves.
    constexpr qsizetype WorthAThread = 1024 * 1024;
    DecodedTxt out;
    if (bytes.size() < WorthAThread) {
        out.format = detectTxtFormat(bytes);
        if (!out.format.binary)
            out.text = decodeTxtBytes(bytes, out.format);
        return out;
    }
    const TxtFormat likely = likelyFormat(bytes);
    // The bytes outlive the thread: it is always waited for below.
    std::future<QString> early =
        std::async(std::launch::async, [bytes, likely] { return decodeTxtBytes(bytes, likely); });
    try {
        out.format = detectTxtFormat(bytes);
    } catch (...) {
        early.wait();
        throw;
    }
    out.text = early.get();
    if (out.format.binary || !out.format.hasText) {
        out.text = QString();
    } else if (out.format.encoding != likely.encoding ||
               out.format.markLength != likely.markLength) {
        out.text = QString();
        out.text = decodeTxtBytes(bytes, out.format);
    }
    return out;
}

QString decodeTxtBytes(QByteArrayView bytes, const TxtFormat& format)
{
    if (!format.hasText)
        return {};
    const QByteArrayView body = bytes.sliced(format.markLength);
    QString text;
    switch (format.encoding) {
    case TxtEncoding::Utf16Le:
        text = fromUtf16(body, false);
        break;
    case TxtEncoding::Utf16Be:
        text = fromUtf16(body, true);
        break;
    case TxtEncoding::Utf8Bom:
    case TxtEncoding::Utf8:
        text = QString::fromUtf8(body);
        break;
    case TxtEncoding::Gb18030:
        text = fromGb18030(body);
        break;
    }
    clean(text);
    return text;
}

QString bookNameFromPath(const QString& path)
{
    QString stem = path;
    if (stem.endsWith(QLatin1String(".txt"), Qt::CaseInsensitive))
        stem.chop(4);
    const qsizetype slash = stem.lastIndexOf(u'/');
    return slash == -1 ? stem : stem.mid(slash + 1);
}

namespace {

// A download site's banner ("《 某某文学 》整理收藏 http://…") names the site,
// not the book.
bool isSiteNote(QStringView line)
{
    for (const char16_t* mark :
         {u"http", u"www.", u".com", u".net", u".org", u"下载", u"整理", u"收藏", u"小说网"}) {
        if (line.contains(QStringView(mark), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

QString bookTitleInText(QStringView text)
{
    // Where novels put their name: the first few lines that hold anything.
    constexpr int TitleLines = 3;
    constexpr qsizetype MaxTitle = 50;
    constexpr qsizetype MaxAfterTitle = 30; // "作者：…", "（全本）"
    int lines = 0;
    for (qsizetype start = 0; start < text.size() && lines < TitleLines;) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end == -1)
            end = text.size();
        QStringView line = text.sliced(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty())
            continue;
        ++lines;
        if (line.startsWith(u"书名")) {
            line = line.sliced(2).trimmed();
            if (line.startsWith(u'：') || line.startsWith(u':'))
                line = line.sliced(1).trimmed();
        }
        if (!line.startsWith(u'《'))
            continue;
        const qsizetype close = line.indexOf(u'》');
        if (close == -1 || line.size() - close - 1 > MaxAfterTitle || isSiteNote(line))
            continue;
        const QStringView title = line.sliced(1, close - 1).trimmed();
        if (!title.isEmpty() && title.size() <= MaxTitle && !title.contains(u'《'))
            return title.toString();
    }
    return {};
}

} // namespace lumora
