/*
 * Keeps the reader's bookmarks in memory as marks plus tombstones for deleted ids, and reads and
 * writes them as one tab-separated text file. load rebuilds both lists from the file: it keeps the
 * newest copy of each id and drops any mark that a tombstone is at least as new as. Every edit,
 * including the library-following calls moved, removed and textMoved, stamps the time from now()
 * and sets dirty_. save then prunes old tombstones and writes only when dirty_ is set. remove and
 * removed turn deleted marks into tombstones through bury.
 */
#include "library/Bookmarks.h"

#include "platform/SafeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <optional>

namespace lumora {

namespace {

// load rejects the file unless its first line, trimmed, equals this exactly.
const QString header = QStringLiteral("Lumora bookmarks 1");
const QString markTag = QStringLiteral("B");
const QString tombTag = QStringLiteral("D");
// These field counts include the leading tag, so a line with more or fewer tabs is skipped whole.
constexpr int MarkFields = 9;
constexpr int TombFields = 3;

// Only these four characters are escaped, so a text field never holds a raw tab or line break that
// would split the line. For example "a<TAB>b" is written as "a\tb", and unescaped turns it back.
QString escaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A lone trailing backslash or an unknown escape gives nullopt, and readLine then drops the whole
// bookmark line.
std::optional<QString> unescaped(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != u'\\') {
            out += field[i];
            continue;
        }
        if (++i == field.size())
            return std::nullopt;
        switch (field[i].unicode()) {
        case u'\\':
            out += u'\\';
            break;
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        default:
            return std::nullopt;
        }
    }
    return out;
}

QString timeField(const QDateTime& time)
{
    return QString::number(time.toMSecsSinceEpoch());
}

// Text that is not a number, or a negative count, gives nullopt; the time returned is UTC.
std::optional<QDateTime> timeOf(QStringView field)
{
    bool number = false;
    const qint64 ms = field.toLongLong(&number);
    if (!number || ms < 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// QUuid::fromString returns a null id on bad text, and readLine rejects null ids.
QUuid idOf(QStringView field)
{
    return QUuid::fromString(field);
}

// Orders by page text, then offset, then creation time, which keeps the list and the file stable.
bool bookOrder(const Bookmark& a, const Bookmark& b)
{
    if (a.page != b.page)
        return a.page < b.page;
    if (a.offset != b.offset)
        return a.offset < b.offset;
    return a.created < b.created;
}

} // namespace

Bookmarks::Bookmarks(QString libraryRoot, QString file, Clock clock)
    : root_(QDir::cleanPath(libraryRoot)), file_(std::move(file)), clock_(std::move(clock))
{}

QString Bookmarks::fileName()
{
    return QStringLiteral("Bookmarks.txt");
}

QString Bookmarks::keyOf(const QString& page) const
{
    return libraryKeyOf(root_, page);
}

QDateTime Bookmarks::now() const
{
    // An empty clock falls back to the system's UTC time.
    return clock_ ? clock_() : QDateTime::currentDateTimeUtc();
}

bool Bookmarks::load()
{
    // Clearing first means a failed load leaves nothing held and nothing dirty.
    marks_.clear();
    tombstones_.clear();
    dirty_ = false;
    const std::optional<QByteArray> bytes = readWholeFile(file_);
    if (!bytes)
        return false;
    // Lines are split on line feeds only; readLine chops a trailing carriage return, so CRLF files
    // read too.
    const QStringList lines = QString::fromUtf8(*bytes).split(u'\n');
    if (lines.isEmpty() || lines.front().trimmed() != header)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i)
        readLine(lines[i]);
    // A tombstone outlives every copy of its bookmark that is not newer.
    std::erase_if(marks_, [this](const Bookmark& m) {
        return std::any_of(tombstones_.begin(), tombstones_.end(), [&](const BookmarkTombstone& t) {
            // A tie goes to the tombstone. A mark modified at 1000 with a tombstone at 1000 is
            // dropped, but a mark modified at 1001 survives.
            return t.id == m.id && t.deleted >= m.modified;
        });
    });
    return true;
}

