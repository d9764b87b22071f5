#pragma once

#include "platform/Result.h"

#include <QString>
#include <QStringList>

namespace lumora {

class LibraryTreeModel;
class PageViewPort;
class TxtImporter;

// The platform's choosers, behind an interface so tests can script them.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    // Existing TXT files, several at once; empty when cancelled.
    virtual QStringList chooseTxtFiles() = 0;
    // A folder; empty when cancelled.
    virtual QString chooseFolder() = 0;
};

// What the import dialog collects and how it starts the import: TXT files
// chosen with the browse button, or a folder, and the chapter keyword.
class ImportChoice {
public:
    enum Source { Files = 0, Folder = 1 };

    // "。。。": asks the chooser for what the source list names.
    void browse(Source source, FileChooser& chooser);
    // "导入": imports into the selected folder, or beside the book a selected
    // page or folder belongs to (see TxtImporter::importTarget). A failure
    // when there is nothing to import: an empty path or an import running
    // (no reason given), or a typed path that does not exist (the reason
    // says so). In file mode the browsed files are used once; a path typed
    // over them is imported instead, as a folder when it names one. A file
    // gone since it was chosen is a problem of the import.
    Status import(LibraryTreeModel& tree, TxtImporter& importer, PageViewPort& view);

    static QString missingPathMessage(const QString& path);

    QString path;
    QStringList files;
    QString keyword = QStringLiteral("第");
    bool folderMode = false;
    QString browsed; // what the last browse put into the path field
};

} // namespace lumora
