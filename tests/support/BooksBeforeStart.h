#pragma once

#include "frame/ChapterSwitcher.h"
#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"
#include "page/PageController.h"
#include "settings/ReaderContext.h"

#include <QDir>
#include <QList>
#include <QString>
#include <utility>

namespace lumora::test {

// Files books into the library at `root` as lumora-import would, before a
// window starts: each into the root, in one batch. Gives the first status
// that was not Imported, or Imported.
inline ImportStatus importBooksBeforeStart(const QString& root,
                                           const QList<std::pair<QString, QString>>& books)
{
    LibraryTreeModel tree;
    ReaderContext pageContext;
    PageController view{pageContext};
    ChapterSwitcher switcher(tree, view);
    TxtImporter importer(tree, view);
    QDir().mkpath(root);
    tree.loadLibrary(root);
    PageBatch batch(view.page());
    for (const auto& [name, text] : books) {
        tree.selectItem(tree.root());
        const ImportStatus status = importer.importBookText(name, text, QString());
        if (status != ImportStatus::Imported)
            return status;
    }
    return ImportStatus::Imported;
}

} // namespace lumora::test
