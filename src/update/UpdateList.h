#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace lumora {

// The update server's list file ("control/TempUpdate.txt"): GBK text whose
// lines hold fields cut at "-". Line 1 names the remote version, line 2 the
// web address for manual downloads, every further line a flag and a pack.

// The lines of the file, decoded; CR LF and LF end a line and are dropped.
QStringList splitListLines(QByteArrayView bytes);

// Field n of a line: the text between the n-th and the (n+1)-th "-"; the
// whole line is field 0 when it holds no "-". A missing field is empty.
QString listField(QStringView line, int n);

// Field 0 of the first line, or empty when there is no line.
QString remoteVersionFromList(const QStringList& lines);

// A pack name from the list file as a relative path with "/" separators, or
// an empty string when it must not be used: empty, absolute, a drive letter,
// a ".." component, or no file name after the last separator.
QString safePackPath(const QString& name);

// A pack goes into the library and nowhere else: the pack's path (as
// safePackPath gives it, "." parts dropped) when it lies below the library
// folder "书籍库", or an empty string. So no pack can replace the program, its
// settings or anything beside the library; the program changes only through
// the signed update.
QString libraryPackPath(const QString& name);

struct PackList {
    QString diskUrl;
    QStringList packNames;
    QStringList refused; // names that would land outside the library
};

// Reads the pack entries of the list. Flag 0 offers a pack only when
// `localFolder` holds no file or folder named after it (without ".zip"),
// flag 1 always; other flags and unsafe names are skipped, names outside the
// library are skipped and listed in `refused`.
PackList parsePackList(const QStringList& lines, const QString& localFolder);

} // namespace lumora
