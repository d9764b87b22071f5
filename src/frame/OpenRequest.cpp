/*
 * Turns command-line arguments into absolute paths, sorts them into importable and ignored, words
 * a note for the ignored ones, and imports the rest at the library root while a tree observer
 * catches the first page inserted.
 */
#include "frame/OpenRequest.h"

#include "library/LibraryTreeModel.h"
#include "library/TxtImporter.h"

#include <QDir>
#include <QFileInfo>

namespace lumora {

namespace {

// Remembers the first page the import inserts, and forgets it should that
// page (or a folder holding it) go again.
class FirstPageWatch final : public LibraryTreeObserver {
public:
    // Registers on construction and unregisters on destruction, so it listens only for the scope
    // of one import.
    explicit FirstPageWatch(LibraryTreeModel& tree) : tree_(tree) { tree_.addObserver(this); }
    ~FirstPageWatch() override { tree_.removeObserver(this); }
    FirstPageWatch(const FirstPageWatch&) = delete;
    FirstPageWatch& operator=(const FirstPageWatch&) = delete;

    void libraryInserted(LibraryItem* item) override
    {
        // Only the first page is kept; folders and later pages are passed over.
        if (!first && item->isPage())
            first = item;
    }
    void libraryAboutToRemove(LibraryItem* item) override
    {
        // Walks from the remembered page up through its parents; removing the page itself or any
        // folder above it clears it, so it does not point at a removed item.
        for (const LibraryItem* p = first; p; p = p->parent()) {
            if (p == item) {
                first = nullptr;
                return;
            }
        }
    }
    // A reset drops every item, the remembered page with them.
    void libraryAboutToReset() override { first = nullptr; }

    LibraryItem* first = nullptr;

private:
    LibraryTreeModel& tree_;
};

} // namespace

QStringList absolutePaths(const QStringList& arguments, const QString& workingDir)
{
    QStringList paths;
    const QDir dir(workingDir);
    for (const QString& arg : arguments) {
        // Empty arguments are skipped; absolute ones stay as they are and relative ones join
        // workingDir, e.g. "a/../b.txt" from /w gives /w/b.txt after cleanPath.
        if (!arg.isEmpty())
            paths << QDir::cleanPath(dir.absoluteFilePath(arg));
    }
    return paths;
}

OpenRequest sortOpenRequest(const QStringList& paths)
{
    OpenRequest request;
    for (const QString& path : paths) {
        const QFileInfo info(path);
        // isDir and isFile are false for a missing path; a relative path is ignored even when it
        // exists.
        const bool usable = info.isAbsolute() &&
                            (info.isDir() || (info.isFile() && TxtImporter::isTxtFileName(path)));
        (usable ? request.importable : request.ignored) << path;
    }
    return request;
}

QString ignoredPathsNote(const QStringList& ignored)
{
    QStringList shown;
    for (const QString& path : ignored)
        shown << QDir::toNativeSeparators(path);
    return QStringLiteral("没有导入（只能导入存在的 TXT 文件和文件夹）：%1")
        .arg(shown.join(QStringLiteral("、")));
}

LibraryItem* importAndOpen(TxtImporter& importer, LibraryTreeModel& tree, const QStringList& paths,
                           const QString& titleKeyword)
{
    // Without a root, or with nothing to import, no import runs.
    if (!tree.root() || paths.isEmpty())
        return nullptr;
    FirstPageWatch watch(tree);
    // Selecting the root first makes the import file into the root, as a drop on it would.
    tree.selectItem(tree.root());
    importer.importDroppedPaths(paths, titleKeyword);
    // Selecting the remembered page opens it; when no page was inserted, or it went again, the
    // selection stays on the root.
    if (watch.first)
        tree.selectItem(watch.first);
    return watch.first;
}

} // namespace lumora
