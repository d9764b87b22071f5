/*
 * Turns a drop's URLs into cleaned local paths and hands them to the importer, unless
 * isImporting() holds or no local path is left.
 */
#include "frame/DropImport.h"

#include "library/TxtImporter.h"
#include "settings/AppGlobals.h"

#include <QDir>

namespace lumora {

QStringList droppedLocalPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // cleanPath folds ".", ".." and doubled slashes, so each path reaches the importer in one
        // spelling; an empty result is dropped.
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

bool importDrop(TxtImporter& importer, const QList<QUrl>& urls, const QString& titleKeyword)
{
    if (isImporting())
        return false;
    const QStringList paths = droppedLocalPaths(urls);
    if (paths.isEmpty())
        return false;
    importer.importDroppedPaths(paths, titleKeyword);
    return true;
}

} // namespace lumora
