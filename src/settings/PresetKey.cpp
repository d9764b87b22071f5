/*
 * Declares the settings table: for each stored value its section and key, the field it fills in
 * ReaderSettings or ViewTextSettings (or the installed version), its fallback number or text, its
 * accepted range, the form of its value and which writer saves it. presetKeys hands out the whole
 * table in declaration order, and presetKeyOf finds one row by the field it fills.
 */
#include "settings/PresetKey.h"

#include <algorithm>
#include <cstdlib>

namespace lumora {

namespace {

using enum PresetText;
using enum PresetWriter;
using S = ReaderSettings;
using V = ViewTextSettings;

// A decoration number of section Color: an empty value reads as missing.
constexpr PresetKey colour(QStringView key, int S::*field, int fallback)
{
    // Every row built here is in section Color with emptyIsMissing set, so an empty value falls
    // back like an absent one.
    return {.section = u"Color",
            .key = key,
            .field = field,
            .number = fallback,
            .emptyIsMissing = true};
}

// Text values that run backwards or have no size cannot be laid out: they
// read as the fallback, and absurdly large ones are capped.
constexpr int MaxTextMeasure = 1000;

// Designated initializers name only the members a row needs; every other member keeps the default
// of PresetKey.
const PresetKey table[] = {
    {.section = u"Version", .key = u"Version", .field = InstalledVersionValue{}, .text = u"1.0"},

    {.section = u"Background",
     .key = u"Background",
     .field = &S::backgroundFolder,
     .form = PictureFolder,
     .pictureKind = PictureKind::Background},
    {.section = u"Background",
     .key = u"verticalDir",
     .field = &S::barFolder,
     .form = PictureFolder,
     .pictureKind = PictureKind::Bar},
    {.section = u"Background",
     .key = u"lineDir",
     .field = &S::lineFolder,
     .form = PictureFolder,
     .pictureKind = PictureKind::Line},
    {.section = u"Background", .key = u"Index", .field = &S::backgroundIndex},
    {.section = u"Background", .key = u"Count", .field = &S::backgroundCount},

    colour(u"bLineMode", &S::useCommonLine, 0),
    colour(u"nLineMode", &S::commonLineIndex, 1),
    colour(u"bPramMode", &S::useCommonSeparator, 0),
    colour(u"nPramMode", &S::commonSeparatorIndex, 1),
    colour(u"bVerticalMode", &S::useCommonBar, 0),
    colour(u"nVerticalMode", &S::commonBarIndex, 1),
    colour(u"nPramLen", &S::separatorOverhangPercent, 0),
    colour(u"nPramWidth", &S::separatorHeight, 3),
    colour(u"nHorize", &S::linePictureHeight, 3),
    colour(u"nVertical", &S::barInsetPercent, 3),
    colour(u"nVerticalWidth", &S::pairedBarMaxWidth, 200),
    colour(u"nSelect", &S::randomLineScope, 0),

    // A hand-edited width below the narrowest page would lay every page out
    // one character to a line and save it that way.
    {.section = u"Page",
     .key = u"nPageWidth",
     .field = &S::pageWidth,
     .number = DefaultPageWidth,
     .emptyIsMissing = true,
     .low = MinStoredPageWidth},
    {.section = u"Page",
     .key = u"bReadMode",
     .field = &S::readingMode,
     .number = 1,
     .emptyIsMissing = true},
    {.section = u"Page",
     .key = u"AutoScrollSpeed",
     .field = &S::autoScrollSpeed,
     .number = DefaultAutoScrollSpeed,
     .emptyIsMissing = true,
     .low = SlowestAutoScroll,
     .high = FastestAutoScroll},
    {.section = u"Page",
     .key = u"ChineseScript",
     .field = &S::chineseScript,
     .emptyIsMissing = true,
     .low = 0,
     .high = 2},
    {.section = u"ReadAloud",
     .key = u"Rate",
     .field = &S::readAloudRate,
     .emptyIsMissing = true,
     .low = SlowestReadAloudRate,
     .high = FastestReadAloudRate},
    {.section = u"ReadAloud", .key = u"Voice", .field = &S::readAloudVoice},
    {.section = u"Import",
     .key = u"FoldBlankLines",
     .field = &S::foldBlankLines,
     .number = 1,
     .emptyIsMissing = true},

    {.section = u"Window",
     .key = u"Geometry",
     .field = &S::windowGeometry,
     .writer = SaveWithWindow},
    {.section = u"Window",
     .key = u"TreeWidth",
     .field = &S::treeWidth,
     .writer = SaveWithWindow,
     .emptyIsMissing = true,
     .low = 0},
    {.section = u"Window",
     .key = u"Expanded",
     .field = &S::expandedFolders,
     .writer = SaveWithWindow},

    {.section = u"Size",
     .key = u"TextSize",
     .field = &V::textSize,
     .writer = TextSettings,
     .number = 22,
     .low = 1,
     .high = MaxTextMeasure},
    {.section = u"Distance",
     .key = u"Row",
     .field = &V::rowSpacing,
     .writer = TextSettings,
     .low = 0,
     .high = MaxTextMeasure},
    {.section = u"Distance",
     .key = u"Pram",
     .field = &V::paraSpacing,
     .writer = TextSettings,
     .low = 0,
     .high = MaxTextMeasure},
    {.section = u"FontName",
     .key = u"FontName",
     .field = &V::fontName,
     .form = FontFace,
     .writer = TextSettings,
     .text = u"0"},

    // Set by hand only: a picture of the reader's own, shown instead of the
    // catalog's while the file exists.
    {.section = u"Img",
     .key = u"Img",
     .field = &V::backgroundPicture,
     .form = PictureFile,
     .writer = Nobody,
     .text = u"0"},
    {.section = u"Update", .key = u"Server", .field = &S::updateServer, .writer = Nobody},
};

} // namespace

// The span covers the static array, so it stays valid for the whole run.
std::span<const PresetKey> presetKeys()
{
    return table;
}

const PresetKey& presetKeyOf(PresetField field)
{
    // Linear search over a small array; with a field listed twice, the first row wins.
    const auto found = std::find_if(std::begin(table), std::end(table),
                                    [&](const PresetKey& k) { return k.field == field; });
    if (found == std::end(table))
        std::abort(); // a field missing from the table is a programming error
    return *found;
}

} // namespace lumora
