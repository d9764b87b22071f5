/*
 * Reads and writes the reader's settings file by walking the key table of PresetKey.h. For each
 * entry, std::visit dispatches on the field's member-pointer type to a KeyReader or KeyWriter
 * overload, which applies the entry's text form, fallback and bounds. Loading fills both
 * ReaderSettings and ViewTextSettings and then builds the picture catalogs from the folders just
 * read. The two writes load the existing file, overwrite only the keys whose writer they pick, and
 * save it back. The folder helpers convert between full picture-folder paths and the short names
 * stored for subfolders of the standard folders.
 */
#include "settings/ReaderSettings.h"

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "settings/PictureCatalogs.h"
#include "settings/PresetKey.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <variant>

namespace lumora {

namespace {

constexpr int MaxFontNameLength = 99;
const QString DefaultFontWord = QStringLiteral("默认");

// Only an absolute path to an existing regular file counts; a relative path is refused even when
// such a file exists.
bool isExistingFile(const QString& path)
{
    const QFileInfo info(path);
    return info.isAbsolute() && info.isFile();
}

// Reads one key into its field.
struct KeyReader {
    const IniFile& ini;
    const QString& appDir;
    const PresetKey& key;
    ReaderSettings& settings;
    ViewTextSettings& view;

    // The installed version has no field here; readInstalledVersion fetches it on its own.
    void operator()(InstalledVersionValue) const {} // read on its own
    template <class T> void operator()(T ReaderSettings::*field) const { read(settings.*field); }
    template <class T> void operator()(T ViewTextSettings::*field) const { read(view.*field); }

    void read(int& out) const
    {
        const std::optional<QString> v = ini.value(key.section, key.key);
        // A missing key, or an empty one when emptyIsMissing is set, takes the fallback.
        if (!v || (v->isEmpty() && key.emptyIsMissing)) {
            out = key.number;
            return;
        }
        const int n = leadingInt(*v);
        // With low 5, high 600 and fallback 40, "3" reads as 40, "900" as 600 and "120" as 120; an
        // empty value without emptyIsMissing reads as 0 and is then bounded the same way.
        out = n < key.low ? key.number : std::min(n, key.high);
    }
    void read(bool& out) const
    {
        int n = 0;
        // Flags go through the int path, so they share its fallback and bounds; "2" reads as true
        // like "1".
        read(n);
        out = n != 0;
    }
    void read(QString& out) const
    {
        const QString v = ini.value(key.section, key.key, key.text.toString());
        switch (key.form) {
        case PresetText::Plain:
            out = v;
            return;
        case PresetText::PictureFolder:
            out = folderFromStored(appDir, key.pictureKind, v);
            return;
        case PresetText::PictureFile:
            // A stored picture that no longer exists as an absolute file reads as none, not as a
            // broken path.
            out = !v.isEmpty() && isExistingFile(v) ? v : QString();
            return;
        case PresetText::FontFace:
            out = pageFontName(v);
            return;
        }
    }
    void read(QByteArray& out) const
    {
        // A missing key gives an empty string, which decodes to empty bytes.
        out = QByteArray::fromBase64(ini.value(key.section, key.key, QString()).toLatin1());
    }
    void read(QStringList& out) const
    {
        // Library names hold no control character, so a tab parts them safely.
        out = ini.value(key.section, key.key, QString()).split(u'\t', Qt::SkipEmptyParts);
    }
};

// Stores one field under its key.
struct KeyWriter {
    IniFile& ini;
    const QString& appDir;
    const PresetKey& key;
    const ReaderSettings& settings;
    const ViewTextSettings& view;
    const QString& installedVersion;

    void operator()(InstalledVersionValue) const { write(installedVersion); }
    template <class T> void operator()(T ReaderSettings::*field) const { write(settings.*field); }
    template <class T> void operator()(T ViewTextSettings::*field) const { write(view.*field); }

    void put(const QString& text) const { ini.setValue(key.section, key.key, text); }
    void write(int value) const { put(QString::number(value)); }
    void write(bool value) const { put(QString::number(value ? 1 : 0)); }
    void write(const QString& value) const
    {
        switch (key.form) {
        case PresetText::PictureFolder:
            put(folderToStored(appDir, key.pictureKind, value));
            return;
        case PresetText::FontFace:
            // An empty face writes nothing, so a face the file already holds stays.
            if (!value.isEmpty())
                put(value);
            return;
        case PresetText::Plain:
        case PresetText::PictureFile:
            put(value);
            return;
        }
    }
    void write(const QByteArray& value) const { put(QString::fromLatin1(value.toBase64())); }
    void write(const QStringList& value) const { put(value.join(u'\t')); }
};

// Writes the keys `wanted` picks, in table order, keeping the rest of the
// file.
template <class Wanted>
bool writeKeys(const QString& appDir, const ReaderSettings& settings, const ViewTextSettings& view,
               const QString& installedVersion, Wanted wanted)
{
    const QString path = settingsFilePath(appDir);
    IniFile ini = IniFile::load(path);
    // When the file cannot be read the write stops with false; saving here would replace the file
    // with only the picked keys.
    if (ini.isUnreadable())
        return false;
    for (const PresetKey& key : presetKeys()) {
        if (wanted(key.writer))
            std::visit(KeyWriter{ini, appDir, key, settings, view, installedVersion}, key.field);
    }
    // Every key not picked keeps its loaded value, since the whole loaded file is saved back.
    return ini.save(path);
}

} // namespace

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
    // A value containing "/" is a full path as it stands; otherwise "x" for backgrounds becomes
    // appDir + "control/IMG/背景/x", and an empty value the base folder with a final "/".
    if (stored.contains(u'/'))
        return stored;
    return pictureBaseFolder(appDir, kind) + u'/' + stored;
}

