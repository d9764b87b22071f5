#pragma once

#include <QString>
#include <QStringList>

namespace lumora {

class LibraryItem;
class LibraryTreeModel;
class TxtImporter;

// Files named on the command line, or handed over by a second start.
struct OpenRequest {
    QStringList importable; // existing folders and ".txt" files, in the given order
    QStringList ignored;    // everything else
};

// The command line's arguments as absolute paths, relative ones taken from
// `workingDir`: the running copy that receives them has a folder of its own.
QStringList absolutePaths(const QStringList& arguments, const QString& workingDir);

// What a drop would import: existing folders, and existing files whose name
// ends with ".txt" in any case. Relative paths, missing paths and any other
// file are ignored.
OpenRequest sortOpenRequest(const QStringList& paths);

// The status-bar note for paths that were not imported.
QString ignoredPathsNote(const QStringList& ignored);

// Imports `paths` into the library root, as a drop on the root would, then
// selects the first page of the first book filed, which opens it. Returns
// that page, or nullptr when nothing was filed.
LibraryItem* importAndOpen(TxtImporter& importer, LibraryTreeModel& tree, const QStringList& paths,
                           const QString& titleKeyword);

} // namespace lumora
