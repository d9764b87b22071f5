#include "settings/ReaderSettings.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/PictureCatalogs.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace lumora {

namespace {

constexpr int MaxFontNameLength = 99;
const QString DefaultFontWord = QStringLiteral("默认");

// An integer key; `fallback` when missing, and also when present but empty
// if emptyGivesFallback.
int intValue(const IniFile& ini, QStringView section, QStringView key, int fallback,
             bool emptyGivesFallback)
{
    const std::optional<QString> v = ini.value(section, key);
    if (!v)
        return fallback;
    if (v->isEmpty() && emptyGivesFallback)
        return fallback;
    return leadingInt(*v);
}

// The view cannot lay out text in cells of no size, nor with spacing that
// runs backwards; such values fall back to sane ones instead of breaking the
// page.
int sanitized(int value, int low, int high, int fallback)
{
    if (value < low)
        return fallback;
    return std::min(value, high);
}

struct ColorKey {
    const char16_t* key;
    int ReaderSettings::*field;
    int fallback;
};

// The twelve keys of section Color, in the order they are read and written.
const ColorKey colorKeys[] = {
    {u"bLineMode", &ReaderSettings::bLineMode, 0},
    {u"nLineMode", &ReaderSettings::nLineMode, 1},
    {u"bPramMode", &ReaderSettings::bPramMode, 0},
    {u"nPramMode", &ReaderSettings::nPramMode, 1},
    {u"bVerticalMode", &ReaderSettings::bVerticalMode, 0},
    {u"nVerticalMode", &ReaderSettings::nVerticalMode, 1},
    {u"nPramLen", &ReaderSettings::nPramLen, 0},
    {u"nPramWidth", &ReaderSettings::nPramWidth, 3},
    {u"nHorize", &ReaderSettings::nHorize, 3},
    {u"nVertical", &ReaderSettings::nVertical, 3},
    {u"nVerticalWidth", &ReaderSettings::nVerticalWidth, 200},
    {u"nSelect", &ReaderSettings::nSelect, 0},
};

bool isExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile();
}

void readBackgroundPicture(const IniFile& ini, ReaderSettings& settings, ViewTextSettings& view,
                           const PictureCatalogs& catalogs)
{
    const QString img = ini.value(u"Img", u"Img", QStringLiteral("0"));
    if (!img.isEmpty() && isExistingFile(img)) {
        view.backgroundPicture = img;
        return;
    }
    view.backgroundPicture = catalogs.backgroundPath(settings, settings.Index);
}

} // namespace

ReaderSettings& readerSettings()
{
    static ReaderSettings settings;
    return settings;
}

QString pictureBaseFolder(const QString& appDir, PictureKind kind)
{
    switch (kind) {
    case PictureKind::Background:
        return appDir + QStringLiteral("control/IMG/背景");
    case PictureKind::Bar:
        return appDir + QStringLiteral("control/IMG/竖栏");
    case PictureKind::Line:
        break;
    }
    return appDir + QStringLiteral("control/IMG/行线");
}

QString folderFromStored(const QString& appDir, PictureKind kind, const QString& stored)
{
    if (stored.contains(u'/'))
        return stored;
    return pictureBaseFolder(appDir, kind) + u'/' + stored;
}

QString folderToStored(const QString& appDir, PictureKind kind, const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    if (slash >= 0 && folder.left(slash) == pictureBaseFolder(appDir, kind))
        return folder.mid(slash + 1);
    return folder;
}

QString settingsFilePath(const QString& appDir)
{
    return appDir + QStringLiteral("control/preSet.ini");
}

