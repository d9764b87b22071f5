/*
 * Keeps per-page reading offsets and the open page, keyed by library-relative path, in a
 * line-based text file. load and merge read it through parse; save and merge write it through
 * serialize. setPlace, setOpenPage and the follower callbacks change the held table and set
 * dirty_, which only a successful save clears. Places and the open page carry the placeClock time
 * they were set, and merge uses it to pick the newer side.
 */
#include "library/ReadingPlaces.h"

#include "platform/SafeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>

namespace lumora {

namespace {

const QString header = QStringLiteral("Lumora reading places 1");
const QString openTag = QStringLiteral("open");

qint64 systemClock()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// A plain function pointer swapped by setClockForTests; a null argument restores the system clock.
qint64 (*placeClock)() = systemClock;

} // namespace

ReadingPlaces::ReadingPlaces(QString libraryRoot, QString file)
    : root_(QDir::cleanPath(libraryRoot)), file_(std::move(file))
{}

void ReadingPlaces::setClockForTests(qint64 (*now)())
{
    placeClock = now ? now : systemClock;
}

QString ReadingPlaces::fileName()
{
    return QStringLiteral("ReadingPlaces.txt");
}

QString ReadingPlaces::keyOf(const QString& page) const
{
    return libraryKeyOf(root_, page);
}

bool ReadingPlaces::parse(const QByteArray& bytes, PlaceTable& places, QString& open,
                          qint64& openTime)
{
    places.clear();
    open.clear();
    openTime = 0;
    // Splitting on LF alone leaves a CR on each line of a CRLF file; the header check trims it,
    // and the loop chops it.
    const QStringList lines = QString::fromUtf8(bytes).split(u'\n');
    if (lines.isEmpty() || lines.front().trimmed() != header)
        return false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype tab = line.indexOf(u'\t');
        if (tab <= 0)
            continue;
        QString rest = line.mid(tab + 1);
        qint64 time = 0;
        const qsizetype last = rest.lastIndexOf(u'\t');
        // The last column is a time only when it parses as a non-negative number, otherwise it
        // stays part of the key: "120\tbook/p.xml\t5000" gives offset 120, key "book/p.xml", time
        // 5000.
        if (last > 0) {
            bool isTime = false;
            const qint64 t = QStringView(rest).mid(last + 1).toLongLong(&isTime);
            if (isTime && t >= 0) {
                time = t;
                rest.truncate(last);
            }
        }
        const QString key = QDir::cleanPath(rest);
        // A key leading out of the library could make a rename follow it
        // anywhere; it is no place of ours.
        if (!isStorableKey(key))
            continue;
        const QStringView head = QStringView(line).left(tab);
        if (head == openTag) {
            open = key;
            openTime = time;
            continue;
        }
        bool number = false;
        const qsizetype offset = head.toLongLong(&number);
        // An offset of 0 or less, or a first column that is not a number, adds nothing.
        if (number && offset > 0)
            places.insert(key, Place{offset, time});
    }
    return true;
}

QByteArray ReadingPlaces::serialize(const PlaceTable& places, const QString& open, qint64 openTime)
{
    QStringList keys = places.keys();
    std::sort(keys.begin(), keys.end()); // a stable file diffs and reads well
    QString text = header + u'\n';
    if (!open.isEmpty())
        text += openTag + u'\t' + open +
                (openTime > 0 ? u'\t' + QString::number(openTime) : QString()) + u'\n';
    for (const QString& key : keys) {
        const Place& place = places.value(key);
        text += QString::number(place.offset) + u'\t' + key;
        if (place.time > 0)
            text += u'\t' + QString::number(place.time);
        text += u'\n';
    }
    return text.toUtf8();
}

bool ReadingPlaces::load()
{
    dirty_ = false;
    const std::optional<QByteArray> bytes = readWholeFile(file_);
    // A missing file or one without the header leaves nothing held, not the old places.
    if (!bytes || !parse(*bytes, places_, open_, openTime_)) {
        places_.clear();
        open_.clear();
        return false;
    }
    return true;
}

bool ReadingPlaces::save()
{
    if (!dirty_)
        return true;
    // The folder is made first; a failed write keeps dirty_ set, so a later save tries again.
    QDir().mkpath(QFileInfo(file_).absolutePath());
    if (!writeFileAtomically(file_, serialize(places_, open_, openTime_)))
        return false;
    dirty_ = false;
    return true;
}

