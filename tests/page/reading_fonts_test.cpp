#include "page/ReadingFonts.h"

#include <gtest/gtest.h>

using namespace lumora;

namespace {

const QStringList Debian = {"DejaVu Sans",       "LXGW WenKai",         "Noto Sans CJK SC",
                            "Noto Serif CJK SC", "WenQuanYi Micro Hei", "Some Latin Face"};

TEST(ReadingFonts, NamesResolveToInstalledFacesOfTheirKind)
{
    const ReadingFonts fonts(Debian);
    struct Case {
        const char* name;
        const char* family;
        QFont::Weight weight;
    };
    const Case cases[] = {
        // The program's own names and the default.
        {"方正楷体S-超大字符集", "LXGW WenKai", QFont::Normal},
        {"宋体", "Noto Serif CJK SC", QFont::Normal},
        {"隶书", "Noto Sans CJK SC", QFont::Bold},
        {"", "LXGW WenKai", QFont::Normal},
        {"默认", "LXGW WenKai", QFont::Normal},
        // Names stored by Windows readers.
        {"楷体", "LXGW WenKai", QFont::Normal},
        {"楷体_GB2312", "LXGW WenKai", QFont::Normal},
        {"KaiTi", "LXGW WenKai", QFont::Normal},
        {"华文楷体", "LXGW WenKai", QFont::Normal},
        {"新宋体", "Noto Serif CJK SC", QFont::Normal},
        {"SimSun", "Noto Serif CJK SC", QFont::Normal},
        {"仿宋_GB2312", "Noto Serif CJK SC", QFont::Normal},
        {"黑体", "Noto Sans CJK SC", QFont::Normal},
        {"微软雅黑", "Noto Sans CJK SC", QFont::Normal},
        {"Microsoft YaHei", "Noto Sans CJK SC", QFont::Normal},
        {"华文隶书", "Noto Sans CJK SC", QFont::Bold},
        // Installed faces stay as they are, whatever the letter case.
        {"WenQuanYi Micro Hei", "WenQuanYi Micro Hei", QFont::Normal},
        {"noto serif cjk sc", "Noto Serif CJK SC", QFont::Normal},
        {"Some Latin Face", "Some Latin Face", QFont::Normal},
        // Unknown names read in the reading face.
        {"方正舒体", "LXGW WenKai", QFont::Normal},
        {"0", "LXGW WenKai", QFont::Normal},
        {"Gone Sans", "LXGW WenKai", QFont::Normal},
    };
    for (const Case& c : cases) {
        const ResolvedFace face = fonts.resolve(QString::fromUtf8(c.name));
        EXPECT_EQ(face.family, QString::fromUtf8(c.family)) << c.name;
        EXPECT_EQ(face.weight, c.weight) << c.name;
    }
}

TEST(ReadingFonts, MissingKindsBorrowTheNearestInstalledFace)
{
    // Only a sans face: everything reads in it, and 粗体 is still bold.
    const ReadingFonts sansOnly({"WenQuanYi Micro Hei", "DejaVu Sans"});
    EXPECT_EQ(sansOnly.resolve("宋体").family, "WenQuanYi Micro Hei");
    EXPECT_EQ(sansOnly.resolve("").family, "WenQuanYi Micro Hei");
    EXPECT_EQ(sansOnly.resolve("隶书"), (ResolvedFace{"WenQuanYi Micro Hei", QFont::Bold}));

    // Without a kai face the default is serif; without a hei face 粗体 is
    // the serif face in bold.
    const ReadingFonts serifOnly({"Noto Serif CJK SC"});
    EXPECT_EQ(serifOnly.resolve("楷体").family, "Noto Serif CJK SC");
    EXPECT_EQ(serifOnly.resolve("隶书"), (ResolvedFace{"Noto Serif CJK SC", QFont::Bold}));

    // No Chinese face at all: some installed face rather than none.
    EXPECT_EQ(ReadingFonts({"DejaVu Sans"}).resolve("宋体").family, "DejaVu Sans");
}

TEST(ReadingFonts, FontsFallBackToTheOtherChineseFaces)
{
    const ReadingFonts fonts(Debian);
    EXPECT_EQ(fonts.fallbackFamilies(),
              QStringList({"LXGW WenKai", "Noto Serif CJK SC", "Noto Sans CJK SC",
                           "WenQuanYi Micro Hei", "DejaVu Sans"}));
    const QFont bold = fonts.font("隶书", 30);
    EXPECT_EQ(bold.families().first(), "Noto Sans CJK SC");
    EXPECT_EQ(bold.families().count("Noto Sans CJK SC"), 1);
    EXPECT_EQ(bold.weight(), QFont::Bold);
    EXPECT_EQ(bold.pixelSize(), 30);
    EXPECT_EQ(fonts.font("Some Latin Face", 20).families().mid(0, 2),
              QStringList({"Some Latin Face", "LXGW WenKai"}));
}

} // namespace
