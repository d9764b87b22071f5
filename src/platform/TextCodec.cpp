#include "platform/TextCodec.h"

#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <optional>
#include <vector>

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

namespace {

// GB18030 through tables taken from iconv once per process, so every page
// read and written gives iconv's bytes and characters at a fraction of its
// cost. What the tables do not hold (characters beyond the BMP, four-byte
// sequences above the BMP's range) goes to iconv itself, one sequence at a
// time.
constexpr uint32_t NoMapping = 0xFFFFFFFF;

// Two-byte sequences: lead 81-FE, trail 40-FE.
constexpr int TrailCount = 0xFF - 0x40;
constexpr int PairIndex(int lead, int trail)
{
    return (lead - 0x81) * TrailCount + (trail - 0x40);
}
constexpr int PairCount = 126 * TrailCount;
// Four-byte sequences b1 b2 b3 b4 with b1 81-84: the BMP's range.
constexpr int QuadBmpLeads = 4;
constexpr int QuadIndex(int b1, int b2, int b3, int b4)
{
    return (((b1 - 0x81) * 10 + (b2 - 0x30)) * 126 + (b3 - 0x81)) * 10 + (b4 - 0x30);
}
constexpr int QuadCount = QuadBmpLeads * 10 * 126 * 10;

struct Gb18030Tables {
    // BMP unit -> its bytes as a big-endian number, one, two or four of
    // them, told apart by the number's size ("?" for a unit with none).
    std::vector<uint32_t> encode;
    // Sequence -> code point, or NoMapping.
    std::vector<uint32_t> pairs;
    std::vector<uint32_t> quads;
    bool valid = false;
};

// The length of the GB18030 character `p` starts, from its first bytes.
int gb18030Length(const char* p, qsizetype left)
{
    if (uint8_t(p[0]) < 0x80 || left < 2)
        return 1;
    return uint8_t(p[1]) >= 0x30 && uint8_t(p[1]) <= 0x39 ? 4 : 2;
}

// Converts `items`, each `itemBytes` long, in as few calls as iconv allows:
// it stops only at an item it refuses, which gets an empty view, and goes
// on after it. `take` receives each item's index and what iconv wrote for
// it; `lengthOf` tells where one item's output ends in the output.
template <typename LengthOf, typename Take>
bool convertItems(const char* to, const char* from, const QByteArray& items, int itemBytes,
                  LengthOf lengthOf, Take take)
{
    Iconv cd(to, from);
    if (!cd.valid())
        return false;
    const qsizetype count = items.size() / itemBytes;
    QByteArray out(items.size() * 4 + 16, Qt::Uninitialized);
    qsizetype item = 0;
    while (item < count) {
        auto* in = const_cast<char*>(items.constData() + item * itemBytes);
        size_t inLeft = size_t((count - item) * itemBytes);
        char* dst = out.data();
        size_t outLeft = size_t(out.size());
        const bool refused = iconv(cd.get(), &in, &inLeft, &dst, &outLeft) == size_t(-1);
        // Every item before where iconv stopped was converted, in order;
        // one it stopped inside of counts as refused.
        const qsizetype done = count - (qsizetype(inLeft) + itemBytes - 1) / itemBytes;
        const char* o = out.constData();
        for (; item < done; ++item) {
            const int length = lengthOf(o, dst - o);
            take(item, QByteArrayView(o, length));
            o += length;
        }
        if (refused && item < count) {
            iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
            take(item++, QByteArrayView());
        }
    }
    return true;
}

uint32_t codePointOf(QByteArrayView utf32)
{
    if (utf32.size() != 4)
        return NoMapping;
    uint32_t cp;
    memcpy(&cp, utf32.data(), 4);
    return cp;
}

Gb18030Tables buildTables()
{
    Gb18030Tables t;
    t.encode.assign(0x10000, '?');
    t.pairs.assign(PairCount, NoMapping);
    t.quads.assign(QuadCount, NoMapping);

    QByteArray units;
    units.reserve(0x10000 * 4);
    for (uint32_t u = 0; u < 0x10000; ++u) {
        const uint32_t cp = u >= 0xD800 && u <= 0xDFFF ? 0x20 : u; // no surrogates alone
        units.append(reinterpret_cast<const char*>(&cp), 4);
    }
    bool ok = convertItems("GB18030", "UTF-32LE", units, 4, gb18030Length,
                           [&](qsizetype u, QByteArrayView b) {
                               if (u >= 0xD800 && u <= 0xDFFF)
                                   return;
                               if (b.size() == 1 || b.size() == 2 || b.size() == 4) {
                                   uint32_t v = 0;
                                   for (char c : b)
                                       v = (v << 8) | uint8_t(c);
                                   // A value's size tells its length (U+0000 is the one zero).
                                   if ((b.size() == 1 && v < 0x80) || (b.size() == 2 && v > 0xFF) ||
                                       (b.size() == 4 && v > 0xFFFFFF))
                                       t.encode[size_t(u)] = v;
                               }
                           });

    QByteArray pairs;
    pairs.reserve(PairCount * 2);
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            pairs.append(char(lead));
            pairs.append(char(trail));
        }
    const auto utf32Length = [](const char*, qsizetype) {
        return 4;
    };
    ok = ok &&
         convertItems("UTF-32LE", "GB18030", pairs, 2, utf32Length,
                      [&](qsizetype i, QByteArrayView b) { t.pairs[size_t(i)] = codePointOf(b); });

