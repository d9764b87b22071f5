#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace lumora {

// Colours are 0x00BBGGRR: red in the lowest byte.
struct ColourScheme {
    QString Name;
    int Bg = 0;
    int Text = 0;
};

// The page colours, the alternating flag and the saved schemes, stored in
// "control/Color.xml".
struct ColourSchemes {
    int bg = 16777215; // white
    int text = 0;      // black
    int alternate = 0; // 1: the page view cycles through the schemes
    std::vector<ColourScheme> schemes;
};

QString colourFilePath(const QString& appDir);

// Whether a page of these colours reads as light text on a dark ground: the
// window and the decoration pictures then follow it.
bool isDarkPage(int bg, int text);

// Reads the file's bytes into `state`. A document without a "Page" element,
// or one that is not well-formed XML, leaves the state as it was and gives
// false. Accepts a leading UTF-16 byte-order mark.
bool parseColourXml(const QByteArray& bytes, ColourSchemes& state);
// The file's bytes: the XML text as UTF-16LE, no byte-order mark.
QByteArray colourXmlBytes(const ColourSchemes& state);

enum class ColourFileStatus { Missing, Read, Damaged };

struct ColourLoadResult {
    ColourFileStatus status = ColourFileStatus::Missing;
    // Damaged: where the damaged file was kept ("Color.xml.bad"), or empty
    // when it could not be moved; it must then not be overwritten at exit.
    QString keptAs;
};

// Load leaves the state untouched when the file is missing, unreadable or
// empty. A damaged file is never lost: it is moved aside to "Color.xml.bad"
// (or ".bad.2" … when that exists) and the state keeps its initial values.
ColourLoadResult loadColourSchemes(const QString& appDir, ColourSchemes& state);
// What the reader is told, once, about a damaged file.
QString damagedColourFileMessage(const QString& appDir, const ColourLoadResult& result);
// False when the file cannot be written (the values are then lost).
bool saveColourSchemes(const QString& appDir, const ColourSchemes& state);

} // namespace lumora
