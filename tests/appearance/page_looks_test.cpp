// The one-click looks: kept in the stored schemes, chosen like a scheme of
// the colour dialog, and the window palette around a dark page.

#include "appearance/PageLooks.h"
#include "page/PagePainter.h"
#include "settings/ColourSchemes.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

QStringList names(const ColourSchemes& state)
{
    QStringList out;
    for (const ColourScheme& s : state.schemes)
        out << s.Name;
    return out;
}

} // namespace

TEST(PageLooks, BuiltInsJoinTheStoredListOnceAndSurviveTheFile)
{
    ColourSchemes state;
    state.schemes = {{"书房", 0x00DDEEFF, 0x00101010}};
    EXPECT_EQ(addBuiltInLooks(state), 3);
    EXPECT_EQ(addBuiltInLooks(state), 0);
    EXPECT_EQ(names(state), (QStringList{"书房", "日间", "护眼", "夜间"}));

    ColourSchemes read;
    ASSERT_TRUE(parseColourXml(colourXmlBytes(state), read));
    EXPECT_EQ(names(read), names(state));
    EXPECT_EQ(addBuiltInLooks(read), 0);
}

TEST(PageLooks, AReadersSchemeOfTheSameNameIsKeptAndUsed)
{
    // The reader saved a blue "夜间" of their own: it stays, and the look's
    // button shows it.
    ColourSchemes state;
    state.schemes = {{"夜间", 0x00402010, 0x00E0E0E0}};
    state.alternate = 1;
    EXPECT_EQ(addBuiltInLooks(state), 2);
    EXPECT_EQ(names(state), (QStringList{"夜间", "日间", "护眼"}));
    chooseLook(state, PageLook::Night);
    EXPECT_EQ(state.bg, 0x00402010);
    EXPECT_EQ(state.text, 0x00E0E0E0);
    EXPECT_EQ(state.alternate, 0);
    EXPECT_TRUE(showsLook(state, PageLook::Night));
    EXPECT_FALSE(showsLook(state, PageLook::Day));
    // Alternating shows no single look.
    state.alternate = 1;
    EXPECT_FALSE(showsLook(state, PageLook::Night));
}

TEST(PageLooks, ChoosingALookChangesBothColoursAtOnce)
{
    // A list without the looks (a context made by hand) still gets them.
    ColourSchemes state;
    for (const PageLook look : pageLooks()) {
        chooseLook(state, look);
        EXPECT_EQ(state.bg, builtInLook(look).Bg);
        EXPECT_EQ(state.text, builtInLook(look).Text);
        EXPECT_TRUE(showsLook(state, look));
    }
    EXPECT_EQ(state.schemes.size(), 3u);
    // Day and eye-care are light pages, night a dark one.
    for (const PageLook look : pageLooks())
        EXPECT_EQ(isDarkPage(builtInLook(look).Bg, builtInLook(look).Text),
                  look == PageLook::Night);
    // A dark ground counts only under lighter text.
    EXPECT_FALSE(isDarkPage(0x00336699, 0));
    EXPECT_TRUE(isDarkPage(0x00336699, 0x00FFFFFF));
    EXPECT_FALSE(isDarkPage(0x00C0C0C0, 0x00FFFFFF));
}

TEST(PageLooks, WindowPaletteFollowsADarkPageOnly)
{
    EXPECT_FALSE(windowPaletteFor(0x00FFFFFF, 0).has_value());
    EXPECT_FALSE(windowPaletteFor(builtInLook(PageLook::EyeCare).Bg, 0).has_value());
    EXPECT_FALSE(windowPaletteFor(0x00101010, 0).has_value()); // dark ink on black

    const ColourScheme& night = builtInLook(PageLook::Night);
    const std::optional<QPalette> p = windowPaletteFor(night.Bg, night.Text);
    ASSERT_TRUE(p.has_value());
    const QColor page = colourFromRef(night.Bg), ink = colourFromRef(night.Text);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        EXPECT_EQ(p->color(group, QPalette::Base), page);
        EXPECT_EQ(p->color(group, QPalette::Text), ink);
        EXPECT_EQ(p->color(group, QPalette::WindowText), ink);
        EXPECT_EQ(p->color(group, QPalette::ButtonText), ink);
        // The frame is dark, a shade off the page.
        EXPECT_LT(p->color(group, QPalette::Window).lightness(), 60);
        EXPECT_LT(p->color(group, QPalette::Button).lightness(), 70);
    }
    // Greyed text still reads, but less than normal text.
    const int faint = p->color(QPalette::Disabled, QPalette::Text).lightness();
    EXPECT_GT(faint, page.lightness() + 30);
    EXPECT_LT(faint, ink.lightness());
}
