#include "page/opencc/OpenCcConverter.h"

#include <opencc/Config.hpp>
#include <opencc/Conversion.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictEntry.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MaxMatchSegmentation.hpp>

#include <QFileInfo>
#include <vector>

namespace lumora {

namespace {

bool isHigh(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLow(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Units of the character at `s` (a lone surrogate counts as one).
qsizetype characterLength(const char16_t* s, qsizetype left)
{
    return left > 1 && isHigh(s[0]) && isLow(s[1]) ? 2 : 1;
}

qsizetype characterCount(const char16_t* s, qsizetype length)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < length; i += characterLength(s + i, length - i))
        ++count;
    return count;
}

// The keys of one dictionary as a trie over UTF-16 units, each key's node
// holding its first value. The first unit is looked up in a table, the
// steps after it in one open-addressed hash of (node, unit).
class PhraseTrie {
public:
    struct Match {
        qsizetype length = 0; // 0: none
        int value = -1;
    };

    void add(QStringView key, QStringView value)
    {
        if (key.isEmpty())
            return;
        if (first_.empty()) {
            first_.assign(0x10000, -1);
            pairs_.assign(PairBits / 64, 0);
        }
        if (key.size() > 1 && !(key.size() == 2 && key[0].isHighSurrogate()))
            longKeys_ = true;
        if (key.size() > 1) {
            const size_t bit = pairBit(key[0].unicode(), key[1].unicode());
            pairs_[bit / 64] |= quint64(1) << (bit % 64);
        }
        int node = first_[key[0].unicode()];
        if (node < 0) {
            node = newNode();
            first_[key[0].unicode()] = node;
        }
        for (qsizetype i = 1; i < key.size(); ++i)
            node = child(node, key[i].unicode());
        if (values_[size_t(node)] < 0) { // the first entry of a key wins
            values_[size_t(node)] = int(starts_.size());
            starts_.push_back(qsizetype(text_.size()));
            text_.insert(text_.end(), value.utf16(), value.utf16() + value.size());
            ends_.push_back(qsizetype(text_.size()));
        }
    }

    bool empty() const { return first_.empty(); }
    // Whether any key is longer than one character.
    bool hasLongKeys() const { return longKeys_; }

    // The longest key that `s` (of `left` units) starts with.
    Match longest(const char16_t* s, qsizetype left) const
    {
        Match best;
        if (first_.empty() || left <= 0)
            return best;
        int node = first_[s[0]];
        for (qsizetype i = 1; node >= 0; ++i) {
            if (values_[size_t(node)] >= 0)
                best = {i, values_[size_t(node)]};
            if (i >= left)
                break;
            if (i == 1) {
                // Most characters start no key of two or more: a small
                // bitmap of first pairs says so without the big table.
                const size_t bit = pairBit(s[0], s[1]);
                if (!(pairs_[bit / 64] & (quint64(1) << (bit % 64))))
                    break;
            }
            node = find(node, s[i]);
        }
        // A key ends on a whole character; a text cut inside a pair never
        // matches past it, but one ending on a high surrogate could.
        if (best.length > 0 && best.length < left && isHigh(s[best.length - 1]))
            return {};
        return best;
    }

    QStringView value(int index) const
    {
        const qsizetype from = starts_[size_t(index)];
        return QStringView(text_.data() + from, ends_[size_t(index)] - from);
    }

private:
    int newNode()
    {
        values_.push_back(-1);
        return int(values_.size() - 1);
    }

    static constexpr size_t PairBits = size_t(1) << 20; // 128 KiB
    static size_t pairBit(char16_t a, char16_t b)
    {
        return size_t((quint32(a) * 0x9E37'79B1u) ^ (quint32(b) * 0x85EB'CA6Bu)) >> 12;
    }

    static quint64 edgeKey(int node, char16_t unit) { return (quint64(node) << 16) | unit; }

    static size_t slotOf(quint64 key, size_t mask)
    {
        key *= 0x9E37'79B9'7F4A'7C15ull;
        return size_t(key >> 32) & mask;
    }

    int child(int node, char16_t unit)
    {
        if ((edgeCount_ + 1) * 2 > keys_.size())
            grow();
        const quint64 key = edgeKey(node, unit);
        const size_t mask = keys_.size() - 1;
        for (size_t slot = slotOf(key, mask);; slot = (slot + 1) & mask) {
            if (children_[slot] < 0) {
                keys_[slot] = key;
                children_[slot] = newNode();
                ++edgeCount_;
                return children_[slot];
            }
            if (keys_[slot] == key)
                return children_[slot];
        }
    }

    int find(int node, char16_t unit) const
    {
        if (keys_.empty())
            return -1;
        const quint64 key = edgeKey(node, unit);
        const size_t mask = keys_.size() - 1;
        for (size_t slot = slotOf(key, mask);; slot = (slot + 1) & mask) {
            if (children_[slot] < 0)
                return -1;
            if (keys_[slot] == key)
                return children_[slot];
        }
    }

