#pragma once

#include <QByteArray>
#include <functional>

namespace lumora {

// Merges two copies of a file of records, one per line, "id<TAB>time<TAB>…":
// the union by id, the record with the later time (milliseconds or any
// growing number) winning, and on equal times a tombstone (a deleted
// record kept so that the delete travels) winning over an entry. Lines
// before the first record (a header) are taken from `local`; records come
// out sorted by id, so both computers write the same bytes.
using TombstoneTest = std::function<bool(const QByteArray& line)>;
QByteArray mergeRecordLines(const QByteArray& local, const QByteArray& remote,
                            const TombstoneTest& isTombstone);

// The bookmarks file: records as above, a tombstone has "deleted" as its
// third field.
QByteArray mergeBookmarks(const QByteArray& local, const QByteArray& remote);

} // namespace lumora
