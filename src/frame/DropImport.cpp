#include "frame/DropImport.h"

#include "app/AppGlobals.h"
#include "library/TxtImporter.h"

#include <QDir>

namespace lumora {

QStringList DroppedLocalPaths(const QList<QUrl>& urls)
{
    QStringList paths;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

bool ImportDrop(TxtImporter& importer, const QList<QUrl>& urls, const QString& titleKeyword)
{
    if (isImporting())
        return false;
    const QStringList paths = DroppedLocalPaths(urls);
    if (paths.isEmpty())
        return false;
    importer.ImportDroppedPaths(paths, titleKeyword);
    return true;
}

} // namespace lumora