    void grow()
    {
        std::vector<quint64> keys = std::move(keys_);
        std::vector<int> children = std::move(children_);
        const size_t size = std::max<size_t>(1024, keys.size() * 2);
        keys_.assign(size, 0);
        children_.assign(size, -1);
        for (size_t i = 0; i < keys.size(); ++i) {
            if (children[i] < 0)
                continue;
            for (size_t slot = slotOf(keys[i], size - 1);; slot = (slot + 1) & (size - 1)) {
                if (children_[slot] < 0) {
                    keys_[slot] = keys[i];
                    children_[slot] = children[i];
                    break;
                }
            }
        }
    }

    bool longKeys_ = false;
    std::vector<int> first_;     // first unit -> node
    std::vector<quint64> pairs_; // the first two units of keys, hashed
    std::vector<int> values_;    // node -> value index, -1 none
    std::vector<quint64> keys_;  // edges: (node, unit)
    std::vector<int> children_;  // edges: child node, -1 an empty slot
    size_t edgeCount_ = 0;
    std::vector<char16_t> text_; // the values one after another
    std::vector<qsizetype> starts_;
    std::vector<qsizetype> ends_;
};

QString fromUtf8(const std::string& s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// A dictionary's keys, each with its first value.
Entries entriesOf(const opencc::DictPtr& dict)
{
    Entries out;
    const opencc::LexiconPtr lexicon = dict->GetLexicon();
    out.reserve(lexicon->Length());
    for (const std::unique_ptr<opencc::DictEntry>& entry : *lexicon)
        out.emplace_back(entry->Key(), entry->GetDefault());
    return out;
}

void addEntries(PhraseTrie& trie, const Entries& entries)
{
    for (const auto& [key, value] : entries)
        trie.add(fromUtf8(key), fromUtf8(value));
}

// A group's dictionaries in order, groups within it opened up: the first
// that knows a text converts it.
void flatten(const opencc::DictPtr& dict, std::vector<opencc::DictPtr>& out)
{
    if (auto group = std::dynamic_pointer_cast<opencc::DictGroup>(dict)) {
        for (const opencc::DictPtr& member : group->GetDicts())
            flatten(member, out);
        return;
    }
    out.push_back(dict);
}

} // namespace

struct OpenCcConverter::Tables {
    PhraseTrie segmentation;
    // One conversion whose first dictionary is the segmentation's and whose
    // others hold single characters (as s2t and t2s): a phrase segment is
    // converted by that first dictionary whole, and between phrases only
    // the characters' dictionaries can match, so cutting and converting
    // run as one pass.
    bool fused = false;
    // The conversions in order, each its dictionaries in order.
    std::vector<std::vector<PhraseTrie>> chain;

