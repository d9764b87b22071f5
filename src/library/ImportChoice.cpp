#include "library/ImportChoice.h"

#include "library/LibraryTreeModel.h"
#include "library/PageViewPort.h"
#include "library/TxtImporter.h"
#include "settings/AppGlobals.h"

#include <QFileInfo>

namespace lumora {

void ImportChoice::browse(Source source, FileChooser& chooser)
{
    if (source == Folder) {
        files.clear();
        const QString folder = chooser.chooseFolder();
        if (folder.isEmpty())
            return;
        path = browsed = folder;
        folderMode = true;
        return;
    }
    const QStringList chosen = chooser.chooseTxtFiles();
    if (chosen.isEmpty())
        return;
    files.clear();
    for (const QString& file : chosen) {
        path = file;
        files << file;
    }
    browsed = path;
    folderMode = false;
}

bool ImportChoice::import(LibraryTreeModel& tree, TxtImporter& importer, PageViewPort& view)
{
    if (path.isEmpty() || isImporting())
        return false;
    setImporting(true);
    LibraryItem* target = tree.selectedItem();
    if (target && target->isPage()) {
        target = target->parent();
        tree.selectItem(target);
        tree.requestFocus();
    }
    const bool typed = path != browsed;
    if (folderMode || (typed && QFileInfo(path).isDir())) {
        if (target)
            importer.importTxtFolder(path, target, keyword);
    } else {
        const QStringList chosen = typed ? QStringList{path} : files;
        files.clear();
        for (const QString& file : chosen) {
            if (importer.stopped())
                break;
            tree.selectItem(target);
            path = file;
            importer.importTxtFile(file, keyword);
        }
        browsed = path;
    }
    setImporting(false);
    // Nothing was laid out while importing: show the page that stayed open.
    view.refresh();
    return true;
}

} // namespace lumora
