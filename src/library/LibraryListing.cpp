#include "library/LibraryListing.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

// Listings read the names as bytes: a library copied from another system
// holds names that are not valid in the file-name encoding, and a path made
// again from a decoded name would not find such a file.

namespace lumora {

bool isPageName(const QString& name)
{
    return name.contains(QLatin1String(".xml"), Qt::CaseInsensitive);
}

bool isSplitChapterListing(const QString& folderName, const std::vector<LibraryEntry>& entries)
{
    const QString prefix = folderName + u'_';
    return !entries.empty() && std::all_of(entries.begin(), entries.end(), [&](const auto& e) {
        return !e.isDir && e.name.startsWith(prefix, Qt::CaseInsensitive);
    });
}

bool isSplitChapterFolder(const QString& folderPath)
{
    return isSplitChapterListing(QFileInfo(folderPath).fileName(), listLibraryFolder(folderPath));
}

std::vector<LibraryEntry> listChapterEntries(const QString& bookFolder)
{
    std::vector<LibraryEntry> entries = listLibraryFolder(bookFolder);
    std::erase_if(entries, [&](const LibraryEntry& e) {
        return e.isDir && !isSplitChapterFolder(bookFolder + u'/' + e.name);
    });
    return entries;
}

bool holdsChapters(const QString& folderPath)
{
    const std::vector<LibraryEntry> entries = listLibraryFolder(folderPath);
    // Pages first: most books answer without a look into any subfolder.
    return std::any_of(entries.begin(), entries.end(),
                       [](const LibraryEntry& e) { return !e.isDir; }) ||
           std::any_of(entries.begin(), entries.end(), [&](const LibraryEntry& e) {
               return isSplitChapterFolder(folderPath + u'/' + e.name);
           });
}

namespace {

qint64 nanoseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

PageStamp stampFrom(const struct stat& st)
{
    return {qint64(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim),
            quint64(st.st_ino), quint64(st.st_dev)};
}

using FolderId = std::pair<quint64, quint64>; // device, inode

struct FolderItem {
    QString name;
    QString lower;
    QByteArray nativePath;
    bool isDir = false;
    PageStamp stamp;
    FolderId id;
};

QByteArray childPath(const QByteArray& folder, const char* name)
{
    QByteArray path = folder;
    if (!path.endsWith('/'))
        path += '/';
    return path + name;
}

// The folders and page files of a folder (links followed), in the tree's
// order. A folder that cannot be read gives nothing, an entry that cannot be
// examined (a dangling link, a file gone meanwhile) is passed over.
std::vector<FolderItem> readFolder(const QByteArray& folder)
{
    std::vector<FolderItem> items;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return items;
    const int fd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st;
        if (::fstatat(fd, name, &st, 0) != 0)
            continue;
        const bool isDir = S_ISDIR(st.st_mode);
        const QString decoded = QFile::decodeName(name);
        if (!isDir && (!S_ISREG(st.st_mode) || !isPageName(decoded)))
            continue;
        items.push_back({decoded,
                         decoded.toLower(),
                         childPath(folder, name),
                         isDir,
                         stampFrom(st),
                         {quint64(st.st_dev), quint64(st.st_ino)}});
    }
    ::closedir(dir);
    std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) {
        const int c = QStringView(a.lower).compare(QStringView(b.lower));
        if (c != 0)
            return c < 0;
        if (a.name != b.name)
            return a.name < b.name;
        return a.nativePath < b.nativePath; // two names that decode alike
    });
    return items;
}

// Each real folder is listed once (by device and inode): a link back to a
// folder above, or two ways into one folder, never multiply the listing.
using FolderIds = QSet<FolderId>;

void collectPages(const QByteArray& folder, const QString& shown, int depthLeft, FolderIds& seen,
                  std::vector<PageFileInfo>& out)
{
    if (depthLeft <= 0)
        return;
    for (FolderItem& item : readFolder(folder)) {
        const QString path = shown + u'/' + item.name;
        if (!item.isDir)
            out.push_back({path, std::move(item.nativePath), item.stamp});
        else if (!seen.contains(item.id)) {
            seen.insert(item.id);
            collectPages(item.nativePath, path, depthLeft - 1, seen, out);
        }
    }
}

QByteArray withoutTrailingSlash(QByteArray path)
{
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

} // namespace

std::vector<LibraryEntry> listLibraryFolder(const QString& folderPath)
{
    std::vector<LibraryEntry> entries;
    for (FolderItem& item : readFolder(QFile::encodeName(folderPath))) {
        const qint64 size = item.isDir ? -1 : item.stamp.size;
        entries.push_back({std::move(item.name), std::move(item.lower), item.isDir,
                           std::move(item.nativePath), size});
    }
    return entries;
}

PageStamp pageStampAt(const QByteArray& nativePath)
{
    struct stat st;
    if (::stat(nativePath.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return {};
    return stampFrom(st);
}

PageStamp pageStampOf(const QString& path)
{
    return pageStampAt(QFile::encodeName(path));
}

std::vector<PageFileInfo> pagesBelowNative(const QByteArray& nativeFolder)
{
    std::vector<PageFileInfo> out;
    const QByteArray folder = withoutTrailingSlash(nativeFolder);
    struct stat st;
    if (folder.isEmpty() || ::stat(folder.constData(), &st) != 0)
        return out;
    const QString shown = QFile::decodeName(folder);
    if (S_ISREG(st.st_mode)) {
        out.push_back({shown, folder, stampFrom(st)});
        return out;
    }
    // The tree lists no deeper than ten levels below the library.
    if (S_ISDIR(st.st_mode)) {
        FolderIds seen{{quint64(st.st_dev), quint64(st.st_ino)}};
        collectPages(folder, shown, 11, seen, out);
    }
    return out;
}

std::vector<PageFileInfo> pagesBelow(const QString& folder)
{
    return pagesBelowNative(QFile::encodeName(folder));
}

} // namespace lumora
