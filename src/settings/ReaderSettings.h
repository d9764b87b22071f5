#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace lumora {

class PictureCatalogs;

// The narrowest page width a stored value may ask for: the narrowest the view
// lets the reader make it. A hand-edited 0 or negative width would otherwise
// lay every page out one character to a line and save it that way.
inline constexpr int MinStoredPageWidth = 400;
inline constexpr int DefaultPageWidth = 1000;
// Auto-scroll speeds, in pixels a second.
inline constexpr int DefaultAutoScrollSpeed = 40;
inline constexpr int SlowestAutoScroll = 5;
inline constexpr int FastestAutoScroll = 600;
// Reading aloud: speed in steps around the speech service's normal 0.
inline constexpr int SlowestReadAloudRate = -10;
inline constexpr int FastestReadAloudRate = 10;

// The page and decoration settings of the reader, kept in memory while the
// program runs and stored in "control/preSet.ini" (PresetKey.h names the key
// of each field). The initial values are the ones in force when there is no
// settings file at all.
struct ReaderSettings {
    int pageWidth = DefaultPageWidth;
    int barInsetPercent = 0;          // percent of a bar picture's width inside the text area
    int pairedBarMaxWidth = 200;      // widest left bar in paired mode
    int useCommonBar = 0;             // 1: every paragraph uses bar commonBarIndex
    int commonBarIndex = 1;           // -1: pick one at random at the next drawing
    int linePictureHeight = 3;        // below 2 no line pictures are drawn
    int useCommonLine = 0;            // 1: every line uses picture commonLineIndex
    int commonLineIndex = 1;          // -1: as commonBarIndex
    int separatorHeight = 5;          // paragraph separator height; 0 draws none
    int separatorOverhangPercent = 6; // separator overhang, percent of the left margin
    int useCommonSeparator = 0;       // 1: every separator uses commonSeparatorIndex
    int commonSeparatorIndex = 1;     // -1: as commonBarIndex
    int randomLineScope = 2;  // what "随机换横栏" renews: 0 lines, 1 separators, 2 both
    QString backgroundFolder; // full paths of the three picture folders
    QString barFolder;
    QString lineFolder;
    int backgroundIndex = 0; // background picture in use
    int backgroundCount = 0; // pictures in the background catalog
    // A new reader starts reading, not editing: no stray key changes a book.
    bool readingMode = true;
    int autoScrollSpeed = DefaultAutoScrollSpeed; // pixels a second
    int readAloudRate = 0;                        // SlowestReadAloudRate .. FastestReadAloudRate
    QString readAloudVoice; // the speech service's name of it; empty: the Chinese default
    // An import shows a run of empty source lines as one paragraph break,
    // not as empty ruled lines.
    bool foldBlankLines = true;
    // How the page shows its text: 0 as the file holds it (原文), 1 in
    // simplified characters (简体), 2 in traditional ones (繁体).
    int chineseScript = 0;
    QString updateServer; // as the last load read it; readUpdateServer reads it afresh
    // The main window between runs; an empty geometry means none was stored
    // and the window takes its first-start sizes.
    QByteArray windowGeometry;   // QWidget::saveGeometry
    int treeWidth = 0;           // the library tree's share of the splitter
    QStringList expandedFolders; // library-relative folders
};

// How the page's text is set: size, row and paragraph spacing and the face.
struct TextStyle {
    int textSize = 28;
    int rowSpacing = 0;
    int paraSpacing = 0;
    QString fontName; // empty: the default font
};

// The face as the page keeps it: none for the default font ("默认" or
// nothing), and at most 99 characters of any other name.
QString pageFontName(const QString& name);

// The page view's own text settings, stored in the same file. The initial
// values are the view's before the file is read.
struct ViewTextSettings {
    int textSize = 28;
    int rowSpacing = 0;
    int paraSpacing = 0;
    QString fontName;          // empty: the default font
    QString backgroundPicture; // full path of the background picture, or empty

    TextStyle style() const { return {textSize, rowSpacing, paraSpacing, fontName}; }
    void setStyle(const TextStyle& style)
    {
        textSize = style.textSize;
        rowSpacing = style.rowSpacing;
        paraSpacing = style.paraSpacing;
        fontName = style.fontName;
    }
};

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

// "control/preSet.ini" below the application directory `appDir` (with or
// without a final "/"; an empty one gives the relative path).
QString settingsFilePath(const QString& appDir);

// Reads the settings file into `settings` and `view` and builds the picture
// catalogs. Without a file nothing changes and no catalog is built; the
// result is false then.
//
// A background index outside the catalog cannot name a picture: it is set
// to 0, so that the first picture is shown (or none when the catalog is empty).
bool loadReaderSettings(const QString& appDir, ReaderSettings& settings, ViewTextSettings& view,
                        PictureCatalogs& catalogs);

// Writes the version, the folders, the background index and count, the
// decoration values, the page width and the reading mode, and the window's
// keys once it has a geometry; every other key of the file stays as it was.
// False when the file cannot be written (the values are then lost, silently).
bool saveReaderSettings(const QString& appDir, const ReaderSettings& settings,
                        const QString& installedVersion);

// The installed version, "1.0" when the key is missing; nullopt when there
// is no settings file.
std::optional<QString> readInstalledVersion(const QString& appDir);

// The update server's address as the file holds it now; empty: none.
QString readUpdateServer(const QString& appDir);

// Writes the text size, the row and paragraph spacing and, when not empty,
// the face name ("默认" for the default font); nothing else.
bool writeTextSettings(const QString& appDir, const TextStyle& style);

// The widest text area a client of `clientWidth` pixels can show.
int limitPageWidth(int pageWidth, int clientWidth);

} // namespace lumora
