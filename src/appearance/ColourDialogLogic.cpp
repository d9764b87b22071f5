/*
 * Keeps the logic of the colour and picture dialogs apart from any widget: it makes random colour
 * pairs, finds, orders, selects and saves named schemes in ColourSchemes, and lists and chooses
 * picture folders. Scheme lookups go through findScheme, so selecting and replacing both act on
 * the first scheme whose name matches exactly. sortedPosition keeps the displayed list in
 * case-insensitive order. choosePictureFolder writes the chosen folder into ReaderSettings, has
 * PictureCatalogs rebuild that kind's catalog, and then tells the PageController what to show.
 */
#include "appearance/ColourDialogLogic.h"

#include "page/PageController.h"
#include "settings/PictureCatalogs.h"

#include <QDir>
#include <algorithm>
#include <random>

namespace lumora {

namespace {

// Display order of a sorted list box: letter case ignored, then exact.
bool displayedBefore(const QString& a, const QString& b)
{
    // Case-insensitive order comes first, so "abc" sorts before "Abd". Only names equal apart from
    // case fall back to the exact comparison, which puts "Abc" before "abc" because uppercase
    // letters have lower code units.
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

} // namespace

ColourPair randomColourPair(quint64 seed)
{
    // The same seed always gives the same pair. The seed is converted to the generator's result
    // type, so its high bits may be dropped.
    std::mt19937 gen(static_cast<std::mt19937::result_type>(seed));
    auto colour = [&gen] {
        const int r = int(gen() % 255);
        const int g = int(gen() % 255);
        const int b = int(gen() % 255);
        // Packs the channels as 0x00BBGGRR: r=10, g=20, b=30 gives 10 + 5120 + 1966080 = 1971210.
        return r + 256 * g + 65536 * b;
    };
    ColourPair pair;
    // Separate statements fix the draw order, so the background's three draws come before the
    // text's.
    pair.bg = colour();
    pair.text = colour();
    return pair;
}

ColourScheme* findScheme(std::vector<ColourScheme>& schemes, const QString& name)
{
    auto it = std::find_if(schemes.begin(), schemes.end(),
                           [&name](const ColourScheme& s) { return s.Name == name; });
    // The pointer goes stale once the vector grows, so callers must use it before any push_back.
    return it == schemes.end() ? nullptr : &*it;
}

qsizetype sortedPosition(const QStringList& displayed, const QString& name)
{
    // upper_bound places a name after every listed name that compares equal, so duplicates keep
    // their insertion order. The list must already be in displayedBefore order.
    auto it = std::upper_bound(displayed.begin(), displayed.end(), name, displayedBefore);
    return it - displayed.begin();
}

QStringList sortedSchemeNames(const std::vector<ColourScheme>& schemes)
{
    QStringList names;
    // Inserting each name at its sorted position is a stable insertion sort, and its cost is
    // quadratic in the number of schemes.
    for (const ColourScheme& s : schemes)
        names.insert(sortedPosition(names, s.Name), s.Name);
    return names;
}

bool selectScheme(ColourSchemes& state, const QString& name)
{
    // Alternation goes off even when no scheme matches, so a failed pick leaves the colours alone
    // but still ends alternating mode.
    state.alternate = 0;
    const ColourScheme* scheme = findScheme(state.schemes, name);
    if (!scheme)
        return false;
    state.bg = scheme->Bg;
    state.text = scheme->Text;
    return true;
}

SaveSchemeResult saveScheme(ColourSchemes& state, const QStringList& listed, const QString& name,
                            const std::function<bool()>& confirmReplace)
{
    if (name.isEmpty())
        return SaveSchemeResult::Unchanged;
    // The name is matched against the displayed names, not the stored schemes. A listed name with
    // no stored scheme ends as Unchanged after the confirmation.
    if (listed.contains(name, Qt::CaseSensitive)) {
        // A missing callback counts as a refusal, so nothing is replaced without an answer.
        if (!confirmReplace || !confirmReplace())
            return SaveSchemeResult::Unchanged;
        ColourScheme* scheme = findScheme(state.schemes, name);
        if (!scheme)
            return SaveSchemeResult::Unchanged;
        scheme->Bg = state.bg;
        scheme->Text = state.text;
        return SaveSchemeResult::Replaced;
    }
    state.schemes.push_back(ColourScheme{name, state.bg, state.text});
    return SaveSchemeResult::Appended;
}

QStringList pictureFolderEntries(const QString& catalogFolder)
{
    // "无" is always index 0 and "自定义" always the last index; choosePictureFolder treats the last
    // index as the request to browse.
    QStringList entries{QStringLiteral("无")};
    // By name, since Linux lists folders in no useful order; hidden folders
    // are not picture sets.
    entries += QDir(catalogFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    entries << QStringLiteral("自定义");
    return entries;
}

int pictureFolderSelection(const QStringList& entries, const QString& currentFolder,
                           const QString& catalogFolder)
{
    const qsizetype slash = currentFolder.lastIndexOf(u'/');
    // Only a folder directly inside the catalog folder matches: "<cat>/set" gives the index of
    // "set", while "<cat>/a/set" or a path with no '/' gives -1. A name that is not among the
    // entries also gives -1 through indexOf.
    if (slash < 0 || currentFolder.left(slash) != catalogFolder)
        return -1;
    return int(entries.indexOf(currentFolder.mid(slash + 1)));
}

QString& pictureFolder(ReaderSettings& settings, PictureKind kind)
{
    switch (kind) {
    case PictureKind::Background:
        return settings.backgroundFolder;
    case PictureKind::Bar:
        return settings.barFolder;
    case PictureKind::Line:
        break;
    }
    // Line falls through the switch to here, and so does any value outside the enum.
    return settings.lineFolder;
}

bool choosePictureFolder(PictureKind kind, const QStringList& entries, int index,
                         const QString& catalogFolder,
                         const std::function<std::optional<QString>()>& browse,
                         ReaderSettings& settings, PictureCatalogs& catalogs, PageController& page)
{
    if (index < 0 || index >= entries.size())
        return false;
    // The last entry browses. A missing callback or an empty folder counts as a cancel.
    if (index == entries.size() - 1) {
        const std::optional<QString> folder = browse ? browse() : std::nullopt;
        if (!folder || folder->isEmpty())
            return false;
        catalogs.buildBrowsed(kind, *folder, settings);
    } else {
        // Every other entry, index 0 included, is joined to the catalog folder and rebuilt with
        // the standard build.
        pictureFolder(settings, kind) = catalogFolder + u'/' + entries[index];
        catalogs.buildStandard(kind, settings);
    }

    // This runs after either build, so the page shows the freshly built catalog.
    switch (kind) {
    case PictureKind::Background:
        settings.backgroundIndex = 0;
        page.setBackgroundPicture(catalogs.backgroundPath(settings, 0));
        break;
    case PictureKind::Bar:
        page.randomBars();
        break;
    case PictureKind::Line:
        page.randomLines();
        break;
    }
    return true;
}

} // namespace lumora
