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
struct ColourState {
    int bg = 16777215; // white
    int text = 0;      // black
    int alternate = 0; // 1: the page view cycles through the schemes
    std::vector<ColourScheme> schemes;
};

// The process-wide colour state.
ColourState& colourState();

QString colourFilePath(const QString& appDir);

// Reads the file's bytes into `state`. A document without a "Page" element,
// or one that is not well-formed XML, leaves the state as it was. Accepts a
// leading UTF-16 byte-order mark.
void parseColourXml(const QByteArray& bytes, ColourState& state);
// The file's bytes: the XML text as UTF-16LE, no byte-order mark.
QByteArray colourXmlBytes(const ColourState& state);

// Load leaves the state untouched when the file is missing or unreadable.
void loadColourState(const QString& appDir, ColourState& state);
// False when the file cannot be written (the values are then lost).
bool saveColourState(const QString& appDir, const ColourState& state);

} // namespace lumora
