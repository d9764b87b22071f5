#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lumora {

class PageController;

// ---- number fields --------------------------------------------------------

// The message that refuses `text` as an integer in lo..hi, or nullopt when it
// is one: "请输入一个整数。" for text that is not a whole number (blanks
// around it allowed), "请输入 lo 到 hi 之间的整数。" for one out of range.
std::optional<QString> integerFieldError(const QString& text, int lo, int hi);

// ---- font list --------------------------------------------------------------

struct FontFace {
    enum class Kind { Raster, TrueType, Other };
    QString name;
    Kind kind = Kind::TrueType;
    bool chinese = true; // the face holds Chinese characters
};

struct FontList {
    QStringList entries; // "默认" first
    int selected = -1;   // the entry showing the current font, -1 for none
};

// The font list of the preset and font dialogs from the enumerated faces:
// raster faces and faces without Chinese are skipped, other non-TrueType
// faces add an empty entry; the list is sorted, duplicates and names
// beginning with "@" are removed; "默认" comes first. The current font is
// always selected: "默认" when `current` is empty, its entry when the list
// has one (exact match), else an entry of its own after "默认", so that a
// face that is not installed (a name from Windows that the page draws in a
// face of its kind) is still shown and kept.
FontList buildFontList(const std::vector<FontFace>& faces, const QString& current);

// The font families of the screen: scalable faces count as TrueType, bitmap
// ones as raster; a face holds Chinese when the font database gives it a
// Chinese writing system. Needs a QGuiApplication.
std::vector<FontFace> screenFontFaces();

// ---- applying the preset --------------------------------------------------

struct PresetValues {
    int textSize = 28;
    int rowSpacing = 0;
    int paraSpacing = 0;
    QString fontName; // "默认" or empty: the default font
    QString titleKeyword;
};

// The values the dialog starts from: the page's text settings and the
// reader's title keyword.
PresetValues currentPresetValues(const PageController& page, const QString& titleKeyword);

// "确定": the title keyword, the page's four text settings, and the settings
// file (TextSize, Row, Pram and, when not empty, FontName as chosen, so
// "默认" is written as such). A font name "默认" then clears the page's font.
// Returns whether the text size changed.
bool applyPresetValues(const PresetValues& values, PageController& page, QString& titleKeyword,
                       const QString& appDir);

// After the dialog closed by either button: when a page is open it is laid
// out again (with a new text size, every character takes it and the page is
// cut into lines anew, keeping the reader's place) and redrawn, unless an
// import is filling pages.
void relayoutAfterPreset(PageController& page, bool textSizeChanged);

} // namespace lumora
