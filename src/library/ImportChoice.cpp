#include "library/ImportChoice.h"

#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"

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
    if (path.isEmpty() || view.page().inBatch())
        return false;
    // Nothing is laid out while importing: the batch's end shows the page
    // that stayed open.
    PageBatch batch(view.page());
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
    return true;
}

} // namespace lumora