void Bookmarks::readLine(const QString& line)
{
    QString text = line;
    if (text.endsWith(u'\r'))
        text.chop(1);
    const QList<QStringView> f = QStringView(text).split(u'\t');
    // Several tombstones for one id merge into one that keeps the latest delete time.
    if (f.size() == TombFields && f[0] == tombTag) {
        const QUuid id = idOf(f[1]);
        const std::optional<QDateTime> deleted = timeOf(f[2]);
        if (id.isNull() || !deleted)
            return;
        auto same = std::find_if(tombstones_.begin(), tombstones_.end(),
                                 [&](const BookmarkTombstone& t) { return t.id == id; });
        if (same == tombstones_.end())
            tombstones_.push_back({id, *deleted});
        else
            same->deleted = std::max(same->deleted, *deleted);
        return;
    }
    // Comment lines and any other shape end here, skipped silently.
    if (f.size() != MarkFields || f[0] != markTag)
        return;
    Bookmark m;
    m.id = idOf(f[1]);
    const std::optional<QDateTime> created = timeOf(f[2]);
    const std::optional<QDateTime> modified = timeOf(f[3]);
    bool number = false;
    m.offset = f[4].toLongLong(&number);
    const std::optional<QString> page = unescaped(f[5]);
    const std::optional<QString> chapter = unescaped(f[6]);
    const std::optional<QString> excerpt = unescaped(f[7]);
    const std::optional<QString> note = unescaped(f[8]);
    // Any unreadable field, or a negative offset, drops just this bookmark.
    if (m.id.isNull() || !created || !modified || !number || m.offset < 0 || !page || !chapter ||
        !excerpt || !note)
        return;
    // A page leading out of the library could make a rename follow it
    // anywhere; it is no bookmark of ours.
    m.page = QDir::cleanPath(*page);
    // A page key that fails isStorableKey is not kept.
    if (!isStorableKey(m.page))
        return;
    m.created = *created;
    m.modified = *modified;
    m.chapter = *chapter;
    m.text = *excerpt;
    m.note = *note;
    // For a duplicate id the copy with the later modified time wins; on a tie the first copy read
    // stays.
    Bookmark* same = findMark(m.id);
    if (!same)
        marks_.push_back(std::move(m));
    else if (m.modified > same->modified)
        *same = std::move(m);
}

bool Bookmarks::save()
{
    // Pruning comes before the dirty check, so expiring a tombstone alone is enough to rewrite the
    // file.
    const QDateTime oldest = now().addDays(-TombstoneDays);
    dirty_ |= std::erase_if(tombstones_,
                            [&](const BookmarkTombstone& t) { return t.deleted < oldest; }) > 0;
    if (!dirty_)
        return true;
    // The sort works on copies, so the order of marks_ is left as it was.
    std::vector<Bookmark> marks = marks_;
    std::sort(marks.begin(), marks.end(), bookOrder); // a stable file diffs and reads well
    std::vector<BookmarkTombstone> tombs = tombstones_;
    // Tombstones are ordered by the text of their ids.
    std::sort(tombs.begin(), tombs.end(),
              [](const auto& a, const auto& b) { return a.id.toString() < b.id.toString(); });
    QString text = header + u'\n';
    for (const Bookmark& m : marks) {
        text += QStringList{markTag,
                            m.id.toString(QUuid::WithoutBraces),
                            timeField(m.created),
                            timeField(m.modified),
                            QString::number(m.offset),
                            escaped(m.page),
                            escaped(m.chapter),
                            escaped(m.text),
                            escaped(m.note)}
                    .join(u'\t') +
                u'\n';
    }
    for (const BookmarkTombstone& t : tombs)
        text += tombTag + u'\t' + t.id.toString(QUuid::WithoutBraces) + u'\t' +
                timeField(t.deleted) + u'\n';
    // The file's folder is created first in case it does not exist yet.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    if (!writeFileAtomically(file_, text.toUtf8()))
        return false;
    // dirty_ is cleared only after a successful write, so a failed save is retried on the next
    // one.
    dirty_ = false;
    return true;
}

QUuid Bookmarks::add(const QString& page, qsizetype offset, const QString& chapter,
                     const QString& text, const QString& note)
{
    const QString key = keyOf(page);
    // An empty key means the page lies outside the library, and the caller gets a null id.
    if (key.isEmpty())
        return {};
    Bookmark m;
    m.id = QUuid::createUuid();
    m.page = key;
    // A negative offset is clamped to 0, since load rejects negative offsets.
    m.offset = std::max<qsizetype>(0, offset);
    m.chapter = chapter;
    m.text = text;
    m.note = note;
    m.created = m.modified = now();
    marks_.push_back(m);
    dirty_ = true;
    return m.id;
}

