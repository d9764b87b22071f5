/*
 * Merges two copies of a line-based record file. Each copy is parsed into header lines and a map
 * from id to its winning record line, and the remote records are then offered to the local map
 * under the same rule. The result is the local header followed by the records in the map's id
 * order, one per line. The caller's reader decides which lines are records and gives their ids and
 * times.
 */
#include "sync/BookmarkMerge.h"

#include <QList>
#include <QMap>

namespace lumora {

namespace {

struct Records {
    QList<QByteArray> header;
    QMap<QByteArray, std::pair<RecordStamp, QByteArray>> byId;
};

bool wins(const RecordStamp& candidate, const RecordStamp& held)
{
    // Later time wins; on a tie only a tombstone displaces a non-tombstone, so of two equal-time
    // entries the one held first, the local one, stays.
    return candidate.time > held.time ||
           (candidate.time == held.time && candidate.tombstone && !held.tombstone);
}

void keep(Records& records, const RecordStamp& stamp, const QByteArray& line)
{
    const auto held = records.byId.constFind(stamp.id);
    if (held == records.byId.cend() || wins(stamp, held->first))
        records.byId.insert(stamp.id, {stamp, line});
}

Records read(const QByteArray& bytes, const RecordReader& readRecord)
{
    Records r;
    bool inRecords = false;
    for (QByteArray line : bytes.split('\n')) {
        // "\r\n" endings are accepted; the output always uses "\n".
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        const std::optional<RecordStamp> stamp = readRecord(line);
        // A line without a stamp, or with an empty id, is header only before the first record;
        // afterwards it is dropped.
        if (!stamp || stamp->id.isEmpty()) {
            if (!inRecords)
                r.header.append(line);
            continue;
        }
        inRecords = true;
        keep(r, *stamp, line);
    }
    return r;
}

} // namespace

QByteArray mergeRecordLines(const QByteArray& local, const QByteArray& remote,
                            const RecordReader& readRecord)
{
    Records mine = read(local, readRecord);
    const Records theirs = read(remote, readRecord);
    // The remote header is taken only when the local copy has none.
    if (mine.header.isEmpty())
        mine.header = theirs.header;
    for (auto it = theirs.byId.cbegin(); it != theirs.byId.cend(); ++it)
        keep(mine, it->first, it->second);
    QByteArray out;
    for (const QByteArray& line : std::as_const(mine.header))
        out += line + '\n';
    for (const auto& record : std::as_const(mine.byId))
        out += record.second + '\n';
    return out;
}

QByteArray mergeBookmarks(const QByteArray& local, const QByteArray& remote)
{
    return mergeRecordLines(local, remote,
                            [](const QByteArray& line) -> std::optional<RecordStamp> {
                                const QList<QByteArray> f = line.split('\t');
                                bool number = false;
                                // A bookmark needs four fields with a numeric modified time in the
                                // fourth, a tombstone three with its time in the third: remote
                                // "D\tk\t50" beats local "B\tk\t10\t50" on the tie.
                                if (f.size() >= 4 && f[0] == "B") {
                                    const qint64 modified = f[3].toLongLong(&number);
                                    if (number)
                                        return RecordStamp{f[1], modified, false};
                                } else if (f.size() >= 3 && f[0] == "D") {
                                    const qint64 deleted = f[2].toLongLong(&number);
                                    if (number)
                                        return RecordStamp{f[1], deleted, true};
                                }
                                return std::nullopt;
                            });
}

} // namespace lumora
