#include "platform/TextCodec.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <iconv.h>

namespace lumora {

namespace {

class Iconv {
public:
    Iconv(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (valid())
            iconv_close(cd_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd_; }

private:
    iconv_t cd_;
};

} // namespace

QByteArray toGb18030(QStringView text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    Iconv cd("GB18030", "UTF-16LE");
    if (!cd.valid())
        return out;
    out.resize(text.size() * 4 + 4);
    auto* in = reinterpret_cast<char*>(const_cast<QChar*>(text.data()));
    size_t inLeft = size_t(text.size()) * 2;
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        size_t r = iconv(cd.get(), &in, &inLeft, &dst, &outLeft);
        if (r != size_t(-1))
            break;
        if (errno == EILSEQ || errno == EINVAL) {
            // A lone surrogate has no encoding: write "?" and move on.
            *dst++ = '?';
            --outLeft;
            in += 2;
            inLeft = inLeft >= 2 ? inLeft - 2 : 0;
            continue;
        }
        break; // E2BIG cannot happen: four bytes per unit is the maximum.
    }
    out.resize(dst - out.data());
    return out;
}

QString fromGb18030(QByteArrayView bytes)
{
    QString out;
    if (bytes.isEmpty())
        return out;
    Iconv cd("UTF-16LE", "GB18030");
    if (!cd.valid())
        return out;
    out.resize(bytes.size() + 2);
    auto* in = const_cast<char*>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    auto* dst = reinterpret_cast<char*>(out.data());
    size_t outLeft = size_t(out.size()) * 2;
    while (inLeft > 0) {
        size_t r = iconv(cd.get(), &in, &inLeft, &dst, &outLeft);
        if (r != size_t(-1))
            break;
        if (errno == E2BIG) {
            qsizetype used = (dst - reinterpret_cast<char*>(out.data())) / 2;
            out.resize(out.size() * 2);
            dst = reinterpret_cast<char*>(out.data() + used);
            outLeft = size_t(out.size() - used) * 2;
            continue;
        }
        // EILSEQ or a truncated sequence at the end (EINVAL): one replacement
        // character for the bad byte, then resynchronise on the next one.
        if (outLeft < 2) {
            qsizetype used = (dst - reinterpret_cast<char*>(out.data())) / 2;
            out.resize(out.size() + 16);
            dst = reinterpret_cast<char*>(out.data() + used);
            outLeft = size_t(out.size() - used) * 2;
        }
        const char16_t repl = 0xFFFD;
        memcpy(dst, &repl, 2);
        dst += 2;
        outLeft -= 2;
        ++in;
        --inLeft;
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    out.resize((dst - reinterpret_cast<char*>(out.data())) / 2);
    return out;
}

Utf8Scan scanUtf8(QByteArrayView bytes)
{
    Utf8Scan scan;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    bool inDamage = false;
    const auto bad = [&] {
        ++scan.invalid;
        scan.damagedSpots += !inDamage;
        inDamage = true;
    };
    while (p < end) {
        const unsigned c = *p;
        if (c < 0x80) {
            inDamage = false;
            ++p;
            continue;
        }
        // Length and the range of the second byte (no overlongs, no
        // surrogates, nothing past U+10FFFF).
        int length = 0;
        unsigned low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        }
        if (length == 0) {
            bad();
            ++p;
            continue;
        }
        int taken = 1;
        while (taken < length && p + taken < end) {
            const unsigned b = p[taken];
            if (taken == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                break;
            ++taken;
        }
        if (taken == length) {
            ++scan.valid;
            scan.longValid += length > 2;
            inDamage = false;
        } else {
            bad(); // the bytes taken so far are one bad subpart
        }
        p += taken;
    }
    return scan;
}

bool isValidUtf8(QByteArrayView bytes)
{
    return scanUtf8(bytes).invalid == 0;
}

bool isMostlyUtf8(QByteArrayView bytes)
{
    const Utf8Scan scan = scanUtf8(bytes);
    if (scan.invalid <= 1 + scan.valid / 10)
        return true;
    // A short file has few characters, and one wrong byte may break the ones
    // around it into several bad subparts: weigh the damaged places against
    // the good sequences instead. A three- or four-byte sequence counts as
    // four: GBK text forms two-byte UTF-8 sequences by chance often, longer
    // ones seldom.
    const qsizetype evidence = 4 * scan.longValid + (scan.valid - scan.longValid);
    return scan.damagedSpots * 6 <= evidence;
}

int leadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' ||
                               text[i] == u'\r' || text[i] == u'\v' || text[i] == u'\f'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > 1LL << 32)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}

} // namespace lumora
