/*
 * Maps face names from pages and settings to installed families. The constructor indexes installed
 * families by lower-case name, picks the first listed face of each kind and gathers the found
 * faces into a fallback list. resolve prefers an exact installed name, else guesses a kind from
 * parts of the name; font puts the resolved face ahead of the fallbacks.
 */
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

// Parts of Windows and macOS face names that tell their kind, checked
// without letter case in the order bold, kai, song, hei (仿宋 counts as song,
// 行楷 as kai).
const char16_t* const BoldParts[] = {u"隶", u"隸", u"lisu", u"stliti"};
const char16_t* const KaiParts[] = {u"楷", u"kaiti", u"dfkai"};
const char16_t* const SongParts[] = {u"宋",     u"明体",   u"明體",     u"simsun",
                                     u"songti", u"stsong", u"fangsong", u"mingliu"};
const char16_t* const HeiParts[] = {u"黑",    u"圆",    u"圓",       u"simhei",
                                    u"heiti", u"yahei", u"jhenghei", u"youyuan"};

// Parts match as substrings in any letter case, so a longer name holding "kaiti" anywhere still
// counts as kai.
bool containsAny(const QString& name, const auto& parts)
{
    for (const char16_t* part : parts)
        if (name.contains(QStringView(part), Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

ReadingFonts::ReadingFonts(const QStringList& installed)
{
    // insert replaces on a repeated lower-case key, so lookups ignore case and give the spelling
    // seen last.
    for (const QString& family : installed)
        installed_.insert(family.toLower(), family);
    const auto installedOf = [this](const auto& families) {
        QStringList out;
        for (const char* name : families) {
            // Only listed families that are installed are kept, in listed order and with their
            // installed spelling.
            const auto it = installed_.constFind(QString::fromLatin1(name).toLower());
            if (it != installed_.constEnd())
                out << *it;
        }
        return out;
    };
    const QStringList kai = installedOf(KaiFamilies), song = installedOf(SongFamilies),
                      hei = installedOf(HeiFamilies);
    // value(0) is empty when no face of a kind is installed; firstInstalled skips empty names.
    kai_ = kai.value(0);
    song_ = song.value(0);
    hei_ = hei.value(0);
    // Kai faces lead, so fallback follows the same kind order as the Kai case of firstInstalled.
    fallbacks_ = kai + song + hei + installedOf(SymbolFamilies);
    if (!installed.isEmpty())
        anyFamily_ = installed.first();
}

const ReadingFonts& ReadingFonts::system()
{
    // Built on the first call and never rebuilt, so faces installed later are not seen.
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
    if (containsAny(name, BoldParts))
        return Kind::Bold;
    if (containsAny(name, KaiParts))
        return Kind::Kai;
    if (containsAny(name, SongParts))
        return Kind::Song;
    if (containsAny(name, HeiParts))
        return Kind::Hei;
    return Kind::Unknown;
}

QString ReadingFonts::firstInstalled(Kind kind) const
{
    // A kind with no installed face borrows the nearest one.
    QStringList order;
    // With only a song face installed, Hei gets song_; with no face of any kind, anyFamily_ is
    // returned, which is empty when nothing is installed.
    switch (kind) {
    case Kind::Kai:
    case Kind::Unknown:
        order = {kai_, song_, hei_};
        break;
    case Kind::Song:
        order = {song_, kai_, hei_};
        break;
    case Kind::Hei:
    case Kind::Bold:
        order = {hei_, song_, kai_};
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
    // An installed name in any letter case is used as it is at normal weight, before any kind is
    // guessed.
    if (!trimmed.isEmpty() && trimmed != defaultWord()) {
        const auto it = installed_.constFind(trimmed.toLower());
        if (it != installed_.constEnd())
            return {*it, QFont::Normal};
    }
    // An uninstalled 隶书 is Bold and becomes the best hei face drawn bold; an unrecognised name is
    // Unknown and reads as kai.
    const Kind kind = trimmed.isEmpty() || trimmed == defaultWord() ? Kind::Kai : kindOf(trimmed);
    return {firstInstalled(kind), kind == Kind::Bold ? QFont::Bold : QFont::Normal};
}

QFont ReadingFonts::font(const QString& name, int pixelSize) const
{
    const ResolvedFace face = resolve(name);
    QFont f;
    QStringList families{face.family};
    // Skipping the resolved family keeps it in the list once, first.
    for (const QString& fallback : fallbacks_)
        if (fallback != face.family)
            families << fallback;
    f.setFamilies(families);
    f.setWeight(face.weight);
    // A size of zero or less keeps QFont's default size.
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    return f;
}

} // namespace lumora
