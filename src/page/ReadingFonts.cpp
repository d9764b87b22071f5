#include "page/ReadingFonts.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <array>

namespace lumora {

namespace {

// Installed families of each kind, best first. LXGW WenKai and the Noto
// CJK faces are what the program's install script brings; the others are
// older Debian faces of the same kinds.
const std::array<const char*, 4> KaiFamilies = {"LXGW WenKai", "AR PL UKai CN", "AR PL KaitiM GB",
                                                "AR PL UKai TW"};
const std::array<const char*, 4> SongFamilies = {"Noto Serif CJK SC", "Source Han Serif SC",
                                                 "AR PL UMing CN", "AR PL SungtiL GB"};
const std::array<const char*, 5> HeiFamilies = {"Noto Sans CJK SC", "Source Han Sans SC",
                                                "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
                                                "Droid Sans Fallback"};
// For what no Chinese face holds (rare symbols).
const std::array<const char*, 1> SymbolFamilies = {"DejaVu Sans"};

// Parts of Windows and macOS face names that tell their kind, checked in
// this order without letter case (仿宋 counts as song, 行楷 as kai).
struct NamePart {
    const char16_t* part;
    int kind; // ReadingFonts::Kind
};

} // namespace

ReadingFonts::ReadingFonts(const QStringList& installed)
{
    for (const QString& family : installed)
        installed_.insert(family.toLower(), family);
    const auto addFallbacks = [this](const auto& families) {
        for (const char* name : families) {
            const auto it = installed_.constFind(QString::fromLatin1(name).toLower());
            if (it != installed_.constEnd())
                fallbacks_ << *it;
        }
    };
    addFallbacks(KaiFamilies);
    addFallbacks(SongFamilies);
    addFallbacks(HeiFamilies);
    addFallbacks(SymbolFamilies);
    if (!installed.isEmpty())
        anyFamily_ = installed.first();
}

const ReadingFonts& ReadingFonts::system()
{
    Q_ASSERT(qobject_cast<QGuiApplication*>(QCoreApplication::instance()));
    static const ReadingFonts fonts(QFontDatabase::families());
    return fonts;
}

const QString& ReadingFonts::fullWidthDefaultName()
{
    static const QString name = QStringLiteral("方正楷体S-超大字符集");
    return name;
}

const QString& ReadingFonts::halfWidthDefaultName()
{
    static const QString name = QStringLiteral("宋体");
    return name;
}

const QString& ReadingFonts::boldName()
{
    static const QString name = QStringLiteral("隶书");
    return name;
}

const QString& ReadingFonts::defaultWord()
{
    static const QString word = QStringLiteral("默认");
    return word;
}

ReadingFonts::Kind ReadingFonts::kindOf(const QString& name)
{
    static const NamePart parts[] = {
        // 隶书 and its kin: the face of 粗体.
        {u"隶", int(Kind::Bold)},
        {u"隸", int(Kind::Bold)},
        {u"lisu", int(Kind::Bold)},
        {u"stliti", int(Kind::Bold)},
        {u"楷", int(Kind::Kai)},
        {u"kaiti", int(Kind::Kai)},
        {u"dfkai", int(Kind::Kai)},
        {u"宋", int(Kind::Song)},
        {u"明体", int(Kind::Song)},
        {u"明體", int(Kind::Song)},
        {u"simsun", int(Kind::Song)},
        {u"songti", int(Kind::Song)},
        {u"stsong", int(Kind::Song)},
        {u"fangsong", int(Kind::Song)},
        {u"mingliu", int(Kind::Song)},
        {u"黑", int(Kind::Hei)},
        {u"圆", int(Kind::Hei)},
        {u"圓", int(Kind::Hei)},
        {u"simhei", int(Kind::Hei)},
        {u"heiti", int(Kind::Hei)},
        {u"yahei", int(Kind::Hei)},
        {u"jhenghei", int(Kind::Hei)},
        {u"youyuan", int(Kind::Hei)},
    };
    for (const NamePart& p : parts) {
        if (name.contains(QStringView(p.part), Qt::CaseInsensitive))
            return Kind(p.kind);
    }
    return Kind::Unknown;
}

QString ReadingFonts::firstInstalled(Kind kind) const
{
    const auto first = [this](const auto& families) -> QString {
        for (const char* name : families) {
            const auto it = installed_.constFind(QString::fromLatin1(name).toLower());
            if (it != installed_.constEnd())
                return *it;
        }
        return {};
    };
    const QString kai = first(KaiFamilies), song = first(SongFamilies), hei = first(HeiFamilies);
    // A kind with no installed face borrows the nearest one.
    QStringList order;
    switch (kind) {
    case Kind::Kai:
    case Kind::Unknown:
        order = {kai, song, hei};
        break;
    case Kind::Song:
        order = {song, kai, hei};
        break;
    case Kind::Hei:
    case Kind::Bold:
        order = {hei, song, kai};
        break;
    }
    for (const QString& family : order)
        if (!family.isEmpty())
            return family;
    return anyFamily_;
}

ResolvedFace ReadingFonts::resolve(const QString& name) const
{
    const QString trimmed = name.trimmed();
    if (!trimmed.isEmpty() && trimmed != defaultWord()) {
        const auto it = installed_.constFind(trimmed.toLower());
        if (it != installed_.constEnd())
            return {*it, QFont::Normal};
    }
    const Kind kind = trimmed.isEmpty() || trimmed == defaultWord() ? Kind::Kai : kindOf(trimmed);
    return {firstInstalled(kind), kind == Kind::Bold ? QFont::Bold : QFont::Normal};
}

QFont ReadingFonts::font(const QString& name, int pixelSize) const
{
    const ResolvedFace face = resolve(name);
    QFont f;
    QStringList families{face.family};
    for (const QString& fallback : fallbacks_)
        if (fallback != face.family)
            families << fallback;
    f.setFamilies(families);
    f.setWeight(face.weight);
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}

} // namespace lumora
