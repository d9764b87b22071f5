#include "platform/ErrorLog.h"

#include "platform/SafeFile.h"

#include <QByteArray>
#include <utility>

namespace lumora {

namespace {

// CR LF in UTF-16LE, the end of every entry.
const QByteArray entryEnd("\r\0\n\0", 4);

} // namespace

ErrorLog::ErrorLog(QString path, qint64 maxBytes) : path_(std::move(path)), maxBytes_(maxBytes)
{}

bool ErrorLog::append(const QString& entry) const
{
    QByteArray log = readWholeFile(path_).value_or(QByteArray());
    // A log cut short by hand ends mid code unit: keep whole units only.
    if (log.size() % 2 != 0)
        log.chop(1);
    const QString line = entry + QStringLiteral("\r\n");
    log.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    if (log.size() > maxBytes_) {
        // Keep the newest half, starting at an entry's beginning.
        qsizetype from = log.size() - maxBytes_ / 2;
        from += from % 2;
        qsizetype cut = log.indexOf(entryEnd, from);
        while (cut >= 0 && cut % 2 != 0)
            cut = log.indexOf(entryEnd, cut + 1);
        log = cut >= 0 && cut + entryEnd.size() < log.size() ? log.mid(cut + entryEnd.size())
                                                             : log.right(line.size() * 2);
    }
    return writeFileAtomically(path_, log);
}

} // namespace lumora
