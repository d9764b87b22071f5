/*
 * Keeps the preset dialog's logic: it checks integer fields, builds the font list from the
 * system's font families, reads the current text style into PresetValues, writes it back and lays
 * the page out again. The calls follow the dialog. currentPresetValues fills the fields and
 * integerFieldError checks them. applyPresetValues stores the style in the PageController and in
 * the text settings file. relayoutAfterPreset then redoes the layout, using the size-changed flag
 * that applyPresetValues returned.
 */
#include "appearance/PresetLogic.h"

#include "page/Layout.h"
#include "page/PageController.h"
#include "page/PageModel.h"
#include "page/ReadingFonts.h"
#include "settings/ReaderSettings.h"

#include <QFontDatabase>
#include <algorithm>

namespace lumora {

namespace {

const QString& defaultFontLabel()
{
    return ReadingFonts::defaultWord();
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
    // Surrounding spaces are ignored, and empty or non-decimal text fails. Parsing as 64-bit lets
    // values beyond int's range be reported as out of range rather than as not an integer.
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        return QStringLiteral("请输入一个整数。");
    if (value < lo || value > hi)
        return QStringLiteral("请输入 %1 到 %2 之间的整数。").arg(lo).arg(hi);
    return std::nullopt;
}

FontList buildFontList(const std::vector<FontFace>& faces, const QString& current)
{
    QStringList names;
    for (const FontFace& face : faces) {
        // Raster families and families without a Chinese writing system are left out.
        if (face.kind == FontFace::Kind::Raster || !face.chinese)
            continue;
        names << (face.kind == FontFace::Kind::TrueType ? face.name : QString());
    }
    // Sorting first makes exact duplicates adjacent, so unique removes them; names that differ
    // only in case both stay.
    std::stable_sort(names.begin(), names.end(), listedBefore);
    names.erase(std::unique(names.begin(), names.end()), names.end());
    names.removeIf([](const QString& n) { return n.startsWith(u'@'); });

    FontList list;
    list.selected = 0;
    // An empty or default current font selects entry 0, the default label.
    if (!current.isEmpty() && current != defaultFontLabel()) {
        qsizetype at = names.indexOf(current);
        // A current font missing from the list is put at its front, so the dialog can still show
        // it selected.
        if (at < 0) {
            names.prepend(current);
            at = 0;
        }
        // The +1 makes room for the default label prepended next: with names {A, B} and current B,
        // at is 1 and selected is 2 in {default, A, B}.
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
        // Either kind of scalability counts as TrueType; everything else is Raster and is filtered
        // out when the list is built.
        const bool scalable =
            QFontDatabase::isSmoothlyScalable(family) || QFontDatabase::isScalable(family);
        const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
        const bool chinese = systems.contains(QFontDatabase::SimplifiedChinese) ||
                             systems.contains(QFontDatabase::TraditionalChinese);
        faces.push_back(FontFace{
            family, scalable ? FontFace::Kind::TrueType : FontFace::Kind::Raster, chinese});
    }
    return faces;
}

PresetValues currentPresetValues(const PageController& page, const QString& titleKeyword)
{
    PresetValues v;
    const TextStyle style = page.textStyle();
    v.textSize = style.textSize;
    v.rowSpacing = style.rowSpacing;
    v.paraSpacing = style.paraSpacing;
    v.fontName = style.fontName;
    v.titleKeyword = titleKeyword;
    return v;
}

bool applyPresetValues(const PresetValues& values, PageController& page, QString& titleKeyword,
                       const QString& appDir)
{
    titleKeyword = values.titleKeyword;
    const TextStyle style{values.textSize, values.rowSpacing, values.paraSpacing, values.fontName};
    // setTextStyle reports whether the text size changed, and relayoutAfterPreset needs that flag.
    const bool sizeChanged = page.setTextStyle(style);
    // The text settings are written whether or not anything changed.
    writeTextSettings(appDir, style);
    return sizeChanged;
}

void relayoutAfterPreset(PageController& page, bool textSizeChanged)
{
    // Without an open page there is nothing to lay out.
    if (!page.hasPage())
        return;
    PageModel& model = page.page();
    // Keeping the place also places caret and scroll range and redraws the
    // page, unless an import is filling it.
    page.keepingPlace([&model, textSizeChanged] {
        // Another face gives Latin letters other widths: the lines are cut
        // again for it.
        if (!textSizeChanged)
            for (Chunk* p = model.body()->firstChild; p; p = p->following())
                cutLines(model, p);
        layoutPage(model);
        // Every character takes the new size before the lines are cut
        // again, so no line runs past the page.
        if (textSizeChanged)
            resizeAllText(model, model.textSize());
        // The surface is notified once, after the layout and any resizing.
        model.notifySurface();
    });
}

} // namespace lumora