    QByteArray quads;
    quads.reserve(QuadCount * 4);
    for (int b1 = 0x81; b1 < 0x81 + QuadBmpLeads; ++b1)
        for (int b2 = 0x30; b2 <= 0x39; ++b2)
            for (int b3 = 0x81; b3 <= 0xFE; ++b3)
                for (int b4 = 0x30; b4 <= 0x39; ++b4) {
                    const char q[4] = {char(b1), char(b2), char(b3), char(b4)};
                    quads.append(q, 4);
                }
    ok = ok &&
         convertItems("UTF-32LE", "GB18030", quads, 4, utf32Length,
                      [&](qsizetype i, QByteArrayView b) { t.quads[size_t(i)] = codePointOf(b); });
    t.valid = ok;
    return t;
}

const Gb18030Tables& tables()
{
    static const Gb18030Tables t = buildTables();
    return t;
}

// One sequence or character the tables do not hold, through iconv; the
// descriptor is opened on first need, as such text is rare.
class IconvFallback {
public:
    IconvFallback(const char* to, const char* from) : to_(to), from_(from) {}
    // What iconv makes of exactly `in`; empty when it refuses it.
    QByteArrayView convert(const char* in, size_t length)
    {
        if (!cd_)
            cd_.emplace(to_, from_);
        if (!cd_->valid())
            return {};
        auto* src = const_cast<char*>(in);
        char* dst = out_;
        size_t outLeft = sizeof out_;
        const size_t r = iconv(cd_->get(), &src, &length, &dst, &outLeft);
        if (r == size_t(-1) || length != 0) {
            iconv(cd_->get(), nullptr, nullptr, nullptr, nullptr);
            return {};
        }
        return QByteArrayView(out_, dst - out_);
    }

private:
    const char* to_;
    const char* from_;
    std::optional<Iconv> cd_;
    char out_[16];
};

} // namespace

QByteArray toGb18030(QStringView text)
{
    QByteArray out;
    if (text.isEmpty())
        return out;
    const Gb18030Tables& t = tables();
    if (!t.valid)
        return out;
    out.resize(text.size() * 4 + 4);
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const char16_t* src = text.utf16();
    const qsizetype n = text.size();
    IconvFallback beyondBmp("GB18030", "UTF-16LE");
    const uint32_t* encode = t.encode.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = src[i];
        // Branches, not a length computed from the table: runs of Chinese
        // and runs of markup are predicted, so the next write's place need
        // not wait for the look-up.
        if (u < 0x80) {
            *dst++ = uint8_t(u);
            continue;
        }
        if ((u & 0xF800) != 0xD800) {
            const uint32_t v = encode[u];
            if (v > 0xFF && v <= 0xFFFF) {
                const uint16_t bytes = qToBigEndian(uint16_t(v));
                memcpy(dst, &bytes, 2);
                dst += 2;
            } else if (v > 0xFFFF) {
                const uint32_t bytes = qToBigEndian(v);
                memcpy(dst, &bytes, 4);
                dst += 4;
            } else {
                *dst++ = uint8_t(v);
            }
            continue;
        }
        QByteArrayView bytes;
        if (u <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            bytes = beyondBmp.convert(reinterpret_cast<const char*>(src + i), 4);
            if (!bytes.isEmpty())
                ++i;
        }
        if (bytes.isEmpty()) {
            // A lone surrogate has no encoding.
            *dst++ = '?';
        } else {
            memcpy(dst, bytes.data(), size_t(bytes.size()));
            dst += bytes.size();
        }
    }
    out.resize(reinterpret_cast<char*>(dst) - out.data());
    return out;
}

