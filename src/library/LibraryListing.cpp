#include "library/LibraryListing.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace lumora {

bool isPageName(const QString& name)
{
    return name.contains(QLatin1String(".xml"), Qt::CaseInsensitive);
}

std::vector<LibraryEntry> listLibraryFolder(const QString& folderPath)
{
    std::vector<LibraryEntry> entries;
    const QFileInfoList infos =
        QDir(folderPath)
            .entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden,
                           QDir::Unsorted);
    for (const QFileInfo& info : infos) {
        const QString name = info.fileName();
        const bool isDir = info.isDir();
        if (!isDir && !isPageName(name))
            continue;
        entries.push_back({name, name.toLower(), isDir});
    }
    std::sort(entries.begin(), entries.end(), [](const LibraryEntry& a, const LibraryEntry& b) {
        const int c = QStringView(a.lower).compare(QStringView(b.lower));
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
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

namespace fs = std::filesystem;

PageStamp stampOf(const fs::directory_entry& entry)
{
    std::error_code error;
    const auto size = entry.file_size(error);
    if (error)
        return {};
    const auto time = entry.last_write_time(error);
    if (error)
        return {};
    return {qint64(size), qint64(time.time_since_epoch().count())};
}

void collectPages(const QString& folder, int depthLeft, std::vector<PageFileInfo>& out)
{
    if (depthLeft <= 0)
        return;
    struct Item {
        QString name;
        QString lower;
        fs::directory_entry entry;
        bool isDir;
    };
    std::vector<Item> items;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(folder.toStdU16String()), error), end;
         !error && it != end; it.increment(error)) {
        const fs::directory_entry& entry = *it;
        std::error_code typeError;
        const bool isDir = entry.is_directory(typeError);
        const QString name = QString::fromStdU16String(entry.path().filename().u16string());
        if (!isDir && (!isPageName(name) || !entry.is_regular_file(typeError)))
            continue;
        items.push_back({name, name.toLower(), entry, isDir});
    }
    std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
        const int c = QStringView(a.lower).compare(QStringView(b.lower));
        return c != 0 ? c < 0 : a.name < b.name;
    });
    for (const Item& item : items) {
        const QString path = folder + u'/' + item.name;
        if (item.isDir)
            collectPages(path, depthLeft - 1, out);
        else
            out.push_back({path, stampOf(item.entry)});
    }
}

} // namespace

PageStamp pageStampOf(const QString& path)
{
    std::error_code error;
    const fs::directory_entry entry(fs::path(path.toStdU16String()), error);
    if (error || !entry.is_regular_file(error))
        return {};
    return stampOf(entry);
}

std::vector<PageFileInfo> pagesBelow(const QString& folder)
{
    std::vector<PageFileInfo> out;
    if (QFileInfo(folder).isFile()) {
        out.push_back({folder, pageStampOf(folder)});
        return out;
    }
    // The tree lists no deeper than ten levels below the library.
    collectPages(folder, 11, out);
    return out;
}

} // namespace lumora
