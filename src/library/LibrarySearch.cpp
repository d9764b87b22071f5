#include "library/LibrarySearch.h"

#include "library/FoldedText.h"
#include "library/LibraryListing.h"
#include "page/TextConversion.h"
#include "platform/SafeFile.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QSet>
#include <algorithm>
#include <cstring>

namespace lumora {

namespace {

constexpr quint32 CacheMagic = 0x4C53'4331; // "LSC1"
// 3: the page's inode change time, inode and device, and a checksum per page.
constexpr quint32 CacheVersion = 3;

// Every occurrence of `needle` in `text`, in order: the first unit found by
// Qt's vectorised scan for one character, the rest compared where it is.
template <typename Visit> bool forEachOccurrence(QStringView text, QStringView needle, Visit visit)
{
    if (needle.isEmpty())
        return true;
    const QChar first = needle.front();
    const QStringView rest = needle.sliced(1);
    const char16_t* base = text.utf16();
    const qsizetype last = text.size() - needle.size();
    qsizetype from = 0;
    while (from <= last) {
        const qsizetype at = text.indexOf(first, from);
        if (at < 0 || at > last)
            break;
        if (std::memcmp(base + at + 1, rest.utf16(), size_t(rest.size()) * 2) != 0) {
            from = at + 1;
            continue;
        }
        if (!visit(at))
            return false;
        from = at + needle.size();
    }
    return true;
}

// For each unit of the folded `query` but spaces, the units that fold into
// it, when they are a handful: a text holds the query only if it holds one
// of each set (an empty set: no text holds it). A common unit, or a space,
// which joined lines may add, tells nothing and is left out.
std::vector<std::vector<char16_t>> unitsFoldingInto(QStringView query, const char16_t* fold)
{
    constexpr size_t MaxUnits = 8;
    std::vector<std::vector<char16_t>> sets;
    for (const QChar q : query) {
        if (q == u' ')
            continue;
        std::vector<char16_t> units;
        for (char32_t c = 0; c < 0x10000 && units.size() <= MaxUnits; ++c) {
            if (fold[c] == q.unicode())
                units.push_back(char16_t(c));
        }
        if (units.size() <= MaxUnits && std::find(sets.begin(), sets.end(), units) == sets.end())
            sets.push_back(std::move(units));
    }
    // The rarest first: they rule out most pages.
    std::sort(sets.begin(), sets.end(),
              [](const auto& a, const auto& b) { return a.size() < b.size(); });
    return sets;
}

bool mayHold(QStringView text, const std::vector<std::vector<char16_t>>& sets)
{
    return std::all_of(sets.begin(), sets.end(), [&](const std::vector<char16_t>& units) {
        return std::any_of(units.begin(), units.end(),
                           [&](char16_t u) { return text.contains(QChar(u)); });
    });
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// A 64-bit checksum against damage on disk (not against anyone): each step
// is one-to-one in the word it takes, so one changed word always changes its
// lane and so the sum. Four lanes, so that a long text is not one chain of
// multiplications.
class Checksum {
public:
    Checksum& add(QByteArrayView bytes)
    {
        const char* p = bytes.data();
        qsizetype left = bytes.size();
        for (; left >= 32; p += 32, left -= 32) {
            quint64 words[4];
            std::memcpy(words, p, 32);
            for (int lane = 0; lane < 4; ++lane)
                mix(h_[lane], words[lane]);
        }
        for (; left >= 8; p += 8, left -= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            mix(h_[0], word);
        }
        quint64 tail = quint64(left) << 56;
        std::memcpy(&tail, p, size_t(left));
        mix(h_[0], tail);
        return *this;
    }
    Checksum& add(QStringView text)
    {
        return add(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
    }
    Checksum& add(quint64 value)
    {
        mix(h_[0], value);
        return *this;
    }
    quint64 value() const
    {
        quint64 h = h_[0];
        for (int lane = 1; lane < 4; ++lane)
            mix(h, h_[lane]);
        h ^= h >> 33;
        h *= 0xFF51'AFD7'ED55'8CCDull;
        return h ^ (h >> 33);
    }

private:
    static void mix(quint64& h, quint64 word)
    {
        h ^= word * 0x9E37'79B9'7F4A'7C15ull;
        h = ((h << 31) | (h >> 33)) * 0xC2B2'AE3D'27D4'EB4Full;
    }
    quint64 h_[4] = {0x2545'F491'4F6C'DD1Dull, 0x9E37'79B9'7F4A'7C15ull, 0xBF58'476D'1CE4'E5B9ull,
                     0x94D0'49BB'1331'11EBull};
};

quint64 pageChecksum(const QString& path, const PageStamp& stamp, const QString& text)
{
    return Checksum()
        .add(QStringView(path))
        .add(quint64(stamp.size))
        .add(quint64(stamp.time))
        .add(quint64(stamp.changeTime))
        .add(stamp.inode)
        .add(stamp.device)
        .add(QStringView(text))
        .value();
}

} // namespace

struct LibrarySearch::BookCache {
    struct Page {
        PageStamp stamp;
        QString text;
        std::shared_ptr<const FoldedText> folded; // made by the first loose search
    };
    QString file;               // where it is stored
    QHash<QString, Page> pages; // by path relative to the library
    bool dirty = false;
};

LibrarySearch::LibrarySearch(QString libraryRoot, QString cacheFolder, PageTextReader reader)
    : libraryRoot_(QDir::cleanPath(std::move(libraryRoot))), cacheFolder_(std::move(cacheFolder)),
      reader_(std::move(reader))
{}

LibrarySearch::~LibrarySearch() = default;

void LibrarySearch::setConverter(const TextConverter* converter)
{
    converter_ = converter;
    foldTable_.reset();
    // Texts folded before were folded without it.
    for (const std::shared_ptr<BookCache>& book : std::as_const(books_)) {
        for (BookCache::Page& page : book->pages)
            page.folded.reset();
    }
}

const char16_t* LibrarySearch::looseFold()
{
    if (!converter_)
        return FoldedText::foldTable();
    if (foldTable_)
        return foldTable_.get();
    foldTable_ = std::make_unique<char16_t[]>(0x10000);
    char16_t* table = foldTable_.get();
    std::copy_n(FoldedText::foldTable(), 0x10000, table);
    // Every character from the CJK radicals on, each on a line of its own so
    // that no phrase joins two of them, converted to simplified at once.
    constexpr char16_t first = 0x2E80;
    QString all;
    all.reserve(2 * (0x10000 - first));
    for (char32_t c = first; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        all += QChar(char16_t(c));
        all += u'\n';
    }
    const QString simplified =
        converter_->convert(all, ConversionDirection::TraditionalToSimplified).text;
    qsizetype at = 0;
    for (char32_t c = first; c < 0x10000; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const qsizetype end = simplified.indexOf(u'\n', at);
        if (end < 0)
            break;
        // A character that becomes one unit folds; anything else stays.
        if (end == at + 1)
            table[c] = table[simplified[at].unicode()];
        at = end + 1;
    }
    return table;
}

QList<QString> LibrarySearch::exactForms(QStringView query) const
{
    QList<QString> forms{query.toString()};
    if (!converter_)
        return forms;
    for (const ConversionDirection direction : {ConversionDirection::SimplifiedToTraditional,
                                                ConversionDirection::TraditionalToSimplified}) {
        QString form = converter_->convert(query, direction).text;
        if (!forms.contains(form))
            forms.append(std::move(form));
    }
    return forms;
}

LibrarySearch::BookCache& LibrarySearch::cacheFor(const QString& book)
{
    std::shared_ptr<BookCache>& slot = books_[book];
    if (slot)
        return *slot;
    slot = std::make_shared<BookCache>();
    const QByteArray id = QCryptographicHash::hash(book.toUtf8(), QCryptographicHash::Sha1).toHex();
    slot->file = cacheFolder_ + u'/' + QString::fromLatin1(id) + QStringLiteral(".cache");
    // Read straight into the page texts: a big book's cache is not held
    // twice, once as bytes and once as texts.
    QFile file(slot->file);
    if (!file.open(QIODevice::ReadOnly))
        return *slot;
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_6_0);
    in.setByteOrder(QDataStream::LittleEndian); // texts as they lie in memory
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (magic != CacheMagic || version != CacheVersion)
        return *slot;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString path;
        BookCache::Page page;
        PageStamp& st = page.stamp;
        quint64 checksum = 0;
        in >> path >> st.size >> st.time >> st.changeTime >> st.inode >> st.device >> page.text >>
            checksum;
        // A page whose record was damaged is read again.
        if (in.status() == QDataStream::Ok && checksum == pageChecksum(path, st, page.text))
            slot->pages.insert(path, std::move(page));
    }
    if (in.status() != QDataStream::Ok || file.error() != QFileDevice::NoError)
        slot->pages.clear(); // a damaged cache is only a slower search
    return *slot;
}

void LibrarySearch::store(BookCache& cache)
{
    if (!cache.dirty)
        return;
    QByteArray bytes;
    qsizetype size = 12;
    for (auto it = cache.pages.cbegin(); it != cache.pages.cend(); ++it)
        size += (it.key().size() + it->text.size()) * 2 + 64;
    bytes.reserve(size); // written once, not grown by doubling
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out.setByteOrder(QDataStream::LittleEndian);
        out << CacheMagic << CacheVersion << quint32(cache.pages.size());
        for (auto it = cache.pages.cbegin(); it != cache.pages.cend(); ++it) {
            const PageStamp& st = it->stamp;
            out << it.key() << st.size << st.time << st.changeTime << st.inode << st.device
                << it->text << pageChecksum(it.key(), st, it->text);
        }
    }
    QDir().mkpath(cacheFolder_);
    // A cache that cannot be written costs the next search a re-read only.
    if (writeFileAtomically(cache.file, bytes))
        cache.dirty = false;
}

void LibrarySearch::prepare(const QString& folder, const std::atomic_bool* cancel)
{
    // A loose search for a unit no text holds: every page is read, checked
    // against its file and folded on the way, and nothing is found.
    static const QString nothing(QChar(0xFFFF));
    search(
        folder, nothing, MatchMode::Loose, [](const SearchHit&) { return true; }, cancel);
}

void LibrarySearch::storePageTexts(const std::vector<std::pair<QString, QString>>& pages)
{
    const QString prefix = libraryRoot_ + u'/';
    BookCache* cache = nullptr;
    QString cacheBook;
    for (const auto& [path, text] : pages) {
        const QString clean = QDir::cleanPath(path);
        if (!clean.startsWith(prefix))
            continue;
        const QString relative = clean.mid(prefix.size());
        const QString book = relative.section(u'/', 0, 0);
        if (!cache || book != cacheBook) {
            if (cache)
                store(*cache);
            cache = &cacheFor(book);
            cacheBook = book;
        }
        const PageStamp stamp = pageStampOf(clean);
        if (stamp.size < 0) {
            cache->dirty = cache->pages.remove(relative) > 0 || cache->dirty;
            continue;
        }
        cache->pages.insert(relative, {stamp, text, nullptr});
        cache->dirty = true;
    }
    if (cache)
        store(*cache);
}

QString LibrarySearch::contextAround(QStringView text, qsizetype offset, qsizetype length,
                                     qsizetype before, qsizetype after)
{
    qsizetype from = offset;
    while (from > 0 && offset - from < before && !isLineBreak(text[from - 1]))
        --from;
    qsizetype to = offset;
    const qsizetype hitEnd = std::min(text.size(), offset + length);
    const qsizetype end = std::min(text.size(), offset + std::max(after, length));
    while (to < end && (to < hitEnd || !isLineBreak(text[to])))
        ++to;
    QString out;
    if (from > 0 && !isLineBreak(text[from - 1]))
        out += QChar(0x2026);
    const QStringView part = text.sliced(from, to - from);
    if (part.contains(u'\n') || part.contains(u'\r'))
        out += FoldedText::joinLines(part);
    else
        out += part;
    if (to < text.size() && !isLineBreak(text[to]))
        out += QChar(0x2026);
    out.replace(u'\t', u' ');
    out.replace(QChar(0x0B), u' ');
    out.replace(u'\r', u' '); // a break an exact query held
    out.replace(u'\n', u' ');
    return out;
}

int LibrarySearch::search(const QString& folder, QStringView query, MatchMode mode,
                          const std::function<bool(const SearchHit&)>& onHit,
                          const std::atomic_bool* cancel)
{
    if (query.isEmpty())
        return 0;
    const QString scope = QDir::cleanPath(folder);
    const QString prefix = libraryRoot_ + u'/';
    const bool wholeBook = [&] {
        const QString relative = scope.mid(prefix.size());
        return scope == libraryRoot_ || !relative.contains(u'/');
    }();
    const bool loose = mode == MatchMode::Loose;
    const char16_t* fold = loose ? looseFold() : nullptr;
    const QString looseQuery = loose ? FoldedText(query, fold).text() : QString();
    // Folding a page that is not kept folded costs more than looking at it
    // first for the units the query needs.
    const std::vector<std::vector<char16_t>> needles = loose && !keepFolded_
                                                           ? unitsFoldingInto(looseQuery, fold)
                                                           : std::vector<std::vector<char16_t>>();
    const QList<QString> exactQueries = loose ? QList<QString>() : exactForms(query);
    std::vector<std::pair<qsizetype, qsizetype>> found; // offset, length
    int hits = 0;
    BookCache* cache = nullptr;
    QString cacheBook;
    QSet<QString> visited;
    const auto finishBook = [&] {
        if (!cache)
            return;
        // Pages gone from a book that was searched whole leave its cache.
        if (wholeBook) {
            for (auto it = cache->pages.begin(); it != cache->pages.end();) {
                if (!visited.contains(it.key())) {
                    it = cache->pages.erase(it);
                    cache->dirty = true;
                } else {
                    ++it;
                }
            }
        }
        store(*cache);
        visited.clear();
    };
    const auto report = [&](const QString& relative, const QString& text, qsizetype at,
                            qsizetype length) {
        ++hits;
        return onHit({relative, at, length, contextAround(text, at, length)});
    };
    // Reports the hits of one page; false once the search must stop. A page
    // is folded once, by the first loose search that reads it.
    const auto scan = [&](const QString& relative, BookCache::Page& page) {
        if (!loose && exactQueries.size() == 1) {
            return forEachOccurrence(page.text, query, [&](qsizetype at) {
                return report(relative, page.text, at, query.size());
            });
        }
        if (!loose) {
            // The query in each of its forms, the hits in page order.
            found.clear();
            for (const QString& form : exactQueries) {
                forEachOccurrence(page.text, form, [&](qsizetype at) {
                    found.emplace_back(at, form.size());
                    return true;
                });
            }
            std::sort(found.begin(), found.end());
            found.erase(std::unique(found.begin(), found.end()), found.end());
            for (const auto& [at, length] : found) {
                if (!report(relative, page.text, at, length))
                    return false;
            }
            return true;
        }
        std::shared_ptr<const FoldedText> held = page.folded;
        if (!held && !mayHold(page.text, needles))
            return true;
        if (!held) {
            held = std::make_shared<const FoldedText>(page.text, fold);
            if (keepFolded_)
                page.folded = held;
        }
        const FoldedText& folded = *held;
        return forEachOccurrence(folded.text(), looseQuery, [&](qsizetype at) {
            const FoldedText::Range range = folded.originalRange(at, looseQuery.size());
            return report(relative, page.text, range.offset, range.length);
        });
    };
    bool stopped = false;
    for (const PageFileInfo& file : pagesBelow(scope)) {
        if ((cancel && cancel->load(std::memory_order_relaxed)) || !file.path.startsWith(prefix)) {
            stopped = true;
            break;
        }
        const QString relative = file.path.mid(prefix.size());
        const QString book = relative.section(u'/', 0, 0);
        if (!cache || book != cacheBook) {
            finishBook();
            cache = &cacheFor(book);
            cacheBook = book;
        }
        visited.insert(relative);
        auto it = cache->pages.find(relative);
        if (it != cache->pages.end() && it->stamp == file.stamp) {
            if (!scan(relative, *it)) {
                stopped = true;
                break;
            }
            continue;
        }
        if (it != cache->pages.end()) {
            cache->pages.erase(it);
            cache->dirty = true;
        }
        Result<QString> text = reader_(file);
        if (!text)
            continue;
        BookCache::Page read{file.stamp, std::move(*text), nullptr};
        BookCache::Page* page = &read;
        // A page saved while it was read is searched as read and taken
        // again next time.
        if (pageStampAt(file.nativePath) == file.stamp) {
            page = &*cache->pages.insert(relative, std::move(read));
            cache->dirty = true;
        }
        if (!scan(relative, *page)) {
            stopped = true;
            break;
        }
    }
    if (!stopped)
        finishBook();
    else if (cache)
        store(*cache);
    return hits;
}

} // namespace lumora