QString fromGb18030(QByteArrayView bytes)
{
    QString out;
    if (bytes.isEmpty())
        return out;
    const Gb18030Tables& t = tables();
    if (!t.valid)
        return out;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const qsizetype n = bytes.size();
    // Chinese text gives a unit per two bytes, ASCII one per byte: the
    // string starts at the first and grows a block at a time, so a large
    // file does not touch twice the memory it needs.
    constexpr qsizetype Block = 64 * 1024;
    out.resize(n / 2 + Block);
    qsizetype used = 0;
    IconvFallback aboveBmp("UTF-32LE", "GB18030");
    const uint32_t* pairs = t.pairs.data();
    const uint32_t* quads = t.quads.data();
    for (qsizetype i = 0; i < n;) {
        const qsizetype blockEnd = std::min(n, i + Block);
        // A byte gives at most one unit; a sequence that runs past the
        // block's end at most two.
        if (out.size() - used < blockEnd - i + 4)
            out.resize(std::max(out.size() + out.size() / 2, used + blockEnd - i + 4));
        char16_t* const start = reinterpret_cast<char16_t*>(out.data()) + used;
        char16_t* dst = start;
        while (i < blockEnd) {
            const uint8_t b = p[i];
            if (b < 0x80) {
                *dst++ = b;
                ++i;
                continue;
            }
            uint32_t cp = NoMapping;
            int length = 1;
            if (b >= 0x81 && b <= 0xFE && i + 1 < n) {
                const uint8_t b2 = p[i + 1];
                if (b2 >= 0x40 && b2 <= 0xFE) {
                    cp = pairs[PairIndex(b, b2)];
                    length = 2;
                } else if (b2 >= 0x30 && b2 <= 0x39 && i + 3 < n && p[i + 2] >= 0x81 &&
                           p[i + 2] <= 0xFE && p[i + 3] >= 0x30 && p[i + 3] <= 0x39) {
                    length = 4;
                    if (b < 0x81 + QuadBmpLeads)
                        cp = quads[QuadIndex(b, b2, p[i + 2], p[i + 3])];
                    else
                        cp = codePointOf(aboveBmp.convert(reinterpret_cast<const char*>(p + i), 4));
                }
            }
            if (cp <= 0xFFFF) {
                *dst++ = char16_t(cp);
                i += length;
            } else if (cp <= 0x10FFFF) {
                *dst++ = char16_t(0xD800 + ((cp - 0x10000) >> 10));
                *dst++ = char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
                i += length;
            } else {
                // A bad byte becomes one replacement character, and decoding
                // picks up again at the next byte.
                *dst++ = 0xFFFD;
                ++i;
            }
        }
        used += dst - start;
    }
    out.truncate(used);
    return out;
}