bool loadReaderSettings(const QString& appDir, ReaderSettings& settings, ViewTextSettings& view,
                        PictureCatalogs& catalogs)
{
    const IniFile ini = IniFile::load(settingsFilePath(appDir));
    if (!ini.exists())
        return false;

    view.textSize = sanitized(intValue(ini, u"Size", u"TextSize", 22, false), 1, 1000, 22);
    view.rowSpacing = sanitized(intValue(ini, u"Distance", u"Row", 0, false), 0, 1000, 0);
    view.paraSpacing = sanitized(intValue(ini, u"Distance", u"Pram", 0, false), 0, 1000, 0);

    const QString face = ini.value(u"FontName", u"FontName", QStringLiteral("0"));
    view.fontName =
        (face.isEmpty() || face == DefaultFontWord) ? QString() : face.left(MaxFontNameLength);

    settings.barFolder =
        folderFromStored(appDir, PictureKind::Bar, ini.value(u"Background", u"verticalDir", {}));
    catalogs.buildStandard(PictureKind::Bar, settings);
    settings.lineFolder =
        folderFromStored(appDir, PictureKind::Line, ini.value(u"Background", u"lineDir", {}));
    catalogs.buildStandard(PictureKind::Line, settings);
    settings.backgroundFolder = folderFromStored(appDir, PictureKind::Background,
                                                 ini.value(u"Background", u"Background", {}));

    settings.Index = intValue(ini, u"Background", u"Index", 0, false);
    settings.Count = intValue(ini, u"Background", u"Count", 0, false);
    if (settings.Count > 0)
        catalogs.buildStandard(PictureKind::Background, settings);
    else
        catalogs.clear(PictureKind::Background);
    if (settings.Index < 0 || settings.Index >= catalogs.size(PictureKind::Background))
        settings.Index = 0;
    readBackgroundPicture(ini, settings, view, catalogs);

    for (const ColorKey& k : colorKeys)
        settings.*k.field = intValue(ini, u"Color", k.key, k.fallback, true);
    settings.nPageWidth = intValue(ini, u"Page", u"nPageWidth", DefaultPageWidth, true);
    if (settings.nPageWidth < MinStoredPageWidth)
        settings.nPageWidth = DefaultPageWidth;
    settings.bReadMode = intValue(ini, u"Page", u"bReadMode", 0, true) != 0 ? 1 : 0;
    settings.updateServer = ini.value(u"Update", u"Server", QString());
    settings.windowGeometry =
        QByteArray::fromBase64(ini.value(u"Window", u"Geometry", QString()).toLatin1());
    settings.treeWidth = std::max(0, intValue(ini, u"Window", u"TreeWidth", 0, true));
    // Library names hold no control character, so a tab parts them safely.
    settings.expandedFolders =
        ini.value(u"Window", u"Expanded", QString()).split(u'\t', Qt::SkipEmptyParts);
    return true;
}

bool saveReaderSettings(const QString& appDir, const ReaderSettings& settings,
                        const QString& installedVersion)
{
    const QString path = settingsFilePath(appDir);
    IniFile ini = IniFile::load(path);
    const auto number = [](int v) {
        return QString::number(v);
    };
    ini.setValue(u"Version", u"Version", installedVersion);
    ini.setValue(u"Background", u"Background",
                 folderToStored(appDir, PictureKind::Background, settings.backgroundFolder));
    ini.setValue(u"Background", u"verticalDir",
                 folderToStored(appDir, PictureKind::Bar, settings.barFolder));
    ini.setValue(u"Background", u"lineDir",
                 folderToStored(appDir, PictureKind::Line, settings.lineFolder));
    ini.setValue(u"Background", u"Index", number(settings.Index));
    ini.setValue(u"Background", u"Count", number(settings.Count));
    for (const ColorKey& k : colorKeys)
        ini.setValue(u"Color", k.key, number(settings.*k.field));
    ini.setValue(u"Page", u"nPageWidth", number(settings.nPageWidth));
    ini.setValue(u"Page", u"bReadMode", number(settings.bReadMode));
    if (!settings.windowGeometry.isEmpty()) {
        ini.setValue(u"Window", u"Geometry",
                     QString::fromLatin1(settings.windowGeometry.toBase64()));
        ini.setValue(u"Window", u"TreeWidth", number(settings.treeWidth));
        ini.setValue(u"Window", u"Expanded", settings.expandedFolders.join(u'\t'));
    }
    return ini.save(path);
}

bool readInstalledVersion(const QString& appDir, QString* version)
{
    const IniFile ini = IniFile::load(settingsFilePath(appDir));
    if (!ini.exists())
        return false;
    *version = ini.value(u"Version", u"Version", QStringLiteral("1.0"));
    return true;
}

bool writeTextSettings(const QString& appDir, int textSize, int rowSpacing, int paraSpacing,
                       const QString& faceName)
{
    const QString path = settingsFilePath(appDir);
    IniFile ini = IniFile::load(path);
    ini.setValue(u"Size", u"TextSize", QString::number(textSize));
    ini.setValue(u"Distance", u"Row", QString::number(rowSpacing));
    ini.setValue(u"Distance", u"Pram", QString::number(paraSpacing));
    if (!faceName.isEmpty())
        ini.setValue(u"FontName", u"FontName", faceName);
    return ini.save(path);
}

int limitPageWidth(int pageWidth, int clientWidth)
{
    return std::min(pageWidth, clientWidth - 200);
}

} // namespace lumora
