#pragma once

#include "settings/ColourSchemes.h"
#include "settings/ReaderSettings.h"

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace lumora {

class PictureCatalogs;
class PageController;

// ---- random colours ("随机正文配色") -------------------------------------

struct ColourPair {
    int bg = 0;
    int text = 0;
};

// A background and a text colour from a generator seeded with `seed` (the
// dialog passes the current time in whole seconds): three draws per colour,
// background first, red from the first draw; every channel is the draw modulo
// 255, so no channel ever reaches 255.
ColourPair randomColourPair(quint64 seed);

// ---- schemes --------------------------------------------------------------

// The first scheme whose name equals `name` exactly (letter case counts).
ColourScheme* findScheme(std::vector<ColourScheme>& schemes, const QString& name);

// Where `name` goes in a list kept in display order: alphabetical without
// regard to letter case, equal names in insertion order.
qsizetype sortedPosition(const QStringList& displayed, const QString& name);
// The scheme names in display order.
QStringList sortedSchemeNames(const std::vector<ColourScheme>& schemes);

// Picks the scheme named `name` from the list: the alternating flag goes off
// and, when a scheme has that exact name, its colours become the page
// colours. True when a scheme was found.
bool selectScheme(ColourSchemes& state, const QString& name);

enum class SaveSchemeResult { Appended, Replaced, Unchanged };

// Saves the current page colours under `name`. `listed` are the names the
// scheme list shows. An empty name changes nothing; a listed name is replaced
// (in the first scheme of that name) only when `confirmReplace` agrees;
// otherwise a new scheme is appended.
SaveSchemeResult saveScheme(ColourSchemes& state, const QStringList& listed, const QString& name,
                            const std::function<bool()>& confirmReplace);

// ---- picture folders ------------------------------------------------------

// The entries of a picture-folder list: "无", the subfolders of
// `catalogFolder` by name, and "自定义" last. A folder that cannot be listed
// gives just the two fixed entries.
QStringList pictureFolderEntries(const QString& catalogFolder);

// The entry naming `currentFolder` when that folder lies directly in
// `catalogFolder`; -1 otherwise.
int pictureFolderSelection(const QStringList& entries, const QString& currentFolder,
                           const QString& catalogFolder);

// The folder of a kind as ReaderSettings holds it.
QString& pictureFolder(ReaderSettings& settings, PictureKind kind);

// The choice of entry `index` in a kind's folder list: the last entry
// ("自定义") asks `browse` for a folder and builds the catalog from it with
// the browsed build; any other entry makes the catalog folder joined with the
// entry the kind's folder and builds the catalog with the standard build.
// Then backgrounds reset backgroundIndex to 0 and show the first picture (or none),
// bars and lines forget their chosen pictures, and the page is redrawn.
// False when the browser was cancelled (nothing changes then).
bool choosePictureFolder(PictureKind kind, const QStringList& entries, int index,
                         const QString& catalogFolder,
                         const std::function<std::optional<QString>()>& browse,
                         ReaderSettings& settings, PictureCatalogs& catalogs, PageController& page);

} // namespace lumora
