#pragma once

#include "settings/ReaderSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <climits>
#include <span>
#include <variant>

namespace lumora {

// The installed version is no field of ReaderSettings: the update check
// records it in the reader's context, and the save is handed its value.
struct InstalledVersionValue {
    bool operator==(const InstalledVersionValue&) const = default;
};

// Where a key's value lives in memory.
using PresetField = std::variant<InstalledVersionValue, int ReaderSettings::*,
                                 bool ReaderSettings::*, QString ReaderSettings::*,
                                 QByteArray ReaderSettings::*, QStringList ReaderSettings::*,
                                 int ViewTextSettings::*, QString ViewTextSettings::*>;

// The value's type says how it is stored: an int as a number (see the
// bounds below), a bool as 0 or 1 (any number but 0 reads as true), bytes
// in base64, a list as names parted by tabs (empty ones dropped). Text
// values take one of these forms.
enum class PresetText {
    Plain,
    PictureFolder, // a bare name: a subfolder of the kind's base folder; else a full path
    PictureFile,   // a full path, read only when the file exists
    FontFace,      // "默认" or empty: the default font; an empty face is never written
};

// Which write stores the key.
enum class PresetWriter {
    Save,           // saveReaderSettings
    SaveWithWindow, // saveReaderSettings, once the window has a geometry to keep
    TextSettings,   // writeTextSettings
    Nobody,         // read only: written by hand or by the installer
};

// One key of "control/preSet.ini": where it is stored, where it lives in
// memory, how it reads when missing or out of bounds, and who writes it.
struct PresetKey {
    QStringView section;
    QStringView key;
    PresetField field;
    PresetText form = PresetText::Plain;
    PresetWriter writer = PresetWriter::Save;
    // What a missing key reads as: `number` for numbers and flags, `text`
    // for text; bytes and lists read as empty.
    int number = 0;
    QStringView text = {};
    // A number stored empty reads as the fallback too (otherwise as 0).
    bool emptyIsMissing = false;
    // A number below `low` reads as the fallback, one above `high` as `high`.
    int low = INT_MIN;
    int high = INT_MAX;
    PictureKind pictureKind = PictureKind::Background; // PictureFolder only
};

// Every key of the settings file, in the order the writes store them (a
// new file gets its sections and keys in this order).
std::span<const PresetKey> presetKeys();

// The entry of a field; every field in the table has exactly one.
const PresetKey& presetKeyOf(PresetField field);

} // namespace lumora
