#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumora {

class PictureCatalogs;

// The page and decoration settings of the reader, kept in memory while the
// program runs and stored in "control/preSet.ini". The initial values are the
// ones in force when there is no settings file at all.
struct ReaderSettings {
    int nPageWidth = 1000;    // DefaultPageWidth
    int nVertical = 0;        // percent of a bar picture's width inside the text area
    int nVerticalWidth = 200; // widest left bar in paired mode
    int bVerticalMode = 0;    // 1: every paragraph uses bar nVerticalMode
    int nVerticalMode = 1;    // -1: pick one at random at the next drawing
    int nHorize = 3;          // line picture height; below 2 none are drawn
    int bLineMode = 0;
    int nLineMode = 1;
    int nPramWidth = 5; // separator height; 0 draws none
    int nPramLen = 6;   // separator overhang, percent of the left margin
    int bPramMode = 0;
    int nPramMode = 1;
    int nSelect = 2;          // what "随机换横栏" renews: 0 lines, 1 separators, 2 both
    QString backgroundFolder; // full paths of the three picture folders
    QString barFolder;
    QString lineFolder;
    int Index = 0;        // background picture in use
    int Count = 0;        // pictures in the background catalog
    int bReadMode = 0;    // 1: the page view is in reading mode
    QString updateServer; // address of the update server; empty: no requests
    // The main window between runs (section "Window"); an empty geometry
    // means none was stored and the window takes its first-start sizes.
    QByteArray windowGeometry;   // "Geometry": QWidget::saveGeometry in base64
    int treeWidth = 0;           // "TreeWidth": the library tree's share of the splitter
    QStringList expandedFolders; // "Expanded": library-relative folders, tab-separated
};

// The page view's own text settings, stored in the same file. The initial
// values are the view's before the file is read.
struct ViewTextSettings {
    int textSize = 28;
    int rowSpacing = 0;
    int paraSpacing = 0;
    QString fontName;          // empty: the default font
    QString backgroundPicture; // full path of the background picture, or empty
};

// The process-wide settings record.
ReaderSettings& readerSettings();

enum class PictureKind { Background, Bar, Line };

// "control/IMG/背景" and its siblings below the application directory, without
// a final "/".
QString pictureBaseFolder(const QString& appDir, PictureKind kind);

// A stored folder value: a value without "/" names a subfolder of the base
// folder (an empty one the base folder itself, with a final "/"); any other
// value is a full path.
QString folderFromStored(const QString& appDir, PictureKind kind, const QString& stored);
// The inverse: the bare subfolder name when the folder lies directly in the
// base folder, the full path otherwise.
QString folderToStored(const QString& appDir, PictureKind kind, const QString& folder);

QString settingsFilePath(const QString& appDir);

// Reads the settings file into `settings` and `view` and builds the picture
// catalogs. Without a file nothing changes and no catalog is built; the
// result is false then.
//
// An `Index` outside the background catalog cannot name a picture: it is set
// to 0, so that the first picture is shown (or none when the catalog is empty).
bool loadReaderSettings(const QString& appDir, ReaderSettings& settings, ViewTextSettings& view,
                        PictureCatalogs& catalogs);

// Writes the version, the folders, Index, Count, the decoration values and
// nPageWidth; every other key of the file stays as it was. False when the
// file cannot be written (the values are then lost, silently).
bool saveReaderSettings(const QString& appDir, const ReaderSettings& settings,
                        const QString& installedVersion);

// The installed-version string, "1.0" when the key is missing; nullopt-like
// false when there is no settings file (the caller keeps its value).
bool readInstalledVersion(const QString& appDir, QString* version);

// Writes TextSize, Row, Pram and, when not empty, FontName ("默认" for the
// default font); nothing else.
bool writeTextSettings(const QString& appDir, int textSize, int rowSpacing, int paraSpacing,
                       const QString& faceName);

// The narrowest page width a stored value may ask for: the narrowest the view
// lets the reader make it. A hand-edited 0 or negative width would otherwise
// lay every page out one character to a line and save it that way.
inline constexpr int MinStoredPageWidth = 400;
inline constexpr int DefaultPageWidth = 1000;

// The widest text area a client of `clientWidth` pixels can show.
int limitPageWidth(int pageWidth, int clientWidth);

} // namespace lumora
