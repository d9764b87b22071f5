#pragma once

#include <QByteArray>
#include <functional>
#include <optional>

namespace lumora {

// What a merge needs to know of one record line: whose it is, when it was
// last changed (milliseconds or any growing number), and whether it is a
// tombstone (a deleted record kept so that the delete travels).
struct RecordStamp {
    QByteArray id;
    qint64 time = 0;
    bool tombstone = false;
};
// Empty for a line that is no record (a header, a comment, a damaged line).
using RecordReader = std::function<std::optional<RecordStamp>(const QByteArray& line)>;

// Merges two copies of a file of records, one per line: the union by id,
// the record with the later time winning, and on equal times a tombstone
// winning over an entry. Lines before the first record (a header) are taken
// from `local`, lines that are no record after it are dropped; records come
// out sorted by id, so both computers write the same bytes.
QByteArray mergeRecordLines(const QByteArray& local, const QByteArray& remote,
                            const RecordReader& readRecord);

// The bookmarks file (see Bookmarks): "B<TAB>id<TAB>created<TAB>modified…"
// for a bookmark, "D<TAB>id<TAB>deleted" for a tombstone.
QByteArray mergeBookmarks(const QByteArray& local, const QByteArray& remote);

} // namespace lumora
