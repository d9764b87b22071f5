#pragma once

#include <QString>
#include <QStringList>

namespace lumora {

// What an archive may cost before anything of it is written.
struct ZipExtractLimits {
    // All entries together, as the archive declares them (an entry never
    // inflates past its declared size).
    qint64 maxTotalBytes = qint64(2) << 30;
    // Refuse an archive that would not fit the free space of the folder's disk.
    bool checkFreeSpace = true;
    // A file already in the folder stays as it is: an entry of other bytes
    // goes beside it ("name (2).xml"), one of the same bytes is left out.
    bool keepExisting = false;
};

// What an extraction left out and why, in the program's words.
struct ZipExtractReport {
    QStringList skipped; // "name（reason）", in archive order
    QStringList besides; // with keepExisting: the names entries took beside existing files
    bool refusedTooBig = false;
    qint64 declaredBytes = 0;
};

// Extracts every entry of the zip archive into `folder` (created when
// missing), in archive order. Folder entries become folders; file entries
// replace existing files of their name and take the time and permissions
// stored in the archive, without set-id bits and never writable by group or
// others.
//
// Nothing is written outside `folder`: an entry whose name is absolute, holds
// a drive letter or a ".." component, or whose path passes through a symbolic
// link on disk, is never written and fails the extraction; the first failing
// entry stops it, entries written before it stay. Symbolic links and other
// special entries are skipped and the rest extracted. An archive that declares
// more than the limits allow is refused before anything is written. True when
// every entry was written or skipped, or the archive is empty.
bool extractZipToFolder(const QString& zipPath, const QString& folder,
                        const ZipExtractLimits& limits = {}, ZipExtractReport* report = nullptr);

// The first free name "stem (k).suffix" beside `path`, k from 2.
QString freeNameBeside(const QString& path);
// Whether `beside` (a name freeNameBeside gave for `path`) holds the bytes of
// `path` or of a copy already beside it: nothing new.
bool isCopyOfNeighbour(const QString& beside, const QString& path);

// The relative path an entry name stands for, with "/" separators, or an
// empty string when the name is unsafe (absolute, a drive letter, "..").
// A name ending in a separator keeps its final "/".
QString safeEntryPath(const QString& entryName);

} // namespace lumora
