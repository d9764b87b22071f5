/*
 * Holds what the import dialog collects and turns it into an import. `browse` fills `path`,
 * `files` and `browsed` from the chooser; `import` compares `path` with `browsed` to tell a typed
 * path from a browsed one, picks a folder or per-file import, chooses the target in the tree and
 * hands the work to the importer. `browsed` must follow `path` after each browse or import, or the
 * next import would be taken as typed.
 */
#include "library/ImportChoice.h"

#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"
#include "page/PageModel.h"
#include "page/PageViewPort.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

void ImportChoice::browse(Source source, FileChooser& chooser)
{
    // The old file list is dropped even when the folder chooser is cancelled; the path stays as it
    // was.
    if (source == Folder) {
        files.clear();
        const QString folder = chooser.chooseFolder();
        if (folder.isEmpty())
            return;
        path = browsed = folder;
        folderMode = true;
        return;
    }
    // Cancelling the file chooser leaves the earlier choice untouched; otherwise path ends as the
    // last chosen file.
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

QString ImportChoice::missingPathMessage(const QString& path)
{
    return QStringLiteral("找不到“%1”，没有导入。").arg(QDir::toNativeSeparators(path));
}

Status ImportChoice::import(LibraryTreeModel& tree, TxtImporter& importer, PageViewPort& view)
{
    if (path.isEmpty() || TxtImporter::running(view))
        return Status::failure({});
    // A path that differs from what the last browse put there was typed over it.
    const bool typed = path != browsed;
    // Browsed files are not checked here: each is checked as it is imported.
    if ((typed || folderMode) && !QFileInfo::exists(path)) {
        // Mistyped: the reader corrects it in the dialog.
        return Status::failure(missingPathMessage(path));
    }
    // Nothing is laid out while importing: the batch's end shows the page
    // that stayed open.
    PageBatch batch(view.page());
    LibraryItem* target = TxtImporter::importTarget(tree, tree.selectedItem());
    // The target replaces the selection only when it differs, and the tree takes focus so the
    // reader sees where the import goes.
    if (target != tree.selectedItem()) {
        tree.selectItem(target);
        tree.requestFocus();
    }
    // A folder import is skipped when there is no target.
    if (folderMode || (typed && QFileInfo(path).isDir())) {
        if (target)
            importer.importTxtFolder(path, target, keyword);
    } else {
        const QStringList chosen = typed ? QStringList{path} : files;
        // Cleared before the loop, so the browsed files are imported once only.
        files.clear();
        for (const QString& file : chosen) {
            if (importer.stopped())
                break;
            // Each file starts from the target selected again.
            tree.selectItem(target);
            path = file;
            if (!QFileInfo::exists(file)) {
                importer.noteProblem(missingPathMessage(file)); // gone since it was chosen
                continue;
            }
            importer.importTxtFile(file, keyword);
        }
        // Path now holds the last file reached, and browsed follows it, so the next import does
        // not take it as typed.
        browsed = path;
    }
    return {};
}

} // namespace lumora
