#pragma once

#include <QByteArray>
#include <QString>

namespace lumora {

// Writes the bytes to a temporary file in the target's folder and renames it
// over the target, so a crash or a full disk never leaves a half-written file.
// False (and the old file untouched) when any step fails.
bool writeFileAtomically(const QString& path, const QByteArray& bytes);

// Reads a whole file; nullopt-like empty result with ok=false when it cannot
// be opened.
QByteArray readWholeFile(const QString& path, bool* ok = nullptr);

} // namespace lumora