QByteArray ReadingPlaces::merge(const QByteArray& local, const QByteArray& remote)
{
    PlaceTable mine;
    PlaceTable theirs;
    QString open;
    QString theirOpen;
    qint64 openTime = 0;
    qint64 theirOpenTime = 0;
    // The results are ignored: parse clears its outputs first, so a file that is no places file
    // adds nothing.
    parse(local, mine, open, openTime);
    parse(remote, theirs, theirOpen, theirOpenTime);
    // The remote open page wins when the local one is empty or the remote is strictly newer.
    if (!theirOpen.isEmpty() && (open.isEmpty() || theirOpenTime > openTime)) {
        open = theirOpen;
        openTime = theirOpenTime;
    }
    for (auto it = theirs.cbegin(); it != theirs.cend(); ++it) {
        const auto held = mine.constFind(it.key());
        // The strictly newer time wins, so a tie keeps the local place, and an untimed place (time
        // 0) loses to any timed one.
        if (held == mine.cend() || it->time > held->time)
            mine.insert(it.key(), *it);
    }
    return serialize(mine, open, openTime);
}

qsizetype ReadingPlaces::placeOf(const QString& page) const
{
    return places_.value(keyOf(page)).offset;
}

void ReadingPlaces::setPlace(const QString& page, qsizetype offset)
{
    const QString key = keyOf(page);
    if (key.isEmpty())
        return;
    if (offset <= 0) {
        dirty_ |= places_.remove(key) > 0;
        return;
    }
    auto it = places_.find(key);
    // Setting the same offset again keeps the old time, so merge does not take it for a newer
    // place.
    if (it != places_.end() && it->offset == offset)
        return;
    places_.insert(key, Place{offset, placeClock()});
    dirty_ = true;
}

QString ReadingPlaces::openPage() const
{
    return open_.isEmpty() ? QString() : root_ + u'/' + open_;
}

void ReadingPlaces::setOpenPage(const QString& page)
{
    const QString key = keyOf(page);
    // No change keeps the old time. A page outside the library gives an empty key, which clears
    // the open page.
    if (key == open_)
        return;
    open_ = key;
    openTime_ = placeClock();
    dirty_ = true;
}

void ReadingPlaces::moved(const QString& from, const QString& to)
{
    const QString fromKey = keyOf(from);
    const QString toKey = keyOf(to);
    if (fromKey.isEmpty() || toKey.isEmpty() || fromKey == toKey)
        return;
    PlaceTable kept;
    kept.reserve(places_.size());
    for (auto it = places_.cbegin(); it != places_.cend(); ++it) {
        if (isKeyAtOrBelow(it.key(), fromKey)) {
            // The moved prefix is swapped: moving "a" to "b" turns "a/p.xml" into "b/p.xml".
            kept.insert(toKey + it.key().mid(fromKey.size()), it.value());
            dirty_ = true;
        } else if (!kept.contains(it.key())) {
            kept.insert(it.key(), it.value());
        }
    }
    places_ = std::move(kept);
    if (isKeyAtOrBelow(open_, fromKey)) {
        open_ = toKey + open_.mid(fromKey.size());
        dirty_ = true;
    }
}

void ReadingPlaces::removed(const QString& path)
{
    const QString key = keyOf(path);
    if (key.isEmpty())
        return;
    for (auto it = places_.begin(); it != places_.end();) {
        if (isKeyAtOrBelow(it.key(), key)) {
            it = places_.erase(it);
            dirty_ = true;
        } else {
            ++it;
        }
    }
    if (isKeyAtOrBelow(open_, key)) {
        open_.clear();
        dirty_ = true;
    }
}

void ReadingPlaces::textMoved(const TextMove& move)
{
    const QString from = keyOf(move.fromPage);
    const QString to = keyOf(move.toPage);
    if (from.isEmpty() || to.isEmpty() || from == to)
        return;
    const auto it = places_.constFind(from);
    if (it == places_.cend() || it->offset < move.fromOffset)
        return;
    // For example, a split at offset 500 into a new page starting at 0 turns a place at 620 into
    // 120.
    const qsizetype offset = move.toOffset + (it->offset - move.fromOffset);
    places_.erase(it);
    // The source place is erased either way; it replaces the target's place only when it lies
    // further on, with a fresh time.
    if (offset > places_.value(to).offset)
        places_.insert(to, Place{offset, placeClock()});
    // Only a whole-page move (a merge) takes the open page along; a split leaves it where it is.
    if (open_ == from && move.fromOffset == 0) {
        open_ = to;
        openTime_ = placeClock();
    }
    dirty_ = true;
}

} // namespace lumora
