// Hostile names in a library: the listings, the chapter check and the search
// over a folder tree made from the input. Nothing throws, every page listed
// is reopened by the bytes the listing kept, and without links each page is
// listed exactly once.
//
// The input is a list of paths separated by NUL bytes, "/" between folders;
// names are any other bytes, valid in the file-name encoding or not. The
// first byte of a path picks what it makes (low two bits): 0 a file (a small
// page when its name holds ".xml"), 1 a folder, 2 a link to the library
// folder, 3 a dangling link.
#include "library/ChapterCheck.h"
#include "library/LibraryListing.h"
#include "library/LibrarySearch.h"
#include "library/PageText.h"
#include "page/PageFile.h"
#include "page/PageModel.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lumora;

namespace {

constexpr int MaxPaths = 48;
constexpr int MaxLevels = 8;

const QByteArray& pageBytes()
{
    static const QByteArray bytes = [] {
        PageModel m;
        m.setBodyWidth(1300);
        m.newEmptyPage();
        m.insertText(QStringLiteral("宝玉"));
        return encodePageFileBytes(pageDocumentText(m));
    }();
    return bytes;
}

bool writeFile(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && ok;
}

struct Built {
    QSet<QByteArray> pages; // the page files made, by their bytes
    bool links = false;
};

// Makes the paths of the input below `root`.
Built build(const QByteArray& root, QByteArrayView input)
{
    Built built;
    int made = 0;
    for (QByteArrayView rest = input; !rest.isEmpty() && made < MaxPaths; ++made) {
        const qsizetype end = rest.indexOf('\0');
        QByteArrayView spec = end < 0 ? rest : rest.first(end);
        rest = end < 0 ? QByteArrayView() : rest.sliced(end + 1);
        if (spec.size() < 2)
            continue;
        const int kind = spec[0] & 3;
        QByteArray path = root;
        const QList<QByteArray> parts = spec.sliced(1).toByteArray().split('/');
        int level = 0;
        for (qsizetype i = 0; i < parts.size() && level < MaxLevels; ++i) {
            const QByteArray& name = parts[i];
            if (name.isEmpty() || name == "." || name == ".." || name.size() > 255)
                continue;
            path += '/' + name;
            ++level;
            const bool last = i + 1 == parts.size() || level == MaxLevels;
            if (!last || kind == 1) {
                ::mkdir(path.constData(), 0755);
                continue;
            }
            if (kind == 2 || kind == 3) {
                if (::symlink(kind == 2 ? root.constData() : "/nonexistent/lumora",
                              path.constData()) == 0)
                    built.links = true;
            } else if (isPageName(QFile::decodeName(name))) {
                if (writeFile(path, pageBytes()))
                    built.pages.insert(path);
            } else {
                writeFile(path, "not a page");
            }
        }
    }
    return built;
}

void removeTree(const QByteArray& root)
{
    ::nftw(
        root.constData(),
        [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir base;
    const QByteArray app = QFile::encodeName(base.path()) + "/app";
    const QByteArray root = app + "/" + QFile::encodeName(QStringLiteral("书籍库"));
    removeTree(app);
    ::mkdir(app.constData(), 0755);
    ::mkdir(root.constData(), 0755);
    const Built built =
        build(root, QByteArrayView(reinterpret_cast<const char*>(data), qsizetype(size)));

    const QString rootName = QFile::decodeName(root);
    const std::vector<PageFileInfo> pages = pagesBelow(rootName);
    QSet<QByteArray> listed;
    for (const PageFileInfo& p : pages) {
        if (!readPageText(p) || !p.path.startsWith(rootName + u'/'))
            __builtin_trap();
        if (!built.links && listed.contains(p.nativePath))
            __builtin_trap();
        listed.insert(p.nativePath);
    }
    if (!built.links && listed != built.pages)
        __builtin_trap();

    for (const LibraryEntry& e : listLibraryFolder(rootName)) {
        if (!e.isDir)
            continue;
        if (const auto chapters = listBookChapters(QFile::decodeName(e.nativePath)))
            checkChapters(*chapters);
    }

    LibrarySearch search(rootName, QFile::decodeName(app) + QStringLiteral("/control/search"),
                         [](const PageFileInfo& p) { return readPageText(p); });
    for (const MatchMode mode : {MatchMode::Loose, MatchMode::Exact}) {
        int hits = 0;
        search.search(rootName, QStringLiteral("宝玉"), mode, [&](const SearchHit&) {
            ++hits;
            return true;
        });
        if (hits != int(pages.size()))
            __builtin_trap();
    }
    // Qt's own removal passes such names over: the tree goes here.
    removeTree(app);
    return 0;
}