Bookmark* Bookmarks::findMark(const QUuid& id)
{
    const auto it =
        std::find_if(marks_.begin(), marks_.end(), [&](const Bookmark& m) { return m.id == id; });
    return it == marks_.end() ? nullptr : &*it;
}

const Bookmark* Bookmarks::find(const QUuid& id) const
{
    // Reuses the non-const lookup; the pointer comes back const.
    return const_cast<Bookmarks*>(this)->findMark(id);
}

void Bookmarks::bury(const QUuid& id)
{
    // bury appends without merging, so one id may get several tombstones; the next load keeps only
    // the latest.
    tombstones_.push_back({id, now()});
    dirty_ = true;
}

bool Bookmarks::remove(const QUuid& id)
{
    const auto it =
        std::find_if(marks_.begin(), marks_.end(), [&](const Bookmark& m) { return m.id == id; });
    if (it == marks_.end())
        return false;
    marks_.erase(it);
    bury(id);
    return true;
}

bool Bookmarks::setNote(const QUuid& id, const QString& note)
{
    Bookmark* m = findMark(id);
    if (!m)
        return false;
    // An unchanged note reports success without touching modified or dirty_.
    if (m->note == note)
        return true;
    m->note = note;
    m->modified = now();
    dirty_ = true;
    return true;
}

std::vector<Bookmark> Bookmarks::list(const QString& under) const
{
    // An empty under means the whole library. A non-empty under outside the library returns
    // nothing instead of everything.
    const QString key = under.isEmpty() ? QString() : keyOf(under);
    std::vector<Bookmark> out;
    if (!under.isEmpty() && key.isEmpty())
        return out;
    for (const Bookmark& m : marks_) {
        if (key.isEmpty() || isKeyAtOrBelow(m.page, key))
            out.push_back(m);
    }
    std::sort(out.begin(), out.end(), bookOrder);
    return out;
}

std::vector<qsizetype> Bookmarks::offsetsIn(const QString& page) const
{
    const QString key = keyOf(page);
    std::vector<qsizetype> out;
    for (const Bookmark& m : marks_) {
        // A page outside the library gives an empty key, which matches no bookmark.
        if (!key.isEmpty() && m.page == key)
            out.push_back(m.offset);
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString Bookmarks::pagePath(const Bookmark& bookmark) const
{
    return root_ + u'/' + bookmark.page;
}

void Bookmarks::moved(const QString& from, const QString& to)
{
    const QString fromKey = keyOf(from);
    const QString toKey = keyOf(to);
    if (fromKey.isEmpty() || toKey.isEmpty() || fromKey == toKey)
        return;
    const QDateTime time = now();
    for (Bookmark& m : marks_) {
        if (!isKeyAtOrBelow(m.page, fromKey))
            continue;
        // The old prefix is swapped for the new one and the rest is kept: moving "A" to "B/C"
        // turns "A/p.txt" into "B/C/p.txt".
        m.page = toKey + m.page.mid(fromKey.size());
        m.modified = time;
        dirty_ = true;
    }
}

void Bookmarks::removed(const QString& path)
{
    const QString key = keyOf(path);
    if (key.isEmpty())
        return;
    // The ids are collected during the erase so that each deleted mark still gets a tombstone
    // afterwards.
    std::vector<QUuid> gone;
    std::erase_if(marks_, [&](const Bookmark& m) {
        if (!isKeyAtOrBelow(m.page, key))
            return false;
        gone.push_back(m.id);
        return true;
    });
    for (const QUuid& id : gone)
        bury(id);
}

void Bookmarks::textMoved(const TextMove& move)
{
    const QString from = keyOf(move.fromPage);
    const QString to = keyOf(move.toPage);
    if (from.isEmpty() || to.isEmpty())
        return;
    const QDateTime time = now();
    for (Bookmark& m : marks_) {
        // Only marks at or after fromOffset in the source page move, each keeping its distance
        // from that offset. With fromOffset 500 and toOffset 20, offset 530 becomes 50, while
        // offset 499 stays put.
        if (m.page != from || m.offset < move.fromOffset)
            continue;
        m.page = to;
        m.offset = move.toOffset + (m.offset - move.fromOffset);
        m.modified = time;
        dirty_ = true;
    }
}

} // namespace lumora