namespace {

// The scan of bytes read as UTF-8, as a table-driven automaton: one table
// look-up per byte instead of a branch per sequence, which GBK text, whose
// bytes form UTF-8 sequences and bad subparts at random, mispredicts all the
// time. A state is where the scan stands (between sequences, or inside one
// and what its next byte may be) and whether the last thing seen was damage;
// each step also says what the byte completed, counted in packed fields.
namespace utf8dfa {

// Bytes by what they may be in UTF-8.
enum Class : uint8_t {
    Ascii,
    Cont80, // 80-8F
    Cont90, // 90-9F
    ContA0, // A0-BF
    Never,  // C0, C1, F5-FF
    Lead2,  // C2-DF
    LeadE0,
    LeadE1, // E1-EC, EE, EF
    LeadED,
    LeadF0,
    LeadF1, // F1-F3
    LeadF4,
    Classes
};

// Inside a sequence: what the next byte must be, and what comes after it.
enum Partial : uint8_t {
    None,
    Last2,   // the last byte of a two-byte sequence
    Second3, // E1-EC, EE, EF: 80-BF
    Second3E0,
    Second3ED,
    Last3,
    Second4, // F1-F3: 80-BF
    Second4F0,
    Second4F4,
    Third4,
    Last4,
    Partials
};

constexpr int States = Partials * 2; // each with and without damage just before
constexpr int state(Partial p, bool damage)
{
    return p * 2 + int(damage);
}

// A step's counts in one 64-bit word, 12 bits each, above the next state
// (times 16, the row of the table) in the low 16 bits.
constexpr int ValidShift = 16, InvalidShift = 28, LongShift = 40, SpotShift = 52;
constexpr int FieldBits = 12;
// At most two counts per field per byte: flushed before a field overflows.
constexpr qsizetype BlockBytes = (qsizetype(1) << FieldBits) / 2 - 1;

constexpr bool fits(Partial p, Class c)
{
    const bool any = c == Cont80 || c == Cont90 || c == ContA0;
    switch (p) {
    case Second3E0:
        return c == ContA0;
    case Second3ED:
        return c == Cont80 || c == Cont90;
    case Second4F0:
        return c == Cont90 || c == ContA0;
    case Second4F4:
        return c == Cont80;
    default:
        return any;
    }
}

constexpr Partial afterFit(Partial p)
{
    switch (p) {
    case Second3:
    case Second3E0:
    case Second3ED:
        return Last3;
    case Second4:
    case Second4F0:
    case Second4F4:
        return Third4;
    case Third4:
        return Last4;
    default:
        return None; // the sequence is complete
    }
}

constexpr Partial leadOf(Class c)
{
    switch (c) {
    case Lead2:
        return Last2;
    case LeadE0:
        return Second3E0;
    case LeadE1:
        return Second3;
    case LeadED:
        return Second3ED;
    case LeadF0:
        return Second4F0;
    case LeadF1:
        return Second4;
    case LeadF4:
        return Second4F4;
    default:
        return None;
    }
}

struct Step {
    int next = 0;
    quint64 valid = 0, invalid = 0, longValid = 0, spots = 0;
};

// A bad subpart ends: one more invalid, and a new damaged place unless
// damage came just before.
constexpr void bad(Step& s, bool& damage)
{
    ++s.invalid;
    s.spots += !damage;
    damage = true;
}

// A byte between sequences.
constexpr void start(Step& s, Class c, bool damage)
{
    if (c == Ascii) {
        s.next = state(None, false);
    } else if (leadOf(c) != None) {
        s.next = state(leadOf(c), damage);
    } else {
        bad(s, damage);
        s.next = state(None, damage);
    }
}

constexpr Step step(int from, Class c)
{
    Step s;
    const auto p = Partial(from / 2);
    bool damage = from % 2;
    if (p == None) {
        start(s, c, damage);
    } else if (fits(p, c)) {
        const Partial next = afterFit(p);
        if (next == None) {
            ++s.valid;
            s.longValid += p != Last2;
            s.next = state(None, false);
        } else {
            s.next = state(next, damage);
        }
    } else {
        // The bytes taken so far are one bad subpart; this byte starts anew.
        bad(s, damage);
        start(s, c, damage);
    }
    return s;
}

struct Tables {
    uint8_t classOf[256] = {};
    quint64 steps[States * 16] = {};
};

constexpr Tables makeTables()
{
    Tables t;
    for (int b = 0; b < 256; ++b) {
        Class c = Never;
        if (b < 0x80)
            c = Ascii;
        else if (b < 0x90)
            c = Cont80;
        else if (b < 0xA0)
            c = Cont90;
        else if (b < 0xC0)
            c = ContA0;
        else if (b >= 0xC2 && b <= 0xDF)
            c = Lead2;
        else if (b == 0xE0)
            c = LeadE0;
        else if (b == 0xED)
            c = LeadED;
        else if (b >= 0xE1 && b <= 0xEF)
            c = LeadE1;
        else if (b == 0xF0)
            c = LeadF0;
        else if (b >= 0xF1 && b <= 0xF3)
            c = LeadF1;
        else if (b == 0xF4)
            c = LeadF4;
        t.classOf[b] = c;
    }
    for (int from = 0; from < States; ++from) {
        for (int c = 0; c < Classes; ++c) {
            const Step s = step(from, Class(c));
            t.steps[from * 16 + c] = quint64(s.next * 16) | s.valid << ValidShift |
                                     s.invalid << InvalidShift | s.longValid << LongShift |
                                     s.spots << SpotShift;
        }
    }
    return t;
}

constexpr Tables tables = makeTables();

// Scans bytes block by block; the counts so far after each. Clean UTF-8
// goes faster sequence by sequence, its branches taken alike every time:
// a block that follows a block without damage takes that way.
class Scanner {
public:
    void feed(const unsigned char* p, const unsigned char* end)
    {
        while (p < end) {
            const unsigned char* blockEnd = end - p > BlockBytes ? p + BlockBytes : end;
            const qsizetype invalidBefore = scan_.invalid;
            if (clean_) {
                // First the end of a sequence the last block cut.
                while (p < blockEnd && row_ > state(None, true) * 16)
                    p = automaton(p, p + 1);
                p = sequences(p, blockEnd);
            }
            p = automaton(p, blockEnd);
            clean_ = scan_.invalid == invalidBefore;
        }
    }
    // The counts once the input ended: a sequence cut off is one bad subpart.
    Utf8Scan finish() const
    {
        Utf8Scan scan = scan_;
        if (Partial(row_ / 16 / 2) != None) {
            ++scan.invalid;
            scan.damagedSpots += (row_ / 16) % 2 == 0;
        }
        return scan;
    }
    const Utf8Scan& soFar() const { return scan_; }

private:
    const unsigned char* automaton(const unsigned char* p, const unsigned char* end)
    {
        quint64 packed = 0;
        unsigned row = row_;
        for (; p < end; ++p) {
            const quint64 e = tables.steps[row + tables.classOf[*p]];
            row = unsigned(e & 0xFFFF);
            packed += e & ~quint64(0xFFFF);
        }
        row_ = row;
        constexpr quint64 mask = (quint64(1) << FieldBits) - 1;
        scan_.valid += qsizetype(packed >> ValidShift & mask);
        scan_.invalid += qsizetype(packed >> InvalidShift & mask);
        scan_.longValid += qsizetype(packed >> LongShift & mask);
        scan_.damagedSpots += qsizetype(packed >> SpotShift & mask);
        return p;
    }

