#include "library/TxtDecoder.h"

#include "platform/TextCodec.h"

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

// Cuts the text at its first NUL, replaces unpaired surrogates, and turns
// U+000B, which pages use as their end-of-line mark, into a space.
void clean(QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul != -1)
        text.truncate(nul);
    char16_t* s = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        if (c == 0x000B)
            s[i] = u' ';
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

TxtEncoding DetectTxtEncoding(QByteArrayView bytes)
{
    if (startsWith(bytes, {0xFF, 0xFE}))
        return TxtEncoding::Utf16Le;
    if (startsWith(bytes, {0xFE, 0xFF}))
        return TxtEncoding::Utf16Be;
    if (startsWith(bytes, {0xEF, 0xBB, 0xBF}))
        return TxtEncoding::Utf8Bom;
    if (isValidUtf8(bytes))
        return TxtEncoding::Utf8;
    return TxtEncoding::Gb18030;
}

QString DecodeTxtBytes(QByteArrayView bytes, TxtEncoding* used)
{
    const TxtEncoding encoding = DetectTxtEncoding(bytes);
    if (used)
        *used = encoding;
    QString text;
    switch (encoding) {
    case TxtEncoding::Utf16Le:
        text = fromUtf16(bytes.sliced(2), false);
        break;
    case TxtEncoding::Utf16Be:
        text = fromUtf16(bytes.sliced(2), true);
        break;
    case TxtEncoding::Utf8Bom:
        text = QString::fromUtf8(bytes.sliced(3));
        break;
    case TxtEncoding::Utf8:
        text = QString::fromUtf8(bytes);
        break;
    case TxtEncoding::Gb18030:
        text = fromGb18030(bytes);
        break;
    }
    clean(text);
    return text;
}

QString BookNameFromPath(const QString& path)
{
    QString stem = path;
    if (stem.endsWith(QLatin1String(".txt")) || stem.endsWith(QLatin1String(".TXT")))
        stem.chop(4);
    const qsizetype slash = stem.lastIndexOf(u'/');
    return slash == -1 ? stem : stem.mid(slash + 1);
}

} // namespace lumora
