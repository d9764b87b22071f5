#include "appearance/PresetLogic.h"

#include "appearance/PageViewHooks.h"
#include "page/Layout.h"
#include "page/PageModel.h"
#include "settings/ReaderContext.h"
#include "settings/ReaderSettings.h"

#include <QFontDatabase>
#include <algorithm>

namespace lumora {

namespace {

const QString& defaultFontLabel()
{
    static const QString label = QStringLiteral("默认");
    return label;
}

// Sorted order of a list box: letter case ignored, then exact.
bool listedBefore(const QString& a, const QString& b)
{
    const int c = a.compare(b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a.compare(b) < 0;
}

} // namespace

std::optional<QString> integerFieldError(const QString& text, int lo, int hi)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return QStringLiteral("Enter an integer.");
    if (value < lo || value > hi)
        return QStringLiteral("Enter an integer between %1 and %2.").arg(lo).arg(hi);
    return std::nullopt;
}

FontList buildFontList(const std::vector<FontFace>& faces, const QString& current)
{
    QStringList names;
    for (const FontFace& face : faces) {
        if (face.kind == FontFace::Kind::Raster)
            continue;
        names << (face.kind == FontFace::Kind::TrueType ? face.name : QString());
    }
    std::stable_sort(names.begin(), names.end(), listedBefore);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names.removeIf([](const QString& n) { return n.startsWith(u'@'); });

    FontList list;
    if (!current.isEmpty()) {
        const qsizetype at = names.indexOf(current);
        if (at >= 0)
            list.selected = int(at) + 1;
    }
    names.prepend(defaultFontLabel());
    list.entries = names;
    return list;
}

std::vector<FontFace> screenFontFaces()
{
    std::vector<FontFace> faces;
    for (const QString& family : QFontDatabase::families()) {
        const bool scalable =
            QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family);
        faces.push_back(
            FontFace{family, scalable ? FontFace::Kind::TrueType : FontFace::Kind::Raster});
    }
    return faces;
}

PresetValues currentPresetValues(const PageViewHooks& hooks)
{
    PresetValues v;
    if (hooks.page) {
        v.textSize = hooks.page->textSize;
        v.rowSpacing = hooks.page->rowSpacing;
        v.paraSpacing = hooks.page->paraSpacing;
        v.fontName = hooks.page->viewFontName;
    }
    if (hooks.context)
        v.titleKeyword = hooks.context->titleKeyword;
    return v;
}

bool applyPresetValues(const PresetValues& values, const PageViewHooks& hooks,
                       const QString& appDir)
{
    if (hooks.context)
        hooks.context->titleKeyword = values.titleKeyword;
    bool sizeChanged = false;
    if (hooks.page) {
        PageModel& page = *hooks.page;
        sizeChanged = page.textSize != values.textSize;
        page.textSize = values.textSize;
        page.rowSpacing = values.rowSpacing;
        page.paraSpacing = values.paraSpacing;
        // The view keeps at most 99 characters of a face name.
        page.viewFontName =
            values.fontName == defaultFontLabel() ? QString() : values.fontName.left(99);
    }
    writeTextSettings(appDir, values.textSize, values.rowSpacing, values.paraSpacing,
                      values.fontName);
    if (hooks.textSettingsChanged)
        hooks.textSettingsChanged();
    return sizeChanged;
}

void relayoutAfterPreset(const PageViewHooks& hooks, bool textSizeChanged)
{
    if (!hooks.page || !hooks.page->body)
        return;
    PageModel& page = *hooks.page;
    const auto change = [&page, textSizeChanged] {
        layoutPage(page);
        // Every character takes the new size before the lines are cut
        // again, so no line runs past the page.
        if (textSizeChanged)
            resizeAllText(page, page.textSize);
        page.notifySurface();
    };
    // The view places caret and scroll bars itself when it keeps the place.
    if (hooks.keepingPlace) {
        hooks.keepingPlace(change);
    } else {
        change();
        if (hooks.pageLaidOut)
            hooks.pageLaidOut();
    }
    if (!(hooks.page && hooks.page->inBatch()) && hooks.repaint)
        hooks.repaint();
}

} // namespace lumora