    // Whole sequences (and bad subparts) while one fits before `end`,
    // from between two sequences; the rest is left to the automaton.
    const unsigned char* sequences(const unsigned char* p, const unsigned char* end)
    {
        bool inDamage = row_ != 0;
        // In locals: the bytes read could alias the members.
        qsizetype valid = 0, invalid = 0, longValid = 0, spots = 0;
        const auto bad = [&] {
            ++invalid;
            spots += !inDamage;
            inDamage = true;
        };
        while (end - p >= 4) {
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
            while (taken < length) {
                const unsigned b = p[taken];
                if (taken == 1 ? (b < low || b > high) : (b < 0x80 || b > 0xBF))
                    break;
                ++taken;
            }
            if (taken == length) {
                ++valid;
                longValid += length > 2;
                inDamage = false;
            } else {
                bad(); // the bytes taken so far are one bad subpart
            }
            p += taken;
        }
        scan_.valid += valid;
        scan_.invalid += invalid;
        scan_.longValid += longValid;
        scan_.damagedSpots += spots;
        row_ = unsigned(state(None, inDamage) * 16);
        return p;
    }

    Utf8Scan scan_;
    unsigned row_ = 0;
    bool clean_ = true;
};

} // namespace utf8dfa

bool mostlyUtf8(const Utf8Scan& scan)
{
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

// Whether no rest of `left` bytes can make the bytes scanned so far mostly
// UTF-8: the rest at best adds a good sequence per two bytes, or a long one
// (evidence four) per three, and takes away no damage.
bool neverMostlyUtf8(const Utf8Scan& scan, qsizetype left)
{
    if (scan.invalid <= 1 + (scan.valid + left / 2 + 1) / 10)
        return false;
    // A sequence cut off at the end of the scan may yet complete.
    const qsizetype evidence =
        4 * scan.longValid + (scan.valid - scan.longValid) + 4 * (left / 3 + 2);
    return scan.damagedSpots * 6 > evidence;
}

} // namespace

Utf8Scan scanUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    utf8dfa::Scanner scanner;
    scanner.feed(p, p + bytes.size());
    return scanner.finish();
}

bool isValidUtf8(QByteArrayView bytes)
{
    return scanUtf8(bytes).invalid == 0;
}

bool isMostlyUtf8(QByteArrayView bytes)
{
    // Text in another encoding shows itself long before its end: the scan
    // stops once the rest can no longer change the answer.
    constexpr qsizetype Chunk = 256 * 1024;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    utf8dfa::Scanner scanner;
    while (end - p > Chunk) {
        scanner.feed(p, p + Chunk);
        p += Chunk;
        if (neverMostlyUtf8(scanner.soFar(), end - p))
            return false;
    }
    scanner.feed(p, end);
    return mostlyUtf8(scanner.finish());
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