QString folderToStored(const QString& appDir, PictureKind kind, const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(u'/');
    // Only a folder directly inside the base folder is shortened: base + "/x" gives "x", base +
    // "/" gives empty (both read back by folderFromStored), base + "/x/y" stays a full path.
    if (slash >= 0 && folder.left(slash) == pictureBaseFolder(appDir, kind))
        return folder.mid(slash + 1);
    return folder;
}

QString settingsFilePath(const QString& appDir)
{
    const QString file = QStringLiteral("control/preSet.ini");
    // A "/" is added only when missing; an empty appDir gives the relative "control/preSet.ini".
    if (appDir.isEmpty() || appDir.endsWith(u'/'))
        return appDir + file;
    return appDir + u'/' + file;
}

bool loadReaderSettings(const QString& appDir, ReaderSettings& settings, ViewTextSettings& view,
                        PictureCatalogs& catalogs)
{
    const IniFile ini = IniFile::load(settingsFilePath(appDir));
    if (!ini.exists())
        return false;
    // The keys are read before the catalogs are built because buildStandard is handed the
    // settings, including the folders just read.
    for (const PresetKey& key : presetKeys())
        std::visit(KeyReader{ini, appDir, key, settings, view}, key.field);

    catalogs.buildStandard(PictureKind::Bar, settings);
    catalogs.buildStandard(PictureKind::Line, settings);
    // The stored count decides whether the backgrounds are listed at all;
    // listing them replaces it with what is found.
    if (settings.backgroundCount > 0)
        catalogs.buildStandard(PictureKind::Background, settings);
    else
        catalogs.clear(PictureKind::Background);
    // The index can be checked only after the background catalog is built, as only then is its
    // size known; an empty catalog turns any index into 0.
    if (settings.backgroundIndex < 0 ||
        settings.backgroundIndex >= catalogs.size(PictureKind::Background))
        settings.backgroundIndex = 0;
    // A picture of the reader's own wins over the catalog's.
    if (view.backgroundPicture.isEmpty())
        view.backgroundPicture = catalogs.backgroundPath(settings, settings.backgroundIndex);
    return true;
}

bool saveReaderSettings(const QString& appDir, const ReaderSettings& settings,
                        const QString& installedVersion)
{
    // Keys marked SaveWithWindow are written only once a geometry exists, so an earlier save keeps
    // the window values already in the file.
    const bool withWindow = !settings.windowGeometry.isEmpty();
    return writeKeys(appDir, settings, ViewTextSettings{}, installedVersion,
                     [withWindow](PresetWriter writer) {
                         return writer == PresetWriter::Save ||
                                (writer == PresetWriter::SaveWithWindow && withWindow);
                     });
}

std::optional<QString> readInstalledVersion(const QString& appDir)
{
    const IniFile ini = IniFile::load(settingsFilePath(appDir));
    if (!ini.exists())
        return std::nullopt;
    // The key is found through its table entry; a missing key gives that entry's text fallback.
    const PresetKey& key = presetKeyOf(InstalledVersionValue{});
    return ini.value(key.section, key.key, key.text.toString());
}

QString readUpdateServer(const QString& appDir)
{
    const IniFile ini = IniFile::load(settingsFilePath(appDir));
    ReaderSettings settings;
    ViewTextSettings view;
    const PresetKey& key = presetKeyOf(&ReaderSettings::updateServer);
    // Only this key is read, into scratch settings, so the result reflects the file now and the
    // reader's settings in memory stay untouched.
    std::visit(KeyReader{ini, appDir, key, settings, view}, key.field);
    return settings.updateServer;
}

QString pageFontName(const QString& name)
{
    // "默认" or empty gives an empty name; a 120-character name keeps its first 99.
    return (name.isEmpty() || name == DefaultFontWord) ? QString() : name.left(MaxFontNameLength);
}

bool writeTextSettings(const QString& appDir, const TextStyle& style)
{
    ViewTextSettings text;
    text.setStyle(style);
    // The default ReaderSettings is never written, since only keys of the TextSettings writer are
    // picked.
    return writeKeys(appDir, ReaderSettings{}, text, QString(),
                     [](PresetWriter writer) { return writer == PresetWriter::TextSettings; });
}

int limitPageWidth(int pageWidth, int clientWidth)
{
    // Keeps 200 pixels of the client free: page 1000 on a client of 1100 gives 900, on 1500 stays
    // 1000.
    return std::min(pageWidth, clientWidth - 200);
}

} // namespace lumora
