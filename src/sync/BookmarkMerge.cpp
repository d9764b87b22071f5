#include "sync/BookmarkMerge.h"

#include <QList>
#include <QMap>

namespace lumora {

namespace {

struct Records {
    QList<QByteArray> header;
    QMap<QByteArray, QByteArray> byId;
};

bool isRecord(const QByteArray& line)
{
    const qsizetype tab = line.indexOf('\t');
    if (tab <= 0)
        return false;
    const qsizetype next = line.indexOf('\t', tab + 1);
    bool number = false;
    line.mid(tab + 1, next < 0 ? -1 : next - tab - 1).toLongLong(&number);
    return number;
}

qint64 timeOf(const QByteArray& line)
{
    const QList<QByteArray> f = line.split('\t');
    return f.size() > 1 ? f[1].toLongLong() : 0;
}

Records read(const QByteArray& bytes, const TombstoneTest& isTombstone)
{
    Records r;
    bool inRecords = false;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (!isRecord(line)) {
            if (!inRecords)
                r.header.append(line);
            continue;
        }
        inRecords = true;
        const QByteArray id = line.left(line.indexOf('\t'));
        const auto held = r.byId.constFind(id);
        if (held == r.byId.cend() || timeOf(line) > timeOf(*held) ||
            (timeOf(line) == timeOf(*held) && isTombstone(line)))
            r.byId.insert(id, line);
    }
    return r;
}

} // namespace

QByteArray mergeRecordLines(const QByteArray& local, const QByteArray& remote,
                            const TombstoneTest& isTombstone)
{
    Records mine = read(local, isTombstone);
    const Records theirs = read(remote, isTombstone);
    if (mine.header.isEmpty())
        mine.header = theirs.header;
    for (auto it = theirs.byId.cbegin(); it != theirs.byId.cend(); ++it) {
        const auto held = mine.byId.constFind(it.key());
        if (held == mine.byId.cend() || timeOf(*it) > timeOf(*held) ||
            (timeOf(*it) == timeOf(*held) && isTombstone(*it) && !isTombstone(*held)))
            mine.byId.insert(it.key(), *it);
    }
    QByteArray out;
    for (const QByteArray& line : mine.header)
        out += line + '\n';
    for (const QByteArray& line : mine.byId)
        out += line + '\n';
    return out;
}

QByteArray mergeBookmarks(const QByteArray& local, const QByteArray& remote)
{
    return mergeRecordLines(local, remote, [](const QByteArray& line) {
        const QList<QByteArray> f = line.split('\t');
        return f.size() > 2 && f[2] == "deleted";
    });
}

} // namespace lumora
