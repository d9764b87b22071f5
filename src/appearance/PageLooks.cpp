/*
 * Defines the three one-click looks as built-in colour schemes and ties them to the stored scheme
 * list. There they behave as ordinary named schemes: they are found with findScheme and chosen
 * through selectScheme. showsLook tests whether the current colours still equal the look's stored
 * scheme. windowPaletteFor builds a dark window palette for a dark page by blending the page and
 * ink colours in fixed shares.
 */
#include "appearance/PageLooks.h"

#include "appearance/ColourDialogLogic.h"
#include "page/PagePainter.h"

#include <array>

namespace lumora {

namespace {

// Colours are 0x00BBGGRR.
const std::array<ColourScheme, 3> BuiltIn = {
    ColourScheme{QStringLiteral("日间"), 0x00FFFFFF, 0x00000000},
    // Pale green paper, dark grey ink.
    ColourScheme{QStringLiteral("护眼"), 0x00CCEDC7, 0x002B2B2B},
    // Near-black paper and grey ink: bright enough to read, never glaring.
    ColourScheme{QStringLiteral("夜间"), 0x001E1E1E, 0x00B0B0B0},
};

// Kept in the same order as BuiltIn and the enum.
constexpr std::array<PageLook, 3> Looks = {PageLook::Day, PageLook::EyeCare, PageLook::Night};

// `a` moved `share` (0..1) of the way towards `b`.
QColor mix(const QColor& a, const QColor& b, double share)
{
    const auto channel = [share](int x, int y) {
        // Rounds half up in each channel: moving 30 towards 176 by 0.08 gives 30 + 11.68 + 0.5 =
        // 42.18, so 42.
        return int(x + (y - x) * share + 0.5);
    };
    return QColor(channel(a.red(), b.red()), channel(a.green(), b.green()),
                  channel(a.blue(), b.blue()));
}

} // namespace

const ColourScheme& builtInLook(PageLook look)
{
    // Indexes by the enum's value, so Day, EyeCare and Night must stay 0, 1 and 2 in BuiltIn's
    // order.
    return BuiltIn[size_t(look)];
}

std::span<const PageLook> pageLooks()
{
    return Looks;
}

int addBuiltInLooks(ColourSchemes& state)
{
    int added = 0;
    for (const ColourScheme& look : BuiltIn) {
        // Only an exact name counts. A stored "夜间" with other colours is kept, and no built-in
        // copy is added beside it.
        if (!findScheme(state.schemes, look.Name)) {
            state.schemes.push_back(look);
            ++added;
        }
    }
    return added;
}

void chooseLook(ColourSchemes& state, PageLook look)
{
    const ColourScheme& scheme = builtInLook(look);
    // Appending first makes sure selectScheme finds the name. When the name already exists, the
    // stored colours win over the built-in ones.
    if (!findScheme(state.schemes, scheme.Name))
        state.schemes.push_back(scheme);
    selectScheme(state, scheme.Name);
}

bool showsLook(const ColourSchemes& state, PageLook look)
{
    // While alternating mode is on, no look counts as shown, whatever the colours are.
    if (state.alternate)
        return false;
    const QString& name = builtInLook(look).Name;
    for (const ColourScheme& s : state.schemes) {
        // Only the first scheme with that name is compared, the same one findScheme would pick.
        if (s.Name == name)
            return s.Bg == state.bg && s.Text == state.text;
    }
    return false;
}

std::optional<QPalette> windowPaletteFor(int bg, int text)
{
    if (!isDarkPage(bg, text))
        return std::nullopt;
    const QColor page = colourFromRef(bg);
    const QColor ink = colourFromRef(text);
    // The frame a little lighter than the page, so that the page stands out
    // from the chrome around it.
    const QColor window = mix(page, ink, 0.08);
    // Buttons sit further towards the ink than the window (0.14 against 0.08), so they stand apart
    // from the frame.
    const QColor button = mix(page, ink, 0.14);
    const QColor highlight(0x3a, 0x6e, 0x9e);
    QPalette p(window);
    // Active and inactive groups get the same colours, so the palette stays the same when the
    // window loses focus.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, ink);
        p.setColor(group, QPalette::Base, page);
        p.setColor(group, QPalette::AlternateBase, mix(page, ink, 0.05));
        p.setColor(group, QPalette::Text, ink);
        p.setColor(group, QPalette::Button, button);
        p.setColor(group, QPalette::ButtonText, ink);
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Light, mix(page, ink, 0.30));
        p.setColor(group, QPalette::Midlight, mix(page, ink, 0.22));
        p.setColor(group, QPalette::Mid, mix(page, ink, 0.18));
        p.setColor(group, QPalette::Dark, page.darker(150));
        p.setColor(group, QPalette::Shadow, Qt::black);
        p.setColor(group, QPalette::Highlight, highlight);
        p.setColor(group, QPalette::HighlightedText, Qt::white);
        p.setColor(group, QPalette::ToolTipBase, button);
        p.setColor(group, QPalette::ToolTipText, ink);
        p.setColor(group, QPalette::PlaceholderText, mix(page, ink, 0.5));
        p.setColor(group, QPalette::Link, QColor(0x7a, 0xb0, 0xe0));
        p.setColor(group, QPalette::LinkVisited, QColor(0xb0, 0x90, 0xd8));
    }
    // Disabled text sits 45% of the way to the ink, dimmer than enabled text. Disabled roles not
    // set here keep what QPalette(window) derived for them.
    const QColor faint = mix(page, ink, 0.45);
    p.setColor(QPalette::Disabled, QPalette::Window, window);
    p.setColor(QPalette::Disabled, QPalette::Base, page);
    p.setColor(QPalette::Disabled, QPalette::Button, button);
    p.setColor(QPalette::Disabled, QPalette::WindowText, faint);
    p.setColor(QPalette::Disabled, QPalette::Text, faint);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, faint);
    p.setColor(QPalette::Disabled, QPalette::Highlight, mix(page, highlight, 0.5));
    return p;
}

} // namespace lumora