    // One conversion of a piece of text by the longest match of the first
    // dictionary that knows it; `onPiece(from, to)` hears each match.
    template <typename OnPiece>
    static void convertPiece(const std::vector<PhraseTrie>& dicts, const char16_t* s, qsizetype n,
                             QString& out, OnPiece onPiece)
    {
        for (qsizetype at = 0; at < n;) {
            PhraseTrie::Match match;
            const PhraseTrie* found = nullptr;
            for (const PhraseTrie& dict : dicts) {
                match = dict.longest(s + at, n - at);
                if (match.length > 0) {
                    found = &dict;
                    break;
                }
            }
            if (!found) {
                const qsizetype length = characterLength(s + at, n - at);
                out.append(reinterpret_cast<const QChar*>(s + at), length);
                onPiece(s + at, length, s + at, length);
                at += length;
                continue;
            }
            const QStringView value = found->value(match.value);
            out.append(value);
            onPiece(s + at, match.length, value.utf16(), value.size());
            at += match.length;
        }
    }
};

namespace {

// A piece of `from` units of the original, `to` of the result: character
// by character when both have as many characters, so that offsets map
// exactly.
void appendPiece(OffsetMap& map, const char16_t* from, qsizetype fromLength, const char16_t* to,
                 qsizetype toLength)
{
    if (fromLength == toLength) {
        // Same length: a surrogate pair for two characters would still map
        // every unit to a unit.
        map.append(fromLength, toLength);
        return;
    }
    if (characterCount(from, fromLength) != characterCount(to, toLength)) {
        map.append(fromLength, toLength);
        return;
    }
    for (qsizetype i = 0, j = 0; i < fromLength;) {
        const qsizetype a = characterLength(from + i, fromLength - i);
        const qsizetype b = characterLength(to + j, toLength - j);
        map.append(a, b);
        i += a;
        j += b;
    }
}

} // namespace

QString OpenCcConverter::defaultConfigFolder()
{
#ifdef LUMORA_OPENCC_DATA
    return QStringLiteral(LUMORA_OPENCC_DATA);
#else
    return QStringLiteral("/usr/share/opencc");
#endif
}

OpenCcConverter::OpenCcConverter(QString configFolder) : folder_(std::move(configFolder))
{}

OpenCcConverter::~OpenCcConverter() = default;

const OpenCcConverter::Tables* OpenCcConverter::tablesFor(ConversionDirection direction) const
{
    const int index = direction == ConversionDirection::SimplifiedToTraditional ? 0 : 1;
    std::lock_guard lock(mutex_);
    if (tried_[index])
        return tables_[index].get();
    tried_[index] = true;
    const QString file = folder_ + u'/' + conversionName(direction) + QStringLiteral(".json");
    if (!QFileInfo::exists(file)) {
        failure_[index] = QStringLiteral("简繁转换不可用：找不到 OpenCC 的配置 %1").arg(file);
        return nullptr;
    }
    try {
        opencc::Config config;
        const opencc::ConverterPtr converter = config.NewFromFile(file.toStdString());
        auto tables = std::make_unique<Tables>();
        auto segmentation =
            std::dynamic_pointer_cast<opencc::MaxMatchSegmentation>(converter->GetSegmentation());
        Entries segmentationEntries;
        if (segmentation) {
            segmentationEntries = entriesOf(segmentation->GetDict());
            addEntries(tables->segmentation, segmentationEntries);
        }
        const auto conversions = converter->GetConversionChain()->GetConversions();
        for (const opencc::ConversionPtr& conversion : conversions) {
            std::vector<opencc::DictPtr> dicts;
            flatten(conversion->GetDict(), dicts);
            std::vector<PhraseTrie> tries(dicts.size());
            for (size_t i = 0; i < dicts.size(); ++i) {
                const Entries entries = entriesOf(dicts[i]);
                if (conversions.size() == 1 && i == 0 && segmentation &&
                    entries == segmentationEntries)
                    tables->fused = true;
                addEntries(tries[i], entries);
            }
            tables->chain.push_back(std::move(tries));
        }
        for (size_t i = 1; tables->fused && i < tables->chain.front().size(); ++i)
            tables->fused = !tables->chain.front()[i].hasLongKeys();
        tables_[index] = std::move(tables);
    } catch (const opencc::Exception& e) {
        failure_[index] = QStringLiteral("简繁转换不可用：%1").arg(QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        failure_[index] = QStringLiteral("简繁转换不可用：%1").arg(QString::fromUtf8(e.what()));
    }
    return tables_[index].get();
}

Status OpenCcConverter::ready(ConversionDirection direction) const
{
    if (tablesFor(direction))
        return {};
    std::lock_guard lock(mutex_);
    return Status::failure(
        failure_[direction == ConversionDirection::SimplifiedToTraditional ? 0 : 1]);
}

ConvertedText OpenCcConverter::convert(QStringView text, ConversionDirection direction) const
{
    ConvertedText out;
    const Tables* tables = tablesFor(direction);
    if (!tables || tables->chain.empty()) {
        out.text = text.toString();
        out.map.append(text.size(), text.size());
        return out;
    }
    out.text.reserve(text.size() + text.size() / 8);
    const char16_t* s = text.utf16();
    const qsizetype n = text.size();
    const bool single = tables->chain.size() == 1;
    QString piece;
    // One segment: through every conversion of the chain in turn.
    const auto convertSegment = [&](qsizetype from, qsizetype length) {
        if (length <= 0)
            return;
        if (single) {
            Tables::convertPiece(tables->chain.front(), s + from, length, out.text,
                                 [&](const char16_t* a, qsizetype al, const char16_t* b,
                                     qsizetype bl) { appendPiece(out.map, a, al, b, bl); });
            return;
        }
        QString current = text.sliced(from, length).toString();
        for (const std::vector<PhraseTrie>& conversion : tables->chain) {
            piece.clear();
            Tables::convertPiece(conversion, QStringView(current).utf16(), current.size(), piece,
                                 [](const char16_t*, qsizetype, const char16_t*, qsizetype) {});
            current.swap(piece);
        }
        appendPiece(out.map, s + from, length, QStringView(current).utf16(), current.size());
        out.text += current;
    };
    if (tables->fused) {
        // The segmentation's values are the first dictionary's.
        const PhraseTrie& phrases = tables->segmentation;
        for (qsizetype at = 0; at < n;) {
            const PhraseTrie::Match phrase = tables->segmentation.longest(s + at, n - at);
            if (phrase.length > 0) {
                const QStringView value = phrases.value(phrase.value);
                out.text.append(value);
                appendPiece(out.map, s + at, phrase.length, value.utf16(), value.size());
                at += phrase.length;
                continue;
            }
            const qsizetype length = characterLength(s + at, n - at);
            convertSegment(at, length);
            at += length;
        }
        return out;
    }
    // Runs no phrase starts in are one segment; each phrase is its own.
    qsizetype run = 0;
    for (qsizetype at = 0; at < n;) {
        const PhraseTrie::Match phrase = tables->segmentation.longest(s + at, n - at);
        if (phrase.length == 0) {
            at += characterLength(s + at, n - at);
            continue;
        }
        convertSegment(run, at - run);
        convertSegment(at, phrase.length);
        at += phrase.length;
        run = at;
    }
    convertSegment(run, n - run);
    return out;
}

} // namespace lumora
