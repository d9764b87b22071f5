#pragma once

#include <QString>

namespace lumora {

// The program's error log: entries in UTF-16LE code units, each ending in
// CR LF, as the log has always been kept. Written through the safe writer,
// so a crash in the middle never leaves half a log, and kept within
// `maxBytes`: past it the oldest whole entries go.
class ErrorLog {
public:
    static constexpr qint64 DefaultMaxBytes = 256 * 1024;

    explicit ErrorLog(QString path, qint64 maxBytes = DefaultMaxBytes);

    // Adds one entry (CR LF is added). False when the log could not be
    // written; the old log is then as it was.
    bool append(const QString& entry) const;

private:
    QString path_;
    qint64 maxBytes_;
};

} // namespace lumora
