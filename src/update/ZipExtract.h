#pragma once

#include <QString>

namespace lumora {

// Extracts every entry of the zip archive into `folder` (created when
// missing), in archive order. Folder entries become folders; file entries
// replace existing files of their name and take the permissions and time
// stored in the archive. An entry whose name is absolute, holds a drive
// letter or a ".." component is never written and fails the extraction.
// The first failing entry stops it; entries written before it stay. True
// when every entry was written or the archive is empty.
bool ExtractZipToFolder(const QString& zipPath, const QString& folder);

// The relative path an entry name stands for, with "/" separators, or an
// empty string when the name is unsafe (absolute, a drive letter, "..").
// A name ending in a separator keeps its final "/".
QString safeEntryPath(const QString& entryName);

} // namespace lumora
